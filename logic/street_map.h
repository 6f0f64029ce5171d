// The delivery city's street graph: centre-line waypoints and the street
// segments between them, set in the scene for drivers that plan routes.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vec.h"
#include "engine/scene/component.h"

class StreetMap final : public Component {
    TARVO_COMPONENT("StreetMap")
public:
    std::vector<Vec3> nodes;  // waypoints on the street centre lines, world units
    std::vector<int> edges;   // pairs of indexes into nodes; each pair is a drivable segment

    void Reflect(FieldVisitor& v) override;
    // Reports a bad graph once, naming the node and the field.
    void Awake() override;

    // What is wrong with the graph: an odd number of edge entries, or an index
    // outside nodes. Empty when the graph is sound.
    std::vector<std::string> Problems() const;
    // The index of the waypoint nearest to `p`, or -1 without waypoints.
    int Nearest(Vec3 p) const;
    // The shortest chain of waypoints from the one nearest to `from` to the one
    // nearest to `to`, both included; empty when no street connects them or the
    // graph has no waypoints. Bad edge entries are skipped.
    std::vector<Vec3> Route(Vec3 from, Vec3 to) const;
};
