// The request texts: password replies with their cancel flag, find and replace requests, compare
// words, FTP requests and the local names fetched files may take.
#include "mainwindow/services/requests.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordReply, TypedPasswordAndCancelRoundTrip) {
    PasswordReply typed{"FMain", "prod1", "SYBASE", "PROD", "sa", "pass word", false};
    StringList lines = PasswordReplyLines(typed);
    EXPECT_EQ(lines, (StringList{"dbdlg9.txt", "FMain", "prod1", "SYBASE", "PROD", "sa", "pass word"}));
    PasswordReply back = ReadPasswordReply(lines);
    EXPECT_FALSE(back.cancelled);
    EXPECT_EQ(back.password, "pass word");

    // A password that reads "Cancel" is a password; only the flag line cancels.
    typed.password = "Cancel";
    EXPECT_FALSE(ReadPasswordReply(PasswordReplyLines(typed)).cancelled);

    PasswordReply cancel = typed;
    cancel.cancelled = true;
    lines = PasswordReplyLines(cancel);
    EXPECT_EQ(lines.LineOrEmpty(6), "");
    EXPECT_EQ(lines.LineOrEmpty(7), kPasswordCancelFlag);
    back = ReadPasswordReply(lines);
    EXPECT_TRUE(back.cancelled);
    EXPECT_EQ(back.password, "");
}

TEST(FindAndReplaceRequests, Flags) {
    FindRequest f = ReadFindRequest({"find9.txt", "ab", "OK", "W", "F"});
    EXPECT_EQ(f.text, "ab");
    EXPECT_TRUE(f.restart);
    EXPECT_TRUE(f.wholeWord);
    EXPECT_FALSE(f.matchCase);
    EXPECT_FALSE(ReadFindRequest({"find9.txt", "ab", "NEXT", "F", "M"}).restart);
    ReplaceRequest r = ReadReplaceRequest({"repl9.txt", "A", "x", "y", "F", "M", "G"});
    EXPECT_EQ(r.mode, 'A');
    EXPECT_TRUE(r.matchCase);
    EXPECT_FALSE(r.selectionOnly);
    EXPECT_TRUE(ReadReplaceRequest({"repl9.txt", "R", "x", "y", "F", "M", "S"}).selectionOnly);
}

TEST(CompareWords, NamesAfterTheWord) {
    std::string a, b;
    ASSERT_TRUE(ReadCompareWord("ShowCmp,SQL1,SQL2cmp.txt", "ShowCmp", a, b));
    EXPECT_EQ(a, "SQL1");
    EXPECT_EQ(b, "SQL2cmp.txt");
    ASSERT_TRUE(ReadCompareWord("ShowMGCmp,SQL1_0,SQL1_1", "ShowMGCmp", a, b));
    EXPECT_EQ(a, "SQL1_0");
    EXPECT_FALSE(ReadCompareWord("ShowCmp", "ShowCmp", a, b));
}

TEST(FtpRequest, PortHostAndPath) {
    struct Case {
        StringList lines;
        bool ok;
    } cases[] = {{{"ftpparam99", "h", "21", "u", "p", "/a/b/a.sql"}, true},
                 {{"ftpparam99", "h", "x21", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "h", "0", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "h", "70000", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "", "21", "u", "p", "/a.sql"}, false},
                 {{"ftpparam99", "h", "21", "u", "p"}, false}};
    for (const Case& c : cases) {
        FtpRequest r;
        Status s = ReadFtpRequest(c.lines, r);
        EXPECT_EQ(s.ok(), c.ok) << c.lines.Text();
        // The password never appears in a message.
        if (!s.ok()) {
            EXPECT_EQ(s.message().find("\np\n"), std::string::npos);
        }
    }
}

TEST(FtpRequest, LocalNames) {
    struct Case {
        std::string remote, name;
        bool ok;
    } cases[] = {{"/x/y/a.sql", "a.sql", true}, {"a.sql", "a.sql", true},      {"/x/", "", false},
                 {"/x/..", "..", false},        {"/x/velmora.sdb", "", false}, {"dsn9.dat", "", false},
                 {"a\\b", "", false},           {"/x/SQL29.sql", "", false}};
    for (const Case& c : cases) {
        std::string name;
        Status s = FetchLocalName(c.remote, name);
        EXPECT_EQ(s.ok(), c.ok) << c.remote;
        if (c.ok) {
            EXPECT_EQ(name, c.name);
        }
    }
}

}  // namespace
