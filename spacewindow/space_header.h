#pragma once
// The space window's header row, exactly 46 high: the title, the volume menu,
// a separator, the three tab buttons, the scan status and the rescan button.
// It reads the model and the state the view hands it; it keeps none of its own.
#include <QAbstractButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

#include "spacewindow/space_model.h"
#include "spacewindow/space_state.h"

class ChipButton;
class TextItem;
class Tween;

// The volume menu: a chip-styled button showing the volume's icon, name and a
// chevron; its menu lists the sampled volumes, and choosing one selects it.
class VolumeMenuButton final : public QToolButton {
    Q_OBJECT
public:
    explicit VolumeMenuButton(SpaceModel& model, QWidget* parent = nullptr);
    // Fills the menu from the latest sample (also done each time it opens).
    void fillMenu();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Label;
    Label label() const;

    SpaceModel& model_;
    Tween* scale_;
};

// One tab of the tab bar: its title over a 2-high capsule, hot for the open tab.
class TabButton final : public QAbstractButton {
    Q_OBJECT
public:
    TabButton(SpaceModel& model, SpaceModel::Tab tab, QWidget* parent = nullptr);
    SpaceModel::Tab tab() const { return tab_; }
    bool isOpen() const { return model_.tab() == tab_; }
    QString title() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    // The whole rectangle, transparent parts included.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QFont font() const;

    SpaceModel& model_;
    SpaceModel::Tab tab_;
};

class SpaceHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 46;
    static constexpr qreal titleInset = 70;

    SpaceHeader(SpaceModel& model, std::function<void()> rescan, QWidget* parent = nullptr);

    // The status and the rescan button for `state`; the duration and file count
    // of the result feed the duration label.
    void setState(const SpaceState& state, double duration, int64_t files);
    // Texts again in the current language, the volume label and the tabs.
    void refresh();

    VolumeMenuButton* volumeMenu() const { return volumeMenu_; }
    ChipButton* rescanButton() const { return rescan_; }
    TextItem* status() const { return status_; }
    const QList<TabButton*>& tabs() const { return tabs_; }
    const SpaceState& state() const { return state_; }

private:
    SpaceModel& model_;
    // Before status_: its text is read while it is made.
    SpaceState state_;
    double duration_ = 0;
    int64_t files_ = 0;
    TextItem* title_;
    VolumeMenuButton* volumeMenu_;
    QList<TabButton*> tabs_;
    TextItem* status_;
    ChipButton* rescan_;
};
