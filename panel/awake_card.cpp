/*
 * Builds the keep-awake card and keeps it in step with the setting and the service. Changes of the
 * setting, the active state and the reason all lead to refresh(), which reads everything anew, so
 * the order of the signals does not matter. The switch writes the setting and the setting's signal
 * updates the switch; both directions compare first, which ends the loop.
 */
#include "panel/awake_card.h"

#include <QHBoxLayout>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/buttons.h"
#include "kit/fonts.h"

std::optional<AwakeStatus> awakeStatus(bool autoAwake, bool active, const std::optional<QString>& reason) {
    if (!autoAwake) return std::nullopt;
    // An active rule without a reason still gets its line, with an empty text in the reason's
    // place.
    if (active) return AwakeStatus{L10n::format(L10n::text("現在保持不睡"), reason.value_or(QString())), Palette::ink};
    return AwakeStatus{L10n::text("現在沒有需要"), Palette::ink3};
}

AwakeFlyout::AwakeFlyout(Prefs& prefs, AutoAwake& awake, QWidget* parent)
    : FlyCard(236, parent), prefs_(prefs), awake_(awake) {
    auto* header = new QWidget;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    // A long title wraps in the card's width rather than being cut.
    title_ = new CardText(QString(), Palette::ink, true, Fonts::ui(12, Fonts::semibold));
    switch_ = new DSSwitch;
    line->addWidget(title_, 1, Qt::AlignVCenter);
    line->addWidget(switch_, 0, Qt::AlignVCenter);
    explanation_ = new CardText(QString(), Palette::ink2, true);
    status_ = new CardText(QString(), Palette::ink, true);
    hint_ = new CardText(QString(), Palette::ink3, true, Fonts::ui(10.5));
    addRow(header);
    addRow(explanation_);
    addRow(status_);
    addRow(hint_, 1);

    // Set before the signal is connected, so the starting state does not run the handler.
    switch_->setChecked(prefs_.autoAwake());
    connect(switch_, &DSSwitch::toggled, this, [this](bool on) {
        if (prefs_.autoAwake() != on) prefs_.setAutoAwake(on);
    });
    connect(&prefs_, &Prefs::autoAwakeChanged, this, &AwakeFlyout::refresh);
    connect(&awake_, &AutoAwake::activeChanged, this, &AwakeFlyout::refresh);
    connect(&awake_, &AutoAwake::reasonChanged, this, &AwakeFlyout::refresh);
    refresh();
}

std::optional<AwakeStatus> AwakeFlyout::status() const {
    // isHidden() reads the label's own flag, so this answers correctly before the card is on
    // screen, when isVisible() would still be false.
    if (status_->isHidden()) return std::nullopt;
    return AwakeStatus{status_->text(), status_->role()};
}

void AwakeFlyout::refresh() {
    title_->setText(L10n::text("自動保持不睡"));
    explanation_->setText(L10n::text("自動保持不睡說明"));
    hint_->setText(L10n::text("手動防止睡眠提示"));
    if (switch_->isChecked() != prefs_.autoAwake()) switch_->setChecked(prefs_.autoAwake());
    const auto line = awakeStatus(prefs_.autoAwake(), awake_.active(), awake_.reason());
    status_->setVisible(line.has_value());
    if (line) {
        status_->setText(line->text);
        status_->setRole(line->role);
    }
    updateGeometry();
}
