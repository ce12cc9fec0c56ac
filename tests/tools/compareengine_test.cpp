// The compare engine on plain lines: splitting, the three layouts, the lookups and their marks.
#include "tools/compareengine.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/gridsort/griddump.h"
#include "common/gridsort/gridsort.h"

namespace {

CompareState Loaded(const std::string& delimiter, std::vector<std::string> first) {
    CompareState st;
    ResetForFirstFile(st);
    st.delimiter = ResolveDelimiter(delimiter);
    st.firstLines = std::move(first);
    st.firstName = "a.txt";
    st.grid->SetRowCount(static_cast<int>(st.firstLines.size()) + 1);
    return st;
}

std::vector<std::string> Row(const CompareState& st, int row) { return st.grid->Rows(row); }

TEST(CompareSplit, DelimitersAreRemovedWholeAndTailsPerReader) {
    struct Case {
        std::string line, delimiter;
        bool keepTail;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a~b~", "~", false, {"a", "b"}},
        {"a~b~c", "~", false, {"a", "b"}},
        {"a~b~c", "~", true, {"a", "b", "c"}},
        {"a::b::c", "::", false, {"a", "b"}},
        {"a::b::c", "::", true, {"a", "b", "c"}},
        {"::", "::", true, {""}},
        {"abc", "~", true, {"abc"}},
        {"abc", "~", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDelimited(c.line, c.delimiter, c.keepTail), c.pieces)
            << c.line << " " << c.delimiter;
    EXPECT_EQ(CountDelimiters("a::b::c", "::"), 2);
    EXPECT_EQ(ResolveDelimiter("space"), " ");
    EXPECT_EQ(ResolveDelimiter("tab"), "\t");
    EXPECT_EQ(ResolveDelimiter("^"), "^");
    EXPECT_EQ(FileMarker(0), ">");
    EXPECT_EQ(FileMarker(7), ">>>>>>>");
    EXPECT_EQ(FileMarker(8), "");
    EXPECT_EQ(ColumnNumberTitle(999), "999");
    EXPECT_EQ(ColumnNumberTitle(1000), "");
}

TEST(CompareHorizontal, GridDumpsSideBySideWithRedCells) {
    CompareState st = Loaded("~", {"id~name~", "1~ann~", "2~bob~"});
    LoadFirstFileHorizontal(st);
    EXPECT_EQ(st.grid->ColCount(), 5);
    EXPECT_EQ(Row(st, 0), (std::vector<std::string>{"Sr#", "1", "2", "3", "4"}));
    EXPECT_EQ(Row(st, 2), (std::vector<std::string>{"2", "1", "ann", "", ""}));
    st.secondLines = {"id~name~", "1~ann~", "2~bib~"};
    CompareSecondFileHorizontal(st);
    EXPECT_EQ(st.U, 4);
    EXPECT_EQ(Row(st, 3), (std::vector<std::string>{"3", "2", "bob", "", "2", "bib", ""}));
    EXPECT_EQ(HorizontalMismatches(st), std::vector<std::string>{"3,5"});
    MarkIndex marks;
    marks.Build(st.markList);
    const PaintInputs in{"Horizontal", ""};
    EXPECT_EQ(CompareCellLook(st, marks, in, 5, 3).fill, 0xFF0000u);
    EXPECT_EQ(CompareCellLook(st, marks, in, 4, 3).fill, 0x000000u);  // the second file's side
    EXPECT_EQ(CompareCellLook(st, marks, in, 2, 3).fill, 0xFFFFFFu);
}

// A sort by a title moves whole rows: the marks go with them, so the differing cell stays red and
// the equal ones plain, and the mismatch entries name the rows where they now stand.
TEST(CompareHorizontal, MarksTravelWithTheirRowsThroughASort) {
    CompareState st = Loaded("~", {"id~name~", "3~cyd~", "1~ann~", "2~bob~"});
    LoadFirstFileHorizontal(st);
    st.secondLines = {"id~name~", "3~cyd~", "1~ann~", "2~bib~"};
    CompareSecondFileHorizontal(st);
    ASSERT_EQ(HorizontalMismatches(st), std::vector<std::string>{"4,5"});
    ASSERT_EQ(Row(st, 4), (std::vector<std::string>{"4", "2", "bob", "", "2", "bib", ""}));
    // Sorted by the first column as text ("1", "2", "3", "id"): bob's row moves from 4 to 2.
    SortableGridState sort;
    sort.SelectedCol = 1;
    std::vector<int> order;
    GridSortOptions options;
    options.arranged = &order;
    ASSERT_TRUE(SortGridByColumn(*st.grid, sort, options));
    std::vector<std::string> entries = HorizontalMismatches(st);
    FollowArrangedRows(st, order, &entries);
    ASSERT_EQ(Row(st, 2), (std::vector<std::string>{"2", "2", "bob", "", "2", "bib", ""}));
    EXPECT_EQ(entries, std::vector<std::string>{"2,5"});
    EXPECT_EQ(HorizontalMismatches(st), std::vector<std::string>{"2,5"});
    MarkIndex marks;
    marks.Build(st.markList);
    const PaintInputs in{"Horizontal", ""};
    EXPECT_EQ(CompareCellLook(st, marks, in, 5, 2).fill, 0xFF0000u);
    for (int row : {1, 3, 4}) EXPECT_EQ(CompareCellLook(st, marks, in, 5, row).fill, 0x000000u) << row;
    // Sorted again, descending: bob's row moves on to 3, its mark with it.
    ASSERT_TRUE(SortGridByColumn(*st.grid, sort, options));
    FollowArrangedRows(st, order, &entries);
    ASSERT_EQ(st.grid->Cells(2, 3), "bob");
    EXPECT_EQ(entries, std::vector<std::string>{"3,5"});
    marks.Build(st.markList);
    EXPECT_EQ(CompareCellLook(st, marks, in, 5, 3).fill, 0xFF0000u);
    EXPECT_EQ(CompareCellLook(st, marks, in, 5, 2).fill, 0x000000u);
}

// Two result grids compared through their dumps, as Compare Result Sets hands them over: a NULL
// against the text NULL, a "~" at another place and a value's line break all differ, each in its
// own row; equal rows stay equal.
TEST(CompareHorizontal, ResultDumpsDifferWhereTheirCellsDiffer) {
    const auto dump = [](const std::vector<std::vector<std::string>>& rows, int nullRow) {
        StringGrid g(3, static_cast<int>(rows.size()) + 1);
        g.SetRows(0, {"Sr#", "a", "b"});
        for (size_t r = 0; r < rows.size(); ++r)
            g.SetRows(static_cast<int>(r) + 1, {std::to_string(r + 1), rows[r][0], rows[r][1]});
        if (nullRow > 0) g.SetMark(1, nullRow, CellMark::Null);
        StringList lines;
        EXPECT_TRUE(GridDumpLines(g, lines).ok());
        return lines.Lines();
    };
    // Rows: a NULL turned into 'NULL'; ("a~b","c") against ("a","b~c"); a line break; a control.
    const std::vector<std::string> before =
        dump({{"NULL", "x"}, {"a~b", "c"}, {"two\nlines", "d"}, {"same", "e"}}, 1);
    const std::vector<std::string> after =
        dump({{"NULL", "x"}, {"a", "b~c"}, {"two\nlinez", "d"}, {"same", "e"}}, 0);
    // As the files are read back: a line ends at every line break.
    const auto readBack = [](const std::vector<std::string>& written) {
        std::vector<std::string> lines;
        for (const std::string& entry : written) {
            size_t from = 0;
            for (size_t at; (at = entry.find_first_of("\r\n", from)) != std::string::npos; from = at + 1)
                lines.push_back(entry.substr(from, at - from));
            lines.push_back(entry.substr(from));
        }
        return lines;
    };
    const std::vector<std::string> beforeLines = readBack(before), afterLines = readBack(after);
    ASSERT_EQ(beforeLines.size(), 5u);
    ASSERT_EQ(afterLines.size(), 5u);
    CompareState st = Loaded("~", beforeLines);
    LoadFirstFileHorizontal(st);
    st.secondLines = afterLines;
    CompareSecondFileHorizontal(st);
    std::vector<int> rows;
    for (const std::string& entry : HorizontalMismatches(st))
        rows.push_back(std::stoi(entry.substr(0, entry.find(','))));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_EQ(rows, (std::vector<int>{2, 3, 4}));
}

TEST(CompareHorizontal, EdgeCasesOfTheLookups) {
    // The same lines in another order, and the same values in other columns, differ: a line pairs
    // only below where the pairing stands, a cell only with the cell of its own column.
    CompareState reordered = Loaded("text", {"a", "b", "c"});
    LoadFirstFileHorizontal(reordered);
    reordered.secondLines = {"c", "A", "b"};
    CompareSecondFileHorizontal(reordered);
    EXPECT_EQ(HorizontalMismatches(reordered), (std::vector<std::string>{"4,2", "5,2", "1,1", "2,1"}));

    CompareState swapped = Loaded(",", {"x,y,"});
    LoadFirstFileHorizontal(swapped);
    swapped.secondLines = {"y,x,"};
    CompareSecondFileHorizontal(swapped);
    EXPECT_EQ(HorizontalMismatches(swapped), (std::vector<std::string>{"1,4", "1,5"}));

    // A two-character delimiter and quotes, "^" and blanks in the values.
    CompareState two = Loaded("::", {"a \"q\"::b^c::"});
    LoadFirstFileHorizontal(two);
    EXPECT_EQ(Row(two, 1), (std::vector<std::string>{"1", "a \"q\"", "b^c", "", ""}));
}

TEST(CompareHorizontal, TextLinesSimilarAreRedOthersBlueWithTheirPosition) {
    CompareState st = Loaded("text", {"select a from t", "where x = 1"});
    LoadFirstFileHorizontal(st);
    EXPECT_EQ(st.grid->Cells(1, 0), "a.txt");
    st.secondName = "b.txt";
    st.secondLines = {"select b from t", "nothing alike"};
    CompareSecondFileHorizontal(st);
    EXPECT_EQ(st.grid->Cells(2, 0), "b.txt");
    EXPECT_EQ(st.grid->Cells(2, 1), "select b from t");
    const int last = st.grid->RowCount() - 1;
    EXPECT_EQ(st.grid->Cells(2, last), "nothing alike  ** RowPosition 2");
    // The first file's second line is left without a partner.
    EXPECT_EQ(HorizontalMismatches(st),
              (std::vector<std::string>{"1,2", std::to_string(last) + ",2", "2,1"}));
    MarkIndex marks;
    marks.Build(st.markList);
    EXPECT_EQ(CompareCellLook(st, marks, {"Horizontal", ""}, 2, last).fill, 0x0000FFu);
}

// Repeated lines pair in their order and a deleted block is marked, in both text comparisons; the
// exact one opens a row for a line the first file lacks, right where it belongs.
TEST(CompareHorizontal, RepeatedLinesPairInOrderAndDeletedLinesAreMarked) {
    const std::vector<std::string> first = {"select 1", "go", "x1",       "x2", "x3",
                                            "select 2", "go", "select 3", "go"};
    const std::vector<std::string> second = {"select 1", "go",       "select 2", "new line",
                                             "go",       "SELECT 3", "go"};
    // Both readers pair the lines down to the added one; the exact reader gives it a row of its own.
    const std::vector<std::vector<std::string>> paired = {
        {"1", "select 1", "select 1"}, {"2", "go", "go"}, {"3", "x1", ""}, {"4", "x2", ""}, {"5", "x3", ""},
        {"6", "select 2", "select 2"}};
    auto rows = [&](const std::vector<std::vector<std::string>>& rest) {
        std::vector<std::vector<std::string>> all = paired;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        const char* what;
        bool exact;
        std::vector<std::string> first, second;
        std::vector<std::vector<std::string>> rows;  // from row 1: Sr#, first file, second file
        std::vector<std::string> mismatches;
    };
    const Case cases[] = {
        {"exact",
         true,
         first,
         second,
         rows({{"7", "", "new line"},
               {"8", "go", "go"},
               {"9", "", "SELECT 3"},
               {"10", "select 3", ""},
               {"11", "go", "go"}}),
         {"3,1", "4,1", "5,1", "7,2", "9,2", "10,1"}},
        {"exact, a line missing in the first file",
         true,
         {"a", "c"},
         {"a", "b", "c"},
         {{"1", "a", "a"}, {"2", "", "b"}, {"3", "c", "c"}},
         {"2,2"}},
        {"similar lines",
         false,
         first,
         second,
         rows({{"7", "go", "go"}, {"8", "select 3", "SELECT 3"}, {"9", "go", "go"}}),
         {"10,2", "8,2", "3,1", "4,1", "5,1"}},
    };
    for (const Case& c : cases) {
        CompareState st = Loaded("text", c.first);
        LoadFirstFileHorizontal(st);
        st.secondName = "b.txt";
        st.secondLines = c.second;
        c.exact ? CompareExactLines(st) : CompareSecondFileHorizontal(st);
        EXPECT_EQ(st.grid->Cells(2, 0), "b.txt") << c.what;
        for (size_t r = 0; r < c.rows.size(); ++r) {
            const std::vector<std::string> row = Row(st, static_cast<int>(r + 1));
            EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 3), c.rows[r])
                << c.what << " row " << r + 1;
        }
        EXPECT_EQ(st.mismatchList.Lines(), c.mismatches) << c.what;
        MarkIndex marks;
        marks.Build(st.markList);
        for (const std::string& m : c.mismatches) {
            const int row = std::stoi(m.substr(0, m.find(','))), col = std::stoi(m.substr(m.find(',') + 1));
            EXPECT_NE(marks.CellColor(row, col), MarkColor::None) << c.what << " " << m;
        }
    }
}

