// The two-dimensional bounded array: both bounds pairs kept, nothing outside
// them reachable.
#include "pc/array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Array2, KeepsBothBoundsAndAddressesEveryCellApart) {
    // Rows 2..4 and columns -1..1, both inclusive, give 3 × 3 = 9 cells. Bound 1 is the first pair
    // and bound 2 the second.
    pc::Array2<int> a(2, 4, -1, 1);
    EXPECT_EQ(a.lbound(1), 2);
    EXPECT_EQ(a.ubound(1), 4);
    EXPECT_EQ(a.lbound(2), -1);
    EXPECT_EQ(a.ubound(2), 1);
    EXPECT_EQ(a.size(), 9u);
    // Each cell gets i*10+j, e.g. (3,-1) holds 29, so two indices sharing storage would show a
    // wrong value on readback.
    for (int i = 2; i <= 4; ++i)
        for (int j = -1; j <= 1; ++j) a(i, j) = i * 10 + j;
    for (int i = 2; i <= 4; ++i)
        for (int j = -1; j <= 1; ++j) EXPECT_EQ(a.at(i, j), i * 10 + j);
}

TEST(Array2, RefusesAndDefaultsOutsideEitherBound) {
    pc::Array2<std::string> a(1, 2, 1, 3);
    a(2, 3) = "x";
    const struct { int i, j; bool inside; } cases[] = {
        {1, 1, true}, {2, 3, true}, {0, 1, false}, {3, 1, false}, {1, 0, false}, {1, 4, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.has(c.i, c.j), c.inside) << c.i << "," << c.j;
        if (!c.inside) {
            EXPECT_THROW(a.at(c.i, c.j), std::out_of_range);
            EXPECT_EQ(a.get(c.i, c.j, "none"), "none");
        }
    }
    EXPECT_EQ(a.get(2, 3), "x");
    // A lower bound above the upper bound gives no cells, so no index pair is inside.
    pc::Array2<int> empty(1, 0, 1, 5);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.has(1, 1));
}

}  // namespace
