#include "platform/text/packedstrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(PackedStringsTest, KeepsEveryValueWholeAcrossBlocksAndHandOvers) {
    // Empty values, a value larger than a block, bytes that are not text, and enough short values
    // to fill several blocks; handed over in batches as a loader does.
    std::vector<std::string> expected;
    PackedStrings all, batch;
    for (int i = 0; i < 60000; ++i) {
        std::string v;
        if (i % 1000 == 7) v = std::string(3 << 20, char('a' + i % 26));
        else if (i % 5 == 0) v = "";
        else v = "value " + std::to_string(i) + std::string(1, '\0') + "\xff";
        expected.push_back(v);
        batch.Append(v);
        if (i % 256 == 255) all.TakeAll(batch);
    }
    all.TakeAll(batch);
    EXPECT_TRUE(batch.empty());
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(all[i], expected[i]) << i;
    // A view taken early still reads its value after the list has grown.
    const std::string_view first = all[1];
    for (int i = 0; i < 100000; ++i) all.Append("more");
    EXPECT_EQ(first, expected[1]);
}

TEST(PackedStringsTest, ShortValuesCostLittleBeyondTheirText) {
    PackedStrings list;
    const std::string value(100, 'x');
    for (int i = 0; i < 100000; ++i) list.Append(value);
    // The text (10 MB) and an 8-byte entry each; the blocks round up by at most one block.
    EXPECT_LT(list.MemoryBytes(), 100000u * (100 + 8) + 2u * (1 << 20) + 4096u);
    list.clear();
    EXPECT_TRUE(list.empty());
    list.Append("again");
    EXPECT_EQ(list[0], "again");
}
