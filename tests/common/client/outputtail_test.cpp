// Following a file that is still being written: only what was added, a half-written last line held
// back, blank lines left out or kept.
#include "common/client/outputtail.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

TEST(OutputTail, ReadsOnlyWhatWasAdded) {
    TempDir dir("velmora-tail-");
    const std::string path = dir / "tail.out";
    for (bool keepBlank : {false, true}) {
        std::ofstream(path, std::ios::trunc) << "one  \r\n  \r\n\ntw";
        OutputTail tail(path, keepBlank);
        Lines lines;
        ASSERT_TRUE(tail.Poll(lines));
        EXPECT_EQ(lines, (keepBlank ? Lines{"one", "", ""} : Lines{"one"}));
        std::ofstream(path, std::ios::app) << "o\nthree";
        lines.clear();
        tail.Poll(lines, true);
        EXPECT_EQ(lines, (Lines{"two", "three"}));
    }
}

TEST(OutputTail, AMissingFileIsNotReadAndAShorterOneIsReadFromItsStart) {
    TempDir dir("velmora-tail-");
    OutputTail tail(dir / "later.out");
    Lines lines;
    EXPECT_FALSE(tail.Poll(lines));
    std::ofstream(dir / "later.out") << "a long first line\n";
    ASSERT_TRUE(tail.Poll(lines));
    std::ofstream(dir / "later.out", std::ios::trunc) << "b\n";
    ASSERT_TRUE(tail.Poll(lines));
    EXPECT_EQ(lines, (Lines{"a long first line", "b"}));
}

}  // namespace
