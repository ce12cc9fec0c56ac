#include "sqlwindow/runtext.h"

#include <algorithm>

#include "platform/text/strings.h"

int ErrorLineNumber(const std::string& cellText) {
    size_t at = cellText.find("Line ");
    if (at == std::string::npos) return 0;
    // isql ends the number with ":", osql ends its header with the number itself.
    size_t from = cellText.find_first_not_of(' ', at + 5), end = from;
    while (end < cellText.size() && cellText[end] >= '0' && cellText[end] <= '9') ++end;
    int line = 0;
    return from != std::string::npos && end > from && end - from <= 9 &&
                   TryStrToInt(cellText.substr(from, end - from), line)
               ? line
               : 0;
}

std::vector<int> RowBatchLines(const std::vector<GridRunSummary::BatchRow>& batchRows, int rowCount,
                               int otherwise) {
    std::vector<int> lines(static_cast<size_t>(std::max(rowCount, 0)), otherwise);
    // In run order: a batch that wrote no row leaves its start to the next one.
    for (size_t b = 0; b < batchRows.size(); ++b) {
        const int end = b + 1 < batchRows.size() ? batchRows[b + 1].row : rowCount;
        for (int r = std::max(batchRows[b].row, 0); r < end && r < rowCount; ++r)
            lines[static_cast<size_t>(r)] = batchRows[b].firstLine;
    }
    return lines;
}

int ErrorEditorLine(const std::string& cellText, int runFirstLine, int batchFirstLine) {
    const int n = ErrorLineNumber(cellText);
    return n > 0 && batchFirstLine >= 0 ? runFirstLine + batchFirstLine + n : 0;
}
