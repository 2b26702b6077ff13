#pragma once
// The root view of the disk-space window: the header over the state area, which
// shows, for the selected volume, the invitation to scan, the progress of its
// first scan, or its result in the open tab. The state area is built again only
// when its kind, the tab or the result changes; a progress publication touches
// only the scanning card's counts and the header.
#include <QWidget>

#include "space/scan_store.h"
#include "spacewindow/space_model.h"
#include "spacewindow/space_state.h"

class DupFinder;
class QVBoxLayout;
class SpaceHeader;

class SpaceView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 860;
    static constexpr int minimumHeight = 560;

    // The three objects must outlive the view.
    SpaceView(SpaceModel& model, ScanStore& store, DupFinder& dups, QWidget* parent = nullptr);

    // A fresh scan of the selected volume: back to its root, no map ticks, no
    // duplicate search; nothing without a volume.
    void startScan();
    // Reads the model and the store again.
    void refresh();
    // The texts again in the current language.
    void retranslate();

    SpaceState state() const;
    SpaceHeader* header() const { return header_; }
    // The card or tab the state area shows.
    QWidget* content() const { return content_; }
    // How often the state area has been built.
    int builds() const { return builds_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Shown {
        SpaceState::Area area = SpaceState::Area::notScanned;
        SpaceModel::Tab tab = SpaceModel::Tab::map;
        VolumeScanPtr result;
        bool light = false;
        bool operator==(const Shown&) const = default;
    };
    void build(const Shown& shown);
    const ScanStore::Progress* progress() const;
    VolumeScanPtr result() const;

    SpaceModel& model_;
    ScanStore& store_;
    DupFinder& dups_;
    SpaceHeader* header_;
    QVBoxLayout* area_;
    QWidget* content_ = nullptr;
    Shown shown_;
    bool built_ = false;
    int builds_ = 0;
};
