/*
 * Checks the device queries on a desktop build: the platform test, the network state under a
 * forced reachability, and the reading of reachability from routing tables given as text. The last
 * needs no real network, as the tables are passed in.
 */
#include "core/util/util_device.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/net/net_reachability.h"

TEST(UtilDevice, IsAndroidIsFalseInADesktopBuild) {
    EXPECT_FALSE(Util::IsAndroid());
}

TEST(UtilDevice, NetworkStateFollowsThePlatformsReachability) {
    struct Case {
        NetReachability reach;
        bool available, wifi;
    };
    const Case cases[] = {
        {NetReachability::NotReachable, false, false},
        {NetReachability::ViaCarrierData, true, false},
        {NetReachability::ViaLocalAreaNetwork, true, true},
    };
    for (const Case& c : cases) {
        // Replaces the machine's real state, so the result does not depend on where the test runs.
        Net::SetReachabilityOverride(c.reach);
        EXPECT_EQ(Util::NetAvailable(), c.available) << int(c.reach);
        EXPECT_EQ(Util::IsWifi(), c.wifi) << int(c.reach);
    }
    // The override is global, so it is lifted for later tests. The checks above are non-fatal, so
    // a mismatch does not skip this line.
    Net::SetReachabilityOverride(std::nullopt);
}

TEST(UtilDevice, ReachabilityComesFromTheDefaultRoute) {
    // The texts follow the layout of Linux's /proc/net/route and, for IPv6, /proc/net/ipv6_route.
    // A destination of all zeros marks a default route.
    const std::string header =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string lan =
        header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    const std::string modem =
        header + "wwan0\t00000000\t01000A0A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    // A route to the local network only: its destination is not zero, so it leads nowhere beyond.
    const std::string localOnly =
        header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    // Same destination as the LAN case, but with flags 0 the route is not up and must not count.
    const std::string downDefault =
        header + "eth0\t00000000\t0102A8C0\t0000\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string v6Default =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n";
    // A default destination that goes out through lo reaches no network.
    const std::string v6Loopback =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200 lo\n";

    // The LAN and modem tables both hold an active default route; the kind of interface, eth0 or
    // wwan0, separates them.
    EXPECT_EQ(Net::ReachabilityFromRoutes(lan, ""), NetReachability::ViaLocalAreaNetwork);
    EXPECT_EQ(Net::ReachabilityFromRoutes(modem, ""), NetReachability::ViaCarrierData);
    EXPECT_EQ(Net::ReachabilityFromRoutes(localOnly, ""), NetReachability::NotReachable);
    EXPECT_EQ(Net::ReachabilityFromRoutes(downDefault, ""), NetReachability::NotReachable);
    EXPECT_EQ(Net::ReachabilityFromRoutes(header, v6Default), NetReachability::ViaLocalAreaNetwork);
    EXPECT_EQ(Net::ReachabilityFromRoutes(header, v6Loopback), NetReachability::NotReachable);
    EXPECT_EQ(Net::ReachabilityFromRoutes("", ""), NetReachability::NotReachable);
}
