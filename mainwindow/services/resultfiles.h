// Result files: the six text formats a result grid is saved in (tab, ";", blank, HTML, Excel tab and
// ",") and the import of a delimited file back into a grid. In the five delimited files cells that
// hold the separator, a quote or a line break are quoted (RFC 4180: quotes doubled), as a spreadsheet
// reads them; HTML cells are escaped, so every saved file reads back cell for cell. Pure functions over a
// StringGrid; files are written as the user's own (WriteUserFile: a link is followed, a replaced file keeps
// its mode).
//
// Threading: any thread, one grid per caller.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/export/exportrun.h"

#include "platform/text/status.h"
#include "platform/text/stringlist.h"
#include "platform/ui/gridcopy.h"
#include "platform/ui/stringgrid.h"

// The save dialog's entries in their order (its filter index).
enum class ResultFormat { Tab = 1, Dlm = 2, Txt = 3, Htm = 4, Xls = 5, Csv = 6 };

inline constexpr const char* kResultFilter =
    "Tab Delimited (*.tab)|*.tab| ; Delimited (*.dlm)|*.dlm|Text(*.txt)|*.txt|HTML (*.htm)|*.htm| Excel "
    "(*.xls)|*.xls| , Delimited (*.csv)|*.csv";

// The name the save dialog proposes, in the format it proposes (HTML).
inline constexpr const char* kResultProposedName = "result.htm";

// ".tab", ".dlm", ".txt", ".htm", ".xls", ".csv"; an index outside 1..6 counts as HTML.
ResultFormat ResultFormatOfIndex(int filterIndex);
std::string ResultExtension(ResultFormat format);
// The chosen name with the format's extension, appended only when the name does not already end
// with it (letter case ignored).
std::string ResultFileName(const std::string& chosen, ResultFormat format);

// The four switches of the SQL settings that shape a saved grid.
struct SaveSwitches {
    bool rowNumbers = false;  // "Include #sr ": column 0 is written
    bool sqlText = false;     // "Include SQL Text "
    bool serverInfo = false;  // "Include Server/Instance Info"
    bool headings = true;     // "Include Column Heading "
};
// From the lines of sqlcust.dat: the line after the first one equal to the type code (case
// ignored), items 8 to 11 "T" for on. No file: headings only; no line for the type: all off.
SaveSwitches ReadSaveSwitches(const StringList* sqlcust, const std::string& typeCode);

struct ResultInfo {
    std::string dataSource;
    std::string database;
    std::string runDate;  // date and time in the program's format
    // The statement of the result, as the window whose grid is saved ran it (ResultStatement).
    StringList sqlText;
};

// One cell as the format writes it: the delimited files quote a cell holding their separator, a
// quote, CR or LF (quotes doubled); HTML escapes & < > ".
std::string ResultCell(const std::string& cell, ResultFormat format);
std::string HtmlEscape(const std::string& text);

// The grid rows a result file holds, in order: from row 1, the run's own rows (IsMessageRow: counts,
// messages, errors) and rows nothing was written into (IsUnwrittenRow) left out.
std::vector<int> ResultDataRows(const StringGrid& grid);

// The file's lines for a string grid: row 0 the headings, then the ResultDataRows; column 0 only with
// the row-number switch. A NULL is written as an empty field (unquoted in the delimited files, which
// write an empty text as ""; in HTML a cell of class "null").
StringList GridResultLines(const StringGrid& grid, ResultFormat format, const SaveSwitches& switches,
                           const ResultInfo& info);

// The same a row at a time, for ExportRun: the format's head (the HTML opening, the server line and
// the statement as the switches ask, the headings `headings`), a row's lines, its tail.
std::unique_ptr<ExportFormat> ResultFileFormat(ResultFormat format, const SaveSwitches& switches,
                                               const ResultInfo& info, const std::vector<ExportValue>& headings);
// One grid row's values as the file writes them (row 0: the headings): from column 1, or 0 with the
// row-number switch, columns the grid hides (width 0) left out; a NULL by its mark; ExportedValue's
// text.
std::vector<ExportValue> ResultRowValues(const StringGrid& grid, int row, const SaveSwitches& switches);

// Writes the lines with CR LF under a temporary name and renames it over the target.
Status WriteResultFile(const std::string& path, const StringList& lines);

// The separator of an imported file by its name's last four characters: ".dlm" ";", ".csv" ",",
// ".tab" and ".xls" tab, anything else a blank.
char ImportSeparatorOf(const std::string& fileName);

// Fills the grid from a delimited text: every cell emptied, one row per record (one empty row for
// an empty text), row 0 fixed where rows follow it, record i in row i with i + 1 in column 0 and its fields
// from column 1 (the column count grows to fit). In the files the workbench writes (".dlm", ".csv",
// ".tab", ".xls", ".txt") a quoted field may hold the separator, doubled quotes and line breaks, an
// empty field without quotes is a NULL, shown and marked as a result's NULL (not in row 0, the titles),
// and the text after the last separator is a field even when empty; any other text is split at its
// blanks, quotes and all, and an empty rest is no field. An ".xls" file whose every second line is
// empty (the writer once put one after every record) reads without them. In a file of one column an
// empty line is a NULL, as the writer writes one. A UTF-8 byte order mark is no part of the first
// title. A text that ends inside a quoted field is refused, naming the line the field began on, and
// the grid is left as it was. `stop` is looked at between records: a stop ends the import with an
// error, the grid then partly filled (a worker's own, dropped). `step` is told how far it is, per mille.
Status ImportDelimitedText(const std::string& text, const std::string& fileName, StringGrid& grid,
                           const std::atomic<bool>* stop = nullptr,
                           const std::function<void(int permille)>& step = {});
// Reads the file at `path` and imports it into `grid` (ImportDelimitedText, its separator by the
// path's name); `step` told per mille of the read and the import. Any thread, the grid its own.
Status ImportDelimitedFile(const std::string& path, StringGrid& grid, const std::atomic<bool>* stop = nullptr,
                           const std::function<void(int permille)>& step = {});
