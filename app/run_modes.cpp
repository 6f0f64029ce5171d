// The mode the command line chose, and the town builder's rides, one run after another.
#include "app/run_modes.h"

#include <cstdio>

#include "app/delivery_mode.h"
#include "app/ride_setup.h"
#include "app/run_driver.h"
#include "app/run_tape.h"
#include "app/town_mode.h"
#include "core/tessel/singleton.h"
#include "engine/log/log.h"
#include "engine/os/quit_signal.h"
#include "engine/random/random_source.h"
#include "engine/scene/layers.h"
#include "engine/settings/data_dir.h"

namespace {

int PlayTown(const Options& options, RunTape& tape, std::optional<RideRequest>* ride) {
    std::string error;
    auto town = MakeTownMode(options, tape, ride, &error);
    if (!town) {
        std::fprintf(stderr, "tarvo: %s\n", error.c_str());
        return 2;
    }
    return PlayRun(options, tape, std::move(town));
}

// The town builder, and the rides it starts: each ride returns to the builder unless its
// window was closed. Each part records on its own (a windowed run's last.replay is the
// last part).
int PlayTownAndRides(const Options& options, RunTape& tape) {
    std::optional<RideRequest> ride;
    int status = PlayTown(options, tape, &ride);
    while (ride && !QuitSignal::Requested()) {
        Options rideOptions = options;
        rideOptions.mode = "delivery";
        rideOptions.town = ride->townFile;
        rideOptions.townCode =
            ride->townFile ? std::nullopt : std::optional<std::string>(ride->code);
        rideOptions.importCode.reset();
        rideOptions.input.reset();
        rideOptions.record.reset();
        rideOptions.backToBuilder = true;
        std::filesystem::path dataDir = ResolveDataDir(options.dataDir);
        std::string error;
        if (!PrepareRide(rideOptions, dataDir, &error)) {
            std::fprintf(stderr, "tarvo: %s\n", error.c_str());
            Log::Error(error);
        } else {
            RunTape rideTape;
            rideTape.SetRun(dataDir, RandomSource::CurrentSeed());
            bool closed = false;
            // Every manager and layer name starts afresh, as at the program's start.
            Tessel::SingletonRegistry::ResetAll();
            Layers::Reset();
            PlayRun(rideOptions, rideTape, MakeDeliveryMode(rideOptions, rideTape), &closed);
            if (closed) return 0;
        }
        // Back in the builder, with the town as it was saved.
        Options again = options;
        again.importCode.reset();
        again.input.reset();
        RunTape townTape;
        townTape.SetRun(dataDir, RandomSource::CurrentSeed());
        ride.reset();
        Tessel::SingletonRegistry::ResetAll();
        Layers::Reset();
        status = PlayTown(again, townTape, &ride);
    }
    return status;
}

}  // namespace

int PlayModes(const Options& options, RunTape& tape) {
    if (options.mode == "town") return PlayTownAndRides(options, tape);
    return PlayRun(options, tape, MakeDeliveryMode(options, tape));
}
