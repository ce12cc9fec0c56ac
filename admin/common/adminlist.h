// The list fill every administration window shares: the result lines of a catalogue run (column
// names first, fields separated by "^") become a numbered grid with its column widths and count.
// Plain data; the window copies it into its grid. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

struct AdminGrid {
    // rows[r][c]: row 0 the titles ("Sr#" in column 0), column 0 the row numbers.
    std::vector<std::vector<std::string>> rows;
    std::vector<int> colWidths;  // pixels: 8 a character plus 5, the longest cell of the column
    int width = 0;               // the sum of the widths plus 7
    int Rows() const { return static_cast<int>(rows.size()); }
    int Cols() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
};

// The result row split as the list grids read it: a leading "^" dropped, each field trimmed on the
// right; "a^" is "a" and an empty last field.
std::vector<std::string> SplitAdminFields(const std::string& line);
// The first of those fields; empty for an empty line.
std::string FirstAdminField(const std::string& line);

// The grid of a run's result lines, split as SplitAdminFields but keeping an empty first value (a
// leading "^") in its column: at least 2 rows and 2 columns (an empty result leaves one empty row
// under the titles); a failed run gives the blank 2 by 2 grid.
AdminGrid FillAdminGrid(const std::vector<std::string>& resultLines, bool runFailed);
// The same from a run's cells (each trimmed on the right), which no "^" in a value can shift.
AdminGrid FillAdminGridCells(const std::vector<std::vector<std::string>>& resultCells, bool runFailed);

// The count caption after a run: caption + rows less the title row; after a failed run caption +
// "the list failed", so an empty grid is never taken for an empty list; an empty caption (a list that
// counts nothing) keeps `previous`.
std::string AdminCountCaption(const std::string& caption, const AdminGrid& grid, bool runFailed,
                              const std::string& previous);

// The message pane's red lines for a list whose run failed, from the run's result lines (the
// statement errors, "Cancelled" for a stop): one per error text, or one saying the list could not be
// read when the run left none (a refused connection, whose boxes said why). None for a stop.
std::vector<std::string> AdminListFailureLines(const std::string& stamp,
                                               const std::vector<std::string>& resultLines);
