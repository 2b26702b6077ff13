/*
 * Keeps the panel's rows and footer in step with the sampler, the preferences and the control
 * services. Their change signals ask for a rebuild, and a burst of them ends in one deferred pass.
 * That pass works out the wanted rows, reuses those whose items are unchanged, creates the others,
 * gives each block a fresh model and then places everything by hand. Clicks go the other way,
 * through callbacks into the services. The entrance animation runs beside this and shares the rows
 * and the shown_ flag with it.
 */
#include "panel/panel_view.h"

#include "services/updates/update_state.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "services/app_notifications.h"
#include "services/panel_state.h"
#include "services/load/render_watcher.h"
#include "services/awake/sleep_guard.h"
#include "core/charge_limiter.h"
#include "core/energy_monitor.h"
#include "core/fan_control.h"
#include "core/l10n.h"
#include "core/prefs.h"
#include "core/sampler.h"
#include "kit/fade_blur.h"
#include "kit/palette.h"
#include "panel/battery_settings.h"
#include "panel/battery_view.h"
#include "panel/awake_card.h"
#include "panel/battery_card.h"
#include "panel/block_views.h"
#include "panel/disk_flyout.h"
#include "panel/eject_flow.h"
#include "panel/flyout.h"
#include "panel/flyout_hover.h"
#include "panel/load_card.h"
#include "panel/net_fan_views.h"
#include "panel/panel_footer.h"
#include "panel/storage_block.h"
#include "panel/volume_row_model.h"
#include "platform/desktop/reduce_motion.h"

namespace {

// Rows from the seventh on share index 6, so a row at position 9 uses 6 as well. The footer's 7
// therefore stays above every row's index however many rows there are.
constexpr int introIndexCap = 6;
constexpr int footerIntroIndex = 7;

}  // namespace

// Holds plain pointers, so destroying a Row frees just this record. The view belongs to the panel
// and the blocks belong to the view, which is why rebuild deletes the view itself when a row goes.
struct PanelView::Row {
    PanelRow row;
    QWidget* view = nullptr;
    QList<QWidget*> blocks;  // one per item, in order
    Intro* intro = nullptr;
    // -1 matches no position, so the first rebuild that sees the row gives it an Intro.
    int introIndex = -1;
};

