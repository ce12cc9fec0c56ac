/*
 * Checks the string list: indexed access, sorted insertion, conversion to and from line-broken and
 * comma-separated text, name=value entries, and files. Bad indexes raise ListIndexError, while
 * file operations report failure through a returned Status. Parsing cases are tables of input and
 * expected entries; file tests each work in a temporary directory of their own.
 */
#include "platform/text/stringlist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::vector<std::string> Lines(const StringList& list) { return list.Lines(); }

TEST(StringListTest, AddKeepsEntryWholeWithLineFeeds) {
    StringList list;
    // Add does not split at line breaks; SetText does.
    list.Add("select 1\ngo");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "select 1\ngo");
}

TEST(StringListTest, InsertAndDeleteKeepOrder) {
    StringList list{"a", "c"};
    list.Insert(1, "b");
    // An index equal to the count is allowed and appends: the list holds three entries here.
    list.Insert(3, "d");
    list.Insert(0, "z");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"z", "a", "b", "c", "d"}));
    list.Delete(0);
    // After the first deletion the entries are a, b, c, d, so index 3 is now d.
    list.Delete(3);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringListTest, CheckedAccessRaisesListIndexError) {
    StringList list{"a", "b"};
    try {
        (void)list[2];
        FAIL() << "no error";
    } catch (const ListIndexError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW((void)list[-1], ListIndexError);
    EXPECT_THROW(list.Delete(2), ListIndexError);
    // With two entries, 2 would still be a valid place to insert; 3 is the first that is not.
    EXPECT_THROW(list.Insert(3, "x"), ListIndexError);
    EXPECT_THROW(list.Set(5, "x"), ListIndexError);
}

TEST(StringListTest, UncheckedReadGivesEmptyOutsideList) {
    StringList list{"a"};
    EXPECT_EQ(list.LineOrEmpty(0), "a");
    EXPECT_EQ(list.LineOrEmpty(1), "");
    EXPECT_EQ(list.LineOrEmpty(-1), "");
}

TEST(StringListTest, IndexOfIgnoresCase) {
    StringList list{"Alpha", "beta", "BETA"};
    // The first match wins even when a later entry has the exact case: "beta" at 1 comes before
    // "BETA" at 2.
    EXPECT_EQ(list.IndexOf("BETA"), 1);
    EXPECT_EQ(list.IndexOf("alpha"), 0);
    EXPECT_EQ(list.IndexOf("gamma"), -1);
}

TEST(StringListTest, SortedInsertionIgnoresCaseAndKeepsDuplicates) {
    StringList list{"delta", "Bravo"};
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Bravo", "delta"}));
    list.Add("alpha");
    list.Add("Charlie");
    // Goes in front of the equal "Bravo", so a new duplicate lands before the existing one.
    list.Add("bravo");
    // A sorted list ignores the requested index: "echo" ends up last, not first.
    list.Insert(0, "echo");
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{"alpha", "bravo", "Bravo", "Charlie", "delta", "echo"}));
    EXPECT_EQ(list.IndexOf("BRAVO"), 1);
}

struct TextCase {
    std::string text;
    std::vector<std::string> lines;
};

class SetTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SetTextTest, SplitsAtAnyLineBreak) {
    StringList list;
    list.SetText(GetParam().text);
    EXPECT_EQ(Lines(list), GetParam().lines);
}

