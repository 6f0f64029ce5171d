// Reading the state parts of both modes.
#include "app/state_hash.h"

#include <cstdio>
#include <cstring>

#include "builder/placement_manager.h"
#include "builder/town_dump.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_node.h"
#include "engine/settings/settings_store.h"
#include "engine/time/frame_clock.h"
#include "logic/buyer.h"
#include "logic/buyer_mgr.h"
#include "logic/enemy.h"
#include "logic/enemy_mgr.h"
#include "logic/game_config_mgr.h"
#include "logic/level_mgr.h"
#include "logic/player.h"
#include "logic/shop.h"
#include "logic/shops_mgr.h"
#include "ui/tarvo_ui_controller.h"

// Each byte is mixed in by xor first and multiplication second, wrapping at 64 bits. `_h` carries
// over between calls, so the order of calls is part of the result: swapping two fields changes the
// hash and no longer matches existing recordings.
void StateHasher::Bytes(const void* data, size_t size) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        _h ^= p[i];
        _h *= 1099511628211ull;
    }
}

void StateHasher::Float(float v) {
    // -0 compares equal to 0 and is overwritten with +0, whose bits are all clear. A NaN fails the
    // comparison and keeps its own bits.
    if (v == 0) v = 0;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Bytes(&bits, sizeof bits);
}

void StateHasher::Text(std::string_view s) {
    // The length goes in first so that neighbouring texts cannot run together: "ab" then "c"
    // hashes differently from "a" then "bc".
    Int(int64_t(s.size()));
    Bytes(s.data(), s.size());
}

std::string StateHasher::Hex() const {
    char buf[20];
    // Zero-padded to 16 digits, so a caller may cut a fixed-length prefix from it.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(_h));
    return buf;
}

namespace {

void HashVec(StateHasher& h, Vec3 v) {
    h.Float(v.x);
    h.Float(v.y);
    h.Float(v.z);
}

void HashTween(StateHasher& h, const Tween& t) {
    bool active = t.IsActive();
    h.Int(active);
    // The elapsed time of a stopped tween is left out, so two stopped tweens hash alike whatever
    // time they last held.
    if (active) h.Float(t.Elapsed());
}

}  // namespace

// Reads the game's singletons and settings, not the scene. A part whose singleton does not exist
// is left out, and FirstDifference then reports it if the recording has it.
std::vector<StatePart> DeliveryState(Scene&) {
    std::vector<StatePart> parts;
    if (auto& player = Logic::Player::Ins) {
        Vec3 p = player->GetTransform().Position();
        Quat q = player->GetTransform().Rotation();
        StateHasher turn;
        turn.Float(q.x);
        turn.Float(q.y);
        turn.Float(q.z);
        turn.Float(q.w);
        // The position to read; the turn and the goods folded into a short hash.
        parts.push_back({"courier", ExactFloat(p.x) + "," + ExactFloat(p.y) + "," +
                                        ExactFloat(p.z) +
                                        (player->IsHaveOrder() ? ",carrying," : ",empty,") +
                                        turn.Hex().substr(0, 8)});
    }
    if (auto& enemies = Logic::EnemyMgr::Ins) {
        StateHasher h;
        int count = 0;
        for (const Ref<Logic::Enemy>& e : enemies->AllEnemy()) {
            // Empty slots are neither counted nor hashed, but the order of the living enemies in
            // the list does affect the hash.
            if (!e) continue;
            ++count;
            HashVec(h, e->GetTransform().Position());
        }
        // The count stands before the hash so that a message shows whether the number of enemies
        // changed or only their positions.
        parts.push_back({"enemies", std::to_string(count) + ":" + h.Hex()});
    }
    auto& level = Logic::LevelMgr::Ins();
    if (SettingsStore::HasMain())
        parts.push_back(
            {"coins", std::to_string(SettingsStore::Main().GetInt(TarvoUIController::COIN_KEY, 0)) +
                          "," + std::to_string(level.CurLevelCoinTotal)});
    {
        // Buyers and shops share one hash, buyers first, each giving its state and then its
        // countdown.
        StateHasher h;
        if (auto& buyers = Logic::BuyerMgr::Ins)
            for (const Ref<Logic::Buyer>& b : buyers->AllBuyer()) {
                if (!b) continue;
                h.Int(int(b->CurState()));
                HashTween(h, b->tweenerOnUpdateRemainderDuration);
            }
        if (auto& shops = Logic::ShopsMgr::Ins)
            for (const Ref<Logic::Shop>& s : shops->AllShop()) {
                if (!s) continue;
                h.Int(int(s->CurState()));
                HashTween(h, s->tweenerOnUpdateRemainderDuration);
            }
        parts.push_back({"countdowns", h.Hex()});
    }
    int index = SettingsStore::HasMain() ? SettingsStore::Main().GetInt("CurLevelIndex", 0) : 0;
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", double(Time::TimeScale()));
    // Reads like "2,playing,5,x0.5": level index, whether play is on, finished orders and time
    // scale.
    parts.push_back({"level", std::to_string(index) + "," + (level.InGaming ? "playing" : "idle") +
                                  "," + std::to_string(level.FinishOrderCount) + ",x" + scale});
    return parts;
}

std::vector<StatePart> TownState(Scene& scene) {
    std::vector<StatePart> parts;
    auto* placement = scene.FindComponent<PlacementManager>();
    // Without a started grid there is nothing to compare, and the list stays empty.
    if (!placement || !placement->placementGrid) return parts;
    nlohmann::ordered_json town = DumpTown(*placement);
    StateHasher grid;
    // Cells and roads are hashed as JSON text, so a change in how DumpTown lays out either one
    // changes this part even for the same town.
    grid.Text(town["cells"].dump());
    grid.Text(town["roads"].dump());
    parts.push_back({"grid", std::to_string(town["roads"].size()) + ":" + grid.Hex()});
    StateHasher structures;
    structures.Text(town["structures"].dump());
    parts.push_back(
        {"structures", std::to_string(town["structures"].size()) + ":" + structures.Hex()});
    return parts;
}

std::string FirstDifference(const std::vector<StatePart>& now,
                            const std::vector<StatePart>& recorded) {
    // Parts are matched by name, not by position, and the recording's order decides which
    // difference is reported first. If `now` held a name twice, the later one would be compared.
    for (const StatePart& r : recorded) {
        const StatePart* n = nullptr;
        for (const StatePart& p : now)
            if (p.name == r.name) n = &p;
        // Names and values come from the recording: long ones are cut for the message.
        using Log::Field;
        if (!n) return Field(r.name) + " is missing, recorded " + Field(r.value);
        if (n->value != r.value)
            return Field(r.name) + " is " + Field(n->value) + ", recorded " + Field(r.value);
    }
    // Reached only when every recorded part was found with an equal value; what can still differ
    // is a part that the recording does not have.
    for (const StatePart& n : now) {
        bool known = false;
        for (const StatePart& r : recorded) known = known || r.name == n.name;
        if (!known) return Log::Field(n.name) + " is " + Log::Field(n.value) + ", not recorded";
    }
    return "";
}
