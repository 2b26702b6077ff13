#pragma once
// The popover's panel until the real panel views are in place: the published
// snapshot's main figures, and the settings and quit buttons. Reports its
// measured height like the panel does.
#include <QWidget>

#include <functional>

class QLabel;
class Sampler;

class PanelStandIn final : public QWidget {
    Q_OBJECT
public:
    PanelStandIn(Sampler& sampler, std::function<void()> onSettings, std::function<void()> onQuit,
                 std::function<void(double)> onHeight);

private:
    void refresh();
    void reportHeight();

    Sampler& sampler_;
    QLabel* figures_;
    std::function<void(double)> onHeight_;
    double reported_ = -1;
};
