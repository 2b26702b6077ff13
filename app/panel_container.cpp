/*
 * Keeps the host widget at its full fixed size while the container and popover around it take the
 * content's height.
 */
#include "app/panel_container.h"

#include <cmath>

#include "platform/desktop/popover_window.h"

PanelContainer::PanelContainer() { resize(panelWidth, 400); }

void PanelContainer::setHost(QWidget* host) {
    if (host_ && host_ != host) host_->setParent(nullptr);
    host_ = host;
    host->setParent(this);
    host->setGeometry(0, 0, panelWidth, hostHeight);
    host->show();
}

void PanelContainer::setHeight(double h) {
    height_ = h;
    if (host_) host_->setGeometry(0, 0, panelWidth, hostHeight);
    // Rounded up so a fraction is not cut off: 412.2 gives 413.
    const int ih = int(std::ceil(h));
    resize(panelWidth, ih);
    if (popover_) popover_->setContentSize(QSize(panelWidth, ih));
}
