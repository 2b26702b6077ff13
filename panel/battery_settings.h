#pragma once
// The battery block's settings button where there is no charge control: the
// desktop's power settings, or a toast saying there are none.
class AlertCenter;

// Returns at once. Without `alerts` a failure shows nothing.
void openBatterySettings(AlertCenter* alerts);
