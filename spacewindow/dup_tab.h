#pragma once
// The space window's duplicates tab: starts the window's duplicate search over
// the shown scan, shows its progress, then the groups of identical files with a
// tick box for every copy but the first (the oldest, always kept), and moves the
// ticked copies to the Trash. It keeps no state of its own: the search is the
// finder's, the ticks are the model's. Main thread.
#include "space/volume_scan.h"
#include "spacewindow/dup_tab_state.h"

#include <QRectF>
#include <QWidget>

class ArcSpinner;
class ChipButton;
class DupFinder;
class DupList;
class Prompter;
class QScrollArea;
class SpaceModel;

class DupTab final : public QWidget {
public:
    static constexpr qreal spacing = 10;         // header, list and footer
    static constexpr qreal progressSpacing = 8;  // spinner to text
    static constexpr qreal symbolSize = 34;
    static constexpr qreal noneSpacing = 10;
    static constexpr qreal startSpacing = 12;

    // `model` and `dups` must outlive the tab; `scan` must not be null.
    DupTab(SpaceModel& model, DupFinder& dups, VolumeScanPtr scan, QWidget* parent = nullptr);

    const DupTabState& state() const { return state_; }
    // The alerts of the move to the Trash; none (the default): message boxes over the window.
    void setPrompter(Prompter* prompter) { prompter_ = prompter; }

    // Parts, for tests and pictures.
    DupList* list() const { return list_; }
    ChipButton* moveButton() const { return move_; }
    ChipButton* startButton() const { return start_; }

    // The state area of the space window at its minimum size.
    QSize sizeHint() const override { return QSize(828, 500); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    // Where each part goes in the current state.
    struct Geometry {
        QRectF spinner, progressText;
        QRectF header, list, footerText, move;
        QRectF symbol, message, start;
    };
    Geometry geometry() const;
    void refresh();
    void place();
    void moveTicked();

    SpaceModel& model_;
    DupFinder& dups_;
    VolumeScanPtr scan_;
    DupTabState state_;
    int stateLanguage_ = -1;
    Prompter* prompter_ = nullptr;

    ArcSpinner* spinner_;
    DupList* list_;
    QScrollArea* scroll_;
    ChipButton* move_;
    ChipButton* start_;
};
