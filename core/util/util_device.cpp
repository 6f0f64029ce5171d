// Device queries over the engine's reachability service.
#include "core/util/util_device.h"

#include "engine/net/net_reachability.h"

namespace Util {

bool NetAvailable() {
    return Net::Reachability() != NetReachability::NotReachable;
}

bool IsWifi() {
    return Net::Reachability() == NetReachability::ViaLocalAreaNetwork;
}

bool IsAndroid() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

}  // namespace Util