// What a DBA compares two files for: a password's case, two statements that changed places, a
// debit and a credit that swapped columns, a row that went missing. Each shows in every horizontal
// comparison, and nothing shows where the files are alike.
TEST(CompareHorizontal, EveryDifferenceIsShown) {
    enum class How { Similar, Exact, Cells };
    struct Case {
        const char* what;
        How how;
        std::string delimiter;
        std::vector<std::string> first, second, mismatches;
    };
    const std::vector<std::string> grants = {"grant select on orders to app", "revoke delete on orders from app"};
    const std::vector<std::string> swappedGrants = {grants[1], grants[0]};
    const Case cases[] = {
        {"a password's case", How::Similar, "text", {"create login app with password = 'Summer26'"},
         {"create login app with password = 'SUMMER26'"}, {"1,2"}},
        {"a password's case, exact", How::Exact, "text", {"alter user app identified by 'Summer26'"},
         {"alter user app identified by 'SUMMER26'"}, {"1,2", "2,1"}},
        {"a password's case in a cell", How::Cells, "~", {"app~'Summer26'~"}, {"app~'SUMMER26'~"}, {"1,5"}},
        {"swapped statements", How::Similar, "text", grants, swappedGrants, {"3,2", "1,1"}},
        {"swapped statements, exact", How::Exact, "text", grants, swappedGrants, {"1,1", "3,2"}},
        {"debit and credit swapped", How::Cells, "~", {"acct~debit~credit~", "4711~100.00~0.00~"},
         {"acct~debit~credit~", "4711~0.00~100.00~"}, {"2,6", "2,7"}},
        {"a lost row", How::Cells, "~", {"id~name~", "1~ann~", "2~bob~"}, {"id~name~", "1~ann~"}, {"3,1"}},
        {"a lost line", How::Exact, "text", {"a", "b", "c"}, {"a", "c"}, {"2,1"}},
        {"alike", How::Cells, "~", {"id~name~", "1~ann~"}, {"id~name~", "1~ann~"}, {}},
        {"alike, exact", How::Exact, "text", {"a", "b"}, {"a", "b"}, {}},
    };
    for (const Case& c : cases) {
        CompareState st = Loaded(c.delimiter, c.first);
        LoadFirstFileHorizontal(st);
        st.secondLines = c.second;
        c.how == How::Exact ? CompareExactLines(st) : CompareSecondFileHorizontal(st);
        EXPECT_EQ(HorizontalMismatches(st), c.mismatches) << c.what;
    }
}

