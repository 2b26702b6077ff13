#pragma once
// The application's short version string, from the project version; "?" when the
// build did not provide one.
#include <QString>

QString appShortVersion();
