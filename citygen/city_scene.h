// The delivery scene of a planned town, in the scene format the game plays: the game's
// own city file gives everything that is not the town (the root, cameras, canvas, audio,
// the courier, the enemy, the shop and buyer nodes), and the plan gives the streets,
// buildings, doors, start and birth points. The templates are written into the scene, so
// the file plays from any folder.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "citygen/city_plan.h"

// World units per town cell: a road cell's carriageway is then about as wide as a city
// street, and a 30 x 30 town as large as the city.
inline constexpr float CityCellSize = 16.0f;

struct CityAssets {
    nlohmann::json base;       // the game's city scene
    nlohmann::json templates;  // its templates, as node trees, in its order
    nlohmann::json nature;     // the trees and rocks of the builder's scene ("Nature")
};

// Reads the city scene `cityScene` and the template files it names (relative to its
// folder), and the builder's scene "town.json" beside it for its trees and rocks (none
// when it is missing). Nothing with `error` ("city: FILE: what") when a file cannot be
// read or parsed.
std::optional<CityAssets> LoadCityAssets(const std::filesystem::path& cityScene,
                                         std::string* error);

// The scene text: the same plan and assets always give the same bytes.
std::string CitySceneText(const CityPlan& plan, const CityAssets& assets);
