#include "common/gridsort/griddump.h"

#include <string>

StringList GridDumpLines(const StringGrid& grid) {
    StringList lines;
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < grid.ColCount(); ++c) {
            line += grid.CellView(c, r);
            line += '~';
        }
        lines.Add(line);
    }
    return lines;
}
