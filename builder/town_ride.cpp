// The builder's way into a ride of its town.
#include "builder/town_ride.h"

#include "engine/log/log.h"
#include "engine/scene/scene_node.h"

void TownRide::Reflect(FieldVisitor& v) {
    v.Field("townKeeper", townKeeper);
    v.Field("feedback", feedback);
    v.Field("rideButton", rideButton);
    v.Field("ridePanel", ridePanel);
    v.Field("rideYesButton", rideYesButton);
    v.Field("rideNoButton", rideNoButton);
}

void TownRide::Start() {
    if (rideButton) rideButton->onClick.AddListener([this] { Ask(); });
    if (rideYesButton) rideYesButton->onClick.AddListener([this] { Confirm(); });
    if (rideNoButton) rideNoButton->onClick.AddListener([this] { Cancel(); });
    if (ridePanel) ridePanel->SetActive(false);
}

void TownRide::Ask() {
    if (ridePanel)
        ridePanel->SetActive(true);
    else
        Confirm();
}

void TownRide::Cancel() {
    if (ridePanel) ridePanel->SetActive(false);
}

void TownRide::Tell(const Refusal& why) {
    Log::Warning(why.log);
    if (feedback) feedback->ShowMessage(why.words.empty() ? why.log : why.words);
}

bool TownRide::Confirm() {
    Cancel();
    const TownData& town = townKeeper->Journal().Current();
    // Checked before anything is written: a refused town leaves no trace.
    if (refusal)
        if (Refusal why = refusal(town); !why.log.empty()) {
            Tell(why);
            return false;
        }
    RideRequest request;
    request.code = townKeeper->Code();
    if (!townKeeper->townFile.empty()) {
        // The ride reads the town from its file, so the file has to hold it.
        if (!townKeeper->SaveNow()) return false;
        request.townFile = townKeeper->townFile;
    }
    Log::Info("town: riding the town");
    if (onRide) onRide(request);
    return true;
}
