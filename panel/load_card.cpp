/*
 * Fetches the load history, words it for the flyout and draws the chart. LoadFlyout::refresh runs
 * on each history signal: it reads the buckets once, has loadCardModel derive the texts, then
 * moves the same buckets into DayChart. The chart maps them to points, thins those per device
 * column and keeps the finished drawing in a pixmap, which a generation counter, the colour
 * scheme, the size and the device ratio invalidate. With few points the series are stroked by
 * QPainter; with more points than device columns they are rasterized into an image by hand.
 */
#include "panel/load_card.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/l10n.h"
#include "kit/bundle_text.h"
#include "kit/charts.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"

const char* loadRangeTitleKey(LoadHistory::Range range) {
    switch (range) {
    case LoadHistory::Range::hour1: return "最近 1 小時";
    case LoadHistory::Range::hour6: return "最近 6 小時";
    case LoadHistory::Range::day1: return "最近 24 小時";
    case LoadHistory::Range::day7: return "最近 7 天";
    }
    // Reached only by a value outside the four enumerators, which then reads as the 24-hour range.
    return "最近 24 小時";
}

namespace {

QDateTime local(Clock::WallTime t) {
    // WallTime has to count from the Unix epoch for this to hold; the resulting QDateTime is in
    // the system's time zone.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

Clock::WallTime before(Clock::WallTime now, double seconds) {
    // Subtracting a duration of double would give a time point of another type, so the seconds are
    // first cast to the clock's own tick, which drops any smaller fraction.
    return now - std::chrono::duration_cast<Clock::WallTime::duration>(std::chrono::duration<double>(seconds));
}

QFont titleFont() { return Fonts::ui(12, Fonts::semibold); }
QFont smallFont() { return Fonts::ui(9.5); }
QFont legendFont() { return Fonts::ui(10.5); }

}  // namespace

LoadCardModel loadCardModel(const std::vector<LoadHistory::Bucket>& buckets, LoadHistory::Range range,
                            Clock::WallTime now) {
    LoadCardModel m;
    m.title = L10n::text(loadRangeTitleKey(range));
    m.hint = L10n::text("點一下切換範圍");
    m.span = LoadHistory::window(range);
    // Title, hint and span are already set here, so a card with only the note still names its
    // range, while the axis, legend and peak texts stay empty and peakIndex stays unset.
    if (buckets.size() < 2) {
        m.note = L10n::text("24 小時剛開始記錄");
        return m;
    }
    // The label is the window's left edge and not the first bucket's time, so it holds for a short
    // history too: with a span of 21600 s and now at 15:20 it reads 09:20.
    m.axisStart = local(before(now, m.span)).toString(range == LoadHistory::Range::day7 ? "M/d" : "HH:mm");
    m.axisEnd = L10n::text("現在");
    m.legendCpu = BundleText::text("CPU");
    m.legendGpu = BundleText::text("GPU");

    // Compares the buckets' maxima, not the averages the chart draws, so the peak named can lie
    // above the drawn line. The strict comparison keeps the earliest of equal peaks: maxima of 40,
    // 90 and 90 give index 1.
    size_t peak = 0;
    for (size_t i = 1; i < buckets.size(); ++i)
        if (buckets[i].cpuMax > buckets[peak].cpuMax) peak = i;
    m.peakIndex = peak;
    const LoadHistory::Bucket& b = buckets[peak];
    const QDateTime at = local(b.t);
    // The date is added once the peak lies on another calendar day, however recent it is: a peak
    // at 23:50 seen at 00:10 shows its date.
    const QString time = at.toString(at.date() == local(now).date() ? "HH:mm" : "M/d HH:mm");
    m.peak = L10n::format(L10n::text("最高 CPU"), static_cast<long long>(std::lround(b.cpuMax)), time);
    if (b.app) m.peak += QStringLiteral("（") + *b.app + QStringLiteral("）");
    return m;
}

namespace {

// Of the points in one device-pixel column, the first, the lowest, the highest
// and the last, in their order: the polyline drawn through them covers the same pixels.
void appendColumn(std::vector<QPointF>& out, const std::vector<QPointF>& column) {
    // Nothing to drop from four points or fewer. An empty column passes through here as well,
    // before anything indexes into it.
    if (column.size() <= 4) {
        out.insert(out.end(), column.begin(), column.end());
        return;
    }
    size_t lo = 0, hi = 0;
    // y grows downwards, so lo, the lowest on screen, has the largest y and hi the smallest; of
    // equal heights the first is kept.
    for (size_t i = 1; i < column.size(); ++i) {
        if (column[i].y() > column[lo].y()) lo = i;
        if (column[i].y() < column[hi].y()) hi = i;
    }
    // The four indices never decrease, so any repeats are neighbours and comparing with the one
    // before is enough to skip them. Heights 10, 30, 5, 8, 9, 12 give lo 1 and hi 2, and points 0,
    // 1, 2 and 5 are kept.
    size_t keep[] = {0, std::min(lo, hi), std::max(lo, hi), column.size() - 1};
    for (size_t k = 0; k < 4; ++k)
        if (k == 0 || keep[k] != keep[k - 1]) out.push_back(column[keep[k]]);
}

// Expects points in order of x, since a column is flushed as soon as a point falls into another
// one. At a ratio of 2, x values 10.2 and 10.4 share column 20 and 10.6 opens column 21.
std::vector<QPointF> reduceColumns(const std::vector<QPointF>& points, qreal dpr) {
    std::vector<QPointF> out, column;
    out.reserve(points.size());
    long current = 0;
    for (const QPointF& pt : points) {
        const long c = long(std::floor(pt.x() * dpr));
        if (!column.empty() && c != current) {
            appendColumn(out, column);
            column.clear();
        }
        current = c;
        column.push_back(pt);
    }
    // The last column has no following point to flush it.
    appendColumn(out, column);
    return out;
}

}  // namespace

DayChartPoints dayChartPoints(const std::vector<LoadHistory::Bucket>& buckets, double span, Clock::WallTime start,
                              qreal width, qreal height, qreal dpr) {
    // Divides by span, so callers must pass one above zero. A bucket 900 s into a 3600 s window
    // lands at 53.5 in a width of 214; one that began before the window sits on the left edge, and
    // nothing limits x on the right.
    const auto x = [&](const LoadHistory::Bucket& b) {
        const double seconds = std::chrono::duration<double>(b.t - start).count();
        return width * std::max(0.0, seconds) / span;
    };
    // Load 0 is the bottom edge and 100 the top: 25 in a height of 58 gives 43.5.
    const auto y = [&](double v) { return v <= 0 ? height : height * (1 - std::min(100.0, v) / 100); };
    std::vector<QPointF> cpu, gpu;
    cpu.reserve(buckets.size());
    gpu.reserve(buckets.size());
    for (const LoadHistory::Bucket& b : buckets) {
        cpu.emplace_back(x(b), y(b.cpu));
        gpu.emplace_back(x(b), y(b.gpu));
    }
    // Each series keeps its own extremes, so the two results can differ in length and their
    // indices no longer match the buckets or each other.
    return {reduceColumns(cpu, dpr), reduceColumns(gpu, dpr)};
}

namespace {

// Free space above the drawing: the constructor adds it to the fixed height and paintEvent moves
// the pixmap down by it.
constexpr int chartTopPad = 2;
constexpr qreal lineWidth = 1.3;
// Columns per device pixel where the line's width is measured.
constexpr int subColumns = 4;

void strokeLine(QPainter& p, const std::vector<QPointF>& pts, const QColor& color) {
    if (pts.empty()) return;
    p.setPen(PaintRules::pen(color, lineWidth, Qt::RoundJoin));
    // A polyline needs two points, so a lone one becomes a dot of the pen's width.
    if (pts.size() == 1) {
        p.drawPoint(pts[0]);
        return;
    }
    p.drawPolyline(pts.data(), int(pts.size()));
}

// The top and bottom of a polyline within each of `columns` columns, `xScale`
// columns to the point; heights are scaled by `yScale`.
struct Span {
    // Starts inverted, so the first add sets both ends and an untouched span is recognized by its
    // top lying below its bottom.
    qreal top = std::numeric_limits<qreal>::max();
    qreal bottom = std::numeric_limits<qreal>::lowest();
    bool empty() const { return top > bottom; }
    void add(qreal y) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

std::vector<Span> columnSpans(const std::vector<QPointF>& pts, qreal xScale, qreal yScale, int columns) {
    std::vector<Span> spans(size_t(std::max(columns, 0)));
    if (columns <= 0 || pts.empty()) return spans;
    // A point on the right edge would fall one past the end: x 1712 of 1712 columns is put into
    // column 1711.
    const auto column = [&](qreal x) { return std::clamp(int(std::floor(x)), 0, columns - 1); };
    if (pts.size() == 1) spans[size_t(column(pts[0].x() * xScale))].add(pts[0].y() * yScale);
    for (size_t i = 1; i < pts.size(); ++i) {
        const qreal x0 = pts[i - 1].x() * xScale, y0 = pts[i - 1].y() * yScale;
        const qreal x1 = pts[i].x() * xScale, y1 = pts[i].y() * yScale;
        const int c0 = column(x0), c1 = column(x1);
        // A segment within one column, or one that does not advance to the right, adds just the
        // heights of its ends. This also keeps x1 - x0 above zero for the divisions below.
        if (c0 == c1 || x1 <= x0) {
            spans[size_t(c0)].add(y0);
            spans[size_t(c1)].add(y1);
            continue;
        }
        // The segment's height where it enters and leaves each column it crosses.
        for (int c = c0; c <= c1; ++c) {
            // From (1.5, 0) to (3.5, 8), column 1 gets heights 0 to 2, column 2 gets 2 to 6 and
            // column 3 gets 6 to 8, so neighbouring spans meet without a gap.
            const qreal xa = std::max(x0, qreal(c)), xb = std::min(x1, qreal(c + 1));
            spans[size_t(c)].add(y0 + (y1 - y0) * (xa - x0) / (x1 - x0));
            spans[size_t(c)].add(y0 + (y1 - y0) * (xb - x0) / (x1 - x0));
        }
    }
    return spans;
}

// Paints `color` over the band [from, to] of column `x` (device pixels), each
// pixel by the part of it the band covers.
void paintBand(QImage& layer, int x, qreal from, qreal to, QRgb color) {
    // The rows are clipped here but x is not, so the caller must keep it within the layer. The
    // layer must hold 32-bit premultiplied pixels.
    const int h = layer.height();
    from = std::max<qreal>(0, from);
    to = std::min<qreal>(h, to);
    if (to <= from) return;
    const int first = int(std::floor(from)), last = std::min(h, int(std::ceil(to)));
    // Steps by the image's real row length in pixels, which need not equal its width.
    const auto stride = layer.bytesPerLine() / qsizetype(sizeof(QRgb));
    auto* px = reinterpret_cast<QRgb*>(layer.bits()) + first * stride + x;
    for (int y = first; y < last; ++y, px += stride) {
        // A band from 2.25 to 4.5 touches rows 2, 3 and 4, with covers of 0.75, 1 and 0.5.
        const qreal cover = std::min<qreal>(to, y + 1) - std::max<qreal>(from, y);
        // Premultiplied source-over with the colour's alpha scaled by the cover.
        const uint a = uint(qAlpha(color) * cover + 0.5), s = (a * 257 + 128) >> 8;
        // The weights run to 256 so that a shift can replace the division. Alpha 255 gives s 256
        // and keep 0, which replaces the pixel; alpha 0 gives 0 and 256, which leaves it as it
        // was; 128 gives 129 and 127.
        const uint keep = 256 - ((a * 256 + 127) / 255);
        const QRgb d = *px;
        *px = qRgba(int((qRed(color) * s + qRed(d) * keep) >> 8), int((qGreen(color) * s + qGreen(d) * keep) >> 8),
                    int((qBlue(color) * s + qBlue(d) * keep) >> 8), int((255 * s + qAlpha(d) * keep) >> 8));
    }
}

// A series with more points than the chart has device columns, drawn column by
// column: the area from the curve's top down, the line as every point within
// half the line's width of the curve (the curve's spans in quarter-pixel
// columns nearby, widened by the rest of a disc of that radius).
void paintColumns(QPainter& p, const QSizeF& size, qreal dpr, const DayChartPoints& pts, const QColor& graph,
                  const QColor& hot) {
    // Rounded up, so a fractional device size still has a column and a row for its last part.
    const int w = int(std::ceil(size.width() * dpr)), h = int(std::ceil(size.height() * dpr));
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    const int subs = w * subColumns;
    const std::vector<Span> cpu = columnSpans(pts.cpu, dpr * subColumns, dpr, subs);
    const std::vector<Span> gpu = columnSpans(pts.gpu, dpr * subColumns, dpr, subs);
    // Straight (not premultiplied) colours; paintBand scales them by each pixel's cover.
    const QRgb area = PaintRules::withOpacity(graph, 0.14).rgba();
    for (int x = 0; x < w; ++x) {
        qreal top = std::numeric_limits<qreal>::max();
        for (int j = x * subColumns; j < (x + 1) * subColumns; ++j)
            if (!cpu[size_t(j)].empty()) top = std::min(top, cpu[size_t(j)].top);
        // A column the curve does not reach still has top at its starting maximum and is skipped
        // here.
        if (top < h) paintBand(layer, x, top, h, area);
    }
    // In device pixels: at a ratio of 2 the half width is 1.3, which is 5.2 quarter-pixel columns,
    // so reach is 6.
    const qreal half = lineWidth * dpr / 2;
    const int reach = int(std::ceil(half * subColumns));
    // The GPU line comes second and therefore covers the CPU line where they cross. The pairs hold
    // pointers so that the span vectors are not copied.
    for (const auto& [spans, color] : {std::pair{&cpu, graph.rgba()}, std::pair{&gpu, hot.rgba()}}) {
        for (int x = 0; x < w; ++x) {
            Span band;
            const int centre = x * subColumns + subColumns / 2;
            // With a reach of 6 this visits the twelve quarter columns spread evenly about the
            // pixel's centre, fewer at the layer's sides.
            for (int j = std::max(0, centre - reach); j < std::min(subs, centre + reach); ++j) {
                const Span& s = (*spans)[size_t(j)];
                if (s.empty()) continue;
                // Both centres are in device pixels: for x 10 and j 42 the distance is 10.625 -
                // 10.5 = 0.125. With half at 1.3, the disc then still extends about 1.29 above and
                // below the curve.
                const qreal d = std::abs((j + 0.5) / subColumns - (x + 0.5));
                if (d > half) continue;
                const qreal r = std::sqrt(half * half - d * d);
                band.add(s.top - r);
                band.add(s.bottom + r);
            }
            // One band from the highest to the lowest reach, so a steep rise within the column is
            // filled without holes.
            if (!band.empty()) paintBand(layer, x, band.top, band.bottom, color);
        }
    }
    // The pixels were written in device units; with the ratio set, an image 428 wide covers 214
    // points at a ratio of 2.
    layer.setDevicePixelRatio(dpr);
    p.drawImage(QPointF(0, 0), layer);
}

}  // namespace

void paintDayChartSeries(QPainter& p, const QSizeF& size, qreal dpr, const DayChartPoints& pts, const QColor& graph,
                         const QColor& hot, bool columnwise) {
    // The CPU series decides: without it the GPU line is not drawn either.
    if (pts.cpu.empty()) return;
    if (columnwise) {
        paintColumns(p, size, dpr, pts, graph, hot);
        return;
    }
    // The curve is closed through the bottom edge below its first and last points, so the fill
    // covers just the width that has data.
    std::vector<QPointF> area;
    area.reserve(pts.cpu.size() + 2);
    area.emplace_back(pts.cpu.front().x(), size.height());
    area.insert(area.end(), pts.cpu.begin(), pts.cpu.end());
    area.emplace_back(pts.cpu.back().x(), size.height());
    // Without a pen the polygon gets no outline down its sides and along the bottom; the curve
    // itself is stroked afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(PaintRules::withOpacity(graph, 0.14));
    p.drawPolygon(area.data(), int(area.size()));
    p.setBrush(Qt::NoBrush);
    strokeLine(p, pts.cpu, graph);
    strokeLine(p, pts.gpu, hot);
}

DayChart::DayChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(chartHeight + chartTopPad);
}

void DayChart::setData(std::vector<LoadHistory::Bucket> buckets, double span, Clock::WallTime start) {
    buckets_ = std::move(buckets);
    // dayChartPoints divides by the span, so zero or less is replaced by 1.
    span_ = span > 0 ? span : 1;
    start_ = start;
    // Raised on each call, even for equal data, so the next paint redraws the pixmap; the buckets
    // themselves are not compared.
    ++generation_;
    update();
}

void DayChart::paintChart(QPainter& p, const QRectF& rect, qreal dpr) const {
    const Palette::Scheme scheme = Palette::scheme(this);
    p.save();
    p.translate(rect.topLeft());
    const QRectF box(0, 0, rect.width(), rect.height());
    p.setRenderHint(QPainter::Antialiasing);
    paintChartBackground(p, box, scheme);
    p.setPen(PaintRules::dashedPen(Palette::color(Palette::track, scheme), 0.5, 2, 3));
    for (qreal f : {0.25, 0.5, 0.75}) p.drawLine(QPointF(0, box.height() * f), QPointF(box.width(), box.height() * f));
    const DayChartPoints pts = dayChartPoints(buckets_, span_, start_, box.width(), box.height(), dpr);
    const QColor graph = Palette::color(Palette::graph, scheme), hot = Palette::color(Palette::hot, scheme);
    // Counts the points left after thinning, up to four a column. In a width of 214 at a ratio of
    // 2, 428 points are still stroked and 429 go column by column.
    paintDayChartSeries(p, box.size(), dpr, pts, graph, hot, double(pts.cpu.size()) > box.width() * dpr);
    // Follows the grid and the series so that it also reaches what they drew into the corners.
    clearChartCorners(p, box);
    p.restore();
}

void DayChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal dpr = PaintRules::deviceRatio(p);
    const Palette::Scheme scheme = Palette::scheme(this);
    const QSize size(width(), chartHeight);
    // cachedGeneration_ starts at -1 and generation_ at 0, so the first paint fills the pixmap
    // even if setData has not run. The size is compared through the same rounded product that
    // creates the pixmap, so fractional ratios match too.
    if (cachedGeneration_ != generation_ || cachedScheme_ != scheme || cached_.size() != size * dpr ||
        cached_.devicePixelRatio() != dpr) {
        cached_ = QPixmap(size * dpr);
        // Set before the painter opens, so that paintChart works in points on a pixmap of device
        // pixels.
        cached_.setDevicePixelRatio(dpr);
        cached_.fill(Qt::transparent);
        QPainter cp(&cached_);
        paintChart(cp, QRectF(QPointF(0, 0), QSizeF(size)), dpr);
        cachedGeneration_ = generation_;
        cachedScheme_ = scheme;
    }
    p.drawPixmap(QPointF(0, chartTopPad), cached_);
}

