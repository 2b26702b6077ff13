#include "spacewindow/map_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>

#include "core/l10n.h"
#include "core/sampler.h"
#include "core/snapshot.h"
#include "platform/runtime/paths.h"
#include "space/trash_confirm_prompter.h"
#include "spacewindow/alert_look.h"
#include "spacewindow/hover_tip.h"
#include "spacewindow/map_side_panel.h"
#include "spacewindow/node_menu.h"
#include "spacewindow/space_model.h"
#include "spacewindow/trash_flows.h"
#include "spacewindow/treemap_view.h"

MapTab::MapTab(SpaceModel& model, VolumeScanPtr scan, QWidget* parent)
    : QWidget(parent), model_(model), scan_(std::move(scan)), home_(Paths::home()) {
    panel_ = new MapSidePanel(*this, this);

    // The card lies over the treemap, as large as it, and takes no mouse events.
    auto* area = new QWidget(this);
    auto* stack = new QStackedLayout(area);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    treemap_ = new TreemapView(area);
    tip_ = new HoverTip(model_.hoverModel(), initialTipHeight, area);
    stack->addWidget(treemap_);
    stack->addWidget(tip_);
    stack->setCurrentWidget(tip_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(panel_);
    layout->addWidget(area, 1);

    treemap_->setHover(&model_.hoverModel());
    treemap_->setLabels(true);
    treemap_->setMini(false);
    treemap_->setOnTap([this](const SpaceNodePtr& node) { open(model_, node); });
    treemap_->setOnHover([this](const SpaceNodePtr& node) { model_.hoverModel().setNode(node); });
    treemap_->setMenu([this](QMenu& menu, const SpaceNodePtr& node) { NodeMenu::fill(menu, model_, node); });

    connect(&model_, &SpaceModel::pathChanged, this, &MapTab::folderChanged);
    connect(&model_, &SpaceModel::volumeIDChanged, this, &MapTab::folderChanged);
    // A move to the Trash changes sizes and children of the same tree.
    connect(&model_.store(), &ScanStore::resultsChanged, this, &MapTab::folderChanged);
    // A new sample with another free figure refreshes the free cell and the heading together.
    connect(&model_.sampler(), &Sampler::snapChanged, this, [this] {
        const SpaceNodePtr free = model_.shownFreeNode();
        const std::optional<VolumeInfo> v = model_.volume();
        if (model_.path().empty() && free && v && v->free != free->size) folderChanged();
    });
    connect(&model_, &SpaceModel::checkedChanged, this, &MapTab::sideChanged);
    connect(&model_, &SpaceModel::selectedIDChanged, this, &MapTab::sideChanged);
    folderChanged();
}

MapTab::~MapTab() = default;

void MapTab::open(SpaceModel& model, const SpaceNodePtr& node) {
    if (node && node->kind == SpaceNode::Kind::dir && !node->children.empty()) model.enter(node);
    else model.hover(node);
}

void MapTab::setScan(VolumeScanPtr scan) {
    scan_ = std::move(scan);
    folderChanged();
}

const MapSide& MapTab::side() {
    if (sideStale_ || side_.language != L10n::language.load()) {
        if (scan_) {
            side_ = mapSideModel(model_, *scan_, home_);
        } else {
            side_ = MapSide();
            side_.language = L10n::language.load();
        }
        sideStale_ = false;
        ++sideBuilds_;
    }
    return side_;
}

void MapTab::folderChanged() {
    treemap_->setNodes(scan_ ? mapTreemapNodes(model_, *scan_) : std::vector<SpaceNodePtr>{});
    sideChanged();
    // A rescan of the same folder, or a move to the Trash, leaves the list where it was.
    const SpaceNodePtr folder = scan_ ? mapCurrentFolder(model_, *scan_) : nullptr;
    const std::string folderPath = folder ? folder->path() : std::string();
    if (folder != shownFolder_.lock() && (!folder || folderPath != shownFolderPath_)) panel_->scrollToTop();
    shownFolder_ = folder;
    shownFolderPath_ = folderPath;
    followPointer();
}

void MapTab::followPointer() {
    // The cells moved under a still pointer (a rescan, a move to the Trash, another
    // folder): the card shows the cell the pointer is on now, not the item it was on.
    const std::optional<QPointF> at = treemap_->pointer();
    if (!at) return;
    HoverModel& hover = model_.hoverModel();
    hover.setNode(treemap_->nodeAt(*at));
    hover.move(*at);
}

void MapTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) folderChanged();
    QWidget::changeEvent(event);
}

void MapTab::sideChanged() {
    // One navigation sends several changes: the panel is laid out again once, after them.
    sideStale_ = true;
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // A replaced tab lives on until its deferred deletion and may then outlive the model.
    QTimer::singleShot(0, this, [this, model = QPointer<SpaceModel>(&model_)] {
        refreshQueued_ = false;
        if (model) panel_->refresh();
    });
}

void MapTab::trashTicked() {
    // The alerts run the event loop: the window may replace this tab meanwhile, so
    // nothing of the tab is used after the flow, and the default alert's parent is the window.
    if (prompter_) {
        trashChecked(model_, *prompter_);
        return;
    }
    MessageBoxPrompter prompter(window(), alertIconPainter(window()));
    trashChecked(model_, prompter);
}
