/*
 * Checks, without running the engine, which values are let into a statement and how the
 * affected-row count is read from an answer's lines.
 */
#include "common/kvo/kvovalues.h"

#include <gtest/gtest.h>

TEST(CheckStatementValue, RefusesWhatWouldChangeTheStatementOrTheRow) {
    struct Case {
        std::string value;
        // The NUL case gives its length, 3, because a string built from the bare literal would end
        // at "a" and be accepted.
        bool ok;
    } cases[] = {{"prod 1", true},
                 {"o'brien", true},
                 {"a\"b", false},
                 {"a~b", false},
                 {"a\nb", false},
                 {"a\rb", false},
                 {std::string("a\0b", 3), false}};
    for (const Case& c : cases) {
        Status s = CheckStatementValue("DataSource", c.value);
        EXPECT_EQ(s.ok(), c.ok) << c.value;
        if (!s.ok()) {
            EXPECT_NE(s.message().find("\"DataSource\""), std::string::npos);
        }
    }
}

TEST(AffectedRows, TheCountOfTheLastLine) {
    const std::pair<std::string, int> lines[] = {
        {"Rows Affected: 3", 3}, {"Rows Affected:12 ", 12}, {"Rows Affected: x", -1}, {"no count", -1}};
    for (const auto& [line, count] : lines) EXPECT_EQ(CountOfLine(line), count) << line;
    EXPECT_EQ(AffectedRows({"x", "Rows Affected: 3"}), 3);
    // Only the last line is looked at: the 3 in the line before it is not used, and -1 says there
    // is no count.
    EXPECT_EQ(AffectedRows({"Rows Affected: 3", "table already exists "}), -1);
    EXPECT_EQ(AffectedRows({}), -1);
}
