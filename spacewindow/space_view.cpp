#include "spacewindow/space_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "space/dup_finder.h"
#include "spacewindow/scan_cards.h"
#include "spacewindow/space_header.h"
#include "spacewindow/text_item.h"

namespace {

// Stands in for a tab until its view is in place: the tab's name and the result's volume.
QWidget* tabStandIn(SpaceModel::Tab tab, const VolumeScan& result) {
    const char* key = tab == SpaceModel::Tab::map ? "分配" : tab == SpaceModel::Tab::top ? "最大的 50 個" : "重複檔案";
    const QString volume = QString::fromStdString(result.volumeName);
    return new TextItem([key, volume] { return L10n::text(key) + QStringLiteral(" · ") + volume; }, Fonts::ui(13),
                        Palette::ink2);
}

}  // namespace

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
    connect(&store_, &ScanStore::resultsChanged, this, &SpaceView::refresh);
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
    if (!built_ || !(now == shown_)) build(now);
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
            content_ = tabStandIn(shown.tab, *shown.result);
            content_->setParent(area);
            area_->addWidget(content_, 1);
            break;
    }
    content_->show();
}

void SpaceView::startScan() {
    const std::optional<VolumeInfo> v = model_.volume();
    if (!v) return;
    model_.setPath({});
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
    QWidget::changeEvent(event);
}

void SpaceView::showEvent(QShowEvent* event) {
    // The language may have changed while the window was closed.
    retranslate();
    QWidget::showEvent(event);
}
