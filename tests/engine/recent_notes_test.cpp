// The overlay's ring of recent notifications.
#include "engine/ui/recent_notes.h"

#include <gtest/gtest.h>

TEST(RecentNotes, RepeatsCountUpAndTheOldestLeaveWhenFull) {
    RecentNotes notes(3);
    notes.Push("OnXiaDan Shop1", 1);
    for (uint64_t f = 2; f <= 50; ++f) notes.Push("OnUpdateRemainderDuration", f);
    notes.Push("OnXiaDan Shop1", 51);  // not the newest line: a line of its own
    ASSERT_EQ(notes.Notes().size(), 3u);
    EXPECT_EQ(notes.Notes()[1].text, "OnUpdateRemainderDuration");
    EXPECT_EQ(notes.Notes()[1].count, 49);
    EXPECT_EQ(notes.Notes()[1].frame, 50u);

    notes.Push("OnOrderNaDao", 60);
    ASSERT_EQ(notes.Notes().size(), 3u);
    EXPECT_EQ(notes.Notes().front().text, "OnUpdateRemainderDuration");
    EXPECT_EQ(notes.Notes().back().text, "OnOrderNaDao");
    EXPECT_EQ(notes.Notes().back().count, 1);
}
