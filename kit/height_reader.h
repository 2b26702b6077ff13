#pragma once
// Reports the height of a view whenever it changes, for whoever sizes a window
// after its content (the popover after the panel, a card after its content).
#include <QObject>

class QWidget;

class HeightReader : public QObject {
    Q_OBJECT
public:
    explicit HeightReader(QWidget* watched);

signals:
    void heightChanged(qreal height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int last_ = -1;
};
