#include "schema/orakeys.h"

#include "common/sqltext/referential.h"
#include "platform/text/strings.h"
#include "schema/oratable.h"

std::string OraKeyType(const std::string& kind) {
    if (kind == "PRIMARY KEY") return "P";
    if (kind == "UNIQUE KEY") return "U";
    if (kind == "FOREIGN KEY") return "R";
    return "";
}

std::vector<std::string> OraKeyConstraintsSql(const std::string& kind, const std::string& owner,
                                              const std::string& name, const std::string& mode) {
    const std::string type = OraKeyType(kind);
    std::vector<std::string> sql;
    if (type == "R")
        sql = {"select constraint_name,table_name,nvl(delete_rule,'NORULE'),",
               "status,validated,nvl(r_constraint_name,'NOREF'),nvl(r_owner,'NOOWNER'),search_condition,",
               "deferrable,deferred", "from all_constraints"};
    else
        sql = {"select constraint_name,table_name,nvl(delete_rule,'NORULE'),",
               "status,validated,search_condition,deferrable,deferred from all_constraints"};
    sql.push_back("where OWNER = " + QuotedStr(owner));
    if (name != "ALL" && mode != "SHOW") sql.push_back("and CONSTRAINT_NAME = " + QuotedStr(name));
    sql.push_back("and CONSTRAINT_TYPE = " + QuotedStr(type));
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraKeyConstraintIndexSql(const std::string& owner, const std::string& constraint) {
    return {"select pct_free,nvl(ini_trans,0),nvl(max_trans,0),tablespace_name,",
            "nvl(freelists,0),nvl(freelist_groups,0),buffer_pool,logging,index_name", "from all_indexes",
            "where OWNER = " + QuotedStr(owner), "and INDEX_NAME = " + QuotedStr(constraint)};
}

namespace {

std::string EnableValidate(const OdbcRow& constraint) {
    const std::string words = OracleStateWords(Cell(constraint, 3), Cell(constraint, 4));
    return words.empty() ? words : words + " ";
}

// The delete rule and deferral of a row of either form.
ReferentialRule RuleOf(const std::string& type, const OdbcRow& row) {
    const size_t deferrable = type == "R" ? 8 : 6;
    return OracleReferentialRule(Cell(row, 2), Cell(row, deferrable), Cell(row, deferrable + 1));
}

void ScriptKeyConstraint(DdlRun& run, const std::string& owner, const std::string& type,
                         const OdbcRow& row) {
    const std::string name = CellRight(row, 0), table = CellRight(row, 1);
    const std::string what = OraQualified(owner, name);
    std::vector<std::string> lines;
    std::string state;
    if (type == "R") {
        const std::string unread = OraForeignKeyLines(run, owner, table, name, RuleOf(type, row),
                                                      CellRight(row, 6), CellRight(row, 5), lines);
        if (!unread.empty()) {
            run.Unread(lines, what, unread);
            return;
        }
        if (run.settings.form == DdlForm::Explorer) {
            // A key added bare is enabled and validated: another state is said.
            const std::string words = OracleStateWords(Cell(row, 3), Cell(row, 4));
            if (!words.empty() && words != "ENABLE VALIDATE") lines.push_back(words);
            run.Out(lines);
            return;
        }
        state = EnableValidate(row);
    } else {
        DdlResult keys = run.Read(OraConsColumnsSql(owner, name), "", "key columns of " + name);
        const std::vector<OdbcRow> keyRows = AllRows(keys);
        lines = {"ALTER TABLE " + OraQualified(owner, table),
                 "ADD CONSTRAINT " + DdlName({"ORA", "", ""}, name),
                 (type == "P" ? "PRIMARY KEY (" : "UNIQUE (") + OraColumnList(keyRows, 1) + ")"};
        const std::string deferral = OracleDeferralWords(RuleOf(type, row));
        if (!deferral.empty()) lines.push_back(deferral);
        if (keyRows.empty()) {
            run.Unread(lines, what, "key columns not read");
            return;
        }
        DdlResult index = run.Read(OraKeyConstraintIndexSql(owner, name), "", "index of " + name);
        if (run.settings.form == DdlForm::Explorer) {
            // The explorer's layout: the index attributes, then one line of LOGGING, ENABLE and
            // VALIDATE words (empty when none applies).
            for (const OdbcRow& ix : AllRows(index)) {
                if (CellRight(ix, 3).empty()) continue;
                lines.insert(
                    lines.end(),
                    {"USING INDEX PCTFREE " + CellTrim(ix, 0), "            INITRANS " + CellTrim(ix, 1),
                     "            MAXTRANS " + CellTrim(ix, 2),
                     "            TABLESPACE " + DdlName({"ORA", "", ""}, CellRight(ix, 3)),
                     (CellTrim(ix, 7) == "YES" ? "LOGGING " : "") + EnableValidate(row)});
            }
            run.Out(lines);
            return;
        }
        for (const OdbcRow& ix : AllRows(index)) {
            lines.push_back("USING INDEX PCTFREE " + CellTrim(ix, 0));
            lines.push_back("            INITRANS " + CellTrim(ix, 1));
            lines.push_back("            MAXTRANS " + CellTrim(ix, 2));
            // A partitioned key index has no tablespace of its own.
            if (!CellIsNull(ix, 3) && !CellRight(ix, 3).empty())
                lines.push_back("            TABLESPACE " + DdlName({"ORA", "", ""}, CellRight(ix, 3)));
            if (type == "U") {
                if (!CellIsNull(ix, 6))
                    lines.push_back("            STORAGE ( BUFFER_POOL " + CellTrim(ix, 6) + ")");
                lines.push_back((CellTrim(ix, 7) == "YES" ? "LOGGING " : "") + EnableValidate(row));
            } else if (CellTrim(ix, 7) == "YES") {
                state = "LOGGING ";
            }
        }
        if (type == "P") {
            std::string words = EnableValidate(row);
            // ENABLE takes the place of LOGGING; a disabled key keeps it before VALIDATE.
            state = CellTrim(row, 3) == "ENABLED" ? words : state + words;
        }
    }
    if (!state.empty()) lines.push_back(state);
    run.Out(lines);
    OraEndStatement(run);
}

}  // namespace

Status ScriptOraKeyConstraint(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection selection = host.Selection();
        const std::string owner = Trim(selection.owner);
        const std::string& mode = selection.mode;
        const std::string type = OraKeyType(selection.kind);
        DdlResult result = run.Read(OraKeyConstraintsSql(selection.kind, owner, selection.name, mode), "",
                                    "constraints of " + owner);
        const std::vector<OdbcRow> rows = AllRows(result);
        if (mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string name = CellRight(rows[i], 0), table = CellRight(rows[i], 1);
            if (mode == "DROP") {
                run.Out("ALTER TABLE " + OraQualified(owner, table) + " DROP CONSTRAINT " +
                        DdlName({"ORA", "", ""}, name) + ";");
            } else if (mode == "CREATE") {
                ScriptKeyConstraint(run, owner, type, rows[i]);
            } else {
                continue;
            }
            run.EndObject(owner, type == "U" ? name : table + "." + name);
        }
    });
}
