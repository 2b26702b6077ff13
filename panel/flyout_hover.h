#pragma once
// Turns a row of the panel into a hover region of the flyout host: while the
// pointer is over the row, the host shows the row's card. The row's frame is
// measured in the panel's coordinates when the pointer enters, so a row that
// moved since (the panel grew, a block expanded) places its card right.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include "panel/flyout.h"

class QWidget;

class FlyoutHover final : public QObject {
public:
    // Watches `row` (and dies with it). `enabled` false never shows a card:
    // hovering only removes the key. `host` is the shared one when none.
    FlyoutHover(QWidget* row, QString key, bool enabled, Flyout::Make make, Flyout* host = nullptr);
    // A row that goes while hovered leaves its region.
    ~FlyoutHover() override;

    const QString& key() const { return key_; }

    // `row`'s frame in the panel's coordinate space (its window's when it is not in a panel).
    static QRectF panelRect(const QWidget* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* row_;
    QString key_;
    bool enabled_;
    Flyout::Make make_;
    QPointer<Flyout> host_;
    bool over_ = false;
};
