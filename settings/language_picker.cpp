/*
 * Replaces the closed combo box's drawing with a rounded capsule, the current text and a chevron,
 * and leaves the list itself to QComboBox. The scheme is looked up at each paint and each opening,
 * so a change of scheme needs no state here. sizeHint() and paintEvent() split the width by the
 * same constants and must change together.
 */
#include "settings/language_picker.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/symbols.h"

namespace {

constexpr qreal paddingX = 10;
constexpr qreal chevronBox = 14;

}  // namespace

LanguagePicker::LanguagePicker(QWidget* parent) : QComboBox(parent) {
    setFont(Fonts::ui(12));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QPalette LanguagePicker::listPalette(Palette::Scheme scheme) {
    const QColor card = Palette::color(Palette::card, scheme);
    const QColor ink = Palette::color(Palette::ink, scheme);
    const QColor quiet = Palette::color(Palette::ink3, scheme);
    const QColor accent = Palette::color(Palette::accent, scheme);
    const QColor line = PaintRules::withOpacity(ink, 0.16);
    QPalette pal;
    // Active and inactive get the same colours, so the list looks the same whether or not its
    // window has the focus; only disabled text is quieter.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        for (const QPalette::ColorRole fill : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
            pal.setColor(group, fill, card);
        for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            pal.setColor(group, text, off ? quiet : ink);
        // The frame of the open list.
        for (const QPalette::ColorRole edge : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            pal.setColor(group, edge, line);
        pal.setColor(group, QPalette::Highlight, accent);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    return pal;
}

QSize LanguagePicker::sizeHint() const {
    qreal widest = 0;
    const QFontMetricsF m(font());
    for (int i = 0; i < count(); ++i) widest = std::max(widest, m.horizontalAdvance(itemText(i)));
    // Room for the longest item, not the current one, so the width stays put when the choice
    // changes. A widest text of 60.2 gives 20 + 60.2 + 4 + 14 = 98.2, rounded up to 99; without
    // items it is 38.
    return QSize(qCeil(2 * paddingX + widest + 4 + chevronBox), pickerHeight);
}

void LanguagePicker::showPopup() {
    const QPalette pal = listPalette(Palette::scheme(this));
    QAbstractItemView* list = view();
    // All palettes are set before the base class opens the list, so it first appears in the right
    // colours.
    list->setPalette(pal);
    list->viewport()->setPalette(pal);
    list->setFont(font());
    // The list's window, which the combo box gives a palette of its own.
    if (QWidget* container = list->parentWidget()) container->setPalette(pal);
    QComboBox::showPopup();
}

void LanguagePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Scheme scheme = Palette::scheme(this);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF r = QRectF(rect());
    p.fillPath(PaintRules::roundedRect(r, radius), Palette::color(Palette::segTrack, scheme));
    const QRectF chevron(r.right() - paddingX - chevronBox, r.top(), chevronBox, r.height());
    Symbols::draw(p, "chevron.down", chevron, 12, Fonts::medium, Palette::color(Palette::ink2, scheme));
    // What remains is the width less 38, the same sum as in sizeHint(): at the hinted width every
    // item fits, and the text is elided only when the picker is made narrower.
    const QRectF text(r.left() + paddingX, r.top(), chevron.left() - 4 - (r.left() + paddingX), r.height());
    p.setFont(font());
    p.setPen(Palette::color(Palette::ink, scheme));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, text.width()));
}