PanelView::PanelView(Fields fields, QWidget* parent)
    : QWidget(parent), reduceMotion(ReduceMotion::enabled()), f_(std::move(fields)) {
    footer_ = new PanelFooter(
        {.setInterval = [this](double seconds) { f_.prefs.setInterval(seconds); },
         .setToggle = [this](MenuBarFlag flag, bool on) { setMenuBarFlag(f_.prefs, flag, on); },
         .update =
             [this] {
                 if (f_.updates && f_.updates->open) f_.updates->open();
             },
         .toggleAwake = [this] { toggleKeepAwake(); },
         .settings =
             [this] {
                 if (f_.onSettings) f_.onSettings();
             },
         .quit =
             [this] {
                 if (f_.onQuit) f_.onQuit();
             }},
        this);
    new FlyoutHover(footer_->cupChip(), QStringLiteral("awake"), true, [this] { return new AwakeFlyout(f_.prefs); });
    footerIntro_ = new Intro(footer_, footerIntroIndex);

    EjectFlow::Fields ejectFields;
    ejectFields.refreshNow = [this] { f_.sampler.refreshNow(); };
    ejectFields.latestVolumes = [this] { return f_.sampler.latest().volumes; };
    // The block and row are looked up at each call, since a rebuild may have replaced them. With
    // no disk block, no such volume or no eject button the result is an empty rectangle.
    ejectFields.ejectFrame = [this](const QString& id) {
        auto* block = dynamic_cast<StorageBlock*>(this->block(PanelItem::disk));
        VolumeRow* row = block ? block->row(id) : nullptr;
        return row && row->ejectButton() ? FlyoutHover::panelRect(row->ejectButton()) : QRectF();
    };
    eject_ = new EjectFlow(std::move(ejectFields), this);
    // These actions and eject_ must be ready before the rebuild() that ends the constructor:
    // makeBlock passes the actions to the StorageBlock, and ejectView reads eject_.
    storageActions_.toggleExpanded = [this](const QString& id) { toggleExpanded(id); };
    storageActions_.open = [this](const QString& id) { openSpaceWindow(id); };
    storageActions_.eject = [this](const VolumeInfo& v) { eject_->beginEject(v); };
    storageActions_.ejectHover = [this](const VolumeInfo& v, bool hovering) { eject_->ejectHover(v, hovering); };
    storageActions_.quitAndEject = [this](const EjectQuit& offer) { eject_->quitAndEject(offer); };
    storageActions_.region = [this](VolumeRow* row) {
        new FlyoutHover(row, QStringLiteral("disk-") + row->model().id, true, [this, row] {
            // Read when the card is made, not when the hover is set up, so the card starts from
            // the row's volume at that moment. The inner callback keeps its own copy of the id.
            const VolumeInfo volume = row->volume();
            auto* card = new DiskFlyout(volume, [this, id = volume.id] { openSpaceWindow(id); });
            card->followSamples(f_.sampler);
            return card;
        });
    };

    // Everything the body reads: any change rebuilds once per burst.
    const auto later = [this] { scheduleRebuild(); };
    connect(&f_.sampler, &Sampler::snapChanged, this, later);
    connect(&f_.sampler, &Sampler::cpuHistoryChanged, this, later);
    connect(&f_.sampler, &Sampler::gpuHistoryChanged, this, later);
    connect(&f_.sampler, &Sampler::tempHistoryChanged, this, later);
    connect(&f_.prefs, &Prefs::changed, this, later);
    connect(&f_.fan, &FanControl::desiredChanged, this, later);
    connect(&f_.fan, &FanControl::messageChanged, this, later);
    connect(&f_.fan, &FanControl::busyChanged, this, later);
    connect(&f_.fan, &FanControl::fansChanged, this, later);
    connect(&f_.charge, &ChargeLimiter::enabledChanged, this, later);
    connect(&f_.charge, &ChargeLimiter::limitChanged, this, later);
    connect(&f_.charge, &ChargeLimiter::topUpChanged, this, later);
    connect(&f_.charge, &ChargeLimiter::messageChanged, this, later);
    connect(&f_.charge, &ChargeLimiter::busyChanged, this, later);
    // The render watcher and the update state are optional. Without them the code that reads them
    // uses an empty value.
    if (f_.render) connect(f_.render, &RenderWatcher::activeAppChanged, this, later);
    connect(&f_.sleep, &SleepGuard::onChanged, this, later);
    connect(&f_.energy, &EnergyMonitor::topChanged, this, later);
    if (f_.updates) connect(f_.updates, &UpdateState::pendingChanged, this, later);
    connect(eject_, &EjectFlow::changed, this, later);

    // Qt delivers only later values of openID: the one at creation is never replayed.
    connect(&f_.state, &PanelState::openIDChanged, this, [this] { replayIntro(); });
    connect(&AppNotifications::shared(), &AppNotifications::posted, this, [this](const QString& name) {
        if (name == QLatin1String("demoToggleDisk")) demoToggle();
    });

    // Called directly rather than scheduled, so the rows and a height exist once the constructor
    // returns. onHeight hears this first height, while nobody outside can have connected to
    // heightChanged yet.
    rebuild();
}

// Defined here because destroying rows_ needs the complete Row type.
PanelView::~PanelView() = default;

QList<PanelRow> PanelView::rows() const {
    return panelRows(f_.prefs.panelOrder(), f_.prefs.panelHidden(), f_.sampler.snap().battery.has_value());
}

QList<QWidget*> PanelView::rowViews() const {
    QList<QWidget*> views;
    for (const auto& r : rows_) views << r->view;
    return views;
}

