#include "mainwindow/messagelines.h"

#include <gtest/gtest.h>

TEST(MessageNumberPrefix, RightAlignedInThreePlaces) {
    const struct {
        int n;
        const char* prefix;
    } cases[] = {{9, "  9> "}, {10, " 10> "}, {99, " 99> "}, {100, "100> "}, {1234, "1234> "}};
    for (const auto& c : cases) EXPECT_EQ(MessageNumberPrefix(c.n), c.prefix) << c.n;
}

TEST(SingleMessageLine, InfoLosesItsPrefixAndIsBlueOthersStayBlack) {
    PaneLine info = SingleMessageLine(3, "01/02/2026 10:00:00: ", "InfoOpening MenuItem .. SQL1");
    EXPECT_EQ(info.text, "  3> 01/02/2026 10:00:00: Opening MenuItem .. SQL1");
    EXPECT_EQ(info.colour, LineColour::Blue);

    PaneLine error = SingleMessageLine(4, "s: ", "Error: kept as written");
    EXPECT_EQ(error.text, "  4> s: Error: kept as written");
    EXPECT_EQ(error.colour, LineColour::Black);

    PaneLine bare = SingleMessageLine(5, "s: ", "Info");
    EXPECT_EQ(bare.text, "  5> s: ");
    EXPECT_EQ(bare.colour, LineColour::Blue);
}

TEST(SingleMessageLine, MasksPasswords) {
    for (const char* text :
         {"Main DSN Connection String Driver={X};Uid=sa;Pwd=secret",
          "setparam-end Driver={M};Server=S;UID=scott;PWD=secret", "Driver={X};Uid=sa;Pwd={se;cret}",
          "/opt/isql -Usa -SSYB1 -Psecret", "/opt/sqlplus scott/secret@XE as sysdba",
          "InfoUnable to Execute: isql -P secret -SSYB1"}) {
        PaneLine line = SingleMessageLine(1, "", text);
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("cret"), std::string::npos) << line.text;
    }
}

TEST(BatchMessageLines, ColoursPrefixesAndDroppedLines) {
    int number = 7;
    StringList batch{"mesg9",
                     "general sql error.",
                     "CaTaLoG.",
                     "Info:",
                     "Error:",
                     "Error:01/02/2026: Error-1 Login failed",
                     "Info:changed database",
                     "plain text",
                     "isql -Usa -Psecret -SSYB"};
    std::vector<PaneLine> lines = BatchMessageLines(number, batch);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(number, 11);
    EXPECT_EQ(lines[0].text, "  8> 01/02/2026: Error-1 Login failed");
    EXPECT_EQ(lines[0].colour, LineColour::Red);
    EXPECT_EQ(lines[1].text, "  9> changed database");
    EXPECT_EQ(lines[1].colour, LineColour::Green);
    EXPECT_EQ(lines[2].text, " 10> plain text");
    EXPECT_EQ(lines[2].colour, LineColour::Blue);
    EXPECT_EQ(lines[3].text.find("secret"), std::string::npos) << lines[3].text;
}

TEST(BatchMessageLines, OnlyDroppedLinesWriteNothing) {
    int number = 0;
    EXPECT_TRUE(BatchMessageLines(number, StringList{"mesg9", "GENERAL SQL ERROR.", "Info:"}).empty());
    EXPECT_EQ(number, 0);
}
