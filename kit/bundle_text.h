#pragma once
// The few texts that are looked up outside the application's text table: a
// small table of our own whose one entry, the sparkline caption, follows the
// language setting; every other text shows as written.
#include <QString>

#include <string_view>

namespace BundleText {

QString text(std::string_view key);

}  // namespace BundleText
