/*
 * Shows a scan's largest files as a painted header over a scrolling, hand-painted list. topRows()
 * turns the scan's entries into finished strings and verdicts, and TopList paints, hit-tests and
 * explains rows from that vector, using the tab's row height. Header and rows both get their
 * columns from topColumns(). The row texts depend on the language, so painting and tooltips call
 * followLanguage() before they read the rows, and it rebuilds them after a switch.
 */
#include "spacewindow/top_tab.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "core/formatters.h"
#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "platform/runtime/paths.h"
#include "spacewindow/home_path.h"
#include "spacewindow/list_scroll.h"
#include "spacewindow/reveal.h"
#include "spacewindow/safe_tag.h"

namespace {

constexpr qreal headerFontSize = 11;
constexpr qreal rowFontSize = 12.5;
constexpr qreal iconFontSize = 12;
constexpr qreal hairline = 0.5;

QFont headerFont() { return Fonts::ui(headerFontSize); }
QFont rowFont() { return Fonts::ui(rowFontSize); }
QFont sizeFont() { return Fonts::ui(rowFontSize, Fonts::regular, true); }


// Measures with the painter's current font, so the caller must set the font first. Unless `elide`
// is ElideNone, text wider than the box is shortened to fit.
void drawLine(QPainter& p, const QRectF& box, const QString& s, Qt::Alignment align, Qt::TextElideMode elide) {
    const QString shown = QFontMetricsF(p.font()).elidedText(s, elide, box.width());
    p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

}  // namespace

std::vector<TopRow> topRows(const VolumeScan& scan, const std::string& home, const SafetyRules& rules) {
    std::vector<TopRow> rows;
    const size_t n = std::min(scan.top.size(), topRowsShown);
    rows.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The row keeps its own copy of the entry, so trimming the scan's list in place cannot
        // invalidate it; the change shows only after refreshRows().
        const BigFile& f = scan.top[i];
        rows.push_back({f, QString::fromUtf8(f.name), formatBytes(f.size), QString::fromUtf8(locationText(f.path, home)),
                        rules.info(f.path, f.name)});
    }
    return rows;
}

TopColumns topColumns(qreal width, qreal height) {
    using T = TopTab;
    // The fixed part is 572, so a width of 828 less 16 of padding leaves 240 for the name. Below
    // 588 the name column is empty and the others keep their widths.
    const qreal fixed = T::sizeWidth + T::locationLead + T::locationWidth + T::iconWidth + 3 * T::columnSpacing;
    const qreal nameWidth = std::max<qreal>(0, width - 2 * T::paddingX - fixed);
    TopColumns c;
    c.name = QRectF(T::paddingX, 0, nameWidth, height);
    c.size = QRectF(c.name.right() + T::columnSpacing, 0, T::sizeWidth, height);
    c.location = QRectF(c.size.right() + T::columnSpacing + T::locationLead, 0, T::locationWidth, height);
    c.icon = QRectF(c.location.right() + T::columnSpacing, 0, T::iconWidth, height);
    return c;
}

// The rows, painted: only those in the exposed rectangle are drawn.
class TopList final : public QWidget {
public:
    explicit TopList(TopTab& tab) : QWidget(&tab), tab_(tab) {}

    // Depends on the row height, so it has to run again whenever that changes; refreshRows() does
    // this.
    void setRowCount(size_t n) { setMinimumHeight(int(std::ceil(n * tab_.rowHeight()))); }
    QRect rowRect(size_t row) const {
        const qreal h = tab_.rowHeight();
        return QRectF(0, row * h, width(), h).toAlignedRect();
    }
    // The row at `pos`, or -1.
    int rowAt(QPointF pos) const {
        // Negative positions must go before the cast to an unsigned row. With rows 30 high, y = 65
        // gives row 2; the size test below rejects the space under the last row.
        if (pos.y() < 0 || pos.x() < 0 || pos.x() >= width()) return -1;
        const size_t row = size_t(pos.y() / tab_.rowHeight());
        return row < tab_.rows_.size() ? int(row) : -1;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // May replace the row vector, so it comes before any row is read.
        tab_.followLanguage();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal h = tab_.rowHeight();
        const TopColumns cols = topColumns(width(), h);
        const QColor ink = Palette::color(Palette::ink, this), ink2 = Palette::color(Palette::ink2, this);
        const QColor track = Palette::color(Palette::track, this);
        // QRect::bottom() is the last line inside the rectangle, hence the + 1 below. With rows 30
        // high, an exposed 65 to 124 gives first = 2 and end = 5, so rows 2, 3 and 4 are drawn.
        const size_t first = size_t(std::max(0, event->rect().top()) / h);
        const size_t end = std::min(tab_.rows_.size(), size_t(std::ceil((event->rect().bottom() + 1) / h)));
        for (size_t i = first; i < end; ++i) {
            const TopRow& row = tab_.rows_[i];
            p.save();
            // Moves the origin to the row's top, so the columns computed once above fit every row;
            // restore() undoes it before the next one.
            p.translate(0, i * h);
            p.setPen(ink);
            p.setFont(rowFont());
            drawLine(p, cols.name, row.name, Qt::AlignLeft, Qt::ElideMiddle);
            p.setFont(sizeFont());
            drawLine(p, cols.size, row.size, Qt::AlignRight, Qt::ElideNone);
            p.setFont(rowFont());
            p.setPen(ink2);
            drawLine(p, cols.location, row.location, Qt::AlignLeft, Qt::ElideMiddle);
            const SafeIconStyle icon = safeIconStyle(row.verdict.safety);
            if (!icon.symbol.empty() && icon.color)
                Symbols::draw(p, icon.symbol, cols.icon, iconFontSize, Fonts::regular, Palette::color(*icon.color, this));
            p.fillRect(QRectF(0, h - hairline, width(), hairline), track);
            p.restore();
        }
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        const int row = rowAt(event->position());
        if (row >= 0) revealFile(tab_.rows_[size_t(row)].file);
    }