// The id must name the whole row: while cpu and gpu share one, "cpu+gpu" finds it and "cpu" gives
// null. Use block() to find a single item.
QWidget* PanelView::rowView(const QString& id) const {
    for (const auto& r : rows_)
        if (r->row.id() == id) return r->view;
    return nullptr;
}

// Null when the item has no row, for example because it is hidden. Callers need to test for that.
QWidget* PanelView::block(PanelItem item) const {
    for (const auto& r : rows_)
        for (qsizetype i = 0; i < r->row.items.size(); ++i)
            if (r->row.items[i] == item) return r->blocks[i];
    return nullptr;
}

// The first change starts a zero timer, and later ones return early until the event loop runs it.
// Ten signals from one sample thus cost one rebuild. The timer has this view as its context, so it
// is dropped if the view is destroyed first.
void PanelView::scheduleRebuild() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuild, so a change signalled during the rebuild can queue another pass
        // instead of being lost.
        rebuildPending_ = false;
        rebuild();
    });
}

// Creates the widget for an item together with its hover card and its connections. The block comes
// back without a parent and without data: rebuild places it in the row's view, and updateBlock
// fills it.
QWidget* PanelView::makeBlock(PanelItem item) {
    switch (item) {
    case PanelItem::cpu:
    case PanelItem::gpu: {
        auto* tile = new LoadTile;
        new FlyoutHover(tile, item == PanelItem::cpu ? QStringLiteral("load-cpu") : QStringLiteral("load-gpu"), true,
                        [] { return new LoadFlyout; });
        return tile;
    }
    case PanelItem::temp: return new TempBlock;
    case PanelItem::mem: return new MemBlock;
    case PanelItem::net: return new NetworkTile;
    case PanelItem::fan: {
        auto* tile = new FanTile;
        // The model is read at the click, so the toggle starts from the mode the tile shows then,
        // not from the one at its creation.
        connect(tile, &FanTile::clicked, this, [this, tile] { toggleFans(tile->model().isMax); });
        return tile;
    }
    case PanelItem::battery: {
        auto* block = new BatteryBlock({.setEnabled = [this](bool on) { f_.charge.setEnabled(on); },
                                        .setLimit = [this](int percent) { f_.charge.setLimit(percent); },
                                        .topUp = [this] { startTopUp(); },
                                        .openSettings = [this] { openBatterySettings(f_.alerts); }});
        // The battery as it is when the pointer comes in.
        new FlyoutHover(block, QStringLiteral("battery"), true,
                        [this] { return new BatteryFlyout(f_.sampler.snap().battery.value_or(BatteryInfo{})); });
        return block;
    }
    case PanelItem::disk: return new StorageBlock(storageActions_);
    }
    return nullptr;
}

// The static casts rely on makeBlock having built exactly this type for the item, so a changed
// widget type must be changed in both switches.
void PanelView::updateBlock(PanelItem item, QWidget* block) const {
    const Snapshot& snap = f_.sampler.snap();
    switch (item) {
    case PanelItem::cpu: static_cast<LoadTile*>(block)->setModel(cpuTileModel(snap, f_.sampler.cpuHistory())); break;
    case PanelItem::gpu: static_cast<LoadTile*>(block)->setModel(gpuTileModel(snap, f_.sampler.gpuHistory())); break;
    case PanelItem::temp: static_cast<TempBlock*>(block)->setModel(tempBlockModel(f_.sampler.tempHistory())); break;
    case PanelItem::mem: static_cast<MemBlock*>(block)->setModel(memBlockModel(snap)); break;
    case PanelItem::net: static_cast<NetworkTile*>(block)->setModel(networkTileModel(snap)); break;
    case PanelItem::fan: {
        const std::optional<QString> activeApp = f_.render ? f_.render->activeApp() : std::nullopt;
        static_cast<FanTile*>(block)->setModel(
            fanTileModel(snap, {f_.fan.fansMode(), f_.fan.heldByOther(), f_.fan.busy(), f_.fan.message()}, activeApp));
        break;
    }
    case PanelItem::battery:
        // The row shows only while the snapshot has a battery.
        if (snap.battery)
            static_cast<BatteryBlock*>(block)->setModel(batteryBlockModel(
                *snap.battery,
                ChargeLimitState{f_.charge.enabled(), f_.charge.limit(), f_.charge.topUp(), f_.charge.message()},
                f_.energy.top()));
        break;
    case PanelItem::disk:
        static_cast<StorageBlock*>(block)->setModel(storageBlockModel(snap, f_.prefs.expandedDisks()), snap.volumes,
                                                    ejectView());
        break;
    }
}

