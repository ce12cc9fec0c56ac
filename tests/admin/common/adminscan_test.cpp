#include "admin/common/adminscan.h"

#include <gtest/gtest.h>

namespace {

TEST(AdminOutputFilter, CurrentServerOutput) {
    const ClientOutput out = FilterClientOutput(
        {"^name^text^", "^----^----^", "^sp_who^create proc^", "(1 row affected)", "", "^a^b^c^"},
        AdminOutputFilter("^"));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"name^text", "sp_who^create proc", "a^b^c"}));
    EXPECT_FALSE(out.error);
}

TEST(AdminOutputFilter, TargetServerFrameIsTilde) {
    const ClientOutput out = FilterClientOutput(
        {"~name~pwd~", "~----~---~", "~sa~0x01~", "(1 row affected)"}, AdminOutputFilter("~"));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"name~pwd", "sa~0x01"}));
}

TEST(AdminOutputFilter, ErrorWordsAsWrittenOnAnyLine) {
    struct Case {
        std::vector<std::string> lines;
        bool error;
    };
    std::vector<std::string> late(19, "^row^");
    late.push_back("Msg 208, Level 16, State 1:");
    const std::vector<Case> cases = {
        {{"Msg 2812, Level 16, State 5:", "Server 'S', Line 1:", "Stored procedure 'x' not found."}, true},
        {{"CT-LIBRARY error:"}, true},
        {{"CT-LIBRARY ERROR:"}, false},
        {{"Msg 1 without the rest"}, false},
        // A later line fails the run as well as an early one.
        {late, true},
        // A framed row holding the words is data.
        {{"^error: none^"}, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FilterClientOutput(cases[i].lines, AdminOutputFilter("^")).error, cases[i].error);
    }
}

TEST(AdminActionErrorText, KeepsWhatFollowsTheLastBracket) {
    EXPECT_EQ(AdminActionErrorText({"[FreeTDS][SQL Server]Login failed.", "next"}),
              "Login failed.\r\nnext\r\n");
    EXPECT_EQ(AdminActionErrorText({"a ] b", "c]d"}), "d\r\n");
    EXPECT_EQ(AdminActionErrorText({"no bracket"}), "no bracket\r\n");
}

}  // namespace
