#include "build.h"

// The figures are those of IEEE double arithmetic with the constants 0.01 and
// 100: where exact arithmetic would give a half (46 dots at 80 is 57.5
// tenths), the double quotient lies just below it, and printers and stored
// formats expect that result.
TEST(Units, ConversionsAndRounding)
{
    struct {
        short v, r;
        short dot, dotRd, dotRu, dmm, dmmRd, dmmRu;
    } cases[] = {
        // v, r: dmm2dot, _rd, _ru; dot2dmm, _rd, _ru
        {125, 80, 100, 100, 101, 156, 156, 156},
        {-125, 80, -100, -100, -101, -156, -156, 1},
        {1, 80, 1, 0, 1, 1, 1, 1},
        {-1, 80, -1, 0, -1, -1, -1, 1},
        {6, 80, 5, 4, 5, 8, 7, 8},
        {-6, 80, -5, -4, -5, -8, -7, 1},
        {0, 120, 0, 0, 1, 0, 0, 1},
        {100, 80, 80, 80, 81, 125, 125, 125},
        {-100, 80, -80, -80, -81, -125, -125, 1},
        {100, 120, 120, 120, 121, 83, 83, 83},
        {92, 80, 74, 73, 74, 115, 114, 115},
        {-92, 80, -74, -73, -74, -115, -114, 1},
        {46, 80, 37, 36, 37, 57, 57, 57},
        {-46, 80, -37, -36, -37, -57, -57, 1},
        {82, 80, 66, 65, 66, 102, 102, 102},
        {69, 120, 83, 82, 83, 57, 57, 57},
        {-69, 120, -83, -82, -83, -57, -57, 1},
        {138, 120, 166, 165, 166, 115, 114, 115},
        {1, 120, 1, 1, 2, 1, 0, 1},
        {-5, 80, -4, -4, -5, -6, -6, 1},
        {0, 80, 0, 0, 1, 0, 0, 1},
        {87, 300, 261, 261, 262, 29, 28, 29},
        {25, 203, 51, 50, 51, 12, 12, 12},
        {20000, 120, 24000, 24000, 24001, 16667, 16666, 16667},
    };
    for (auto &c : cases) {
        EXPECT_EQ(dmm2dot(c.v, c.r), c.dot) << c.v << " at " << c.r;
        EXPECT_EQ(dmm2dot_rd(c.v, c.r), c.dotRd) << c.v << " at " << c.r;
        EXPECT_EQ(dmm2dot_ru(c.v, c.r), c.dotRu) << c.v << " at " << c.r;
        EXPECT_EQ(dot2dmm(c.v, c.r), c.dmm) << c.v << " at " << c.r;
        EXPECT_EQ(dot2dmm_rd(c.v, c.r), c.dmmRd) << c.v << " at " << c.r;
        EXPECT_EQ(dot2dmm_ru(c.v, c.r), c.dmmRu) << c.v << " at " << c.r;
    }
    // A resolution of 0 gives 0 (at least 1 for the _ru form).
    EXPECT_EQ(dot2dmm(5, 0), 0);
    EXPECT_EQ(dot2dmm_rd(5, 0), 0);
    EXPECT_EQ(dot2dmm_ru(5, 0), 1);
}

TEST(Units, RoundingDoubles)
{
    struct {
        double x;
        int want;
    } cases[] = {
        {2.5, 3}, {-2.5, -3}, {-2.4, -2}, {2.4999, 2}, {0.0, 0}, {-0.5, -1}, {0.5, 1},
        {0.49999999999999994, 1},   // x + 0.5 rounds to 1.0 in double
        {-0.49999999999999994, -1},
        {2147483646.5, 2147483647},
        {-2147483647.5, -2147483647 - 1},
    };
    for (auto &c : cases) EXPECT_EQ(qv_round(c.x), c.want) << c.x;
}
