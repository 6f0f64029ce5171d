// Writes a planned town as a delivery scene, reusing the city's own nodes for its contract.
#include "citygen/city_scene.h"

#include <cmath>
#include <cstdio>

#include "engine/io/read_file.h"

using nlohmann::json;

namespace {

// The road tile's carriageway lies this high in its cell (a cell is 1 unit there); the tile
// is sunk by as much so that the ride's street is at ground level.
constexpr double RoadTop = 0.055;
constexpr float BuildingInset = 0.5f;  // gap to the cell's edges, as the city's lots have
constexpr float WallHeight = 4.0f;     // the boundary wall round the grid
constexpr float WallThickness = 2.0f;

const char* const BuildingColors[] = {"#D8CFC2", "#BCC6D1", "#E3CFAE", "#C7C2B8",
                                      "#D9C0B8", "#BACBB9", "#E0DDD3", "#C9A88E"};
const char* const ShopColors[] = {"#F2D3A2", "#F4E3B5", "#E8C4A8", "#F0DCC0"};

// Rounded to a thousandth, as the city generator writes its numbers.
double R3(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r;  // no "-0.0"
}
json V3(double x, double y, double z) {
    return json::array({R3(x), R3(y), R3(z)});
}

struct Frame {
    const CityPlan& plan;
    double X(int x) const { return (x - (plan.width - 1) / 2.0) * CityCellSize; }
    double Z(int z) const { return (z - (plan.height - 1) / 2.0) * CityCellSize; }
};

json Model(const std::string& file, const std::string& mesh, const std::string& color = "#FFFFFF") {
    return {{"type", "MeshRenderer"},
            {"fields", {{"model", "models/" + file}, {"mesh", mesh}, {"color", color}}}};
}

// The ground's pieces only take shadows: flat, they would cast none worth the pass.
json FlatModel(const std::string& file, const std::string& mesh) {
    json m = Model(file, mesh);
    m["fields"]["castShadows"] = false;
    return m;
}

const json* FindNode(const json& nodes, const std::string& name) {
    for (const json& n : nodes)
        if (n.value("name", "") == name) return &n;
    return nullptr;
}

// Every string in `j` that begins with `from` begins with `to` instead (the paths a node's
// fields give to its own children).
void RenamePaths(json& j, const std::string& from, const std::string& to) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.rfind(from, 0) == 0 && (s.size() == from.size() || s[from.size()] == '/'))
            j = to + s.substr(from.size());
    } else if (j.is_structured()) {
        for (json& v : j) RenamePaths(v, from, to);
    }
}

// House templates and the city building that stands for each, with its height.
void HouseLook(const std::string& model, const char*& mesh, double& height) {
    if (model.find("tall") != std::string::npos) {
        mesh = "Building Tall", height = 22;
    } else if (model.find("wide") != std::string::npos) {
        mesh = "Building Mid", height = 15;
    } else {
        mesh = "Building Low", height = 10;
    }
}

// A wall block over the building's cell, in the frame of a door node at the cell's edge
// whose +z points at the street.
json DoorBuilding(const std::string& mesh, double height, const std::string& color) {
    double side = CityCellSize - 2 * BuildingInset;
    return {
        {"name", "Building"},
        {"tag", "Wall"},
        {"position", V3(0, height / 2, -CityCellSize / 2)},
        {"scale", V3(side, height, side)},
        {"components", json::array({Model("city.glb", mesh, color), {{"type", "BoxCollider"}}})}};
}

// A shop or buyer made from the city's node of that kind: moved to the door, its building
// fitted to the cell, its marks turned back upright, its trigger across the road cell.
json DoorNode(json node, const std::string& oldName, const std::string& name,
              const std::string& group, const CityDoor& door, const Frame& f,
              const json& building) {
    RenamePaths(node, "/" + group + "/" + oldName, "/" + group + "/" + name);
    node["name"] = name;
    double dx = (door.road.x - door.building.x) * CityCellSize / 2;
    double dz = (door.road.z - door.building.z) * CityCellSize / 2;
    node["position"] = V3(f.X(door.building.x) + dx, 0, f.Z(door.building.z) + dz);
    node["rotation"] = V3(0, door.turn, 0);
    for (json& c : node["components"])
        if (c.value("type", "") == "BoxCollider" && c["fields"].value("isTrigger", false)) {
            // From the kerb across all but the far metre of the road cell.
            double depth = CityCellSize - 1;
            c["fields"]["center"] = V3(0, 1.5, depth / 2 + 0.5);
            c["fields"]["size"] = V3(9, 3, depth);
        }
    for (json& child : node["children"]) {
        std::string childName = child.value("name", "");
        if (childName == "Building") {
            child = building;
        } else if (childName == "MapMark") {
            child["rotation"] = V3(90, -door.turn, 0);
        } else if (child.contains("rotation")) {
            child["rotation"] = V3(0, -door.turn, 0);  // billboards and marks stand upright
        }
    }
    return node;
}