TEST(CompareVertical, AppendedFilesGetTheirMarkersAndPairsCompare) {
    CompareState st = Loaded(",", {"k,v,", "1,x,"});
    LoadFirstFileVertical(st);
    EXPECT_EQ(Row(st, 2), (std::vector<std::string>{"2", "<", "1", "x"}));
    st.K = 1;
    st.secondLines = {"1,X,"};
    AppendFileVertical(st);
    EXPECT_EQ(Row(st, 3), (std::vector<std::string>{"3", ">", "1", "X"}));
    EXPECT_EQ(st.V, 2);
    MarkIndex marks;
    marks.Build(st.markList);
    EXPECT_EQ(CompareCellLook(st, marks, {"Vertical", ""}, 2, 3).fill, 0x000000u);
    EXPECT_EQ(CompareCellLook(st, marks, {"Vertical", ""}, 2, 2).fill, 0xFFFFFFu);
    // Rows 1 and 2 pair up, then 3 alone; the same text in other case differs.
    EXPECT_EQ(PairwiseCompare(st), (std::vector<std::string>{"2,1", "2,2"}));
    EXPECT_EQ(CompareCellLook(st, marks, {"Vertical", "2,2"}, 3, 2).fill, 0xFF0000u);
    st.K = 8;
    st.secondLines = {"9,z,"};
    AppendFileVertical(st);
    EXPECT_EQ(st.grid->Cells(1, st.grid->RowCount() - 1), "");
}

