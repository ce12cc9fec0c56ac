#include "schema/oraviews.h"

#include <cctype>

#include "platform/text/strings.h"
#include "schema/oratable.h"

namespace {

std::vector<std::string> Filtered(std::vector<std::string> sql, const std::string& ownerColumn,
                                  const std::string& nameColumn, const std::string& owner,
                                  const std::string& name, const std::string& mode) {
    sql.push_back("where " + ownerColumn + " = " + QuotedStr(owner));
    if (name != "ALL" && mode != "SHOW") sql.push_back("and " + nameColumn + " = " + QuotedStr(name));
    return sql;
}

bool ListNames(DdlHost& host, const std::string& mode, const std::vector<OdbcRow>& rows, size_t column) {
    if (mode != "SHOW") return false;
    std::vector<std::string> names;
    for (const OdbcRow& row : rows)
        if (!CellRight(row, column).empty()) names.push_back(CellRight(row, column));
    if (!names.empty()) host.ShowNames(names);
    return true;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Past one name part at i: quoted, or letters, digits, "_", "$", "#".
size_t SkipPart(const std::string& s, size_t i) {
    if (i < s.size() && s[i] == '"') {
        size_t end = s.find('"', i + 1);
        return end == std::string::npos ? s.size() : end + 1;
    }
    while (i < s.size() &&
           (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$' || s[i] == '#'))
        ++i;
    return i;
}

}  // namespace

std::vector<std::string> OraViewsSql(const std::string& owner, const std::string& name,
                                     const std::string& mode) {
    const bool text = mode != "SHOW" && mode != "DROP";
    std::vector<std::string> sql =
        Filtered({text ? "select view_name,text" : "select view_name", "from all_views"}, "OWNER",
                 "VIEW_NAME", owner, name, mode);
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraViewColumnsSql(const std::string& owner, const std::string& view) {
    return {"select column_name from all_tab_columns", "where OWNER = " + QuotedStr(owner),
            "and TABLE_NAME = " + QuotedStr(view), "order by column_id"};
}

std::vector<std::string> OraTriggersSql(const std::string& owner, const std::string& name,
                                        const std::string& mode) {
    // The body is a LONG: it comes last, as the driver fetches long values after the others.
    std::vector<std::string> sql = Filtered(
        {mode == "SHOW" ? "select trigger_name" : "select trigger_name,status,description,trigger_body",
         "from all_triggers"},
        "OWNER", "TRIGGER_NAME", owner, name, mode);
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraCheckConstraintsSql(const std::string& owner, const std::string& name,
                                                const std::string& mode) {
    std::vector<std::string> sql =
        Filtered({"select constraint_name,table_name,search_condition", "from all_constraints"}, "OWNER",
                 "CONSTRAINT_NAME", owner, name, mode);
    sql.push_back("and CONSTRAINT_TYPE = 'C'");
    sql.push_back("order by 2,1");
    return sql;
}

std::vector<std::string> OraTableCommentsSql(const std::string& owner, const std::string& name,
                                             const std::string& mode) {
    std::vector<std::string> sql = {"select table_name,comments", "from all_tab_comments",
                                    "where OWNER = " + QuotedStr(owner), "and TABLE_TYPE = 'TABLE'"};
    if (name != "ALL" && mode != "SHOW") sql.push_back("and TABLE_NAME = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraColumnCommentsSql(const std::string& owner, const std::string& table) {
    return {"select c.column_name,c.comments",
            "from all_col_comments c, all_tab_columns t",
            "where c.OWNER = " + QuotedStr(owner),
            "and c.TABLE_NAME = " + QuotedStr(table),
            "and t.owner = c.owner and t.table_name = c.table_name and t.column_name = c.column_name",
            "order by t.column_id"};
}

std::vector<std::string> OraTextLines(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    std::vector<std::string> lines;
    size_t start = begin;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos || lf >= end) {
            lines.push_back(text.substr(start, end - start));
            break;
        }
        size_t stop = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(text.substr(start, stop - start));
        start = lf + 1;
    }
    return lines;
}

std::string OraStripTriggerName(const std::string& description) {
    size_t i = 0;
    while (i < description.size() && IsBlank(description[i])) ++i;
    size_t after = SkipPart(description, i);
    if (after < description.size() && description[after] == '.') after = SkipPart(description, after + 1);
    if (after == i) return description;
    return description.substr(after);
}

std::vector<std::string> OraViewLines(const std::string& owner, const std::string& view,
                                      const std::vector<OdbcRow>& columns, const std::string& text) {
    std::vector<std::string> lines = {"CREATE OR REPLACE VIEW " + OraQualified(owner, view), "("};
    for (size_t i = 0; i < columns.size(); ++i)
        lines.push_back(OraQualified("", CellRight(columns[i], 0)) + (i + 1 < columns.size() ? "," : ""));
    lines.push_back(")");
    lines.push_back("AS");
    for (const std::string& line : OraTextLines(text)) lines.push_back(line);
    return OraBlankLinesAllowed(lines);
}

Status ScriptOraView(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        const std::string owner = Trim(sel.owner);
        const std::vector<OdbcRow> rows =
            AllRows(run.Read(OraViewsSql(owner, sel.name, sel.mode), "", "views of " + owner));
        if (ListNames(host, sel.mode, rows, 0)) return;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string view = CellRight(rows[i], 0);
            const std::string object = OraQualified(owner, view);
            if (sel.mode == "CREATE") {
                if (run.StoredTextPasses(OraTextLines(Cell(rows[i], 1)), {}, "view " + object)) {
                    const std::vector<OdbcRow> columns =
                        AllRows(run.Read(OraViewColumnsSql(owner, view), "", "columns of view " + view));
                    run.Out(OraViewLines(owner, view, columns, Cell(rows[i], 1)));
                    OraEndStatement(run);
                }
            } else if (sel.mode == "DROP") {
                run.Out("DROP VIEW " + object + " CASCADE CONSTRAINTS;");
            } else if (sel.mode == "GRANT") {
                run.Out({"GRANT SELECT ON " + object + " TO " + OraGrantee(sel.grantee), "/"});
                continue;
            } else if (sel.mode == "REVOKE") {
                run.Out({"REVOKE SELECT ON " + object + " FROM " + OraGrantee(sel.grantee), "/"});
                continue;
            } else {
                continue;
            }
            run.EndObject(owner, view);
        }
    });
}

Status ScriptOraTrigger(DdlHost& host) {
    DdlRun run(host);
    const bool schema = run.settings.form == DdlForm::Schema;
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        const std::string owner = Trim(sel.owner);
        const std::vector<OdbcRow> rows =
            AllRows(run.Read(OraTriggersSql(owner, sel.name, sel.mode), "", "triggers of " + owner));
        if (ListNames(host, sel.mode, rows, 0)) return;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string name = CellRight(rows[i], 0);
            const std::string object = OraQualified(owner, name);
            if (sel.mode == "CREATE") {
                std::vector<std::string> stored = OraTextLines(Cell(rows[i], 2));
                const std::vector<std::string> body = OraTextLines(Cell(rows[i], 3));
                stored.insert(stored.end(), body.begin(), body.end());
                if (!run.StoredTextPasses(stored, {}, "trigger " + object, true)) {
                    run.EndObject(owner, name);
                    continue;
                }
                std::vector<std::string> description = OraTextLines(Cell(rows[i], 2));
                if (schema) {
                    // owner.name takes the place of the name the description starts with; the timing
                    // and event on the same line stay.
                    std::string rest = OraStripTriggerName(description[0]);
                    description[0] = "CREATE OR REPLACE TRIGGER " + object + rest;
                    if (Trim(rest).empty()) description[0] = TrimRight(description[0]);
                } else {
                    description[0] = "CREATE OR REPLACE TRIGGER " + description[0];
                }
                run.Out(description);
                run.Out(OraTextLines(Cell(rows[i], 3)));
                if (CellTrim(rows[i], 1) == "DISABLED") {
                    run.Out({"/", "ALTER TRIGGER " + object + " DISABLE"});
                }
                OraEndStatement(run);
            } else if (sel.mode == "DROP") {
                run.Out("DROP TRIGGER " + object + ";");
            } else {
                continue;
            }
            run.EndObject(owner, name);
        }
    });
}

