/*
 * Builds the battery block's widgets once and afterwards only updates them from models. setModel
 * drops a model equal to the current one, works out which parts should fade in, writes texts and
 * visibility, and ends with recolor, which calls applyColors. User input goes the other way:
 * switch, slider and buttons call the Actions callbacks, and the result comes back as a new model.
 * Writes from the model must therefore not look like user input.
 */
#include "panel/battery_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "kit/bars.h"
#include "kit/big_number.h"
#include "kit/buttons.h"
#include "kit/fade_blur.h"
#include "kit/fonts.h"
#include "kit/slider.h"

namespace {

// Installs the layout on the owner itself; a caller that wants margins sets them afterwards, as
// the hint row does.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* r = new QHBoxLayout(owner);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

// A 1-pt Palette::track line with 1 pt of room above and below.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(3); }

protected:
    // The colour is looked up at each paint, so the divider needs no share in applyColors.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(0, 1, width(), 1), Palette::color(Palette::track, this));
    }
};

}  // namespace

// The labels stay without text until the first setModel; both the hint row and the controls are
// created here, and the model later decides which one shows.
BatteryBlock::BatteryBlock(Actions actions, QWidget* parent)
    : PanelBlock(QString(), nullptr, parent), actions_(std::move(actions)) {
    auto* content = new QWidget;
    auto* stack = blockContentStack(content);

    auto* headline = new QHBoxLayout;
    headline->setContentsMargins(0, 0, 0, 0);
    percent_ = new BigNumber(content);
    health_ = new RoleText(Fonts::ui(11, Fonts::regular, true), Palette::ink2, content);
    // Puts the health text on the big number's baseline. This works only while both are aligned to
    // the top of the row.
    health_->setBaseline(bigNumberBaseline());
    headline->addWidget(percent_, 0, Qt::AlignTop);
    headline->addStretch(1);
    headline->addWidget(health_, 0, Qt::AlignTop);
    stack->addLayout(headline);

    energy_ = new RoleText(Fonts::ui(10.5, Fonts::regular, true), Palette::ink2, content);
    // Eliding drops the minimum width to zero, so a long list of apps cannot widen the block.
    energy_->setElided(true);
    stack->addWidget(energy_);

    bar_ = new LimitBar(content);
    stack->addWidget(bar_);

    // Without charge control: the hint and the desktop's settings.
    unsupported_ = new QWidget(content);
    auto* hintRow = row(unsupported_, 6);
    hintRow->setContentsMargins(0, 2, 0, 0);
    unsupportedLabel_ = new RoleText(Fonts::ui(11.5), Palette::ink, unsupported_);
    hint_ = new RoleText(Fonts::ui(10.5), Palette::ink3, unsupported_);
    hint_->setElided(true);  // the button always keeps its room
    settings_ = new ChipButton(QString(), false, unsupported_);
    hintRow->addWidget(unsupportedLabel_, 0, Qt::AlignVCenter);
    hintRow->addWidget(hint_, 1, Qt::AlignVCenter);
    hintRow->addWidget(settings_, 0, Qt::AlignVCenter);
    stack->addWidget(unsupported_);
    // Each callback is tested before use, since calling an empty std::function throws.
    QObject::connect(settings_, &ChipButton::clicked, this, [this] {
        if (actions_.openSettings) actions_.openSettings();
    });

    // The controls: divider, limit row, slider row, status line.
    controls_ = new QWidget(content);
    auto* controlStack = blockContentStack(controls_);
    controlStack->addWidget(new Divider(controls_));

    auto* limitRow = new QHBoxLayout;
    limitRow->setSpacing(8);
    limitLabel_ = new RoleText(Fonts::ui(11.5), Palette::ink, controls_);
    limitValue_ = new RoleText(Fonts::ui(12, Fonts::semibold, true), Palette::ink, controls_);
    switch_ = new DSSwitch(controls_);
    limitRow->addWidget(limitLabel_, 0, Qt::AlignVCenter);
    limitRow->addStretch(1);
    limitRow->addWidget(limitValue_, 0, Qt::AlignVCenter);
    limitRow->addWidget(switch_, 0, Qt::AlignVCenter);
    controlStack->addLayout(limitRow);
    // Only the user's flips: the model setting the switch back is no request.
    QObject::connect(switch_, &DSSwitch::clicked, this, [this](bool on) {
        if (actions_.setEnabled) actions_.setEnabled(on);
    });

    sliderRow_ = new QWidget(controls_);
    auto* sliderLayout = row(sliderRow_, 8);
    slider_ = new Slider(sliderRow_);
    slider_->setRange(10, 20);  // 50 % to 100 % in steps of 5: a key or a wheel notch is one step
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    slider_->setFillRole(Palette::graph);
    topUp_ = new ChipButton(QString(), false, sliderRow_);
    topUp_->setDisabledOpacity(0.5);
    sliderLayout->addWidget(slider_, 1, Qt::AlignVCenter);
    sliderLayout->addWidget(topUp_, 0, Qt::AlignVCenter);
    controlStack->addWidget(sliderRow_);
    // Converts steps back to percent: step 17 reports 85. The signal comes at every step of a
    // drag, not just at its end.
    QObject::connect(slider_, &Slider::valueChanged, this, [this](int step) {
        if (actions_.setLimit) actions_.setLimit(step * 5);
    });
    QObject::connect(topUp_, &ChipButton::clicked, this, [this] {
        if (actions_.topUp) actions_.topUp();
    });

    // A QLabel because this text may wrap, while RoleText draws a single line. Plain text keeps a
    // message containing markup characters literal.
    status_ = new QLabel(controls_);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setFont(Fonts::ui(10.5));
    controlStack->addWidget(status_);
    stack->addWidget(controls_);
    // Each fade is tied to one widget and kept as a member so that setModel can replay it.
    sliderFade_ = new BlurFade(sliderRow_);
    valueFade_ = new BlurFade(limitValue_);
    statusFade_ = new BlurFade(status_);

    setContent(content);
}

