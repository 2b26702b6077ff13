/*
 * Builds one DupTabState from the finder, the model and the scan, then shows, places and paints
 * the tab from it. refresh() is the only writer of that state: it replaces it, switches the child
 * widgets, places them and asks for a repaint. geometry() is worked out afresh for both place()
 * and paintEvent(), so widgets and painted text follow the same layout. Clicks leave the state
 * alone and act on the model or the finder, whose connected signals lead back to refresh().
 */
#include "spacewindow/dup_tab.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "core/l10n.h"
#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/spinner.h"
#include "kit/symbols.h"
#include "space/dup_finder.h"
#include "space/trash_confirm_prompter.h"
#include "spacewindow/alert_look.h"
#include "spacewindow/dup_list.h"
#include "spacewindow/list_scroll.h"
#include "spacewindow/reveal.h"
#include "spacewindow/space_model.h"
#include "spacewindow/trash_flows.h"

namespace {

// Used both to measure the message and to draw it; different flags would wrap the text at other
// places than the measured height allows for.
constexpr int wrapCentred = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

QFont progressFont() { return Fonts::ui(12, Fonts::regular, true); }
QFont headerFont() { return Fonts::ui(12.5, Fonts::semibold); }
QFont footerFont() { return Fonts::ui(11.5, Fonts::regular, true); }
QFont noneFont() { return Fonts::ui(13); }
QFont explanationFont() { return Fonts::ui(12.5); }

// Rounded up, so a fractional font height never leaves a box slightly too low for its text.
qreal lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

std::string_view symbolOf(DupTabState::Phase phase) {
    return phase == DupTabState::Phase::noDuplicates ? "checkmark.circle" : "doc.on.doc";
}

}  // namespace

