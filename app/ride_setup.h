// Rides of a town: `tarvo delivery --town FILE` or `--town-code CODE` plays the city made
// from the town, and `tarvo town --export-city OUT.json` writes that city's scene.
#pragma once

#include <filesystem>
#include <string>

#include "app/options.h"

// Whether the delivery run is to ride a town.
bool RidesTown(const Options& options);

// Makes (or finds still current) the town's city in the data directory and points
// `options.scene` at it, with `options.rideCode` the town's share code. False with the
// message when the town cannot be read or ridden (nothing is written then).
bool PrepareRide(Options& options, const std::filesystem::path& dataDir, std::string* error);

// --export-city: the city of the town in `townFile`, or of `options.importCode`, written to
// the file asked for. Exit status 0, or 2 with the message on the error stream.
int ExportCity(const Options& options, const std::string& townFile);
