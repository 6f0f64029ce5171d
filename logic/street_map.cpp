/*
 * Checks a street graph held in two flat arrays and plans routes over it. Awake only logs what
 * Problems finds, so a bad graph stays in use and Route has to filter the edges itself. Route
 * snaps both ends to waypoints through Nearest, builds its neighbour lists afresh on each call and
 * then searches them. Nothing is cached, so a change to nodes or edges counts from the next call.
 */
#include "logic/street_map.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>

#include "engine/log/log.h"
#include "engine/scene/scene_node.h"

void StreetMap::Reflect(FieldVisitor& v) {
    v.Field("nodes", nodes);
    v.Field("edges", edges);
}

void StreetMap::Awake() {
    for (const std::string& problem : Problems())
        Log::Error(Node().Path() + ": StreetMap: " + problem);
}

std::vector<std::string> StreetMap::Problems() const {
    std::vector<std::string> problems;
    if (edges.size() % 2 != 0)
        problems.push_back("edges: " + std::to_string(edges.size()) +
                           " entries, expected pairs of node indexes");
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i] < 0 || static_cast<size_t>(edges[i]) >= nodes.size())
            problems.push_back("edges[" + std::to_string(i) + "]: " + std::to_string(edges[i]) +
                               " is not a node index (there are " + std::to_string(nodes.size()) +
                               " nodes)");
    return problems;
}

int StreetMap::Nearest(Vec3 p) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < nodes.size(); ++i) {
        float d = Vec3::Distance(nodes[i], p);
        // The strict comparison keeps the lower index when two waypoints are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// A* with the straight-line distance, which never overestimates a street route.
std::vector<Vec3> StreetMap::Route(Vec3 from, Vec3 to) const {
    int start = Nearest(from), goal = Nearest(to);
    if (start < 0 || goal < 0) return {};
    size_t count = nodes.size();
    std::vector<std::vector<int>> next(count);
    // The bound i + 1 drops a lone last entry: of 5 entries, the pairs at 0 and 2 are read.
    for (size_t i = 0; i + 1 < edges.size(); i += 2) {
        int a = edges[i], b = edges[i + 1];
        if (a < 0 || b < 0 || static_cast<size_t>(a) >= count || static_cast<size_t>(b) >= count)
            continue;
        next[a].push_back(b);
        next[b].push_back(a);
    }

    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> cost(count, inf);
    std::vector<int> cameFrom(count, -1);
    struct Entry {
        float estimate;  // cost so far plus the straight line to the goal
        float cost;
        int node;
        bool operator>(const Entry& o) const { return estimate > o.estimate; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[start] = 0;
    open.push({Vec3::Distance(nodes[start], nodes[goal]), 0, start});
    while (!open.empty()) {
        Entry top = open.top();
        open.pop();
        int at = top.node;
        // Stopping when the goal is popped, not when it is first pushed, keeps the route shortest:
        // a cheaper way to it may still be queued.
        if (at == goal) break;
        if (top.cost > cost[at]) continue;  // a cheaper way here was found meanwhile
        for (int n : next[at]) {
            float c = cost[at] + Vec3::Distance(nodes[at], nodes[n]);
            if (c >= cost[n]) continue;
            cost[n] = c;
            cameFrom[n] = at;
            open.push({c + Vec3::Distance(nodes[n], nodes[goal]), c, n});
        }
    }
    if (cost[goal] == inf) return {};
    std::vector<Vec3> route;
    // No cost is below the start's 0, so cameFrom[start] stays -1 and ends this walk. With start
    // equal to goal the route is that one waypoint.
    for (int at = goal; at >= 0; at = cameFrom[at]) route.push_back(nodes[at]);
    std::reverse(route.begin(), route.end());
    return route;
}
