// Stand-in until the log writer lands.
#include "core/log_writer.h"

void appendLog(const QString&, const QString&) {}
