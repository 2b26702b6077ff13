/*
 * Draws the alert symbol and recolours Qt's tooltips, both from the Palette of a given scheme. The
 * function made by alertIconPainter looks up the window's scheme and pixel ratio at each alert and
 * hands them to alertIcon. Tooltip colours are instead fixed when applyToolTipLook runs, for the
 * whole application, and stay until it is called again.
 */
#include "spacewindow/alert_look.h"

#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include "kit/fonts.h"
#include "kit/symbols.h"

QPixmap alertIcon(Prompter::Style style, Palette::Scheme scheme, qreal dpr) {
    const bool caution = style != Prompter::Style::plain;
    // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 88 pixels
    // wide, and the drawing below still uses 44.
    QPixmap pixmap(QSize(alertIconSize, alertIconSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, alertIconSize, alertIconSize);
    Symbols::draw(p, caution ? "exclamationmark.triangle.fill" : "info.circle", box, 34, QFont::Medium,
                  Palette::color(caution ? Palette::hot : Palette::ink2, scheme));
    return pixmap;
}

MessageBoxPrompter::IconPainter alertIconPainter(QWidget* window) {
    // The QPointer turns null when the window is destroyed, so a painter that outlives it falls
    // back to the light scheme at ratio 1.
    return [window = QPointer<QWidget>(window)](Prompter::Style style) {
        const Palette::Scheme scheme = window ? Palette::scheme(window) : Palette::Scheme::light;
        return alertIcon(style, scheme, window ? window->devicePixelRatioF() : 1.0);
    };
}

void applyToolTipLook(Palette::Scheme scheme) {
    // The frame is the track as it shows on the card (the tooltip has nothing behind it).
    const QColor card = Palette::color(Palette::card, scheme);
    const QColor track = Palette::color(Palette::track, scheme);
    const qreal a = track.alphaF();
    // Ordinary alpha blending, giving an opaque colour: a track with alpha 0.25 yields a quarter
    // of its own colour and three quarters of the card's.
    const QColor frame = QColor::fromRgbF(track.redF() * a + card.redF() * (1 - a), track.greenF() * a + card.greenF() * (1 - a),
                                          track.blueF() * a + card.blueF() * (1 - a));
    QPalette palette = QToolTip::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, card);
        palette.setColor(group, QPalette::ToolTipText, Palette::color(Palette::ink, scheme));
        // The tooltip's frame is drawn in the window colours of the style.
        palette.setColor(group, QPalette::Window, card);
        palette.setColor(group, QPalette::WindowText, Palette::color(Palette::ink, scheme));
        palette.setColor(group, QPalette::Dark, frame);
        palette.setColor(group, QPalette::Shadow, frame);
    }
    QToolTip::setPalette(palette);
    QToolTip::setFont(Fonts::ui(11));
}