json Wall(const std::string& name, double x, double z, double sx, double sz) {
    return {{"name", name},
            {"tag", "Wall"},
            {"position", V3(x, WallHeight / 2, z)},
            {"scale", V3(sx, WallHeight, sz)},
            {"components", json::array({Model("city.glb", "Wall"), {{"type", "BoxCollider"}}})}};
}

std::string CellName(const char* what, CityCell c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %d-%d", what, c.x, c.z);
    return buf;
}

// The street graph: a waypoint on every road cell but the enemies' birth points, joined
// along the roads. An enemy then stands between two waypoints, as the city's stand between
// crossings, and a rider passing it aims beyond it rather than at it.
json StreetMapNode(const CityPlan& plan, const Frame& f) {
    const size_t w = size_t(plan.width);
    std::vector<const CityRoad*> road(w * size_t(plan.height), nullptr);
    std::vector<bool> kept(road.size(), false);
    for (const CityRoad& r : plan.roads) road[size_t(r.cell.z) * w + size_t(r.cell.x)] = &r;
    auto at = [&](CityCell c) { return size_t(c.z) * w + size_t(c.x); };
    auto isRoad = [&](int x, int z) {
        return x >= 0 && z >= 0 && x < plan.width && z < plan.height &&
               road[size_t(z) * w + size_t(x)];
    };
    for (const CityRoad& r : plan.roads) kept[at(r.cell)] = true;
    // Birth points are straight cells away from the doors and the start (see PlanCity); one
    // that is not (a town too small for that) keeps its waypoint.
    for (CityCell b : plan.birthPoints) kept[at(b)] = road[at(b)]->piece != "Straight";
    for (const CityDoor& d : plan.shops) kept[at(d.road)] = true;
    for (const CityDoor& d : plan.buyers) kept[at(d.road)] = true;
    kept[at(plan.start)] = true;

    json nodes = json::array(), edges = json::array();
    std::vector<int> number(road.size(), -1);
    for (const CityRoad& r : plan.roads)
        if (kept[at(r.cell)]) {
            number[at(r.cell)] = int(nodes.size());
            nodes.push_back(V3(f.X(r.cell.x), 0, f.Z(r.cell.z)));
        }
    // Each run is walked from its lower end (toward +x or +z), so it is listed once.
    for (const CityRoad& r : plan.roads) {
        if (!kept[at(r.cell)]) continue;
        for (auto [dx, dz] : {std::pair{1, 0}, std::pair{0, 1}}) {
            int x = r.cell.x + dx, z = r.cell.z + dz;
            while (isRoad(x, z) && !kept[size_t(z) * w + size_t(x)]) x += dx, z += dz;
            if (isRoad(x, z)) {
                edges.push_back(number[at(r.cell)]);
                edges.push_back(number[size_t(z) * w + size_t(x)]);
            }
        }
    }
    return {
        {"name", "StreetMap"},
        {"components",
         json::array({{{"type", "StreetMap"}, {"fields", {{"nodes", nodes}, {"edges", edges}}}}})}};
}

json StreetsNode(const CityPlan& plan, const Frame& f) {
    json tiles = json::array();
    for (const CityRoad& r : plan.roads)
        tiles.push_back({{"name", CellName("Road", r.cell)},
                         {"position", V3(f.X(r.cell.x), -RoadTop * CityCellSize, f.Z(r.cell.z))},
                         {"rotation", V3(0, r.turn, 0)},
                         {"scale", V3(CityCellSize, CityCellSize, CityCellSize)},
                         {"components", json::array({FlatModel("town.glb", "Road " + r.piece)})}});
    return {{"name", "Streets"}, {"children", tiles}};
}

json GroundNode(const CityPlan& plan) {
    // The plane primitive is 10 units a side; the grass reaches past the wall.
    double sx = (plan.width * CityCellSize + 80) / 10, sz = (plan.height * CityCellSize + 80) / 10;
    return {{"name", "Ground"},
            {"position", V3(0, -0.1, 0)},  // just under the pavements
            {"scale", V3(sx, 1, sz)},
            {"components", json::array({{{"type", "MeshRenderer"},
                                         {"fields",
                                          {{"mesh", "plane"},
                                           {"texture", "sprites/ground_grass.png"},
                                           {"color", json::array({0.72, 0.84, 0.62, 1})},
                                           {"castShadows", false}}}}})}};
}