void PanelView::updateFooter() {
    const std::optional<QString> pending = f_.updates ? f_.updates->pending() : std::nullopt;
    footer_->setModel(footerModel(f_.prefs.interval(), pending, f_.sleep.on()), menuBarToggles(f_.prefs));
}

void PanelView::toggleFans(bool isMax) {
    // The completion callback may run after the sampler is gone. The QPointer turns null in that
    // case and the refresh is skipped.
    QPointer<Sampler> sampler(&f_.sampler);
    f_.fan.set(isMax ? FanControl::Mode::automatic : FanControl::Mode::max, true, [sampler] {
        if (sampler) sampler->refreshNow();
    });
}

void PanelView::startTopUp() {
    f_.charge.setTopUp(true);
    f_.charge.setMessage(QStringLiteral("充飽一次：充到 100% 或拔掉電源後回到上限"));
}

void PanelView::toggleKeepAwake() { f_.sleep.set(!f_.sleep.on()); }

// Brings the widgets in line with rows() in three steps: sort out which rows stay, update every
// block, then lay out. Kept rows hold on to their widgets, and with them any running animation or
// hover.
void PanelView::rebuild() {
    ++rebuildCount_;
    const QList<PanelRow> wanted = rows();

    // A row stays while its identity does; a new identity is a new row.
    std::vector<std::unique_ptr<Row>> kept;
    for (const PanelRow& row : wanted) {
        // Rows match on their exact item list. If cpu+gpu becomes cpu+net, both blocks are made
        // anew, although cpu is in both. Kept rows leave null pointers behind in rows_, hence the
        // test of r before it is read.
        auto old = std::find_if(rows_.begin(), rows_.end(), [&](const auto& r) { return r && r->row == row; });
        if (old != rows_.end()) {
            kept.push_back(std::move(*old));
            continue;
        }
        auto r = std::make_unique<Row>();
        r->row = row;
        r->view = new QWidget(this);
        // The view has no QLayout, so eventFilter watches it for blocks that ask for a new size.
        r->view->installEventFilter(this);
        for (PanelItem item : row.items) {
            QWidget* b = makeBlock(item);
            b->setParent(r->view);
            r->blocks << b;
        }
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        r->view->show();
        kept.push_back(std::move(r));
    }
    // What is still non-null here was not wanted again. Deleting the view takes its blocks with
    // it.
    for (auto& gone : rows_)
        if (gone) delete gone->view;
    rows_ = std::move(kept);

    for (size_t p = 0; p < rows_.size(); ++p) {
        Row& r = *rows_[p];
        // Kept and new rows alike get their models before layoutRows, because a block's height can
        // depend on its content.
        for (qsizetype i = 0; i < r.row.items.size(); ++i) updateBlock(r.row.items[i], r.blocks[i]);
        // The entrance's delay follows the row's place; it is swapped only at rest.
        const int index = std::min(int(p), introIndexCap);
        // A row that moved while its effect is active keeps the old Intro and index. The mismatch
        // remains, so a later rebuild makes the swap.
        if (r.introIndex != index && (!r.intro || !r.intro->effect())) {
            delete r.intro;
            r.intro = new Intro(r.view, index);
            r.introIndex = index;
            // A row that appears while the entrance is pending enters with the others.
            if (!shown_) r.intro->jump(false);
        }
    }
    // Before the layout, which takes the footer's height from its size hint.
    updateFooter();
    layoutRows();
}