// list_ is declared before scroll_ in the class and so is built first; makeListScroll() needs the
// finished list.
DupTab::DupTab(SpaceModel& model, DupFinder& dups, VolumeScanPtr scan, QWidget* parent)
    : QWidget(parent),
      model_(model),
      dups_(dups),
      scan_(std::move(scan)),
      spinner_(new ArcSpinner(this)),
      list_(new DupList),
      scroll_(makeListScroll(list_, this)),
      move_(new ChipButton(QString(), false, this)),
      start_(new ChipButton(QString(), false, this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The row may lie in state_.cards, which refresh() replaces once the model signals, so the
    // action must be done with the row before it changes the model.
    list_->setOnToggle([this](const DupFileRow& row) { toggleDupChecked(row.ticked, model_, row.file); });
    list_->setOnReveal([](const DupFileRow& row) { revealFile(row.file); });
    connect(move_, &ChipButton::clicked, this, &DupTab::moveTicked);
    connect(start_, &ChipButton::clicked, this, [this] {
        // The window's close may have lightened the result since the button was drawn.
        if (!scan_->light) dups_.start(*scan_);
    });
    connect(&dups_, &DupFinder::changed, this, &DupTab::refresh);
    connect(&model_, &SpaceModel::dupCheckedChanged, this, &DupTab::refresh);
    // A finished search counts only for the volume it ran on, so another volume in the model can
    // change the phase.
    connect(&model_, &SpaceModel::volumeIDChanged, this, &DupTab::refresh);
    refresh();
}

void DupTab::refresh() {
    using Phase = DupTabState::Phase;
    state_ = dupTabState(dups_, model_, *scan_);
    stateLanguage_ = L10n::language.load();
    const Phase phase = state_.phase;
    // Each child belongs to one phase. With no duplicates none of them shows, and the symbol and
    // message are painted alone.
    spinner_->setVisible(phase == Phase::searching);
    scroll_->setVisible(phase == Phase::results);
    move_->setVisible(phase == Phase::results);
    start_->setVisible(phase == Phase::start);
    // The texts are set before place(), because geometry() reads the buttons' size hints, which
    // depend on them.
    move_->setText(L10n::text("移到垃圾桶…"));
    move_->setEnabled(state_.moveEnabled);
    start_->setText(L10n::text("開始找重複檔案"));
    start_->setEnabled(state_.startEnabled);
    // The list keeps a pointer to state_, whose cards were just replaced in place, so it is told
    // again on every refresh although the address is the same. Outside the results it gets null
    // and holds no cards.
    list_->setState(phase == Phase::results ? &state_ : nullptr);
    place();
    update();
}

void DupTab::moveTicked() {
    // The alerts run the event loop: the window may replace this tab meanwhile, so
    // nothing of the tab is used after the flow, and the default alert's parent is the window.
    if (prompter_) {
        trashCheckedDuplicates(model_, *prompter_);
        return;
    }
    MessageBoxPrompter prompter(window(), alertIconPainter(window()));
    trashCheckedDuplicates(model_, prompter);
}

// Depends on state_ and the buttons' current texts. Rectangles of parts that the phase lacks stay
// null, which gives their hidden widgets an empty geometry.
DupTab::Geometry DupTab::geometry() const {
    using Phase = DupTabState::Phase;
    const qreal w = width(), h = height();
    Geometry g;
    switch (state_.phase) {
    case Phase::searching: {
        const qreal side = ArcSpinner::side;
        // The taller of spinner and text sets the row height, and both are centred in it.
        const qreal row = std::max(side, lineHeight(progressFont()));
        g.spinner = QRectF(0, (row - side) / 2, side, side);
        g.progressText = QRectF(side + progressSpacing, 0, std::max<qreal>(0, w - side - progressSpacing), row);
        break;
    }
    case Phase::results: {
        const qreal header = lineHeight(headerFont());
        const QSizeF button = move_->sizeHint();
        const qreal footer = std::max(button.height(), lineHeight(footerFont()));
        const qreal footerTop = h - footer;
        g.header = QRectF(0, 0, w, header);
        // The list takes what header and footer leave, with a gap on both sides. With h 500,
        // header 16 and footer 24, footerTop is 476 and the list runs from 26 to 466. In a very
        // low tab the height stops at 0 instead of going negative.
        g.list = QRectF(0, header + spacing, w, std::max<qreal>(0, footerTop - spacing - header - spacing));
        g.move = QRectF(w - button.width(), footerTop + (footer - button.height()) / 2, button.width(), button.height());
        g.footerText = QRectF(0, footerTop, std::max<qreal>(0, g.move.left() - progressSpacing), footer);
        break;
    }
    case Phase::noDuplicates:
    case Phase::start: {
        const bool start = state_.phase == Phase::start;
        const QSizeF symbol = Symbols::size(symbolOf(state_.phase), symbolSize, Fonts::light);
        const QFont font = start ? explanationFont() : noneFont();
        const QString text = start ? L10n::text("重複檔案說明") : L10n::text("沒有找到重複檔案");
        // The huge height leaves only the width as a limit, so the full wrapped text is measured.
        const qreal textHeight =
            std::ceil(QFontMetricsF(font).boundingRect(QRectF(0, 0, w, 1e6), wrapCentred, text).height());
        const qreal gap = start ? startSpacing : noneSpacing;
        const QSizeF button = start ? QSizeF(start_->sizeHint()) : QSizeF();
        // Symbol, message and button are centred as one block. With heights 40, 32 and 28 and gaps
        // of 12 the block is 124; in a tab 500 high it starts at 188, the message at 240 and the
        // button at 284. A block higher than the tab gets a negative start and is cut at both
        // ends.
        const qreal block = symbol.height() + gap + textHeight + (start ? gap + button.height() : 0);
        qreal y = std::round((h - block) / 2);
        g.symbol = QRectF((w - symbol.width()) / 2, y, symbol.width(), symbol.height());
        y += symbol.height() + gap;
        g.message = QRectF(0, y, w, textHeight);
        y += textHeight + gap;
        if (start) g.start = QRectF(std::round((w - button.width()) / 2), y, button.width(), button.height());
        break;
    }
    }
    return g;
}

void DupTab::place() {
    const Geometry g = geometry();
    spinner_->setGeometry(g.spinner.toRect());
    scroll_->setGeometry(g.list.toRect());
    move_->setGeometry(g.move.toRect());
    start_->setGeometry(g.start.toRect());
}

void DupTab::resizeEvent(QResizeEvent*) { place(); }

void DupTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

// The refresh is queued because it shows, hides and moves children and asks for another repaint,
// which must not happen during painting. Several paints may queue one each, so the language is
// compared again when the call runs, and only the first rebuilds.
void DupTab::paintEvent(QPaintEvent*) {
    using Phase = DupTabState::Phase;
    // Texts follow the language: a change seen here rebuilds the state after this paint.
    if (stateLanguage_ != L10n::language.load())
        QMetaObject::invokeMethod(this, [this] { if (stateLanguage_ != L10n::language.load()) refresh(); }, Qt::QueuedConnection);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const QColor ink2 = Palette::color(Palette::ink2, this);
    // Measures with the painter's current font, so the font must be set before each call. Text too
    // long for its box ends in an ellipsis.
    const auto line = [&](const QRectF& box, const QString& text) {
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(p.font()).elidedText(text, Qt::ElideRight, box.width()));
    };
    switch (state_.phase) {
    case Phase::searching:
        p.setFont(progressFont());
        p.setPen(ink2);
        line(g.progressText, state_.progress);
        break;
    case Phase::results:
        p.setFont(headerFont());
        p.setPen(Palette::color(Palette::ink, this));
        line(g.header, state_.header);
        p.setFont(footerFont());
        p.setPen(ink2);
        line(g.footerText, state_.footer);
        break;
    case Phase::noDuplicates:
    case Phase::start: {
        const bool start = state_.phase == Phase::start;
        Symbols::draw(p, symbolOf(state_.phase), g.symbol, symbolSize, Fonts::light, Palette::color(Palette::ink3, this));
        p.setFont(start ? explanationFont() : noneFont());
        p.setPen(ink2);
        // Font, flags and text must match those measured in geometry(), or the message would not
        // fit its rectangle.
        p.drawText(g.message, wrapCentred, start ? L10n::text("重複檔案說明") : L10n::text("沒有找到重複檔案"));
        break;
    }
    }
}
