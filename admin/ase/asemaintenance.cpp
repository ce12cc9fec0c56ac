#include "admin/ase/asemaintenance.h"

#include <charconv>

#include "admin/ase/asenames.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<OwnedTable> SelectedTables(const std::vector<OwnedTable>& rows) {
    std::vector<OwnedTable> tables;
    for (const OwnedTable& row : rows) {
        const OwnedTable t{Trim(row.owner), Trim(row.table)};
        if (t.table.empty()) continue;
        bool seen = false;
        for (const OwnedTable& s : tables) seen = seen || s == t;
        if (!seen) tables.push_back(t);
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
                                           const std::vector<OwnedTable>& tables, int version) {
    const CommandText text = TextOf(command);
    std::vector<std::string> names;
    for (const OwnedTable& t : tables) names.insert(names.end(), {t.owner, t.table});
    std::vector<std::string> lines = QuotedIdentifierPreamble("SYB", version, names);
    for (const OwnedTable& t : tables) {
        // The owner's table, not the one the login's own name would find first.
        const std::string name = t.owner.empty() ? t.table : t.owner + "." + t.table;
        const std::string quoted = t.owner.empty() ? QuoteIdentifier("SYB", t.table, version)
                                                   : QuoteIdentifier("SYB", t.owner, version) + "." +
                                                         QuoteIdentifier("SYB", t.table, version);
        lines.push_back("print " + QuotedStr(text.print + name));
        lines.push_back(text.command + quoted);
        if (text.recompile) {
            lines.push_back("print " + QuotedStr("sp_recompile " + name));
            lines.push_back("exec sp_recompile " + (t.owner.empty() ? AseNameArg(name) : QuotedStr(name)));
        }
    }
    return lines;
}

std::vector<std::string> AseLockSchemeSql(const OwnedTable& table) {
    std::string sql = "select " + WholeNameSql("SYB", "name") +
                      " from sysobjects where type = 'U' and (sysstat2 & 57344) > 8192 "
                      "and name = " +
                      QuotedStr(table.table);
    if (!table.owner.empty()) sql += " and user_name(uid) = " + QuotedStr(table.owner);
    return {sql};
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
