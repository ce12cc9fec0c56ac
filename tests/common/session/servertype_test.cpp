#include "common/session/servertype.h"

#include <gtest/gtest.h>

TEST(NormaliseVersion, TenTimesTheFirstFourCharacters) {
    struct Case {
        const char* text;
        const char* normalised;
    } cases[] = {
        {"12.5", "125"}, {"9.2", "92"},   {"2005", "20050"}, {"12.5.1", "125"}, {"10.", "100"},
        {"15", "150"},   {"7.00", "70"},  {"12.5.4", "125"}, {"9.2.", "92"},    {"9.2.0.1", "92"},
        {"10.2", "102"}, {" 15 ", "150"}, {"1.23", "12.3"},  {"2000", "20000"}, {"0.5", "5"},
    };
    for (const Case& c : cases) {
        auto v = NormaliseVersion(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.normalised) << c.text;
    }
}

TEST(NormaliseVersion, TextThatIsNoNumberGivesNothingOrZero) {
    for (const char* text : {"", "abc", ".", "1a", "v12"}) {
        EXPECT_FALSE(NormaliseVersion(text).has_value()) << text;
        EXPECT_EQ(NormaliseVersionOrZero(text), "0") << text;
    }
}

TEST(ServerTypeCode, KindAndVersion) {
    EXPECT_EQ(ServerTypeCode("SQLSERVER", "2005"), "SQL20050");
    EXPECT_EQ(ServerTypeCode("SYBASE", "12.5"), "SYB125");
    EXPECT_EQ(ServerTypeCode("ORACLE", "9.2"), "ORA92");
    EXPECT_EQ(ServerTypeCode("REPSYBASE", "x"), "REP0");
    EXPECT_EQ(ServerTypeVersion("SQL20050"), 20050);
    EXPECT_EQ(ServerTypeVersion("SQL"), 0);
    EXPECT_EQ(ServerTypeVersion("SQL12.3"), 0);
    EXPECT_EQ(ServerGroupOf("REP150"), "REPSYBASE");
    EXPECT_EQ(ServerGroupOf("XYZ"), "");
}

TEST(ServerType, OnlyTheFourGroupsConnect) {
    for (const char* group : {"SYBASE", "SQLSERVER", "ORACLE", "REPSYBASE"})
        EXPECT_TRUE(IsServerGroup(group));
    for (const char* text : {"", "SYB", "sybase", "SYBASE ", "ORACLEX", "DB2"})
        EXPECT_FALSE(IsServerGroup(text));
}
