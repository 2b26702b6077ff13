#include "settings/setting_rows.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "settings/page_parts.h"

namespace {

// The default spacing between the parts of a row, and the least room between
// a toggle row's text and its switch.
constexpr qreal rowSpacing = 8;
constexpr qreal minGap = 10;
constexpr qreal titleDetailSpacing = 2;

QFont titleFont() { return Fonts::ui(13); }
QFont detailFont() { return Fonts::ui(11); }

qreal lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

qreal wrappedHeight(const QString& text, qreal width, const QFont& font = detailFont()) {
    const QFontMetricsF m(font);
    if (text.isEmpty()) return std::ceil(m.height());
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 1e6), Qt::TextWordWrap, text);
    return std::ceil(std::max(r.height(), m.height()));
}

}  // namespace

LabeledRow::LabeledRow(const QString& title, QWidget* control, QWidget* parent)
    : QWidget(parent), title_(title), control_(control) {
    // A layout, so a control that asks for a new size (a new text) is placed again.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(rowSpacing));
    // A title longer than the room beside the control wraps onto a second line.
    label_ = new PageText([this] { return title_; }, titleFont(), Palette::ink, true);
    label_->setLineIdeal(true);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    row->addWidget(control_, 0, Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LabeledRow::setTitle(const QString& title) {
    title_ = title;
    label_->updateGeometry();
    label_->update();
}

ToggleRow::ToggleRow(const QString& title, std::optional<QString> detail, Binding<bool> isOn, QWidget* parent)
    : QWidget(parent), title_(title), detail_(std::move(detail)), isOn_(std::move(isOn)), switch_(new DSSwitch(this)) {
    // Not fixed: a fixed height would be the height at the hint's width, not at the row's.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    switch_->setChecked(isOn_.get ? isOn_.get() : false);
    connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
        if (isOn_.set) isOn_.set(checked);
        refresh();
    });
}

void ToggleRow::setTitle(const QString& title) {
    title_ = title;
    updateGeometry();
    update();
}

void ToggleRow::setDetail(std::optional<QString> detail) {
    detail_ = std::move(detail);
    updateGeometry();
    placeSwitch();
    update();
}

void ToggleRow::refresh() {
    const bool on = isOn_.get ? isOn_.get() : false;
    if (switch_->isChecked() != on) switch_->setChecked(on);
}

qreal ToggleRow::textWidth(int width) const {
    return std::max<qreal>(0, width - DSSwitch::switchWidth - minGap - 2 * rowSpacing);
}

qreal ToggleRow::blockHeight(int width) const {
    qreal h = wrappedHeight(title_, textWidth(width), titleFont());
    if (detail_) h += titleDetailSpacing + wrappedHeight(*detail_, textWidth(width));
    return h;
}

int ToggleRow::heightForWidth(int width) const {
    return int(std::ceil(std::max<qreal>(blockHeight(width), DSSwitch::switchHeight)));
}

QSize ToggleRow::sizeHint() const {
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(title_);
    const int w = int(std::ceil(std::max<qreal>(title, 200) + minGap + 2 * rowSpacing + DSSwitch::switchWidth));
    return QSize(w, heightForWidth(w));
}

// The height follows the width the layout gives (heightForWidth); a minimum
// taken at a narrow width would make the whole page taller than it is.
QSize ToggleRow::minimumSizeHint() const {
    const int w = int(DSSwitch::switchWidth + minGap + 2 * rowSpacing + 40);
    return QSize(w, int(std::max<qreal>(lineHeight(titleFont()), DSSwitch::switchHeight)));
}

QRectF ToggleRow::titleRect() const {
    const qreal top = (height() - blockHeight(width())) / 2;
    return QRectF(0, top, textWidth(width()), wrappedHeight(title_, textWidth(width()), titleFont()));
}

std::optional<QRectF> ToggleRow::detailRect() const {
    if (!detail_) return std::nullopt;
    const QRectF title = titleRect();
    return QRectF(0, title.bottom() + titleDetailSpacing, textWidth(width()), wrappedHeight(*detail_, textWidth(width())));
}

void ToggleRow::placeSwitch() {
    switch_->move(width() - DSSwitch::switchWidth, int(std::round((height() - DSSwitch::switchHeight) / 2.0)));
}

void ToggleRow::resizeEvent(QResizeEvent*) { placeSwitch(); }

void ToggleRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(titleFont());
    p.setPen(Palette::color(Palette::ink, this));
    const QRectF title = titleRect();
    // A title longer than its room wraps, as the detail does.
    p.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    if (auto detail = detailRect()) {
        p.setFont(detailFont());
        p.setPen(Palette::color(Palette::ink3, this));
        p.drawText(*detail, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *detail_);
    }
}
