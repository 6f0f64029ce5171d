// The overlay's ring of recent notifications.
#include "engine/ui/recent_notes.h"

#include <gtest/gtest.h>

#include <string>

TEST(RecentNotes, RepeatsOfAKindCountUpAndTheOldestLeaveWhenFull) {
    RecentNotes notes(3);
    notes.Push("OnXiaDan", "OnXiaDan Shop1", 1);
    for (uint64_t f = 2; f <= 50; ++f)
        notes.Push("OnUpdate", "OnUpdate " + std::to_string(60 - f), f);
    notes.Push("OnXiaDan", "OnXiaDan Shop2", 51);  // not the newest kind: a line of its own
    ASSERT_EQ(notes.Notes().size(), 3u);
    EXPECT_EQ(notes.Notes()[1].text, "OnUpdate 10");  // the newest payload
    EXPECT_EQ(notes.Notes()[1].count, 49);
    EXPECT_EQ(notes.Notes()[1].frame, 50u);

    notes.Push("OnOrderNaDao", "OnOrderNaDao", 60);
    ASSERT_EQ(notes.Notes().size(), 3u);
    EXPECT_EQ(notes.Notes().front().kind, "OnUpdate");
    EXPECT_EQ(notes.Notes().back().text, "OnOrderNaDao");
    EXPECT_EQ(notes.Notes().back().count, 1);
}
