#include "explorer/popupclient.h"

#include "common/client/clientoutput.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

std::vector<std::string> FilterPopupOutput(const std::vector<std::string>& raw,
                                           const std::string& typeCode) {
    std::vector<std::string> kept;
    for (std::string line : raw) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("^-", 0) == 0 || line.rfind("--", 0) == 0) continue;
        if (line.empty() || IsRowCountLine(line)) continue;
        if (typeCode == "SYB" && line[0] == '^')
            line = line.size() >= 2 ? line.substr(1, line.size() - 2) : "";
        kept.push_back(line);
    }
    return kept;
}

void SplitPopupRow(const std::string& row, StringList& fields) {
    ResultRowOptions o;
    o.dropLeadingSeparator = false;
    o.trim = RowCellTrim::Both;
    o.skippedRests = {};
    SplitResultRow(row, fields, o);
}