json CityNode(const CityPlan& plan, const Frame& f, const json& nature) {
    json children = json::array();
    double side = CityCellSize - 2 * BuildingInset;
    for (const CityBlock& b : plan.blocks) {
        const char* mesh = "Shop";
        double height = 11;
        if (!b.special) HouseLook(b.model, mesh, height);
        uint32_t mix = uint32_t(b.cell.x * 31 + b.cell.z * 17);
        const char* color = b.special ? ShopColors[mix % 4] : BuildingColors[mix % 8];
        children.push_back({{"name", CellName("Building", b.cell)},
                            {"tag", "Wall"},
                            {"position", V3(f.X(b.cell.x), height / 2, f.Z(b.cell.z))},
                            {"scale", V3(side, height, side)},
                            {"components", json::array({Model("city.glb", mesh, color),
                                                        {{"type", "BoxCollider"}}})}});
    }
    // The builder's trees and rocks where the town left their cells free, grown from the
    // builder's cell to the ride's; the trunk or the stone is solid.
    std::vector<bool> taken(size_t(plan.width) * size_t(plan.height), false);
    auto take = [&](CityCell c) { taken[size_t(c.z) * size_t(plan.width) + size_t(c.x)] = true; };
    for (const CityRoad& r : plan.roads) take(r.cell);
    for (const CityDoor& d : plan.shops) take(d.building);
    for (const CityDoor& d : plan.buyers) take(d.building);
    for (const CityBlock& b : plan.blocks) take(b.cell);
    for (const json& n : nature) {
        json p = n.value("position", json::array({0, 0, 0}));
        if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[2].is_number()) continue;
        double x = p[0].get<double>(), z = p[2].get<double>();
        int cx = int(std::lround(x)), cz = int(std::lround(z));
        if (cx < 0 || cz < 0 || cx >= plan.width || cz >= plan.height) continue;
        if (taken[size_t(cz) * size_t(plan.width) + size_t(cx)]) continue;
        bool tree = n.value("name", "").rfind("Rock", 0) != 0;
        json s = n.value("scale", json::array({1, 1, 1}));
        double grow =
            (s.is_array() && s.size() == 3 && s[0].is_number() ? s[0].get<double>() : 1.0) *
            CityCellSize * 0.6;
        children.push_back(
            {{"name", n.value("name", "Tree")},
             {"tag", "Wall"},
             {"position", V3(f.X(0) + x * CityCellSize, 0, f.Z(0) + z * CityCellSize)},
             {"components",
              json::array({{{"type", "BoxCollider"},
                            {"fields", {{"center", V3(0, 2, 0)}, {"size", V3(2, 4, 2)}}}}})},
             {"children",
              json::array(
                  {{{"name", "Model"},
                    {"scale", V3(grow, grow, grow)},
                    {"components", json::array({Model("town.glb", tree ? "Tree" : "Rock")})}}})}});
    }
    // The grid's rim: walls just outside the outer cells.
    double hx = plan.width * CityCellSize / 2, hz = plan.height * CityCellSize / 2;
    double t = WallThickness;
    json walls = json::array({Wall("Wall North", 0, hz + t / 2, 2 * hx + 2 * t, t),
                              Wall("Wall South", 0, -hz - t / 2, 2 * hx + 2 * t, t),
                              Wall("Wall East", hx + t / 2, 0, t, 2 * hz + 2 * t),
                              Wall("Wall West", -hx - t / 2, 0, t, 2 * hz + 2 * t)});
    children.push_back({{"name", "Perimeter"}, {"children", walls}});
    return {{"name", "City"}, {"children", children}};
}

// Moves a node of the city by the start's offset (the city's start is its centre).
json Shifted(json node, double dx, double dz) {
    json p = node.value("position", json::array({0, 0, 0}));
    node["position"] = V3(p[0].get<double>() + dx, p[1].get<double>(), p[2].get<double>() + dz);
    return node;
}

}  // namespace

