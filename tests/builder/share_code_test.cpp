// Share codes of towns that are not square: the width and the height each come back as
// themselves, with a road and a building in the far corner to show they sit where they were.
#include "builder/share_code.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A town of `width` x `height` with a road in the corner (width - 1, height - 1), the road
// beside it and a house beside that.
TownData CornerTown(int width, int height) {
    TownData town = TownData::Empty(width, height);
    auto set = [&](int x, int z, CellType kind, const char* model) {
        town.cells[size_t(z) * size_t(width) + size_t(x)] = kind;
        if (kind == CellType::Road) town.roads.push_back(Point(x, z));
        town.structures.push_back({x, z, kind, model, 0});
    };
    int x = width - 1, z = height - 1;
    if (width > 1) {
        set(x - 1, z, CellType::Road, "deadEnd");
        set(x, z, CellType::Road, "deadEnd");
    } else {
        set(x, z, CellType::Road, "deadEnd");
    }
    if (z > 0) set(x, z - 1, CellType::Structure, "house_cottage");
    std::sort(town.structures.begin(), town.structures.end(),
              [](const TownStructure& a, const TownStructure& b) {
                  return a.z != b.z ? a.z < b.z : a.x < b.x;
              });
    return town;
}

TEST(ShareCode, NonSquareTownsKeepTheirWidthAndHeight) {
    struct Size {
        int width, height;
    };
    for (Size s : {Size{20, 12}, Size{12, 20}, Size{256, 1}, Size{1, 256}, Size{31, 30}}) {
        TownData town = CornerTown(s.width, s.height);
        ASSERT_EQ(ValidateTown(town), "") << s.width << " x " << s.height;
        std::string error;
        auto back = DecodeShareCode(EncodeShareCode(town), &error);
        ASSERT_TRUE(back) << s.width << " x " << s.height << ": " << error;
        EXPECT_EQ(back->width, s.width);
        EXPECT_EQ(back->height, s.height);
        EXPECT_EQ(*back, town) << s.width << " x " << s.height;
    }
}

}  // namespace
