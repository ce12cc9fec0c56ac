#include "admin/ase/asemaintenance.h"

#include <charconv>

#include "admin/ase/asenames.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<std::string> SelectedTables(const std::vector<std::string>& tableCells) {
    std::vector<std::string> tables;
    for (const std::string& cell : tableCells) {
        const std::string name = Trim(cell);
        if (name.empty()) continue;
        bool seen = false;
        for (const std::string& t : tables) seen = seen || t == name;
        if (!seen) tables.push_back(name);
    }
    return tables;
}

namespace {

struct CommandText {
    const char* print;    // what the print line names
    const char* command;  // the statement, the table after it
    bool recompile;
};

CommandText TextOf(MaintenanceCommand c) {
    switch (c) {
        case MaintenanceCommand::UpdateStatistics:
            return {"Update statistics ", "Update statistics ", true};
        case MaintenanceCommand::UpdateIndexStatistics:
            return {"Update index statistics ", "Update index statistics ", true};
        case MaintenanceCommand::UpdateAllStatistics:
            return {"Update all statistics ", "Update all statistics ", true};
        case MaintenanceCommand::ReorgRebuild:
            return {"Reorg rebuild ", "Reorg rebuild  ", false};
        case MaintenanceCommand::ReorgReclaimSpace:
            return {"Reorg reclaim_space ", "Reorg reclaim_space  ", false};
        case MaintenanceCommand::ReorgForwardedRows:
            return {"Reorg forwarded_rows ", "Reorg forwarded_rows ", false};
        case MaintenanceCommand::ReorgCompact:
            return {"Reorg compact ", "Reorg compact ", false};
    }
    return {"", "", false};
}

}  // namespace

std::vector<std::string> MaintenanceScript(MaintenanceCommand command,
                                           const std::vector<std::string>& tables) {
    const CommandText text = TextOf(command);
    std::vector<std::string> lines;
    for (const std::string& t : tables) {
        lines.push_back("print " + QuotedStr(text.print + t));
        lines.push_back(text.command + QuoteIdentifier("SYB", t));
        if (text.recompile) {
            lines.push_back("print " + QuotedStr("sp_recompile " + t));
            lines.push_back("exec sp_recompile " + AseNameArg(t));
        }
    }
    return lines;
}

std::vector<std::string> AseLockSchemeSql(const std::string& table) {
    return {
        "select convert(char(10),name) from sysobjects where type = 'U' and (sysstat2 & 57344) > 8192 "
        "and name = " +
        QuotedStr(table)};
}

bool DataOnlyLocked(const std::vector<std::string>& resultLines) { return resultLines.size() > 1; }

std::optional<double> ClusterRatioOf(const std::string& cell) {
    const std::string text = Trim(cell);
    if (text.empty()) return std::nullopt;
    const std::string head = text.substr(0, text.find(' '));
    double value = 0;
    // from_chars reads the server's point whatever the user's locale says.
    const auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
    if (ec != std::errc() || end != head.data() + head.size()) return std::nullopt;
    return value;
}

bool PoorClusterRatio(const std::string& cell) {
    const std::optional<double> ratio = ClusterRatioOf(cell);
    return ratio && *ratio < 0.8;
}
