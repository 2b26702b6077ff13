#pragma once
// The card beside a volume row: what the last scan of the volume found (the
// media of an ejectable volume, the top level of any other as a mini map with
// its legend), or the scan's progress or a hint while there is no result.
// Redrawn when what the scan store publishes changes it; a click anywhere on
// it opens the disk-space window. Showing the card of an ejectable volume
// starts a scan when the store holds no fresh result.
#include <functional>

#include "core/snapshot.h"
#include "panel/disk_card_model.h"
#include "panel/fly_card.h"

class QVBoxLayout;
class ScanStore;
class TreemapView;

class Sampler;

class DiskFlyout final : public FlyCard {
public:
    // `store` none: ScanStore::shared(). `onClick`: the row's click action.
    DiskFlyout(VolumeInfo volume, std::function<void()> onClick, ScanStore* store = nullptr, QWidget* parent = nullptr);

    // The free space of every later sample: the card and the row show one reading.
    void followSamples(const Sampler& sampler);

    const DiskCardModel& model() const { return model_; }
    // The mini map while the body shows one.
    TreemapView* map() const { return map_; }
    // The legend's swatches in widget coordinates, in legend order.
    QList<QRect> swatchRects() const;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Makes the rows again from the store. A progress step of another volume (or
    // of a rescan under a shown result) leaves the model as it was and the rows
    // alone; a result changed in place looks the same, so results always redraw.
    void refresh(bool evenIfSame);

    VolumeInfo volume_;
    std::function<void()> onClick_;
    ScanStore& store_;
    DiskCardModel model_;
    QWidget* header_;
    QWidget* body_ = nullptr;
    TreemapView* map_ = nullptr;
    QList<QWidget*> swatches_;
};

// The media lines of an ejectable volume's result: key/value lines, or the no-media text above folder lines.
class MediaLines final : public QWidget {
public:
    explicit MediaLines(const MediaLinesModel& model, QWidget* parent = nullptr);
};
