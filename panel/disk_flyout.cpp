/*
 * Builds the card's rows from a DiskCardModel and replaces them when the model changes. The
 * constructor, both store signals and a followed sampler all end in refresh(), which computes a
 * model from volume_ and the store, may stop if it equals the one shown, and otherwise deletes the
 * old rows and adds new ones. map_ and swatches_ point into those rows, so a pointer taken from
 * them is good only until the next rebuild. Header and LegendLine paint from the values they were
 * built with; new content means new widgets.
 */
#include "panel/disk_flyout.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/sampler.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "space/scan_store.h"
#include "spacewindow/treemap_cells.h"
#include "spacewindow/treemap_view.h"

namespace {

constexpr int mapWidth = 202, mapHeight = 88;

QFont titleFont() { return Fonts::ui(12, Fonts::semibold); }
QFont captionFont() { return Fonts::ui(10); }
QFont legendFont() { return Fonts::ui(11); }
QFont legendValueFont() { return Fonts::ui(11, Fonts::regular, true); }

// The title on one line (cut at its end) and the caption at the trailing
// edge, on one baseline.
class Header final : public QWidget {
public:
    Header(QString title, std::optional<QString> caption) : title_(std::move(title)), caption_(std::move(caption)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Asks for no width, so a long title can't widen the card; paintEvent cuts it to the width it
    // gets.
    QSize sizeHint() const override { return QSize(0, qCeil(QFontMetricsF(titleFont()).height())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF tm(titleFont()), cm(captionFont());
        const qreal baseline = tm.ascent();
        // The caption is never cut and takes its width plus a gap of 6: in a header 200 wide, a
        // caption of 50 leaves 144 for the title. A caption wider than the header makes this
        // negative, hence the clamp at the end.
        qreal room = width();
        if (caption_) {
            const qreal w = cm.horizontalAdvance(*caption_);
            p.setFont(captionFont());
            p.setPen(Palette::color(Palette::ink3, this));
            p.drawText(QPointF(width() - w, baseline), *caption_);
            room -= w + 6;
        }
        p.setFont(titleFont());
        p.setPen(Palette::color(Palette::ink, this));
        p.drawText(QPointF(0, baseline), tm.elidedText(title_, Qt::ElideRight, std::max(0.0, room)));
    }

private:
    QString title_;
    std::optional<QString> caption_;
};

// One legend line: swatch, name, value at the trailing edge.
class LegendLine final : public QWidget {
public:
    explicit LegendLine(LegendRow row) : row_(std::move(row)) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    QSize sizeHint() const override { return QSize(0, qCeil(QFontMetricsF(legendFont()).height())); }
    // The whole pixels that touch the painted square: at a height of 15 the square starts at 3.5,
    // so this runs from y 3 to 12.
    QRect swatch() const { return QRectF(0, (height() - 8) / 2.0, 8, 8).toAlignedRect(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette::Scheme scheme = Palette::scheme(this);
        const QRectF square(0, (height() - 8) / 2.0, 8, 8);
        // The pen is centred on its path, so the half-pixel inset keeps a line of width 1 inside
        // the 8 by 8 square.
        const QPainterPath shape = PaintRules::roundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 2.5);
        if (row_.swatch == LegendRow::Swatch::none) {
            p.strokePath(shape, PaintRules::pen(Palette::color(Palette::ink3, scheme), 1));
        } else {
            const QColor fill = row_.swatch == LegendRow::Swatch::muted ? Treemap::mutedFill(scheme)
                                                                        : Treemap::palette(row_.paletteEntry, scheme);
            p.fillPath(PaintRules::roundedRect(square, 2.5), fill);
        }
        const QFontMetricsF vm(legendValueFont()), nm(legendFont());
        const qreal baseline = (height() - nm.height()) / 2 + nm.ascent();
        const qreal valueWidth = vm.horizontalAdvance(row_.value);
        p.setFont(legendValueFont());
        p.setPen(Palette::color(Palette::ink2, scheme));
        p.drawText(QPointF(width() - valueWidth, baseline), row_.value);
        const qreal nameX = 8 + 6;
        p.setFont(legendFont());
        p.setPen(Palette::color(Palette::ink, scheme));
        p.drawText(QPointF(nameX, baseline),
                   nm.elidedText(row_.name, Qt::ElideRight, std::max(0.0, width() - valueWidth - 6 - nameX)));
    }

private:
    LegendRow row_;
};

QVBoxLayout* stack(QWidget* w, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

}  // namespace

MediaLines::MediaLines(const MediaLinesModel& model, QWidget* parent) : QWidget(parent) {
    auto* lines = stack(this, FlyCard::spacing);
    if (model.noMedia) lines->addWidget(new CardText(*model.noMedia, Palette::ink2, true));
    for (const MediaLinesModel::Line& line : model.lines) lines->addWidget(new KV(line.key, line.value));
}

// The base is initialised first, so diskCardWidth() reads `volume` before it is moved into
// volume_. The store is held by reference and must outlive the card.
DiskFlyout::DiskFlyout(VolumeInfo volume, std::function<void()> onClick, ScanStore* store, QWidget* parent)
    : FlyCard(diskCardWidth(volume), parent),
      volume_(std::move(volume)),
      onClick_(std::move(onClick)),
      store_(store ? *store : ScanStore::shared()),
      header_(nullptr) {
    connect(&store_, &ScanStore::resultsChanged, this, [this] { refresh(true); });
    connect(&store_, &ScanStore::scanningChanged, this, [this] { refresh(false); });
    refresh(true);
}

void DiskFlyout::refresh(bool evenIfSame) {
    const auto running = store_.scanning().find(volumeKey(volume_.id));
    const std::optional<ScanStore::Progress> progress =
        running == store_.scanning().end() ? std::nullopt : std::optional(running->second);
    DiskCardModel model = diskCardModel(volume_, store_.result(volumeKey(volume_.id)), progress);
    if (!evenIfSame && model == model_) return;
    model_ = std::move(model);

    // The rows are made again from the model: a card has a handful of them.
    while (QLayoutItem* item = rows()->takeAt(0)) {
        // Space added above a row is a layout item of its own without a widget; deleting its null
        // pointer does nothing. The map and the legend lines go with their rows, so the pointers
        // kept to them are dropped right after.
        delete item->widget();
        delete item;
    }
    map_ = nullptr;
    swatches_.clear();
    header_ = new Header(model_.title, model_.caption);
    addRow(header_);
    switch (model_.body) {
    case DiskCardModel::Body::progress:
    // One line, cut at its end if too long; the not-scanned hint wraps instead.
    case DiskCardModel::Body::reading: addRow(new CardText(model_.text, Palette::ink2, false)); break;
    case DiskCardModel::Body::notScanned: addRow(new CardText(model_.text, Palette::ink2, true)); break;
    case DiskCardModel::Body::media: addRow(new MediaLines(model_.media)); break;
    case DiskCardModel::Body::map: {
        map_ = new TreemapView;
        map_->setMini(true);
        map_->setLabels(true);
        map_->setFixedSize(mapWidth, mapHeight);
        map_->setNodes(model_.mapItems);
        // The card takes every click: the map only shows.
        map_->setAttribute(Qt::WA_TransparentForMouseEvents);
        addRow(map_, 3);
        auto* legend = new QWidget;
        auto* lines = stack(legend, 3);
        for (const LegendRow& row : model_.legend) {
            auto* line = new LegendLine(row);
            lines->addWidget(line);
            swatches_ << line;
        }
        addRow(legend, 4);
        break;
    }
    }
    addRow(new CardText(model_.footer, Palette::ink3, false, Fonts::ui(10)), 2);
    updateGeometry();
    // The layout doesn't resize the card, so it takes the height of its new rows here.
    adjustSize();
}

void DiskFlyout::followSamples(const Sampler& sampler) {
    connect(&sampler, &Sampler::snapChanged, this, [this, s = &sampler] {
        for (const VolumeInfo& v : s->snap().volumes) {
            if (v.id != volume_.id) continue;
            // Only the three sizes are compared, so a sample that differs in something else
            // changes nothing. A volume absent from the sample keeps its last reading.
            if (v.free == volume_.free && v.total == volume_.total && v.used == volume_.used) return;
            // Must come before refresh(), which builds the model from volume_.
            volume_ = v;
            refresh(false);
            return;
        }
    });
}

QList<QRect> DiskFlyout::swatchRects() const {
    QList<QRect> out;
    for (QWidget* w : swatches_) {
        // The cast holds because refresh() puts nothing but LegendLine objects into swatches_.
        const QRect s = static_cast<LegendLine*>(w)->swatch();
        out << QRect(w->mapTo(this, s.topLeft()), s.size());
    }
    return out;
}

void DiskFlyout::showEvent(QShowEvent* event) {
    FlyCard::showEvent(event);
    // The return value isn't needed: a result that comes later reaches the card through
    // resultsChanged.
    if (volume_.ejectable) store_.resultOrScan(volume_);
}

// Accepting the press makes the card receive the matching release; an ignored press would go on to
// the parent.
void DiskFlyout::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DiskFlyout::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card and released outside does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
}
