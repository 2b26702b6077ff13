/*
 * Holds the text widget and the base class shared by the panel's blocks, and the load, temperature
 * and memory blocks built on them. Each setModel stores the model, sets the heading, hands values
 * to the children and calls recolor last. recolor notes the scheme, colours the trailing text and
 * lets the subclass colour its children through applyColors. Painting repeats that step when the
 * scheme has changed since.
 */
#include "panel/block_views.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/bars.h"
#include "kit/big_number.h"
#include "kit/charts.h"
#include "kit/fonts.h"

QVBoxLayout* blockContentStack(QWidget* content) {
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Block::spacing);
    return stack;
}

// Has to match the font BigNumber draws its figures with, or texts placed on this baseline sit too
// high or too low beside it.
qreal bigNumberBaseline() { return QFontMetricsF(Fonts::ui(21, Fonts::semibold, true)).ascent(); }

RoleText::RoleText(const QFont& font, Palette::Role role, QWidget* parent)
    : QWidget(parent), font_(font), role_(role) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RoleText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // New text changes the width hint, so the layout is told as well as the painter; a new role
    // changes only the colour and needs just a repaint.
    updateGeometry();
    update();
}

void RoleText::setRole(Palette::Role role) {
    if (role == role_) return;
    role_ = role;
    update();
}

void RoleText::setBaseline(std::optional<qreal> baseline) {
    baseline_ = baseline;
    updateGeometry();
    update();
}

void RoleText::setElided(bool elided) {
    elided_ = elided;
    updateGeometry();
    update();
}

// The zero minimum lets a layout squeeze an elided text, while sizeHint still reports its full
// width.
QSize RoleText::minimumSizeHint() const { return elided_ ? QSize(0, sizeHint().height()) : sizeHint(); }

QSize RoleText::sizeHint() const {
    const QFontMetricsF m(font_);
    // With a baseline the height runs from the top to the baseline plus the descent, leaving room
    // for descenders: a baseline of 20 and a descent of 4 give 24.
    const qreal h = baseline_ ? *baseline_ + m.descent() : m.height();
    return QSize(qCeil(m.horizontalAdvance(text_)), qCeil(h));
}

void RoleText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font_);
    p.setPen(Palette::color(role_, this));
    // Elided at paint time for the current width, so text() keeps the whole string and a wider
    // widget shows more of it.
    const QString shown = elided_ ? QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, width()) : text_;
    if (baseline_) {
        // This overload takes the point's y as the baseline, unlike the rectangle one below, which
        // centres the line.
        p.drawText(QPointF(0, *baseline_), shown);
        return;
    }
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// Catches a scheme change without any notification. applied_ starts empty, so the first paint also
// resolves the colours.
void PanelBlock::paintEvent(QPaintEvent* event) {
    if (applied_ != Palette::scheme(this)) recolor();
    Block::paintEvent(event);
}

void PanelBlock::recolor() {
    // Recorded before the colours are handed out, so that later paints in the same scheme skip
    // this work.
    applied_ = Palette::scheme(this);
    setTrailingColor(trailing_ ? std::optional<QColor>(color(trailing_->role)) : std::nullopt);
    applyColors();
}

// Stores the role but applies no colour; callers follow with recolor.
void PanelBlock::setHeading(const QString& title, const std::optional<TrailingText>& trailing) {
    setTitle(title);
    trailing_ = trailing;
    setTrailing(trailing ? std::optional<QString>(trailing->text) : std::nullopt);
}

LoadTile::LoadTile(QWidget* parent) : PanelBlock(QString(), nullptr, parent) {
    auto* content = new QWidget;
    auto* stack = blockContentStack(content);
    number_ = new BigNumber(content);
    sparkline_ = new Sparkline(content);
    stack->addWidget(number_);
    stack->addWidget(sparkline_);
    setContent(content);
}

void LoadTile::setModel(const LoadTileModel& model) {
    if (model == model_) return;
    model_ = model;
    setHeading(model.title, model.trailing);
    number_->setValue(model.value);
    number_->setUnit(model.unit);
    sparkline_->setValues(model.history);
    recolor();
}

void LoadTile::applyColors() {
    number_->setColor(color(model_.valueRole));
    sparkline_->setColor(color(model_.sparklineRole));
}

// The chart is the content itself, so no stack is needed.
TempBlock::TempBlock(QWidget* parent) : PanelBlock(QString(), nullptr, parent) {
    chart_ = new TempChart;
    setContent(chart_);
}

void TempBlock::setModel(const TempBlockModel& model) {
    if (model == model_) return;
    model_ = model;
    setHeading(model.title, model.trailing);
    chart_->setValues(model.history);
    recolor();
}

// The chart is given values only, so there is nothing to hand out here; recolor still colours the
// peak in the title.
void TempBlock::applyColors() {}

MemBlock::MemBlock(QWidget* parent) : PanelBlock(QString(), nullptr, parent) {
    auto* content = new QWidget;
    auto* stack = blockContentStack(content);
    auto* figures = new QHBoxLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(6);
    used_ = new BigNumber(content);
    total_ = new RoleText(Fonts::ui(11.5, Fonts::regular, true), Palette::ink2, content);
    total_->setBaseline(bigNumberBaseline());
    figures->addWidget(used_, 0, Qt::AlignTop);
    figures->addWidget(total_, 0, Qt::AlignTop);
    figures->addStretch(1);
    stack->addLayout(figures);
    bar_ = new HBar(content, 5);
    stack->addWidget(bar_);
    detail_ = new RoleText(Fonts::ui(10.5, Fonts::regular, true), Palette::ink3, content);
    stack->addWidget(detail_);
    setContent(content);
}

void MemBlock::setModel(const MemBlockModel& model) {
    if (model == model_) return;
    model_ = model;
    setHeading(model.title, model.trailing);
    used_->setValue(model.used);
    used_->setUnit(model.unit);
    total_->setText(model.total);
    bar_->setFraction(model.fraction);
    // The model carries no reclaim figure, so the bar is given zero.
    bar_->setReclaim(0);
    detail_->setText(model.detail);
    detail_->setRole(model.detailRole);
    recolor();
}

// The total and detail texts are absent here because RoleText looks up its colour when painting.
void MemBlock::applyColors() {
    used_->setColor(color(model_.usedRole));
    bar_->setColor(color(model_.barRole));
}