    bool event(QEvent* event) override {
        // Everything but tooltips must reach the base class, which dispatches paint and mouse
        // events to their handlers.
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        tab_.followLanguage();
        const int row = rowAt(help->pos());
        QString tip;
        if (row >= 0) {
            const TopRow& r = tab_.rows_[size_t(row)];
            const SafeIconStyle icon = safeIconStyle(r.verdict.safety);
            // Over a drawn verdict symbol its words, as the symbol's own help; elsewhere the explanation.
            const QRectF iconBox = topColumns(width(), tab_.rowHeight()).icon.translated(0, rowRect(size_t(row)).top());
            // Where no symbol is drawn for want of one, the icon column gives the explanation like
            // the rest of the row.
            const bool overIcon = !icon.symbol.empty() && iconBox.contains(help->pos());
            tip = overIcon ? L10n::text(icon.labelKey) : r.verdict.note;
            // A system place's verdict carries its reason with the command to use instead.
            if (!overIcon && r.verdict.how && !tip.isEmpty() && r.verdict.how->startsWith(tip)) tip = *r.verdict.how;
        }
        // Reached off the rows or when the verdict has no words; a tip left from another row is
        // hidden.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // A non-empty tip implies a valid row. Passing the row's rectangle lets Qt hide the
            // tip once the pointer leaves that row.
            QToolTip::showText(help->globalPos(), tip, this, rowRect(size_t(row)));
        }
        return true;
    }

private:
    TopTab& tab_;
};

TopTab::TopTab(VolumeScanPtr scan, QWidget* parent) : QWidget(parent), scan_(std::move(scan)), list_(new TopList(*this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll_ = makeListScroll(list_, this);
    // Reads scan_ and resizes list_, so both must be set by now.
    refreshRows();
}

void TopTab::setScan(VolumeScanPtr scan) {
    // A null scan is ignored and the old rows stay, since refreshRows() dereferences scan_.
    if (!scan) return;
    scan_ = std::move(scan);
    refreshRows();
    list_->update();
}

QWidget* TopTab::list() const { return list_; }
QRect TopTab::rowRect(size_t row) const { return list_->rowRect(row); }

qreal TopTab::headerHeight() { return std::ceil(QFontMetricsF(headerFont()).height()); }

qreal TopTab::rowHeight() const {
    // Zero means not yet measured; changeEvent() sets it back. The taller of text and symbol gets
    // 7 above and below and is rounded up: 16.2 becomes 31.
    if (rowHeight_ == 0) {
        const qreal line = std::max(QFontMetricsF(rowFont()).height(), Symbols::em(iconFontSize));
        rowHeight_ = std::ceil(line + 2 * rowPaddingY);
    }
    return rowHeight_;
}

void TopTab::refreshRows() {
    // Recorded before the texts are looked up: if the language changes in between, the older value
    // makes the next followLanguage() rebuild the rows.
    rowsLanguage_ = L10n::language.load();
    rows_ = topRows(*scan_, Paths::home());
    list_->setRowCount(rows_.size());
}

void TopTab::followLanguage() {
    // Called while painting or before a tooltip: the row count stays, so nothing else moves.
    if (rowsLanguage_ != L10n::language.load()) refreshRows();
}

void TopTab::resizeEvent(QResizeEvent*) {
    const int top = int(headerHeight() + spacing);
    scroll_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TopTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        // Cleared before refreshRows(), which sizes the list from the newly measured height.
        rowHeight_ = 0;
        refreshRows();
        update();
        list_->update();
    }
    QWidget::changeEvent(event);
}

void TopTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(headerFont());
    p.setPen(Palette::color(Palette::ink3, this));
    const TopColumns cols = topColumns(width(), headerHeight());
    drawLine(p, cols.name, L10n::text("名稱"), Qt::AlignLeft, Qt::ElideRight);
    drawLine(p, cols.size, L10n::text("大小"), Qt::AlignRight, Qt::ElideRight);
    drawLine(p, cols.location, L10n::text("位置"), Qt::AlignLeft, Qt::ElideRight);
}