Status ScriptOraCheckConstraints(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        const std::string owner = Trim(sel.owner);
        const std::vector<OdbcRow> rows = AllRows(run.Read(
            OraCheckConstraintsSql(owner, sel.name, sel.mode), "", "check constraints of " + owner));
        if (ListNames(host, sel.mode, rows, 0)) return;
        if (sel.mode != "CREATE") return;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string name = CellRight(rows[i], 0), table = CellRight(rows[i], 1);
            std::vector<std::string> lines = {"ALTER TABLE " + OraQualified(owner, table),
                                              "ADD CONSTRAINT " + OraQualified("", name)};
            std::vector<std::string> condition = OraTextLines(Cell(rows[i], 2));
            if (!run.StoredTextPasses(condition, {}, "check constraint " + OraQualified(owner, name))) {
                run.EndObject(owner, table + "." + name);
                continue;
            }
            condition.front() = "CHECK (" + condition.front();
            condition.back() += ")";
            lines.insert(lines.end(), condition.begin(), condition.end());
            run.Out(OraBlankLinesAllowed(lines));
            OraEndStatement(run);
            run.EndObject(owner, table + "." + name);
        }
    });
}

Status ScriptOraComments(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        const std::string owner = Trim(sel.owner);
        const std::vector<OdbcRow> rows = AllRows(
            run.Read(OraTableCommentsSql(owner, sel.name, sel.mode), "", "table comments of " + owner));
        if (ListNames(host, sel.mode, rows, 0)) return;
        if (sel.mode != "CREATE") return;
        // A comment is a literal: quotes doubled, '' for none.
        auto literal = [](const OdbcRow& row, size_t i) {
            return QuotedStr(CellIsNull(row, i) ? "" : Cell(row, i));
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string table = CellRight(rows[i], 0);
            if (table.empty()) continue;
            const std::string object = OraQualified(owner, table);
            run.Out({"COMMENT ON TABLE " + object + " IS", literal(rows[i], 1), "/"});
            const std::vector<OdbcRow> columns =
                AllRows(run.Read(OraColumnCommentsSql(owner, table), "", "column comments of " + table));
            for (const OdbcRow& column : columns)
                run.Out(
                    {"COMMENT ON COLUMN " + object + "." + OraQualified("", CellRight(column, 0)) + " IS",
                     literal(column, 1), "/"});
        }
    });
}

