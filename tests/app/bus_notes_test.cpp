// The overlay's list of the game's notifications: each payload item reads as text, and a
// notification sent every frame is noted without taking memory from the heap.
#include "app/bus_notes.h"

#include <gtest/gtest.h>

#include "core/events/event_mgr.h"
#include "core/events/event_ids.h"
#include "core/tessel/singleton.h"
#include "engine/app/engine.h"
#include "engine/app/frame_stats.h"
#include "engine/ui/recent_notes.h"
#include "tests/engine/recording_component.h"

namespace {

struct BusNotes : ::testing::Test {
    Engine engine;
    RecentNotes notes;
    BusNotes() { NoteBusEvents(notes); }
    ~BusNotes() override { Tessel::SingletonRegistry::ResetAll(); }
    const std::string& Newest() const { return notes.Newest().text; }
};

TEST_F(BusNotes, EachItemReadsAsTheNodeOrTheNumber) {
    auto& bus = Core::EventMgr::Ins();
    bus.Notify(Core::EOrder::OnUpdateRemainderDuration, Core::EventArgs::Of(12.5f, 3));
    EXPECT_EQ(Newest(), "OnUpdateRemainderDuration 12.50 3");
    SceneNode* shop = engine.GetScene().CreateNode("Shop1");
    bus.Notify(Core::EOrder::OnXiaDan, Core::EventArgs::Of(shop->AddComponent<Recording>()));
    EXPECT_EQ(Newest(), "OnXiaDan Shop1");
    bus.Notify(Core::EOrder::OnOrderNaDao);
    EXPECT_EQ(Newest(), "OnOrderNaDao");
    EXPECT_EQ(notes.Size(), 3u);
}

TEST_F(BusNotes, ANotificationOfEveryFrameIsNotedWithoutTheHeap) {
    if (HeapAllocationCount() < 0) GTEST_SKIP() << "this build does not count allocations";
    auto& bus = Core::EventMgr::Ins();
    // The line's storage grows to the widest payload once.
    bus.Notify(Core::EOrder::OnUpdateRemainderDuration, Core::EventArgs::Of(60.0f, 100));
    int64_t before = HeapAllocationCount();
    for (int i = 0; i < 100; ++i)
        bus.Notify(Core::EOrder::OnUpdateRemainderDuration,
                   Core::EventArgs::Of(58.0f - float(i) * 0.5f, i));
    EXPECT_EQ(HeapAllocationCount() - before, 0);
    EXPECT_EQ(notes.Newest().count, 101);
    EXPECT_EQ(Newest(), "OnUpdateRemainderDuration 8.50 99");
}

}  // namespace