TEST(CompareUnixDiff, SecondFileRowsAreShownAndPaired) {
    CompareState st = Loaded("tab", {"1c1", "< a\tb", "---", "> c\tb"});
    LoadUnixDiffFirst(st);
    EXPECT_EQ(st.grid->RowCount(), 3);
    EXPECT_EQ(Row(st, 1)[1], "< ");
    st.secondLines = {"< x\ty", "> x\tz"};
    LoadUnixDiffSecond(st);
    EXPECT_EQ(st.grid->RowCount(), 5);
    EXPECT_EQ(st.grid->Cells(1, 4), "> ");
    EXPECT_EQ(st.grid->Cells(3, 4), "z");
    st.V = 1;
    EXPECT_EQ(PairwiseCompare(st), std::vector<std::string>{"2,1"});
    MarkIndex marks;
    marks.Build(st.markList);
    EXPECT_EQ(CompareCellLook(st, marks, {"Vertical", ""}, 2, 2).fill, 0xFFFF00u);
}

TEST(CompareStop, AStopEndsAReadAtOnce) {
    std::atomic<bool> stop{true};
    CompareState st = Loaded("text", {"a", "b", "c"});
    st.stop = &stop;
    LoadFirstFileHorizontal(st);
    EXPECT_EQ(st.P, 2);
}

}  // namespace
