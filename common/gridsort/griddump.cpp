#include "common/gridsort/griddump.h"

#include <string>
#include <string_view>

#include "platform/ui/gridcopy.h"

namespace {

// A cell as the dump writes it: "~" ends it and a line break ends the row, so neither stands in
// it; a backslash opens an escape, so it is doubled.
void AppendCell(std::string& line, std::string_view cell) {
    for (const char c : cell) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '~':
                line += "\\x7E";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            default:
                line += c;
        }
    }
}

}  // namespace

Status GridDumpLines(const StringGrid& grid, StringList& lines) {
    lines.Clear();
    if (const std::string refused = StandInRefusal(grid, "Compare Result", 0); !refused.empty())
        return Status::Error(refused);
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < grid.ColCount(); ++c) {
            if (!IsShownColumn(grid, c)) continue;
            if (grid.Mark(c, r) == CellMark::Null)
                line += "\\N";
            else
                AppendCell(line, grid.CellView(c, r));
            line += '~';
        }
        lines.Add(line);
    }
    return Status::Ok();
}
