/*
 * Any mode string other than "town" ends up in the delivery run.
 */
#include "app/run_modes.h"

#include "app/delivery_run.h"
#include "app/town_run.h"

int RunMode(const Options& options, RunTape& tape) {
    if (options.mode == "town") return RunTown(options, tape);
    return RunDelivery(options, tape);
}