namespace {

// A leading and a trailing text on one baseline; when both do not fit on one
// line the trailing one goes under the leading one instead of being cut.
class SplitLine final : public QWidget {
public:
    SplitLine(QFont leadFont, Palette::Role leadRole, QFont trailFont, Palette::Role trailRole, QWidget* parent = nullptr)
        : QWidget(parent), leadFont_(leadFont), trailFont_(trailFont), leadRole_(leadRole), trailRole_(trailRole) {
        // Layouts call heightForWidth only for a policy that has this flag; without it the row
        // could not grow to its stacked form.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setTexts(const QString& lead, const QString& trail) {
        if (lead == lead_ && trail == trail_) return;
        lead_ = lead;
        trail_ = trail;
        // Other texts may change between one line and two, so the layout has to ask for the height
        // again.
        updateGeometry();
        update();
    }
    const QString& lead() const { return lead_; }
    const QString& trail() const { return trail_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const QFontMetricsF lm(leadFont_), tm(trailFont_);
        // Two fonts on one baseline need the larger ascent plus the larger descent, which can
        // exceed the height of either font.
        const qreal one = std::max(lm.ascent(), tm.ascent()) + std::max(lm.descent(), tm.descent());
        return int(std::ceil(fits(w) ? one : lm.height() + trailHeight(w)));
    }
    QSize sizeHint() const override { return QSize(214, heightForWidth(214)); }
    // The width may shrink to nothing, since painting stacks, wraps or elides the texts.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(214)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetricsF lm(leadFont_), tm(trailFont_);
        p.setFont(leadFont_);
        p.setPen(Palette::color(leadRole_, this));
        // Must be the test heightForWidth uses, or the drawing would not match the height the row
        // was given.
        if (fits(width())) {
            const qreal base = std::max(lm.ascent(), tm.ascent());
            p.drawText(QPointF(0, base), lead_);
            p.setFont(trailFont_);
            p.setPen(Palette::color(trailRole_, this));
            p.drawText(QPointF(width() - tm.horizontalAdvance(trail_), base), trail_);
            return;
        }
        p.drawText(QPointF(0, lm.ascent()), lm.elidedText(lead_, Qt::ElideRight, width()));
        p.setFont(trailFont_);
        p.setPen(Palette::color(trailRole_, this));
        // Under the leading text the trailing one wraps rather than being cut.
        p.drawText(QRectF(0, lm.height(), width(), trailHeight(width())), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   trail_);
    }

private:
    qreal trailHeight(int w) const {
        const QFontMetricsF tm(trailFont_);
        // The box is far taller than any text here, so only the width shapes the wrapping. An
        // empty text still counts as one line, and a width below 1 is measured as 1.
        return std::max(tm.height(), tm.boundingRect(QRectF(0, 0, std::max(w, 1), 1e6), Qt::TextWordWrap, trail_).height());
    }
    bool fits(int w) const {
        // Keeps at least 8 points between the texts: 120 and 90 need 218 and so stack in a width
        // of 214.
        return QFontMetricsF(leadFont_).horizontalAdvance(lead_) + 8 + QFontMetricsF(trailFont_).horizontalAdvance(trail_) <=
               w;
    }
    QFont leadFont_, trailFont_;
    Palette::Role leadRole_, trailRole_;
    QString lead_, trail_;
};

