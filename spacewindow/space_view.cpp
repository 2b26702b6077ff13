#include "spacewindow/space_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "space/dup_finder.h"
#include "spacewindow/alert_look.h"
#include "spacewindow/dup_tab.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/scan_cards.h"
#include "spacewindow/space_header.h"
#include "spacewindow/top_tab.h"


SpaceView::SpaceView(SpaceModel& model, ScanStore& store, DupFinder& dups, QWidget* parent)
    : QWidget(parent), model_(model), store_(store), dups_(dups) {
    setMinimumSize(minimumWidth, minimumHeight);
    header_ = new SpaceHeader(model_, [this] { startScan(); }, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    auto* area = new QWidget(this);
    area_ = new QVBoxLayout(area);
    area_->setContentsMargins(16, 0, 16, 14);
    area_->setSpacing(0);
    column->addWidget(area, 1);

    connect(&model_, &SpaceModel::volumeIDChanged, this, &SpaceView::refresh);
    connect(&model_, &SpaceModel::tabChanged, this, &SpaceView::refresh);
    connect(&store_, &ScanStore::resultsChanged, this, [this] {
        refresh();
        // The same result, trimmed by a move to the Trash: the largest files follow it.
        if (auto* top = dynamic_cast<TopTab*>(content_); top && shown_.result) top->setScan(shown_.result);
    });
    connect(&store_, &ScanStore::scanningChanged, this, &SpaceView::refresh);
    refresh();
}

VolumeScanPtr SpaceView::result() const { return store_.result(volumeKey(model_.volumeID())); }

const ScanStore::Progress* SpaceView::progress() const {
    auto it = store_.scanning().find(volumeKey(model_.volumeID()));
    return it == store_.scanning().end() ? nullptr : &it->second;
}

SpaceState SpaceView::state() const {
    const VolumeScanPtr r = result();
    return spaceState(r != nullptr, progress() != nullptr, r ? r->duration : 0);
}

void SpaceView::refresh() {
    const VolumeScanPtr r = result();
    const ScanStore::Progress* p = progress();
    const SpaceState s = spaceState(r != nullptr, p != nullptr, r ? r->duration : 0);
    header_->setState(s, r ? r->duration : 0, r ? r->root->files : 0);

    Shown now;
    now.area = s.area;
    if (s.area == SpaceState::Area::result) {
        now.tab = model_.tab();
        now.result = r;
        now.light = r->light;
    }
    auto* map = dynamic_cast<MapTab*>(content_);
    if (built_ && map && now.area == shown_.area && now.tab == shown_.tab) {
        // The map stays across rescans: it only takes the new tree.
        if (!(now == shown_)) {
            shown_ = now;
            map->setScan(r);
        }
    } else if (!built_ || !(now == shown_)) {
        build(now);
    }
    if (auto* card = qobject_cast<ScanningCard*>(content_); card && p) card->setProgress(p->files, p->bytes);
}

void SpaceView::build(const Shown& shown) {
    shown_ = shown;
    built_ = true;
    ++builds_;
    if (content_) {
        // It may be the sender of what brought us here (a card's button): let it finish first.
        area_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
        content_ = nullptr;
    }
    QWidget* area = area_->parentWidget();
    switch (shown.area) {
        case SpaceState::Area::notScanned:
            content_ = new NotScannedCard([this] { startScan(); }, area);
            area_->addWidget(content_, 1, Qt::AlignCenter);
            break;
        case SpaceState::Area::scanning:
            content_ = new ScanningCard([this] { store_.cancel(volumeKey(model_.volumeID())); }, area);
            area_->addWidget(content_, 1, Qt::AlignCenter);
            break;
        case SpaceState::Area::result:
            switch (shown.tab) {
                case SpaceModel::Tab::map: content_ = new MapTab(model_, shown.result, area); break;
                case SpaceModel::Tab::top: content_ = new TopTab(shown.result, area); break;
                case SpaceModel::Tab::dups: content_ = new DupTab(model_, dups_, shown.result, area); break;
            }
            area_->addWidget(content_, 1);
            break;
    }
    content_->show();
}

void SpaceView::startScan() {
    const std::optional<VolumeInfo> v = model_.volume();
    if (!v) return;
    // The path stays: the old result is shown while the scan runs, and the new one
    // takes the path over by path. The ticks go, as on any other navigation.
    model_.setChecked({});
    dups_.reset();
    store_.scan(*v);
}

void SpaceView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this)); }

void SpaceView::retranslate() {
    header_->refresh();
    if (auto* card = qobject_cast<ScanningCard*>(content_)) {
        card->refresh();
    } else if (auto* card = qobject_cast<NotScannedCard*>(content_)) {
        card->refresh();
    } else if (content_) {
        // The tabs follow the language on this event.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(content_, &change);
    }
}

void SpaceView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    // Tooltips follow the window's appearance, like the rest of it.
    if (event->type() == QEvent::PaletteChange && isVisible()) applyToolTipLook(Palette::scheme(this));
    QWidget::changeEvent(event);
}

void SpaceView::showEvent(QShowEvent* event) {
    // The language may have changed while the window was closed.
    retranslate();
    applyToolTipLook(Palette::scheme(this));
    QWidget::showEvent(event);
}
