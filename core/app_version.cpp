/*
 * An empty PELORIN_VERSION counts as missing, just like an undefined one.
 */
#include "core/app_version.h"

QString appShortVersion() {
#ifdef PELORIN_VERSION
    QString v = QStringLiteral(PELORIN_VERSION);
    if (!v.isEmpty()) return v;
#endif
    return QStringLiteral("?");
}
