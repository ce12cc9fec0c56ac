// The help file: section lists, topic bodies with their styles, the tree built for a request, and
// the help file we ship answering the topics the windows ask for.
#include "mainwindow/services/helpfile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "tests/support/testpaths.h"

namespace {

StringList Sample() {
    return {"<DBMS>",
            "DBAdmin",
            "SQL Editor",
            "<DBMSEND>",
            "<BrisaUniverse>",
            "Query",
            "<BrisaUniverseEND>",
            "<Tools>",
            "FTP",
            "<ToolsEND>",
            "<Misc>",
            "  About  ",
            "dbadmin",
            "Later",
            "<MiscEND>",
            ">>>DBADMIN",
            "DB Admin",
            "Title: red",
            "Then: bold",
            "To do this FOLLOW THESE STEPS",
            "plain",
            "<<<",
            ">>>FTP",
            "one",
            "two: x"};
}

TEST(HelpFile, SectionTopics) {
    EXPECT_EQ(SectionTopics(Sample(), 0), (std::vector<std::string>{"DBAdmin", "SQL Editor"}));
    EXPECT_EQ(SectionTopics(Sample(), 3), (std::vector<std::string>{"About", "dbadmin", "Later"}));
}

TEST(HelpFile, TopicBodyFindsCapitalsAndStylesLines) {
    auto body = TopicBody(Sample(), "dbadmin");
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), 5u);
    EXPECT_EQ((*body)[0].style, HelpLineStyle::Plain);
    EXPECT_EQ((*body)[1].style, HelpLineStyle::Title);  // line 2 wins over its ":"
    EXPECT_EQ((*body)[2].style, HelpLineStyle::Label);
    EXPECT_EQ((*body)[3].style, HelpLineStyle::Steps);
    EXPECT_EQ((*body)[4].style, HelpLineStyle::Plain);
    auto last = TopicBody(Sample(), "FTP");  // no "<<<": runs to the end of the file
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size(), 2u);
    EXPECT_FALSE(TopicBody(Sample(), "nothing"));
}

TEST(HelpFile, RequestTreeMatchesInDbmsAndMiscAndStopsAfterMisc) {
    RequestTree tree = BuildRequestTree(Sample(), "DBADMIN");
    EXPECT_EQ(tree.matches, (std::vector<std::pair<int, int>>{{0, 0}, {3, 1}}));
    EXPECT_EQ(tree.topics[3], (std::vector<std::string>{"  About  ", "dbadmin"}));
    EXPECT_EQ(tree.topics[2], std::vector<std::string>{"FTP"});
}

StringList ShippedHelp() {
    StringList help;
    EXPECT_TRUE(help.LoadFromFile(std::string(VELMORA_SOURCE_DIR) + "/help/kvohelp.hlp").ok());
    return help;
}

TEST(HelpFile, ShippedFileHasABodyForEveryListedTopic) {
    const StringList help = ShippedHelp();
    for (int s = 0; s < 4; ++s) {
        for (const std::string& topic : SectionTopics(help, s)) {
            if (topic.empty()) continue;
            auto body = TopicBody(help, topic);
            ASSERT_TRUE(body) << topic;
            EXPECT_GE(body->size(), 2u) << topic;
        }
    }
}

// One topic per window: no two index lines name one topic but for blanks and case ("Config Diff"
// beside "ConfigDiff" showed the reader two texts of one window).
TEST(HelpFile, ShippedIndexListsEachTopicOnce) {
    const StringList help = ShippedHelp();
    std::set<std::string> seen;
    for (int s = 0; s < 4; ++s) {
        for (const std::string& topic : SectionTopics(help, s)) {
            std::string key;
            for (char c : topic)
                if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (!key.empty()) EXPECT_TRUE(seen.insert(key).second) << topic;
        }
    }
}

// Every topic a landed window writes into its help request: the viewer opens it only when a list line
// and a body both carry the name.
TEST(HelpFile, ShippedFileOpensEveryTopicAWindowAsks) {
    struct Asked {
        const char* window;
        const char* topic;
    };
    const Asked asked[] = {
        {"TFDBAdmin (administration form kind)", "DBAdmin"},
        {"TFMDBAdmin (administration form kind)", "MDBAdmin"},
        {"TFODBAdmin (administration form kind)", "ODBAdmin"},
        {"TFODBAdmin Help", "odbadmin"},
        {"TFSRDBAdmin (administration form kind)", "SRDBAdmin"},
        {"TFDBExplore", "DBExplore"},
        {"TFSchema", "DDLExtraction"},
        {"TFSqlRun", "SQL"},
        {"TFSqlBuild", "SqlBuilder"},
        {"TFWHAdd", "EnterIntoBrisaUniverse"},
        {"TFWHParameter", "QueryParameters"},
        {"TFDataGraph", "DataGraph"},
        {"TFClient", "ServerEntry"},
        {"TFDataSource", "Datasource"},
    };
    const StringList help = ShippedHelp();
    for (const Asked& a : asked) {
        const RequestTree tree = BuildRequestTree(help, a.topic);
        EXPECT_FALSE(tree.matches.empty()) << a.window << " asks " << a.topic << ": in no list";
        EXPECT_TRUE(TopicBody(help, a.topic)) << a.window << " asks " << a.topic << ": no body";
    }
}

}  // namespace
