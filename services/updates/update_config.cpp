// The update feed this build was configured with (CMake cache variables
// PELORIN_UPDATE_FEED_URL and PELORIN_UPDATE_PUBLIC_KEY; both checked at configure time).
#include "services/updates/updater.h"

#include "platform/desktop/update_feed.h"

#ifndef PELORIN_UPDATE_FEED_URL
#define PELORIN_UPDATE_FEED_URL ""
#endif
#ifndef PELORIN_UPDATE_PUBLIC_KEY
#define PELORIN_UPDATE_PUBLIC_KEY ""
#endif

std::optional<UpdateService::Config> Updater::configuredService() {
    const QUrl feed(QStringLiteral(PELORIN_UPDATE_FEED_URL), QUrl::StrictMode);
    const auto key = UpdateFeed::decodePublicKey(QByteArrayLiteral(PELORIN_UPDATE_PUBLIC_KEY));
    if (feed.isEmpty() || !key) return std::nullopt;
    return serviceConfig(feed, *key);
}
