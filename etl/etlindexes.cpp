#include "etl/etlindexes.h"

#include "common/sqltext/referential.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "etl/etlreaders.h"
#include "etl/schemamigration.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"
#include "schema/keycolumns.h"
#include "schema/oratable.h"

std::vector<std::string> EtlTableIndexesSql(const std::string& sessionType, const std::string& database,
                                            const std::string& owner, const std::string& table,
                                            int version) {
    const std::string db = QuoteIdentifier(sessionType, database, version);
    const std::string last = sessionType == "SYB" ? "254" : "250";
    return WithQuotedIdentifiers(
        sessionType, version, {database},
        {"select 'name'=" + WholeNameSql(sessionType, "i.name") + ",i.indid,i.status",
         "from " + db + "..sysindexes i," + db + "..sysobjects o",
         "where o.id = i.id and i.indid between 1 and " + last,
         "and o.type = 'U' and i.status & 2048 != 2048 and i.status & 64 != 64",
         "and " + ObjectOwnerIsSql(sessionType, version, "o.uid", owner),
         "and o.name = " + QuotedStr(table), "order by 1"});
}

std::vector<std::string> EtlIndexStatement(const EtlIndexTarget& t, const std::string& index, bool unique,
                                           const std::string& keys) {
    const std::string create = unique ? "create unique index " : "create index ";
    const std::string on = EtlName(t.type, t.owner, t.version) + "." + EtlName(t.type, t.table, t.version);
    if (t.type == "ORA") {
        std::vector<std::string> lines = {
            create + EtlName("ORA", t.owner, t.version) + "." + EtlName("ORA", index, t.version),
            "ON " + on + "(" + keys + ")", "TABLESPACE " + EtlName("ORA", t.tablespace, t.version)};
        lines.insert(lines.end(), t.attributes.begin(), t.attributes.end());
        lines.push_back(";");
        return lines;
    }
    std::vector<std::string> lines = {
        create + EtlName(t.type, index, t.version) + " on " + on + " (" + keys + ")", "GO"};
    // A name in double quotes (ASE before 15.0) is read as one only under this setting.
    if (QuotesInDoubleQuotes(t.type, t.version) && lines.front().find('"') != std::string::npos)
        lines.insert(lines.begin(), {"set quoted_identifier on", "go"});
    return lines;
}

EtlIndexScript ScriptTableIndexes(EtlDdlHost& host, const std::string& owner, const std::string& table,
                                  const EtlIndexTarget& target) {
    EtlIndexScript out;
    const DdlServer server = host.Server();
    const DdlResult indexes =
        host.Run(EtlTableIndexesSql(server.typeCode, server.database, owner, table, server.Version()), "");
    if (!indexes.status.ok()) {
        out.errors.push_back(owner + "." + table + ": " + indexes.status.message());
        return out;
    }
    DdlRun run(host);
    for (const std::vector<OdbcRow>& set : indexes.resultSets) {
        for (const OdbcRow& row : set) {
            if (row.size() < 3 || !row[0] || !row[1] || !row[2]) continue;
            const std::string name = TrimRight(*row[0]);
            const long long indid = StrToIntDef(Trim(*row[1]), 0);
            const bool unique = (StrToIntDef(Trim(*row[2]), 0) & 2) != 0;
            const KeyColumns keys = ListIndexKeyColumns(run, owner, table, indid);
            if (!keys.status.ok()) {
                out.errors.push_back(owner + "." + table + " index " + name + ": " + keys.status.message());
                continue;
            }
            std::string text;
            for (size_t i = 0; i < keys.names.size(); ++i) {
                if (i) text += ",";
                text += EtlName(target.type, keys.names[i], target.version);
                if (i < keys.descending.size() && keys.descending[i]) text += " DESC";
            }
            const std::vector<std::string> lines = EtlIndexStatement(target, name, unique, text);
            // A name the target's client would read a line of as a command leaves the index out.
            if (Status st = CheckComposedLines(target.type, lines); !st) {
                out.errors.push_back(owner + "." + table + " index " + name +
                                     ": left out: " + st.message());
                continue;
            }
            out.lines.insert(out.lines.end(), lines.begin(), lines.end());
        }
    }
    return out;
}

namespace {

std::string KeyList(const std::string& targetType, const std::vector<OdbcRow>& rows, int version) {
    std::string list;
    for (const OdbcRow& row : rows)
        list += (list.empty() ? "" : ",") + EtlName(targetType, CellRight(row, 1), version);
    return list;
}

}  // namespace

