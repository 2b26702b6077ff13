#pragma once
// The battery block: charge, health, the top energy users, the charge bar and
// the charge-limit controls (or the hint and settings button without them).
// Its controls report through callbacks; the block holds no state of its own.
#include <QWidget>

#include <functional>

#include "panel/battery_model.h"
#include "panel/block_views.h"

class BigNumber;
class BlurFade;
class ChipButton;
class DSSwitch;
class LimitBar;
class Slider;
class QLabel;

class BatteryBlock final : public PanelBlock {
public:
    struct Actions {
        std::function<void(bool)> setEnabled;  // the switch, flipped by the user
        std::function<void(int)> setLimit;     // every step of the slider, in percent
        std::function<void()> topUp;
        std::function<void()> openSettings;
    };

    explicit BatteryBlock(Actions actions, QWidget* parent = nullptr);
    void setModel(const BatteryBlockModel& model);
    const BatteryBlockModel& model() const { return model_; }

    DSSwitch* limitSwitch() const { return switch_; }
    Slider* slider() const { return slider_; }
    ChipButton* topUpButton() const { return topUp_; }
    ChipButton* settingsButton() const { return settings_; }
    LimitBar* chargeBar() const { return bar_; }
    QWidget* controls() const { return controls_; }
    QWidget* unsupportedRow() const { return unsupported_; }
    QWidget* sliderRow() const { return sliderRow_; }
    QLabel* statusLine() const { return status_; }

protected:
    void applyColors() override;

private:
    Actions actions_;
    BatteryBlockModel model_;
    BigNumber* percent_;
    RoleText* health_;
    RoleText* energy_;
    LimitBar* bar_;
    QWidget* unsupported_;
    RoleText* unsupportedLabel_;
    RoleText* hint_;
    ChipButton* settings_;
    QWidget* controls_;
    RoleText* limitLabel_;
    RoleText* limitValue_;
    DSSwitch* switch_;
    QWidget* sliderRow_;
    Slider* slider_;
    ChipButton* topUp_;
    QLabel* status_;
    BlurFade* sliderFade_;
    BlurFade* valueFade_;
    BlurFade* statusFade_;
};
