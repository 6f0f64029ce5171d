// What the device offers: internet reachability and the build's platform.
#pragma once

namespace Util {

// True unless the platform reports the internet as not reachable.
bool NetAvailable();
// True when the internet is reached through a local-area network (Wi-Fi or
// cable); false for carrier data or no connection.
bool IsWifi();
// True only in an Android build.
bool IsAndroid();

}  // namespace Util