std::vector<std::string> OraMViewsSql(const std::string& owner, const std::string& name,
                                      const std::string& mode) {
    // The query is a LONG: last, and only where it is written.
    std::vector<std::string> sql = Filtered(
        {mode == "CREATE" ? "select mview_name,build_mode,use_no_index,refresh_method,refresh_mode,"
                            "rewrite_enabled,query"
                          : "select mview_name",
         "from all_mviews"},
        "OWNER", "MVIEW_NAME", owner, name, mode);
    sql.push_back("order by 1");
    return sql;
}

std::vector<std::string> OraMViewTableSql(const std::string& owner, const std::string& mview) {
    return {"select tablespace_name,pct_free,pct_used,max_trans,initial_extent,next_extent,",
            "min_extents,max_extents,pct_increase,freelists,freelist_groups", "from all_tables",
            "where OWNER = " + QuotedStr(owner), "and TABLE_NAME = " + QuotedStr(mview)};
}

std::vector<std::string> OraMViewIndexSql(const std::string& owner, const std::string& mview) {
    return {"select index_name,tablespace_name,pct_free,ini_trans,max_trans,initial_extent,next_extent,",
            "min_extents,max_extents,freelists,freelist_groups",
            "from all_indexes",
            "where TABLE_OWNER = " + QuotedStr(owner),
            "and TABLE_NAME = " + QuotedStr(mview),
            "order by 1"};
}

std::vector<std::string> OraMViewRefreshSql(const std::string& owner, const std::string& mview) {
    return {"select to_char(next_date,'YYYY-MM-DD HH24:MI:SS'),interval", "from all_refresh_children",
            "where OWNER = " + QuotedStr(owner), "and NAME = " + QuotedStr(mview)};
}

namespace {

// "word value" for a cell that holds one; a NULL leaves the clause out.
void Clause(std::vector<std::string>& lines, const std::string& word, const OdbcRow& row, size_t i,
            bool zeroToo = true) {
    if (CellIsNull(row, i) || CellTrim(row, i).empty()) return;
    if (!zeroToo && CellTrim(row, i) == "0") return;
    lines.push_back(word + CellTrim(row, i));
}

void SizeClause(std::vector<std::string>& lines, const std::string& word, const OdbcRow& row, size_t i) {
    if (CellIsNull(row, i) || CellTrim(row, i).empty()) return;
    lines.push_back(word + std::to_string(OraKilobytes(CellInt(row, i))) + "K");
}

// The STORAGE line with the initial extent on it, or alone when the extent is NULL.
void StorageHead(std::vector<std::string>& lines, const std::string& head, const OdbcRow& row, size_t i) {
    if (CellIsNull(row, i) || CellTrim(row, i).empty())
        lines.push_back("STORAGE (");
    else
        lines.push_back(head + std::to_string(OraKilobytes(CellInt(row, i))) + "K");
}

}  // namespace

