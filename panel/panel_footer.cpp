/*
 * Shows the footer's model on a row of chips and hands the user's choices to the callbacks in
 * Actions. setModel stores the model and toggles and restyles the chips. The two menu chips read
 * that stored state when pressed, refilling their menus just before these open, so a menu shows
 * what the last setModel left. The menus and the action group live as long as the footer, while
 * the entries inside them are made anew for each opening.
 */
#include "panel/panel_footer.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>

#include "kit/buttons.h"
#include "kit/fade_blur.h"
#include "kit/fonts.h"

PanelFooter::PanelFooter(Actions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      row_(new QHBoxLayout(this)),
      interval_(new ChipButton(QString(), false, this)),
      menuBar_(new ChipButton(QString(), false, this)),
      update_(new ChipButton(QString(), true, this)),
      cup_(new ChipButton(QString(), false, this)),
      settings_(new ChipButton(QString(), false, this)),
      quit_(new ChipButton(QString(), false, this)),
      intervalMenu_(new QMenu(this)),
      intervalGroup_(new QActionGroup(intervalMenu_)),
      menuBarMenu_(new QMenu(this)),
      updateFade_(new BlurFade(update_)) {
    // One group for the menu's life: clear() takes the choices out of it.
    intervalGroup_->setExclusive(true);
    row_->setContentsMargins(2, 0, 2, 0);
    row_->setSpacing(5);
    for (ChipButton* chip : {interval_, menuBar_}) row_->addWidget(chip, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the first two chips at the left edge and the
    // other four at the right.
    row_->addStretch(1);
    for (ChipButton* chip : {update_, cup_, settings_, quit_}) row_->addWidget(chip, 0, Qt::AlignVCenter);
    update_->setSymbol(QStringLiteral("arrow.down.circle.fill"), 10.5, Fonts::semibold);
    update_->setInset(-2);
    update_->hide();

    // The menus open on press, as a menu button's do.
    connect(interval_, &ChipButton::pressed, this, [this] { popUnder(interval_, intervalMenu()); });
    connect(menuBar_, &ChipButton::pressed, this, [this] { popUnder(menuBar_, menuBarMenu()); });
    // Each callback is tested first, because calling an empty std::function throws.
    connect(update_, &ChipButton::clicked, this, [this] {
        if (actions_.update) actions_.update();
    });
    connect(cup_, &ChipButton::clicked, this, [this] {
        if (actions_.toggleAwake) actions_.toggleAwake();
    });
    connect(settings_, &ChipButton::clicked, this, [this] {
        if (actions_.settings) actions_.settings();
    });
    connect(quit_, &ChipButton::clicked, this, [this] {
        if (actions_.quit) actions_.quit();
    });
}

PanelFooter::~PanelFooter() = default;

int PanelFooter::spacing() const { return row_->spacing(); }

void PanelFooter::setModel(const FooterModel& model, const QList<MenuBarToggle>& toggles) {
    // The toggles are stored ahead of the equality test: they are not part of FooterModel, so a
    // changed toggle beside an equal model would otherwise be missing from the next menu.
    toggles_ = toggles;
    if (model == model_) return;
    model_ = model;
    interval_->setText(model.intervalLabel);
    interval_->updateGeometry();
    menuBar_->setText(model.menuBarLabel);
    menuBar_->setSymbol(model.menuBarSymbol, 11.5, Fonts::medium);
    menuBar_->updateGeometry();
    menuBar_->setToolTip(model.menuBarHelp);
    // Read before setVisible changes the answer. isVisibleTo(this) ignores whether the footer
    // itself is on screen, so a chip already turned on in a closed panel does not count as newly
    // appearing.
    const bool updateAppears = model.updateVersion && !update_->isVisibleTo(this);
    update_->setVisible(model.updateVersion.has_value());
    if (updateAppears) {
        updateFade_->jump(false);
        updateFade_->setActive(false, Motion::fade());
    }
    update_->setText(model.updateLabel);
    update_->setToolTip(model.updateHelp);
    update_->updateGeometry();
    cup_->setSymbol(model.cupSymbol, 11, Fonts::medium);
    cup_->setFilled(model.cupFilled);
    settings_->setSymbol(model.settingsSymbol, 11.5, Fonts::medium);
    settings_->setToolTip(model.settingsHelp);
    quit_->setText(model.quitLabel);
    quit_->updateGeometry();
    row_->setSpacing(model.spacing);
}

QMenu* PanelFooter::intervalMenu() {
    intervalMenu_->clear();
    intervalMenu_->addSection(model_.intervalTitle);
    for (const IntervalChoice& choice : model_.intervals) {
        QAction* a = intervalMenu_->addAction(choice.label);
        a->setCheckable(true);
        a->setChecked(choice.checked);  // none for a stored value that is none of the three
        a->setActionGroup(intervalGroup_);
        const double seconds = choice.seconds;
        // triggered comes from the user's choice and not from setChecked, so ticking the current
        // interval above does not write it back.
        connect(a, &QAction::triggered, this, [this, seconds] {
            if (actions_.setInterval) actions_.setInterval(seconds);
        });
    }
    return intervalMenu_;
}

QMenu* PanelFooter::menuBarMenu() {
    menuBarMenu_->clear();
    for (const MenuBarToggle& t : toggles_) {
        if (t.separatorBefore) menuBarMenu_->addSeparator();
        QAction* a = menuBarMenu_->addAction(t.label);
        a->setCheckable(true);
        a->setChecked(t.on);
        // Connected after setChecked: toggled also fires for changes made in code, and the initial
        // tick would otherwise call setToggle.
        connect(a, &QAction::toggled, this, [this, flag = t.flag](bool on) {
            if (actions_.setToggle) actions_.setToggle(flag, on);
        });
    }
    return menuBarMenu_;
}

void PanelFooter::popUnder(ChipButton* chip, QMenu* menu) {
    // The press ends in the menu, which takes the release: the chip must not
    // stay down, nor drawn at its pressed size.
    chip->cancelPress();
    // The point is in the chip's own coordinates: a chip 20 high opens its menu at y = 22, two
    // pixels below its bottom edge. popup() returns at once, and the choice arrives later through
    // the action's signal.
    menu->popup(chip->mapToGlobal(QPoint(0, chip->height() + 2)));
}