std::optional<CityAssets> LoadCityAssets(const std::filesystem::path& cityScene,
                                         std::string* error) {
    auto readJson = [&](const std::filesystem::path& file, size_t cap, json& out) {
        std::string text, why;
        if (!FileRead::ReadCapped(file, cap, text, &why)) {
            if (error) *error = "city: " + file.string() + ": " + why;
            return false;
        }
        try {
            out = json::parse(text);
        } catch (const std::exception& e) {
            if (error) *error = "city: " + file.string() + ": not valid JSON: " + e.what();
            return false;
        }
        return true;
    };
    CityAssets assets;
    if (!readJson(cityScene, FileRead::SceneCap, assets.base)) return std::nullopt;
    if (!assets.base.is_object() || !assets.base.contains("nodes") ||
        !assets.base["nodes"].is_array()) {
        if (error) *error = "city: " + cityScene.string() + ": expected a scene with \"nodes\"";
        return std::nullopt;
    }
    assets.templates = json::array();
    for (const json& t : assets.base.value("templates", json::array())) {
        if (t.is_object()) {
            assets.templates.push_back(t);
            continue;
        }
        json tree;
        if (!t.is_string() ||
            !readJson(cityScene.parent_path() / t.get<std::string>(), FileRead::TemplateCap, tree))
            return std::nullopt;
        assets.templates.push_back(std::move(tree));
    }
    assets.nature = json::array();
    std::filesystem::path builderScene = cityScene.parent_path() / "town.json";
    std::error_code ec;
    if (std::filesystem::exists(builderScene, ec)) {
        json town;
        if (!readJson(builderScene, FileRead::SceneCap, town)) return std::nullopt;
        for (const json& n : town.value("nodes", json::array()))
            if (n.is_object() && n.value("name", "") == "Nature" && n.contains("children") &&
                n["children"].is_array())
                assets.nature = n["children"];
    }
    return assets;
}

std::string CitySceneText(const CityPlan& plan, const CityAssets& assets) {
    Frame f{plan};
    const json& base = assets.base["nodes"];
    double sx = f.X(plan.start.x), sz = f.Z(plan.start.z);

    json shops = json::array(), buyers = json::array();
    const json* shopGroup = FindNode(base, "Shops");
    const json* buyerGroup = FindNode(base, "Buyers");
    if (shopGroup && !shopGroup->value("children", json::array()).empty()) {
        const json& protos = (*shopGroup)["children"];
        for (size_t i = 0; i < plan.shops.size(); ++i) {
            const json& proto = protos[i % protos.size()];
            std::string oldName = proto.value("name", "Shop");
            std::string name =
                oldName + (i < protos.size() ? "" : " " + std::to_string(i / protos.size() + 1));
            const json* b = nullptr;
            for (const json& c : proto["children"])
                if (c.value("name", "") == "Building") b = &c;
            std::string color =
                b ? (*b)["components"][0]["fields"].value("color", "#FFFFFF") : "#FFFFFF";
            shops.push_back(DoorNode(proto, oldName, name, "Shops", plan.shops[i], f,
                                     DoorBuilding("Shop", 11 + double(i % 3), color)));
        }
    }
    if (buyerGroup && !buyerGroup->value("children", json::array()).empty()) {
        const json& proto = (*buyerGroup)["children"][0];
        std::string oldName = proto.value("name", "Buyer 1");
        for (size_t i = 0; i < plan.buyers.size(); ++i) {
            const char* mesh;
            double height;
            HouseLook(plan.buyers[i].model, mesh, height);
            json b = DoorNode(proto, oldName, "Buyer " + std::to_string(i + 1), "Buyers",
                              plan.buyers[i], f, DoorBuilding(mesh, height, "#A9C6D6"));
            buyers.push_back(std::move(b));
        }
    }

    json birth = json::array();
    for (size_t i = 0; i < plan.birthPoints.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Birth %02zu", i + 1);
        CityCell c = plan.birthPoints[i];
        birth.push_back(
            {{"name", name}, {"tag", "EnemyBirthPoint"}, {"position", V3(f.X(c.x), 0, f.Z(c.z))}});
    }

    json nodes = json::array();
    for (const json& n : base) {
        std::string name = n.value("name", "");
        if (name == "StreetMap") {
            nodes.push_back(StreetMapNode(plan, f));
        } else if (name == "Ground") {
            nodes.push_back(GroundNode(plan));
            nodes.push_back(StreetsNode(plan, f));
        } else if (name == "Shops" || name == "Buyers") {
            json group = n;
            group["children"] = name == "Shops" ? shops : buyers;
            nodes.push_back(std::move(group));
        } else if (name == "BirthPoints") {
            json group = n;
            group["children"] = birth;
            nodes.push_back(std::move(group));
        } else if (name == "City") {
            nodes.push_back(CityNode(plan, f, assets.nature));
        } else if (name == "Player" || name == "Main Camera") {
            nodes.push_back(Shifted(n, sx, sz));
        } else if (name == "MapCamera") {
            // The city's view, which reaches as far as the map's arrow stays hidden (200
            // units): every target of the town is then on the map or pointed at.
            nodes.push_back(Shifted(n, sx, sz));
        } else {
            nodes.push_back(n);
        }
    }
    json scene = {{"layers", assets.base.value("layers", json::object())},
                  {"templates", assets.templates},
                  {"nodes", nodes}};
    // Written compact: a large town's city is tens of megabytes indented.
    return scene.dump() + "\n";
}