std::vector<std::string> OraMViewLines(const std::string& owner, const OdbcRow& mview, const OdbcRow* table,
                                       const OdbcRow* index, const OdbcRow* refresh) {
    std::vector<std::string> lines = {"CREATE MATERIALIZED VIEW " +
                                      OraQualified(owner, CellRight(mview, 0))};
    // A prebuilt one is made over its table as it stands: no storage of its own.
    const bool prebuilt = CellTrim(mview, 1) == "PREBUILT";
    if (prebuilt) lines.push_back("ON PREBUILT TABLE");
    if (table && !prebuilt) {
        Clause(lines, "PCTFREE ", *table, 1);
        Clause(lines, "PCTUSED ", *table, 2);
        Clause(lines, "MAXTRANS ", *table, 3);
        StorageHead(lines, "STORAGE (INITIAL  ", *table, 4);
        SizeClause(lines, "         NEXT ", *table, 5);
        Clause(lines, "         MINEXTENTS ", *table, 6);
        Clause(lines, "         MAXEXTENTS ", *table, 7);
        Clause(lines, "         PCTINCREASE ", *table, 8);
        Clause(lines, "         FREELISTS ", *table, 9, false);
        Clause(lines, "         FREELIST GROUPS ", *table, 10, false);
        lines.push_back("         )");
        if (!CellRight(*table, 0).empty())
            lines.push_back("TABLESPACE " + OraQualified("", CellRight(*table, 0)));
    }
    if (!prebuilt && !CellTrim(mview, 1).empty()) lines.push_back("BUILD " + CellTrim(mview, 1));
    if (CellTrim(mview, 2) == "N") {
        lines.push_back("USING INDEX");
        if (index) {
            if (!CellRight(*index, 1).empty())
                lines.push_back("TABLESPACE " + OraQualified("", CellRight(*index, 1)));
            Clause(lines, "PCTFREE ", *index, 2);
            Clause(lines, "INITRANS ", *index, 3);
            Clause(lines, "MAXTRANS ", *index, 4);
            StorageHead(lines, "STORAGE (INITIAL ", *index, 5);
            SizeClause(lines, "         NEXT ", *index, 6);
            Clause(lines, "         MINEXTENTS ", *index, 7);
            Clause(lines, "         MAXEXTENTS ", *index, 8);
            Clause(lines, "         FREELISTS ", *index, 9, false);
            Clause(lines, "         FREELIST GROUPS ", *index, 10, false);
            lines.push_back("        )");
        }
    }
    if (CellTrim(mview, 3) == "NEVER" || CellTrim(mview, 4) == "NEVER") {
        lines.push_back("NEVER REFRESH");
    } else {
        lines.push_back("REFRESH " + CellTrim(mview, 3));
        lines.push_back("ON " + CellTrim(mview, 4));
        // The schedule: the next refresh as it stands, then its interval as the server keeps it.
        if (refresh && !CellTrim(*refresh, 0).empty())
            lines.push_back("START WITH to_date(" + QuotedStr(CellTrim(*refresh, 0)) +
                            ",'YYYY-MM-DD HH24:MI:SS')");
        if (refresh && !CellTrim(*refresh, 1).empty()) {
            std::vector<std::string> next = OraTextLines(Trim(Cell(*refresh, 1)));
            if (!next.empty()) next.front() = "NEXT " + next.front();
            lines.insert(lines.end(), next.begin(), next.end());
        }
    }
    if (CellTrim(mview, 5) == "Y") lines.push_back("ENABLE QUERY REWRITE ");
    lines.push_back("AS ");
    for (const std::string& line : OraTextLines(Cell(mview, 6))) lines.push_back(line);
    return OraBlankLinesAllowed(lines);
}

Status ScriptOraMView(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection sel = host.Selection();
        const std::string owner = Trim(sel.owner);
        const std::vector<OdbcRow> rows = AllRows(
            run.Read(OraMViewsSql(owner, sel.name, sel.mode), "", "materialized views of " + owner));
        if (ListNames(host, sel.mode, rows, 0)) return;
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string name = CellRight(rows[i], 0);
            const std::string object = OraQualified(owner, name);
            if (sel.mode == "CREATE") {
                if (!run.StoredTextPasses(OraTextLines(Cell(rows[i], 6)), {}, "materialized view " + object)) {
                    run.EndObject(owner, name);
                    continue;
                }
                const std::vector<OdbcRow> tables =
                    AllRows(run.Read(OraMViewTableSql(owner, name), "", "storage of " + name));
                std::vector<OdbcRow> indexes;
                if (CellTrim(rows[i], 2) == "N")
                    indexes = AllRows(run.Read(OraMViewIndexSql(owner, name), "", "index of " + name));
                const std::vector<OdbcRow> refresh =
                    AllRows(run.Read(OraMViewRefreshSql(owner, name), "", "refresh of " + name));
                run.Out(OraMViewLines(owner, rows[i], tables.empty() ? nullptr : &tables[0],
                                      indexes.empty() ? nullptr : &indexes[0],
                                      refresh.empty() ? nullptr : &refresh[0]));
                OraEndStatement(run);
            } else if (sel.mode == "DROP") {
                run.Out("DROP MATERIALIZED VIEW " + object + ";");
            } else if (sel.mode == "GRANT") {
                run.Out({"GRANT SELECT ON " + object + " TO " + OraGrantee(sel.grantee), "/"});
            } else if (sel.mode == "REVOKE") {
                run.Out({"REVOKE SELECT ON " + object + " FROM " + OraGrantee(sel.grantee), "/"});
            } else {
                continue;
            }
            run.EndObject(owner, name);
        }
    });
}
