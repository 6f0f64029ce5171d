// Whether, and through what kind of link, the device reaches the internet.
#pragma once

#include <optional>
#include <string_view>

enum class NetReachability { NotReachable, ViaCarrierData, ViaLocalAreaNetwork };

namespace Net {
// The override when one is set, else what the system reports: on Linux a
// default route through an interface other than loopback; carrier modems
// (wwan, rmnet, ppp interfaces) count as carrier data.
NetReachability Reachability();
// Set by a platform backend that knows better (a phone's connectivity
// service) and by tests; nullopt returns to the system's answer.
void SetReachabilityOverride(std::optional<NetReachability> value);
// The answer for the given contents of /proc/net/route and /proc/net/ipv6_route.
NetReachability ReachabilityFromRoutes(std::string_view ipv4Routes, std::string_view ipv6Routes);
}  // namespace Net
