#pragma once
// The user's words for why an update check or download failed.
#include <QString>

#include "platform/desktop/update_feed.h"

QString updateErrorText(const UpdateError& error);
