#pragma once
// The keep-awake card beside the footer's keep-awake button: a switch for the
// automatic rule, what the rule does, what it is doing now (while it is on) and
// a hint about the manual button. Writes nothing but the switch's setting.
#include <QString>

#include <optional>

#include "services/awake/auto_awake.h"
#include "kit/palette.h"
#include "panel/fly_card.h"

class DSSwitch;
class Prefs;

// The status line: none while the rule is off; the reason inside "staying
// awake" in ink while it holds the machine awake, else "nothing needs it" in ink3.
struct AwakeStatus {
    QString text;
    Palette::Role role;
    bool operator==(const AwakeStatus&) const = default;
};
std::optional<AwakeStatus> awakeStatus(bool autoAwake, bool active, const std::optional<QString>& reason);

class AwakeFlyout final : public FlyCard {
    Q_OBJECT
public:
    explicit AwakeFlyout(Prefs& prefs, AutoAwake& awake = AutoAwake::shared(), QWidget* parent = nullptr);
    DSSwitch* toggle() const { return switch_; }
    // The status line, or none while it is hidden.
    std::optional<AwakeStatus> status() const;

private:
    void refresh();

    Prefs& prefs_;
    AutoAwake& awake_;
    DSSwitch* switch_;
    CardText* explanation_;
    CardText* status_;
    CardText* hint_;
    CardText* title_;
};
