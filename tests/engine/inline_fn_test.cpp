// In-place callables: captures of every size are called, moved and released exactly once.
#include "engine/tween/inline_fn.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace {

// Builds a callable adding `n` to its argument whose capture holds `token`, padded to `Pad`
// bytes, then checks calls, moves and the release of the capture.
template <size_t Pad>
void CheckCapture(const char* name) {
    SCOPED_TRACE(name);
    auto token = std::make_shared<int>(5);
    {
        std::array<char, Pad> pad{};
        InlineFn<int(int)> f = [token, pad](int x) { return x + *token + pad[0]; };
        EXPECT_EQ(token.use_count(), 2);
        EXPECT_EQ(f(1), 6);
        InlineFn<int(int)> moved = std::move(f);
        EXPECT_FALSE(f);
        EXPECT_EQ(moved(2), 7);
        EXPECT_EQ(token.use_count(), 2);  // moved, not copied
        InlineFn<int(int)> assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned(3), 8);
        assigned = [](int x) { return -x; };  // replacing releases the old capture
        EXPECT_EQ(token.use_count(), 1);
        EXPECT_EQ(assigned(3), -3);
        InlineFn<int(int)> again = [token, pad](int x) { return x + *token + pad[0]; };
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(InlineFn, CallsMovesAndReleasesSmallAndLargeCaptures) {
    CheckCapture<1>("in place");
    CheckCapture<InlineCallable::Capacity>("on the heap");
}

TEST(InlineFn, EmptyFunctionsAndNullPointersAreHeldAsNothing) {
    int (*none)(int) = nullptr;
    int (*twice)(int) = [](int x) { return 2 * x; };
    std::function<int(int)> empty;
    std::function<int(int)> negate = [](int x) { return -x; };
    EXPECT_FALSE(InlineFn<int(int)>(none));
    EXPECT_FALSE(InlineFn<int(int)>(empty));
    EXPECT_FALSE(InlineFn<int(int)>(nullptr));
    EXPECT_FALSE(InlineFn<int(int)>());
    EXPECT_EQ(InlineFn<int(int)>(twice)(4), 8);
    EXPECT_EQ(InlineFn<int(int)>(negate)(4), -4);
}

}  // namespace
