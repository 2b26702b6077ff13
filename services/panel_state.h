#pragma once
// Shared by the delegate and the panel: raised each time the popover is about
// to show, so the panel replays its rows' entrance.
#include <QObject>

class PanelState final : public QObject {
    Q_OBJECT
public:
    int openID() const { return openID_; }
    void raise() {
        ++openID_;
        emit openIDChanged(openID_);
    }

signals:
    void openIDChanged(int openID);

private:
    int openID_ = 0;
};
