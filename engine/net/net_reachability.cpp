// Reachability from the kernel's routing tables.
#include "engine/net/net_reachability.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// -1: none; otherwise the NetReachability value.
std::atomic<int> gOverride{-1};

// rfind with position 0 tests for a prefix only: "rmnet_data0" matches "rmnet", "eth0" matches
// nothing.
bool IsCarrierInterface(const std::string& name) {
    for (const char* prefix : {"wwan", "rmnet", "ccmni", "ppp"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

// The interface of a default route, or empty.
std::string DefaultRouteInterface(std::string_view ipv4Routes, std::string_view ipv6Routes) {
    // IPv4: Iface Destination Gateway Flags ...; destination 00000000 is the default.
    std::istringstream v4{std::string(ipv4Routes)};
    std::string line;
    std::getline(v4, line);  // header
    while (std::getline(v4, line)) {
        std::istringstream in(line);
        std::string iface, dest, gateway;
        unsigned flags = 0;
        // std::hex applies to the flags, which the kernel prints in hexadecimal. Lines with
        // missing or unreadable fields are skipped.
        if (!(in >> iface >> dest >> gateway >> std::hex >> flags)) continue;
        // Bit 0x1 marks a route that is up. "eth0 00000000 0102A8C0 0003" gives flags 3, so eth0
        // is returned and the IPv6 table is not consulted.
        if (dest == "00000000" && (flags & 0x1) && iface != "lo") return iface;
    }
    // IPv6: dest prefix-len src src-len next-hop metric refcnt use flags iface.
    std::istringstream v6{std::string(ipv6Routes)};
    while (std::getline(v6, line)) {
        std::istringstream in(line);
        std::string dest, destLen, src, srcLen, hop, metric, ref, use, flags, iface;
        if (!(in >> dest >> destLen >> src >> srcLen >> hop >> metric >> ref >> use >> flags >>
              iface))
            continue;
        // The prefix length must be zero too, since an all-zero address with a longer prefix is
        // not a default route.
        if (dest == std::string(32, '0') && destLen == "00" && iface != "lo") return iface;
    }
    return {};
}

// A file that cannot be opened gives an empty string, which the parser reads as a table without
// routes.
std::string ReadAll(const char* path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

namespace Net {

NetReachability Reachability() {
    // Read once into a local, so a concurrent change cannot fall between test and use.
    int o = gOverride.load();
    if (o >= 0) return NetReachability(o);
    return ReachabilityFromRoutes(ReadAll("/proc/net/route"), ReadAll("/proc/net/ipv6_route"));
}

NetReachability ReachabilityFromRoutes(std::string_view ipv4Routes, std::string_view ipv6Routes) {
    std::string iface = DefaultRouteInterface(ipv4Routes, ipv6Routes);
    if (iface.empty()) return NetReachability::NotReachable;
    return IsCarrierInterface(iface) ? NetReachability::ViaCarrierData
                                     : NetReachability::ViaLocalAreaNetwork;
}

void SetReachabilityOverride(std::optional<NetReachability> value) {
    gOverride.store(value ? int(*value) : -1);
}

}  // namespace Net