EtlIndexScript ScriptTableConstraints(EtlDdlHost& host, const std::string& owner, const std::string& table,
                                      const EtlConstraintTarget& target) {
    EtlIndexScript out;
    const EtlIndexTarget& t = target.table;
    const bool oracle = t.type == "ORA";
    const std::string alter = "ALTER TABLE " + EtlName(t.type, t.owner, t.version) + "." +
                              EtlName(t.type, t.table, t.version) + " ADD ";
    const std::vector<std::string> end = {oracle ? ";" : "GO"};
    const DdlResult constraints = host.Run(OraTableConstraintsSql(owner, table), "");
    if (!constraints.status.ok()) {
        out.errors.push_back(owner + "." + table + ": " + constraints.status.message());
        return out;
    }
    for (const OdbcRow& c : AllRows(constraints)) {
        const std::string type = CellTrim(c, 1), name = CellRight(c, 0);
        const std::string state = OracleStateWords(Cell(c, 3), Cell(c, 4));
        std::vector<std::string> lines;
        if (type == "C") {
            const std::string condition = CellRight(c, 7);
            if (OraIsNotNullCheck(condition) || UpperCase(condition).find("NOT NULL") != std::string::npos)
                continue;
            lines = {alter + "CONSTRAINT " + EtlName(t.type, name, t.version) + " CHECK (" + condition +
                     ")"};
        } else if (type == "P" || type == "U" || type == "R") {
            const DdlResult keys = host.Run(OraConsColumnsSql(owner, name), "");
            const std::string what = type == "P"   ? " PRIMARY KEY ("
                                     : type == "U" ? " UNIQUE ("
                                                   : " FOREIGN KEY (";
            if (!keys.status.ok() || AllRows(keys).empty()) {
                out.errors.push_back(owner + "." + table + " " + name + ": its key columns cannot be read");
                continue;
            }
            lines = {alter + "CONSTRAINT " + EtlName(t.type, name, t.version) + what +
                     KeyList(t.type, AllRows(keys), t.version) + ")"};
            if (type == "R") {
                const DdlResult ref = host.Run(OraConsColumnsSql(CellRight(c, 6), CellRight(c, 5)), "");
                const std::vector<OdbcRow> refRows = AllRows(ref);
                if (!ref.status.ok() || refRows.empty()) {
                    out.errors.push_back(owner + "." + table + " " + name +
                                         ": its referenced key cannot be read");
                    continue;
                }
                const std::string refTable =
                    AffixedName(CellRight(refRows[0], 0), target.affix, target.prefix);
                lines.push_back("REFERENCES " + EtlName(t.type, t.owner, t.version) + "." +
                                EtlName(t.type, refTable, t.version) + "(" +
                                KeyList(t.type, refRows, t.version) + ")");
                // The target writes the key's action and deferral as its own dialect can, or the key
                // is left out: without them it would delete or refuse what the source's does not.
                const ReferentialClause actions =
                    ReferentialClauseFor(t.type, t.version, OraConstraintRule(c));
                if (!actions.unwritable.empty()) {
                    out.errors.push_back(owner + "." + table + " " + name +
                                         ": left out: the target has no " + UnwritableText(actions));
                    continue;
                }
                lines.insert(lines.end(), actions.lines.begin(), actions.lines.end());
            } else if (oracle) {
                const DdlResult index = host.Run(OraKeyIndexSql(owner, CellRight(c, 8), table), "");
                const std::vector<OdbcRow> rows = AllRows(index);
                if (!rows.empty() && !CellRight(rows[0], 14).empty()) {
                    std::vector<std::string> block = OraKeyIndexLines(rows[0], "");
                    block.pop_back();  // the state follows below, once
                    lines.insert(lines.end(), block.begin(), block.end());
                }
            }
            if (oracle && !state.empty()) lines.push_back(state);
        } else {
            continue;
        }
        lines.insert(lines.end(), end.begin(), end.end());
        if (Status st = CheckComposedLines(t.type, lines); !st) {
            out.errors.push_back(owner + "." + table + " " + name + ": left out: " + st.message());
            continue;
        }
        std::vector<std::string>& to = type == "R" ? out.foreignKeys : out.lines;
        to.insert(to.end(), lines.begin(), lines.end());
    }
    return out;
}

EtlIndexScript ScriptConstraintsOfTables(EtlDdlHost& host, const std::string& owner,
                                         const std::vector<std::string>& tables,
                                         const std::function<EtlConstraintTarget(const std::string&)>& target,
                                         const std::function<bool()>& stop) {
    EtlIndexScript out;
    for (const std::string& table : tables) {
        if (stop && stop()) break;
        const EtlIndexScript one = ScriptTableConstraints(host, owner, table, target(table));
        out.lines.insert(out.lines.end(), one.lines.begin(), one.lines.end());
        out.errors.insert(out.errors.end(), one.errors.begin(), one.errors.end());
        out.foreignKeys.insert(out.foreignKeys.end(), one.foreignKeys.begin(), one.foreignKeys.end());
    }
    out.lines.insert(out.lines.end(), out.foreignKeys.begin(), out.foreignKeys.end());
    out.foreignKeys.clear();
    return out;
}

std::vector<std::string> EtlUnservedBoxes(const std::string& sessionType, bool indexes, bool constraints) {
    std::vector<std::string> out;
    const bool oracle = sessionType == "ORA";
    if (indexes && oracle)
        out.push_back(
            "Include Index: the indexes of an Oracle source are not scripted; the tables are "
            "scripted without them.");
    if (constraints && !oracle)
        out.push_back(
            "Include Constraint: only the constraints of an Oracle source are scripted; the "
            "tables of this source are scripted without theirs.");
    return out;
}
