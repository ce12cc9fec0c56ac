// The one grid fill of the monitors: output lines joined by "^" (the first the headings) become the
// rows of a grid with "Sr#" and row numbers in column 0, columns by the widest line, at least two
// rows, widths by the longest text. The process monitor, the space monitor and the dashboard's
// Replication Server panels differ only in the options: a row filter, the top limit, the rule line
// of a client's output, the width rule and a hook that rewrites a row (the host of a local session).
//
// Threading: pure; a worker may lay out the rows and the UI thread apply them.
#pragma once

#include <functional>
#include <string>
#include <vector>

class StringGrid;

namespace monitoring {

// The fields of one output line: split at "^", each trimmed on the right.
std::vector<std::string> MonitorFields(const std::string& line);

struct GridFillOptions {
    bool ruleLine = false;  // line 1 is the client's rule under the headings (Replication Server)
    int topLimit = 0;       // above 0: at most this many data rows placed (the top views: 26)
    // Data lines that fail it take no row (the queue views keep lines holding the chosen name).
    std::function<bool(const std::string& line)> keep;
    // Rewrites a data row's fields given the headings (the host of a session of this computer).
    std::function<void(const std::vector<std::string>& headings, std::vector<std::string>& fields)> rewrite;
    // Pixel width of a column from its longest text in characters.
    std::function<int(int chars)> width = [](int chars) { return chars * 8; };
    bool trailingBlankRow = false;  // one empty row after the last (the dashboard's panels)
};

struct GridFill {
    std::vector<std::vector<std::string>> rows;  // rows[0]: "Sr#" and the headings, trimmed
    int colCount = 1;
    std::vector<int> widths;  // per column from 1, pixels
    long long total = 0;      // data lines of the output (all of them, placed or not)
};

// `cells`, when given for every line (an ODBC run's), are the lines' fields: a value holding "^"
// stays one cell.
GridFill FillMonitorGrid(const std::vector<std::string>& lines, const GridFillOptions& options = {},
                         const std::vector<std::vector<std::string>>* cells = nullptr);

// Writes a fill into a grid: counts, cells, widths (column 0 keeps its width), one fixed row.
void ApplyGridFill(const GridFill& fill, StringGrid& grid);

// The count label: "N/MAX : P% Used " for the views that count against the connection limit,
// otherwise " Count: N ".
std::string CountLabelText(long long total, int maxConnections, bool againstLimit);

// The colour of a status cell, by its text upper-cased (untrimmed, so " running" is none).
enum class CellStatus { None, Running, Background, Blocked };
CellStatus StatusOfCell(const std::string& text);

}  // namespace monitoring
