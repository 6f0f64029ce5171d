// A run of the delivery game in the caller's own process (tests, benchmarks): the run driver
// with the delivery mode, set up by one settings record of both.
#pragma once

#include "app/delivery_mode.h"
#include "app/run_driver.h"

struct DeliveryRunSettings : RunSettings, DeliverySettings {};

class DeliveryRun final : public RunDriver {
public:
    explicit DeliveryRun(DeliveryRunSettings settings);

    Autopilot* GetAutopilot() { return _delivery.GetAutopilot(); }
    GhostRider* Ghost() { return _delivery.Ghost(); }
    const DeliveryTally& Tally() const { return _delivery.Tally(); }
    // Prints the progress lines whose settings changes are saved by now (Step does after
    // every frame).
    void PrintSaved() { _delivery.PrintSaved(); }

private:
    DeliveryRun(RunSettings run, std::unique_ptr<DeliveryMode> mode);

    DeliveryMode& _delivery;
};