// A line break ends a line rather than separating two, so "a\r\n" is one line and "\r\n" is one
// empty line. CR LF counts as a single break: "a\n\r\nb" has two breaks and so one empty line
// between a and b.
INSTANTIATE_TEST_SUITE_P(Cases, SetTextTest,
                         ::testing::Values(TextCase{"", {}}, TextCase{"a", {"a"}}, TextCase{"a\r\n", {"a"}},
                                           TextCase{"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                                           TextCase{"a\n\nb\n", {"a", "", "b"}}, TextCase{"\r\n", {""}},
                                           TextCase{"a\n\n", {"a", ""}},
                                           TextCase{"a\n\r\nb", {"a", "", "b"}}));

TEST(StringListTest, TextEndsEveryLineWithCrLf) {
    StringList list{"a", "", "b"};
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
    // An empty list gives no text at all, which keeps it distinct from a list with one empty line,
    // "\r\n".
    EXPECT_EQ(StringList().Text(), "");
}

struct CommaCase {
    std::string text;
    std::vector<std::string> items;
};

class SetCommaTextTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(SetCommaTextTest, Splits) {
    StringList list;
    list.SetCommaText(GetParam().text);
    EXPECT_EQ(Lines(list), GetParam().items);
}

// Blanks and line breaks separate items as commas do, and blanks around a comma add nothing. A
// leading comma yields an empty item but a trailing one does not. Inside quotes a doubled quote
// stands for one, and a missing closing quote takes the rest of the text. A quoted empty string is
// one empty item, whereas empty text is none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetCommaTextTest,
    ::testing::Values(CommaCase{"a,b,c", {"a", "b", "c"}}, CommaCase{"a b\tc", {"a", "b", "c"}},
                      CommaCase{"  a ,  b  ", {"a", "b"}}, CommaCase{"a,,b", {"a", "", "b"}},
                      CommaCase{"a, ,b", {"a", "", "b"}}, CommaCase{"a,b,", {"a", "b"}},
                      CommaCase{",a", {"", "a"}}, CommaCase{"", {}},
                      CommaCase{"\"a b,c\",d", {"a b,c", "d"}},
                      CommaCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}}, CommaCase{"\"open", {"open"}},
                      CommaCase{"\"\"", {""}}, CommaCase{"a\r\nb", {"a", "b"}}));

TEST(StringListTest, CommaTextQuotesWhatNeedsIt) {
    StringList list{"plain", "two words", "a,b", "say \"hi\"", "", "x"};
    EXPECT_EQ(list.CommaText(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",,x");
}

TEST(StringListTest, CommaTextRoundTripsEmptyLastItem) {
    StringList list{"a", ""};
    StringList back;
    // "a," reads back as the single item a, so an empty last item cannot be written bare the way
    // one in the middle is.
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(back, list);
}

TEST(StringListTest, ValuesByName) {
    StringList list{"Server=prod", "user=sa"};
    EXPECT_EQ(list.Value("SERVER"), "prod");
    EXPECT_EQ(list.Value("none"), "");
    // Names match without regard to case. The entry keeps its place but takes the new spelling, so
    // user=sa becomes User=dba; an unknown name is appended.
    list.SetValue("User", "dba");
    list.SetValue("Port", "5000");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"Server=prod", "User=dba", "Port=5000"}));
    // Setting an empty value removes the entry, and Value gives an empty string for a name that is
    // absent.
    list.SetValue("server", "");
    EXPECT_EQ(list.IndexOfName("server"), -1);
}

class StringListFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs out of each other's directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("stringlist_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Read(const std::filesystem::path& p) {
        // Binary mode hands over the bytes as stored, so the CR LF check sees the real line ends.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path dir_;
};

TEST_F(StringListFileTest, SaveWritesCrLfAndLoadReadsLfFiles) {
    StringList list{"select 1", "go"};
    auto path = (dir_ / "out.sql").string();
    ASSERT_TRUE(list.SaveToFile(path).ok());
    EXPECT_EQ(Read(path), "select 1\r\ngo\r\n");

    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded. It starts with a UTF-8 byte order mark, which must not end up in the first line.
    std::ofstream(dir_ / "unix.txt", std::ios::binary) << "\xEF\xBB\xBFone\ntwo\n";
    StringList loaded{"old"};
    ASSERT_TRUE(loaded.LoadFromFile((dir_ / "unix.txt").string()).ok());
    EXPECT_EQ(Lines(loaded), (std::vector<std::string>{"one", "two"}));
}

TEST_F(StringListFileTest, MissingFileIsAnErrorAndKeepsTheList) {
    StringList list{"keep"};
    Status st = list.LoadFromFile((dir_ / "missing.txt").string());
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("missing.txt"), std::string::npos);
    // A failed load must not clear the list first.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"keep"}));
    // Saving does not create missing directories; it fails instead.
    EXPECT_FALSE(list.SaveToFile((dir_ / "no" / "such" / "dir.txt").string()).ok());
}

}  // namespace
