#include "admin/common/adminsql.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(WrapSingleUser, SwitchesOnRunsAndSwitchesOff) {
    const auto s = WrapSingleUser({"sp_unbindcache 'pubs2'"}, "pubs2", {"master", "pubs2"});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, (Lines{"set nocount on", "go", "use master", "go",
                         "exec sp_dboption 'pubs2','single user', true", "go", "use pubs2", "go",
                         "checkpoint", "go", "sp_unbindcache 'pubs2'", "use master", "go",
                         "exec sp_dboption 'pubs2','single user', false", "go", "use pubs2", "go",
                         "checkpoint", "go"}));
}

TEST(WrapSingleUser, OnlyListedDatabases) {
    EXPECT_FALSE(WrapSingleUser({"x"}, "pubs2','x'--", {"pubs2"}).has_value());
    EXPECT_FALSE(WrapSingleUser({"x"}, "", {""}).has_value());
    // A listed name that is no plain identifier is bracketed in "use" and a literal in the call.
    EXPECT_EQ(SingleUserBlock("my db", false)[2], "exec sp_dboption 'my db','single user', false");
    EXPECT_EQ(SingleUserBlock("my db", false)[4], "use [my db]");
}

TEST(WorkTableToken, StablePerWindowAndShort) {
    const std::string a = WorkTableToken("host1", 4242, "DBAdmin1");
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a, WorkTableToken("host1", 4242, "DBAdmin1"));
    EXPECT_NE(a, WorkTableToken("host1", 4242, "DBAdmin2"));
    EXPECT_NE(a, WorkTableToken("host1", 4243, "DBAdmin1"));
    EXPECT_NE(a, WorkTableToken("host2", 4242, "DBAdmin1"));
}

TEST(BoxTextProblem, RefusesLineBreaksAndNul) {
    EXPECT_EQ(BoxTextProblem("Object Name", "titles"), "");
    EXPECT_EQ(BoxTextProblem("Object Name", "t\ngo"), "Object Name must be one line of text");
    EXPECT_EQ(BoxTextProblem("Owner", "a\rb"), "Owner must be one line of text");
    EXPECT_EQ(BoxTextProblem("Owner", std::string("a\0b", 3)), "Owner must be one line of text");
}

}  // namespace

// The single-user wrap stands in the database as ASE of the window's version reads its name.
TEST(AdminSql, SingleUserBlockNamesTheDatabaseForTheVersion) {
    EXPECT_EQ(SingleUserBlock("Sales-2024", true, 125),
              (std::vector<std::string>{
                  "use master", "go", "exec sp_dboption 'Sales-2024','single user', true", "go",
                  "set quoted_identifier on", "go", "use \"Sales-2024\"", "go", "checkpoint", "go"}));
    EXPECT_EQ(SingleUserBlock("Sales-2024", false, 157)[4], "use [Sales-2024]");
}
