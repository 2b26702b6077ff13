#pragma once
// Hosts the panel in the popover: the host is 300 × 1400 and hangs from the top;
// only the applied height of it shows. Grows at once, shrinks late (the owner
// applies the rule).
#include <QPointer>
#include <QWidget>

#include <memory>

#include "platform/desktop/popover_window.h"

class WorkItem;

class PanelContainer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    static constexpr int hostHeight = 1400;

    PanelContainer();

    void setHost(QWidget* host);
    QWidget* host() const { return host_; }
    void setPopover(PopoverWindow* popover) { popover_ = popover; }
    // Applies a content height: the container and the popover become 300 × h.
    void setHeight(double h);
    double appliedHeight() const { return height_; }

    std::shared_ptr<WorkItem> shrinkWork;

private:
    QPointer<QWidget> host_;
    QPointer<PopoverWindow> popover_;
    double height_ = 0;
};
