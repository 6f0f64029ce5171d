// The "Ride this town" control: asks first, saves the town, and hands it to the program to
// be ridden as a delivery city; a town that cannot be ridden is refused with the reason on
// the message line, and the builder stays as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "builder/builder_feedback.h"
#include "builder/town_keeper.h"
#include "engine/scene/component.h"
#include "engine/ui/button.h"

// The town the ride is to play: its file when the builder keeps one, and its code.
struct RideRequest {
    std::optional<std::string> townFile;
    std::string code;
};

class TownRide : public Component {
    TARVO_COMPONENT("TownRide")
public:
    Ref<TownKeeper> townKeeper;
    Ref<BuilderFeedback> feedback;  // optional: where a refusal shows
    Ref<Button> rideButton;
    Ref<SceneNode> ridePanel;  // the question; hidden otherwise
    Ref<Button> rideYesButton;
    Ref<Button> rideNoButton;

    // What keeps a town from being ridden: the log's line (empty when nothing does) and the
    // player's words for it (the line itself when empty).
    struct Refusal {
        std::string log;
        std::string words;
    };
    // Set by the program.
    std::function<Refusal(const TownData&)> refusal;
    // Set by the program: the ride begins (the builder is left).
    std::function<void(const RideRequest&)> onRide;

    void Reflect(FieldVisitor& v) override;
    void Start() override;

    // The button: shows the question.
    void Ask();
    // The question's yes: saves, checks and starts the ride. False when the town was refused
    // or could not be saved.
    bool Confirm();
    void Cancel();

private:
    void Tell(const Refusal& why);
};
