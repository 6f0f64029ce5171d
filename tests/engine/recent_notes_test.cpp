// The overlay's ring of recent notifications.
#include "engine/ui/recent_notes.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/app/frame_stats.h"

TEST(RecentNotes, RepeatsOfAKindCountUpAndTheOldestLeaveWhenFull) {
    RecentNotes notes(3);
    notes.Push("OnXiaDan", "OnXiaDan Shop1", 1);
    for (uint64_t f = 2; f <= 50; ++f)
        notes.Push("OnUpdate", "OnUpdate " + std::to_string(60 - f), f);
    notes.Push("OnXiaDan", "OnXiaDan Shop2", 51);  // not the newest kind: a line of its own
    ASSERT_EQ(notes.Size(), 3u);
    EXPECT_EQ(notes.At(1).text, "OnUpdate 10");  // the newest payload
    EXPECT_EQ(notes.At(1).count, 49);
    EXPECT_EQ(notes.At(1).frame, 50u);

    notes.Push("OnOrderNaDao", "OnOrderNaDao", 60);
    ASSERT_EQ(notes.Size(), 3u);
    EXPECT_EQ(notes.At(0).kind, "OnUpdate");
    EXPECT_EQ(notes.Newest().text, "OnOrderNaDao");
    EXPECT_EQ(notes.Newest().count, 1);
}

// Kinds that alternate make a new note each time; once the ring has gone round, the notes
// that leave give their storage to the ones that come.
TEST(RecentNotes, AlternatingKindsReuseTheRingOnceItWentRound) {
    if (HeapAllocationCount() < 0) GTEST_SKIP() << "this build does not count allocations";
    RecentNotes notes(4);
    auto pushPair = [&](uint64_t f) {
        notes.Push("OnUpdateRemainderDuration", "OnUpdateRemainderDuration 12.50 60", f);
        notes.Push("OnOrderNaDao", "OnOrderNaDao Shop with a long name", f);
    };
    for (uint64_t f = 0; f < 4; ++f) pushPair(f);
    int64_t before = HeapAllocationCount();
    for (uint64_t f = 4; f < 40; ++f) pushPair(f);
    EXPECT_EQ(HeapAllocationCount() - before, 0);
    ASSERT_EQ(notes.Size(), 4u);
    EXPECT_EQ(notes.At(0).frame, 38u);
    EXPECT_EQ(notes.Newest().kind, "OnOrderNaDao");
}