namespace {

// Brings a view that just appeared in with the block's fade.
void fadeIn(BlurFade* fade) {
    fade->jump(false);
    fade->setActive(false, Motion::fade());
}

}  // namespace

// Expects complete models: each call replaces the whole state, and fields left at their defaults
// hide or clear their part.
void BatteryBlock::setModel(const BatteryBlockModel& model) {
    if (model == model_) return;
    // What the switch brings, and a new message, fade in.
    const bool switchedOn = model.limitOn && !model_.limitOn;
    // Must be worked out before model_ is overwritten. Only limiter messages count, so the
    // explanation changing from 80 to 85 during a drag does not fade at every step.
    const bool newMessage = model.statusIsMessage && (!model_.statusIsMessage || model.status != model_.status);
    model_ = model;
    setHeading(model.title, model.trailing);
    percent_->setValue(model.percent);
    percent_->setUnit(model.percentUnit);
    health_->setText(model.health);
    health_->setRole(model.healthRole);
    energy_->setText(model.energy.value_or(QString()));
    energy_->setVisible(model.energy.has_value());
    bar_->setFraction(model.fraction);
    bar_->setLimit(model.limitMark);

    unsupported_->setVisible(!model.supported);
    controls_->setVisible(model.supported);
    // Only the visible half is written. The other may hold old texts while hidden, but a change of
    // support makes the models differ, so it is filled before it shows.
    if (!model.supported) {
        unsupportedLabel_->setText(model.limitLabel);
        hint_->setText(model.unsupportedHint);
        settings_->setText(model.settingsLabel);
        // The chip's width depends on its label, so the layout has to ask for its size again.
        settings_->updateGeometry();
    } else {
        limitLabel_->setText(model.limitLabel);
        limitValue_->setVisible(model.limitValue.has_value());
        if (model.limitValue) {
            limitValue_->setText(model.limitValue->text);
            limitValue_->setRole(model.limitValue->role);
        }
        if (switch_->isChecked() != model.limitOn) switch_->setChecked(model.limitOn);
        sliderRow_->setVisible(model.limitOn);
        // A drag in progress already shows this step: no second write.
        if (slider_->value() != model.sliderStep) {
            // Without the blocker, setValue would emit valueChanged and send the limit back as a
            // request. A limit of 83 shows as step 16 and would be changed to 80 merely by being
            // displayed.
            const QSignalBlocker quiet(slider_);
            slider_->setValue(model.sliderStep);
        }
        topUp_->setText(model.topUpLabel);
        topUp_->updateGeometry();
        topUp_->setEnabled(model.topUpEnabled);
        status_->setVisible(model.status.has_value());
        if (model.status) status_->setText(model.status->text);
        // The fades start after texts and visibility are set, so they bring in the new content.
        if (switchedOn) {
            fadeIn(sliderFade_);
            fadeIn(valueFade_);
        }
        if ((switchedOn || newMessage) && model.status) fadeIn(statusFade_);
    }
    // Comes last because applyColors reads model_ and the title's colour comes from the role
    // stored by setHeading.
    recolor();
}

// Covers only the children that take a finished colour; the RoleText children resolve their own
// role when they paint.
void BatteryBlock::applyColors() {
    percent_->setColor(color(model_.percentRole));
    bar_->setColor(color(model_.barRole));
    // Changes one entry of a copy of the label's palette, leaving its other colours alone. Without
    // a status the hidden label gets ink3.
    QPalette statusColors = status_->palette();
    statusColors.setColor(QPalette::WindowText, color(model_.status ? model_.status->role : Palette::ink3));
    status_->setPalette(statusColors);
}
