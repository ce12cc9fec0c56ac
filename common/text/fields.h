// Splitting of one result line into its fields: repository and transfer rows ("~"), rows of a DBMS
// client's output ("^") and comma lists. Pure and thread-safe.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"

// Which fields SplitFields trims of blanks and control characters at both ends.
enum class FieldTrim { All, AllButLast, None };

// Clears fields and adds the pieces of line between separators in order, then the text after the
// last separator: n separators give n + 1 fields, a line ending with the separator an empty last
// field, and an empty line one empty field.
void SplitFields(const std::string& line, const std::string& separator, StringList& fields,
                 FieldTrim trim = FieldTrim::All);
// The same pieces as a vector, for callers that keep no StringList.
std::vector<std::string> SplitFields(const std::string& line, const std::string& separator,
                                     FieldTrim trim = FieldTrim::All);

// How a window's member of SplitResultRow treats the cells of a client output row.
enum class RowCellTrim { Both, Trailing, None };
struct ResultRowOptions {
    // A leading separator is dropped, so "^a^b" gives "a", "b"; when false it gives an empty cell.
    bool dropLeadingSeparator = true;
    RowCellTrim trim = RowCellTrim::Both;
    // A rest after the last separator that, trimmed on both sides, equals one of these is not
    // added ("^" always; the explorer adds "?").
    std::vector<std::string> skippedRests = {"^"};
    std::string separator = "^";
};

// Clears fields and adds the cells of one output row: the text before each separator, then the rest
// (empty when the row ends with the separator), each trimmed as the options say.
void SplitResultRow(const std::string& row, StringList& fields, const ResultRowOptions& options = {});
