#include "design/tableconstraints.h"

#include <cctype>

#include "common/sqltext/sqlscan.h"
#include "platform/text/strings.h"
#include "schema/constraints.h"
#include "schema/ddlframe.h"
#include "schema/keycolumns.h"
#include "schema/keylist.h"
#include "schema/objecttext.h"
#include "schema/tablekeys.h"

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '@';
}

DesignConstraint Row(const std::string& type, const std::string& name, const std::string& keys,
                     const std::string& index) {
    DesignConstraint c;
    c.cells = {"", type, name, keys, index};
    return c;
}

}  // namespace

ClientDdlHost::ClientDdlHost(const DdlServer& server, Runner run) : server_(server), run_(std::move(run)) {
    settings_.stopOnFailedRead = true;
}

std::vector<std::string> MarkedBatch(const std::vector<std::string>& batch) {
    std::vector<std::string> out;
    std::string previous;
    for (const ScannedLine& scanned : ScanScript(batch, SqlDialect::TransactSql)) {
        if (GoLineCount(scanned) > 0) continue;
        const std::string& line = scanned.text;
        const std::string lower = LowerCase(Trim(line));
        if (!out.empty() && lower.rfind("select ", 0) == 0 && LowerCase(Trim(previous)) != "union")
            out.push_back("select '" + std::string(kSetMarker) + "'");
        out.push_back(line);
        previous = line;
    }
    return out;
}

DdlResult ClientDdlHost::Run(const std::vector<std::string>& batch, const std::string&) {
    DdlResult result;
    const DesignerRun run = run_(MarkedBatch(batch));
    if (!run.status.ok()) {
        result.status = run.status;
        return result;
    }
    result.resultSets.emplace_back();
    for (const std::string& line : run.rows) {
        const std::vector<std::string> fields = DesignerFields(line);
        if (fields.size() == 1 && fields[0] == kSetMarker) {
            result.resultSets.emplace_back();
            continue;
        }
        OdbcRow row;
        for (const std::string& f : fields)
            row.push_back(UpperCase(f) == "NULL" ? OdbcValue() : OdbcValue(f));
        result.resultSets.back().push_back(row);
    }
    return result;
}

std::string CheckCondition(const std::string& text) {
    std::string rest = Trim(text);
    if (UpperCase(rest).rfind("CONSTRAINT ", 0) == 0) {
        rest = Trim(rest.substr(11));
        size_t blank = rest.find(' ');
        rest = blank == std::string::npos ? std::string() : Trim(rest.substr(blank));
    }
    const size_t check = UpperCase(rest).find("CHECK");
    if (check != std::string::npos) rest = Trim(rest.substr(check + 5));
    return rest;
}

int CheckColumn(const std::vector<DesignColumn>& columns, const std::string& condition) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string name = Trim(columns[i].Cell(1));
        if (name.empty()) break;
        for (size_t at = condition.find(name); at != std::string::npos; at = condition.find(name, at + 1)) {
            const bool before = at > 0 && IsWordChar(condition[at - 1]);
            const size_t end = at + name.size();
            const bool after = end < condition.size() && IsWordChar(condition[end]);
            if (!before && !after) return static_cast<int>(i);
        }
    }
    return -1;
}

TableConstraintLoad LoadTableConstraints(DdlHost& host, const std::string& owner, const std::string& table,
                                         const std::vector<DesignColumn>& columns) {
    TableConstraintLoad out;
    DdlRun run(host);
    try {
        const KeyConstraintScope scope{owner, table};
        for (KeyConstraintKind kind : {KeyConstraintKind::Primary, KeyConstraintKind::Unique})
            for (const KeyConstraintRow& k : GatherKeyConstraints(run, kind, scope))
                out.rows.push_back(Row(kind == KeyConstraintKind::Primary ? "PRIMARY KEY" : "UNIQUE",
                                       k.name, k.keys, k.type));
        const DdlResult listed = run.Read(ConstraintListSql(run.server, owner, table), run.server.database,
                                          "constraints of " + owner + "." + table);
        for (const OdbcRow& r : AllRows(listed)) {
            const std::string name = CellTrim(r, 0);
            const char kind = ConstraintKindOf(CellTrim(r, 1));
            if (kind == 'F') {
                const DdlResult ids = run.Read(ForeignKeyIdsSql(run.server, owner, table, name),
                                               run.server.database, "foreign key " + name);
                const DdlResult refs = run.Read(ForeignKeyReferencesSql(run.server, owner, name),
                                                run.server.database, "references of " + name);
                const std::vector<OdbcRow> idRows = AllRows(ids), refRows = AllRows(refs);
                if (idRows.empty() || refRows.empty()) continue;
                const ColumnNames cols = ResolveColumnIds(run, owner, table, KeyIdsOf(idRows[0], 0));
                const std::string refTable = CellTrim(refRows[0], 0), refOwner = CellTrim(refRows[0], 1);
                std::vector<long long> refIds;
                for (size_t c = 2; c < 18; ++c)
                    if (CellInt(refRows[0], c) != 0) refIds.push_back(CellInt(refRows[0], c));
                const ColumnNames refCols = ResolveColumnIds(run, refOwner, refTable, refIds);
                std::string keys = "(" + JoinNames(run.server, cols.names) + ") REFERENCES " +
                                   run.Qualified(refOwner, refTable) + "(" +
                                   JoinNames(run.server, refCols.names) + ")";
                for (const std::string& action :
                     ReferentialClauseFor(run.server.typeCode, run.server.ScriptVersion(),
                                          ForeignKeyRuleOf(run.server, refRows[0]))
                         .lines)
                    keys += " " + action;
                out.rows.push_back(Row("FOREIGN KEY", name, keys, ""));
            } else if (kind == 'C') {
                const DdlResult text = run.Read(ObjectTextSql(ObjectIdSql(run.server, owner, name)),
                                                run.server.database, "check " + name);
                std::string joined;
                for (const std::string& line : ReadObjectText(text))
                    joined += (joined.empty() ? "" : " ") + line;
                const std::string condition = CheckCondition(joined);
                const int row = CheckColumn(columns, condition);
                if (!condition.empty() && row >= 0) out.checks.push_back({row, name, condition});
            }
        }
    } catch (const DdlStop& stop) {
        out.status = stop.status;
    }
    return out;
}
