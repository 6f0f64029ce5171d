// The delivery game's run in the caller's process.
#include "app/delivery_run.h"

#include <iostream>

// Splits one record into its two halves for the driver and the mode: the run half is copied, not
// moved, so `out` can still be read whichever argument is evaluated first.
DeliveryRun::DeliveryRun(DeliveryRunSettings settings)
    : DeliveryRun(static_cast<RunSettings&>(settings),
                  std::make_unique<DeliveryMode>(static_cast<DeliverySettings&&>(settings),
                                                 settings.out ? *settings.out : std::cout)) {}

DeliveryRun::DeliveryRun(RunSettings run, std::unique_ptr<DeliveryMode> mode)
    : RunDriver(std::move(run), std::move(mode)), _delivery(static_cast<DeliveryMode&>(Mode())) {}
