// The ghost of a best run: for one level of one city, the winning time, the times of its
// deliveries and the courier's path (place and heading at each frame), kept as a text file
// in <data dir>/ghosts/. A file that is not one this build wrote is refused with the line
// and what was wrong.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct GhostSample {
    float time = 0;  // seconds of the level's game time
    float x = 0;     // world position of the courier
    float z = 0;
    float yaw = 0;  // degrees about y; 0 faces +z
};

struct GhostRun {
    static constexpr int Version = 1;
    // Files larger than this are refused unread (an hour of frames fits well).
    static constexpr size_t MaxBytes = 16u << 20;

    std::string city;  // "city" for the game's own, "town-<key>" for a town by its code
    int level = 1;     // 1-based
    float time = 0;    // the winning time, seconds
    std::vector<float> deliveries;  // seconds into the level of each delivery
    std::vector<GhostSample> path;  // in time order
};

// "<dir>/<city>-level<N>.ghost".
std::filesystem::path GhostPath(const std::filesystem::path& dir, const std::string& city,
                                int level);

std::string GhostText(const GhostRun& run);
// Nothing with `error` ("ghost: FILE: line N: what") when the text is not a ghost.
std::optional<GhostRun> ParseGhost(const std::string& text, const std::string& file,
                                   std::string* error);
