#include "common/gridsort/griddump.h"

#include <gtest/gtest.h>

namespace {

TEST(GridDumpLines, EveryCellOfEveryRowFollowedByATilde) {
    StringGrid g(3, 3);
    g.SetRows(0, {"", "h", "k"});
    g.SetRows(1, {"1", "v", ""});
    g.SetRows(2, {"2", "a b", "x~y"});
    EXPECT_EQ(GridDumpLines(g), (StringList{"~h~k~", "1~v~~", "2~a b~x~y~"}));
    EXPECT_EQ(GridDumpLines(StringGrid(2, 0)), StringList{});
}

}  // namespace
