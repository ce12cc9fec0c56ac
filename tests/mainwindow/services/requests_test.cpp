// The request texts: password replies with their cancel flag, find and replace requests and compare
// words.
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

}  // namespace