// The two series' names, each after a 10 × 2 capsule of its colour, centred.
class Legend final : public QWidget {
public:
    explicit Legend(QWidget* parent = nullptr) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    void setLabels(const QString& cpu, const QString& gpu) {
        cpu_ = cpu;
        gpu_ = gpu;
        // A repaint is enough, as the size hint depends on the font and not on the labels.
        update();
    }
    QSize sizeHint() const override { return QSize(214, int(std::ceil(QFontMetricsF(legendFont()).height()))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = legendFont();
        const QFontMetricsF m(font);
        const struct {
            const QString& label;
            Palette::Role role;
        } items[] = {{cpu_, Palette::graph}, {gpu_, Palette::hot}};
        // Labels 24 and 26 wide make 14 + 24 + 14 + 26 + 10 = 88, so in a width of 214 the row
        // starts at 63.
        qreal total = 0;
        for (const auto& it : items) total += 10 + 4 + m.horizontalAdvance(it.label);
        total += 10;  // between the items
        qreal x = (width() - total) / 2;
        const qreal mid = height() / 2.0;
        p.setFont(font);
        for (const auto& it : items) {
            p.fillPath(PaintRules::capsule(QRectF(x, mid - 1, 10, 2)), Palette::color(it.role, this));
            x += 14;
            p.setPen(Palette::color(Palette::ink2, this));
            // The extra point leaves room for a fractional advance, so the last letter is not cut.
            p.drawText(QRectF(x, 0, m.horizontalAdvance(it.label) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       it.label);
            x += m.horizontalAdvance(it.label) + 10;
        }
    }

private:
    QString cpu_, gpu_;
};

}  // namespace

LoadFlyout::LoadFlyout(LoadHistory& hist, Clock& clock, QWidget* parent)
    : FlyCard(236, parent), hist_(hist), clock_(clock) {
    // The header, axis and legend are held as plain QWidget pointers because their classes exist
    // only in this file. The static casts further down rely on the types created here.
    header_ = new SplitLine(titleFont(), Palette::ink, smallFont(), Palette::ink3);
    note_ = new CardText(QString(), Palette::ink2, true);
    chart_ = new DayChart;
    axis_ = new SplitLine(smallFont(), Palette::ink3, smallFont(), Palette::ink3);
    legend_ = new Legend;
    peak_ = new CardText(QString(), Palette::ink2, true);
    for (QWidget* w : std::initializer_list<QWidget*>{header_, note_, chart_, axis_, legend_, peak_}) addRow(w);
    // Connected after the rows exist, since refresh writes to them. The history and the clock are
    // held by reference and must outlive the card.
    connect(&hist_, &LoadHistory::minutesChanged, this, &LoadFlyout::refresh);
    connect(&hist_, &LoadHistory::fivesChanged, this, &LoadFlyout::refresh);
    connect(&hist_, &LoadHistory::rangeChanged, this, &LoadFlyout::refresh);
    refresh();
}

QString LoadFlyout::headerText() const {
    auto* h = static_cast<SplitLine*>(header_);
    return h->lead() + QLatin1Char('|') + h->trail();
}

QString LoadFlyout::axisText() const {
    auto* a = static_cast<SplitLine*>(axis_);
    return a->lead() + QLatin1Char('|') + a->trail();
}

void LoadFlyout::refresh() {
    // One reading of the clock serves both the texts and the chart's start, so the axis label and
    // the left edge mean the same moment.
    const Clock::WallTime now = clock_.wallNow();
    std::vector<LoadHistory::Bucket> buckets = hist_.buckets();
    model_ = loadCardModel(buckets, hist_.range(), now);
    static_cast<SplitLine*>(header_)->setTexts(model_.title, model_.hint);
    const bool chart = !model_.note;
    note_->setText(model_.note.value_or(QString()));
    note_->setVisible(!chart);
    // The note and the chart rows exclude each other. While the note shows, the hidden rows keep
    // their former content.
    for (QWidget* w : std::initializer_list<QWidget*>{chart_, axis_, legend_, peak_}) w->setVisible(chart);
    if (chart) {
        // Moved only now that the model is built; the model holds an index and texts, so it does
        // not depend on the vector.
        chart_->setData(std::move(buckets), model_.span, before(now, model_.span));
        static_cast<SplitLine*>(axis_)->setTexts(model_.axisStart, model_.axisEnd);
        static_cast<Legend*>(legend_)->setLabels(model_.legendCpu, model_.legendGpu);
        peak_->setText(model_.peak);
    }
    updateGeometry();
}