// Stacks the rows from the top, then the footer, and reports the total height if it changed. A row
// is as tall as its tallest block, and both halves get that height: tiles of 80 and 96 are both
// set to 96.
void PanelView::layoutRows() {
    int y = padding;
    for (const auto& r : rows_) {
        // Blocks with wrapping text are as tall as their width needs.
        const int width = r->blocks.size() == 2 ? halfWidth : columnWidth;
        int h = 0;
        for (QWidget* b : r->blocks)
            h = std::max(h, b->hasHeightForWidth() ? b->heightForWidth(width) : b->sizeHint().height());
        r->view->setGeometry(padding, y, columnWidth, h);
        if (r->blocks.size() == 2) {
            r->blocks[0]->setGeometry(0, 0, halfWidth, h);
            // Placed from the right edge, so the gap between the halves is whatever columnWidth
            // leaves over after two half widths.
            r->blocks[1]->setGeometry(columnWidth - halfWidth, 0, halfWidth, h);
        } else {
            r->blocks[0]->setGeometry(0, 0, columnWidth, h);
        }
        y += h + spacing;
    }
    const int footerHeight = footer_->sizeHint().height();
    footer_->setGeometry(padding, y, columnWidth, footerHeight);
    y += footerHeight + padding;

    contentHeight_ = y;
    // The widgets are already placed at this point. Only the announcement is skipped, so samples
    // that leave the height alone do not make the window resize.
    if (contentHeight_ == reported_) return;
    reported_ = contentHeight_;
    updateGeometry();
    emit heightChanged(contentHeight_);
    if (f_.onHeight) f_.onHeight(contentHeight_);
}

QSize PanelView::sizeHint() const { return QSize(panelWidth, int(std::ceil(contentHeight_))); }

// Puts all rows and the footer in their hidden state at once, then starts the entrance on the next
// turn of the event loop. With reduced motion nothing is touched.
void PanelView::replayIntro() {
    if (reduceMotion) return;
    // While this is false, rebuild also hides the rows whose Intro it creates, so a row added
    // before the timer fires joins the entrance.
    shown_ = false;
    for (const auto& r : rows_) r->intro->jump(false);
    footerIntro_->jump(false);
    QTimer::singleShot(0, this, [this] {
        shown_ = true;
        // Walks rows_ as it is when the timer fires, which covers rows added since the jump. Each
        // has an Intro, as rebuild creates one for any row without it.
        for (const auto& r : rows_) r->intro->setShown(true);
        footerIntro_->setShown(true);
    });
}

// Toggles just the first ejectable volume in the snapshot, and does nothing when there is none.
void PanelView::demoToggle() {
    for (const VolumeInfo& v : f_.sampler.snap().volumes) {
        if (!v.ejectable) continue;
        toggleExpanded(v.id);
        return;
    }
}

void PanelView::toggleExpanded(const QString& volumeID) {
    QSet<QString> expanded = f_.prefs.expandedDisks();
    // remove() returns false when the id was not in the set, which makes this a toggle: with {A}
    // stored, toggling A gives {} and toggling B gives {A, B}. The set is kept in the preferences,
    // where updateBlock reads it.
    if (!expanded.remove(volumeID)) expanded.insert(volumeID);
    f_.prefs.setExpandedDisks(expanded);
}

void PanelView::openSpaceWindow(const QString& volumeID) {
    Flyout& flyout = Flyout::shared();
    flyout.hide();
    if (flyout.openSpace) flyout.openSpace(volumeID);
}

EjectView PanelView::ejectView() const {
    return EjectView{eject_->ejecting(), eject_->ejectError(), eject_->ejectQuit()};
}

// Qt posts LayoutRequest to a row's view when a block inside calls updateGeometry, for example
// after its text wraps differently. The whole stack is laid out again, since one taller row moves
// all those below it. The event itself is passed on.
bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) layoutRows();
    return QWidget::eventFilter(watched, event);
}

void PanelView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this)); }
