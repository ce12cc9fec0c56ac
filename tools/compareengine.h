// The file-compare engine: reads a first and further text files into a string grid in one of three
// layouts (horizontal, vertical, Unix diff output), splits lines into cells and records what
// differs. Everything is compared exactly, letter case counting, and by position: a second-file
// line is paired with the next first-file line of the same text not yet paired at or after the line
// the last pairing left off (never one above it, so swapped lines differ), a delimited line's cells
// with the first file's cells of the same row and column, the pairwise step's cells with the cell
// of the same column in the row it is paired with. The lines are indexed once, so a comparison grows
// with the lines' total, not their product; first-file lines or rows that nothing of the second
// file came to are marked too.
//
// Threading: pure functions over CompareState; a read may run on a worker (the stop flag and the
// progress callback are the only things shared with the window).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text/stringlist.h"
#include "platform/ui/stringgrid.h"

enum class MarkColor { None, Red, Blue };

// One entry of the mark list: a cell mark (`second` the column, or the column title for the pairwise
// step) with its colour, or a row's file marker (`color` None, `second` the marker).
struct CompareMark {
    int row = 0;
    std::string second;
    MarkColor color = MarkColor::None;
};

struct CompareState {
    std::unique_ptr<StringGrid> grid = std::make_unique<StringGrid>(3, 2);
    std::vector<std::string> firstLines;
    std::vector<std::string> secondLines;
    std::string firstName, secondName;               // shown as titles by the horizontal text layout
    std::string delimiter = "text";                  // resolved: "text", or the separator itself
    StringList mismatchList;                         // "row,col" entries
    std::unordered_set<std::string> mismatchListed;  // the same entries, looked up
    std::vector<CompareMark> markList;
    int P = 1;       // next row to write, or the expected first-file line
    int firstRows = 0;  // horizontal: the last row holding the first file's line or cells
    int W = 3;       // columns in use
    int U = 3;       // first second-file column (horizontal)
    int B = 1;       // paint boundary (horizontal)
    bool H = false;  // titles set
    int K = 0;       // appended files (vertical)
    int V = 0;       // vertical state
    const std::atomic<bool>* stop = nullptr;
    std::function<void(int index, int count)> progress;
    // Once the rows were arranged (a sort), the identity of the row each grid row shows, from row 1
    // on, and the row showing each identity: marks and mismatch entries are kept by identity (the
    // row the reading gave), so they go where their rows go. Empty: every row shows itself.
    std::vector<int> rowIds, shownAt;
};

// The identity of the row grid row `row` shows, and the grid row showing identity `id`.
int CompareRowId(const CompareState& st, int row);
int CompareShownRow(const CompareState& st, int id);
// The grid's rows were arranged: `order` holds, for each row from 1 on, the row it came from (as
// SortGridByColumn gives it). The marks go with their rows; `entries` (the mismatch box's "row,..."
// items, by the rows as shown before) name the rows as shown now.
void FollowArrangedRows(CompareState& st, const std::vector<int>& order,
                        std::vector<std::string>* entries = nullptr);

// "space" and " " are a blank, "tab" a tab, anything else as typed ("text" stays the word).
std::string ResolveDelimiter(const std::string& word);
// The pieces before each delimiter, the delimiter removed whole; the tail after the last one is
// added (when not empty) only with keepTail.
std::vector<std::string> SplitDelimited(const std::string& line, const std::string& delimiter,
                                        bool keepTail);
int CountDelimiters(const std::string& line, const std::string& delimiter);
// The title of column number n: "1" to "999", empty beyond.
std::string ColumnNumberTitle(int n);
// The marker of the K-th appended file: ">" for K up to 1, ">>" ... ">>>>>>>" up to 7, empty beyond.
std::string FileMarker(int k);

// Open File1's reset: every cell blanked, 2 rows and 3 columns titled "Sr#", "suffix", "Text",
// both lists emptied, P = 1, titles not set.
void ResetForFirstFile(CompareState& st);

void LoadFirstFileHorizontal(CompareState& st);
void LoadFirstFileVertical(CompareState& st);
void LoadUnixDiffFirst(CompareState& st);
void CompareExactLines(CompareState& st);
void CompareSecondFileHorizontal(CompareState& st);
void AppendFileVertical(CompareState& st);
void LoadUnixDiffSecond(CompareState& st);

// Do Compare, horizontal: the mismatch box's entries.
std::vector<std::string> HorizontalMismatches(const CompareState& st);
// Do Compare, pairwise: rows 1 and 2, 3 and 4 ... compared in columns 2 to W-1; the entries
// "row,title" of the differing cells of each pair's second row, marked in the mark list.
std::vector<std::string> PairwiseCompare(CompareState& st);
// The same pass over a state it only reads (so it may run on a worker while the grid is shown):
// the entries and the marks to add, until `stop`; `whole` false when stopped before the end.
struct PairwiseResult {
    std::vector<std::string> items;
    std::vector<CompareMark> marks;
    bool whole = true;
};
PairwiseResult PairwiseMismatches(const CompareState& st, const std::atomic<bool>* stop,
                                  const std::function<void(int index, int count)>& progress);

// Columns as wide as their widest cell at 8 pixels a character plus 2.
void FitCompareColumns(StringGrid& grid);

// The paint rule of a data cell (titles and the selection are the window's). Colours as 0xRRGGBB.
struct CellLook {
    bool filled = false;
    unsigned fill = 0xFFFFFF;
    unsigned text = 0x000000;
};
struct PaintInputs {
    std::string viewMode;      // "Horizontal", "Vertical" or anything typed
    std::string mismatchText;  // the mismatch box's text
};
// Marks looked up by row and column, built once after each read or compare.
class MarkIndex {
  public:
    void Build(const std::vector<CompareMark>& marks);
    // As if `marks` had followed the ones it was built from.
    void Add(const std::vector<CompareMark>& marks);
    MarkColor CellColor(int row, int col) const;
    // The first entry of the row: nullptr when none.
    const CompareMark* FirstOfRow(int row) const;

  private:
    std::unordered_map<long long, MarkColor> cells_;
    std::unordered_map<int, CompareMark> firstOfRow_;
};
CellLook CompareCellLook(const CompareState& st, const MarkIndex& marks, const PaintInputs& in, int col,
                         int row);
