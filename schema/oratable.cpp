#include "schema/oratable.h"

#include <regex>

#include "common/sqltext/columntype.h"
#include "common/sqltext/referential.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/grants.h"

namespace {

const DdlServer kOracle{"ORA", "", ""};

std::string OraName(const std::string& name) { return DdlName(kOracle, name); }

// A numeric cell that holds a value: NULL, empty and "0" write nothing.
bool HasValue(const OdbcRow& row, size_t i) { return CellInt(row, i) != 0; }

}  // namespace

void OraEndStatement(DdlRun& run) {
    if (run.settings.form == DdlForm::Schema) run.Out("/");
}

long long OraKilobytes(long long bytes) { return bytes > 0 ? bytes / 1024 : bytes; }

std::string OraQualified(const std::string& owner, const std::string& name) {
    return DdlQualified(kOracle, owner, name);
}

std::string OraGrantee(const std::string& grantee) {
    const std::string name = Trim(grantee);
    return name.empty() ? name : OraName(name);
}

std::vector<std::string> OraConsColumnsSql(const std::string& owner, const std::string& constraint) {
    return {"select table_name,column_name,owner", "from all_cons_columns",
            "where CONSTRAINT_NAME = " + QuotedStr(constraint), "and OWNER = " + QuotedStr(owner),
            "order by position"};
}

std::string OraColumnList(const std::vector<OdbcRow>& rows, size_t column) {
    std::string list;
    for (const OdbcRow& row : rows) list += (list.empty() ? "" : ",") + OraName(CellRight(row, column));
    return list;
}

std::string OraForeignKeyLines(DdlRun& run, const std::string& owner, const std::string& table,
                               const std::string& name, const ReferentialRule& rule,
                               const std::string& refOwner, const std::string& refName,
                               std::vector<std::string>& lines) {
    DdlResult keys = run.Read(OraConsColumnsSql(owner, name), "", "key columns of " + name);
    const std::vector<OdbcRow> keyRows = AllRows(keys);
    lines = {"ALTER TABLE " + OraQualified(owner, table), "ADD CONSTRAINT " + OraName(name),
             "FOREIGN KEY (" + OraColumnList(keyRows, 1) + ")"};
    if (keyRows.empty()) return "key columns not read";
    DdlResult referenced =
        run.Read(OraConsColumnsSql(refOwner, refName), "", "referenced key columns of " + name);
    const std::vector<OdbcRow> refRows = AllRows(referenced);
    if (refRows.empty()) {
        lines.push_back("REFERENCES " + OraQualified(refOwner, refName));
        return "referenced key " + refOwner + "." + refName + " cannot be read";
    }
    lines.push_back("REFERENCES " + OraQualified(CellRight(refRows[0], 2), CellRight(refRows[0], 0)) + "(" +
                    OraColumnList(refRows, 1) + ")");
    const ReferentialClause actions = ReferentialClauseFor("ORA", run.server.Version(), rule);
    lines.insert(lines.end(), actions.lines.begin(), actions.lines.end());
    return {};
}

std::vector<std::string> OraTablesSql(const std::string& owner, const std::string& name,
                                      const std::string& mode, int version) {
    std::vector<std::string> sql = {
        "select table_name,tablespace_name,logging,nvl(pct_free,0),",
        "nvl(pct_used,0),nvl(ini_trans,0),nvl(max_trans,0),nvl(initial_extent,0),nvl(next_extent,0),",
        "nvl(min_extents,0),nvl(max_extents,0),nvl(pct_increase,0),nvl(freelists,0),nvl(freelist_groups,0),"
        "cache,monitoring,buffer_pool,temporary,duration,partitioned,iot_type",
        "from all_tables", "where OWNER = " + QuotedStr(owner),
        // An index-organized table's overflow and mapping tables come with it.
        "and (iot_type is null or iot_type = 'IOT')"};
    // From 10g a dropped table waits in the recycle bin under a BIN$ name: it is no table to script.
    if (version >= 100) sql.push_back("and dropped = 'NO'");
    if (name != "ALL" && mode != "SHOW") sql.push_back("and TABLE_NAME = " + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

std::string OraUnscriptableTable(const OdbcRow& table) {
    if (CellTrim(table, 19) == "YES") return "partitioned table: its partitions are not scripted";
    if (CellTrim(table, 20) == "IOT") return "index-organized table: not scripted as one";
    return {};
}

std::vector<std::string> OraTableColumnsSql(const std::string& owner, const std::string& table, int version) {
    // Precision and scale as the dictionary has them: a NULL is no measure (NUMBER(*,2), a floating
    // NUMBER), which 0 would turn into another type.
    const OracleColumnView view = OracleColumnViewOf(version);
    std::vector<std::string> q = {"select column_name,data_type,data_length,data_precision,",
                                  "data_scale,nullable,char_length,char_used,data_default," + view.virtualFlag + "," +
                                      view.identityType + " from " + view.from,
                                  "where OWNER = " + QuotedStr(owner), "and TABLE_NAME = " + QuotedStr(table)};
    if (version >= 102) {
        // An encrypted column (10g Release 2 on): its algorithm and salt.
        const std::string c = version < 110 ? "all_tab_columns" : "c";
        const std::string of = " from all_encrypted_columns e where e.owner = " + c +
                               ".owner and e.table_name = " + c + ".table_name and e.column_name = " + c +
                               ".column_name)";
        q[1] = "data_scale,nullable,char_length,char_used,data_default," + view.virtualFlag + "," +
               view.identityType + ",";
        q.insert(q.begin() + 2,
                 "(select e.encryption_alg" + of + ",(select e.salt" + of + " from " + view.from);
    }
    if (!view.visibleOnly.empty()) q.push_back(view.visibleOnly);
    q.push_back("order by column_id");
    return q;
}

std::vector<std::string> OraTableConstraintsSql(const std::string& owner, const std::string& table) {
    return {"select constraint_name,constraint_type,nvl(delete_rule,'NORULE'),status,",
            "validated,nvl(r_constraint_name,'NOREF'),nvl(r_owner,'NOOWNER'),search_condition,index_name,",
            "deferrable,deferred",
            "from all_constraints",
            "where OWNER = " + QuotedStr(owner),
            "and TABLE_NAME = " + QuotedStr(table),
            "order by 2,1"};
}

std::vector<std::string> OraKeyIndexSql(const std::string& owner, const std::string& index,
                                        const std::string& table) {
    return {"select index_name,tablespace_name,pct_free,nvl(ini_trans,0),",
            "nvl(max_trans,0),nvl(initial_extent,0),nvl(next_extent,0),",
            "nvl(min_extents,0),nvl(max_extents,0),nvl(pct_increase,0),nvl(freelists,0),",
            "logging,uniqueness,table_owner,table_name,index_type,freelist_groups,buffer_pool",
            "from all_indexes",
            "where OWNER = " + QuotedStr(owner),
            "and  INDEX_NAME = " + QuotedStr(index),
            "and  TABLE_NAME = " + QuotedStr(table)};
}

ColumnType OraColumnModel(const OdbcRow& column) {
    // No Oracle type has a precision of 0: a 0 there is a NULL read through nvl.
    const std::optional<int> precision =
        CellIsNull(column, 3) || CellInt(column, 3) == 0 ? std::nullopt
                                                          : std::optional<int>(static_cast<int>(CellInt(column, 3)));
    const std::optional<int> scale =
        CellIsNull(column, 4) ? std::nullopt : std::optional<int>(static_cast<int>(CellInt(column, 4)));
    ColumnType type = OracleCatalogueType(CellRight(column, 1), CellInt(column, 2), precision, scale,
                                          CellInt(column, 6), CellTrim(column, 7));
    type.nullable = CellTrim(column, 5) != "N";
    // The dictionary keeps the default as typed, often with a trailing line break.
    const std::string expression = Trim(Cell(column, 8));
    if (CellTrim(column, 9) == "YES") {
        type.computed = expression;
    } else if (!CellTrim(column, 10).empty()) {
        // Its default is the identity's own sequence, which a new table gets anew.
        type.identity = true;
        type.identityByDefault = CellTrim(column, 10).rfind("BY DEFAULT", 0) == 0;
    } else {
        type.defaultExpr = expression;
    }
    type.encrypt = OraEncryptClause(Cell(column, 11), Cell(column, 12));
    return type;
}

std::string OraEncryptClause(const std::string& algorithm, const std::string& salt) {
    const std::string shown = UpperCase(Trim(algorithm));
    if (shown.empty()) return "";
    // The dictionary names the algorithm in words ("AES 192 bits key"); the clause by its short name.
    std::string name;
    if (shown.rfind("3 KEY TRIPLE DES 168", 0) == 0) {
        name = "3DES168";
    } else {
        const size_t blank = shown.find(' ');
        const size_t bits = shown.find(" BITS");
        if (blank != std::string::npos && bits != std::string::npos && bits > blank)
            name = shown.substr(0, blank) + Trim(shown.substr(blank + 1, bits - blank - 1));
    }
    std::string clause = "ENCRYPT";
    if (!name.empty() &&
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos)
        clause += " USING " + QuotedStr(name);
    if (UpperCase(Trim(salt)) == "NO") clause += " NO SALT";
    return clause;
}

std::string OraColumnType(const OdbcRow& column) { return ColumnTypeSql("ORA", OraColumnModel(column)); }

std::string OraColumnTail(const OdbcRow& column) { return ColumnTailSql("ORA", OraColumnModel(column)); }

bool OraTemporary(const OdbcRow& table) { return CellTrim(table, 17) == "Y"; }

std::string OraOnCommitLine(const OdbcRow& table) {
    return CellTrim(table, 18) == "SYS$SESSION" ? "ON COMMIT PRESERVE ROWS" : "ON COMMIT DELETE ROWS";
}

std::vector<std::string> OraBlankLinesAllowed(std::vector<std::string> lines) {
    for (const std::string& line : lines) {
        if (!Trim(line).empty()) continue;
        lines.insert(lines.begin(), "SET SQLBLANKLINES ON");
        break;
    }
    return lines;
}

std::vector<std::string> OraColumnLines(const std::vector<OdbcRow>& columns) {
    struct Entry {
        std::string name, type, nullability;
    };
    std::vector<Entry> entries;
    size_t nameWidth = 0, typeWidth = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        Entry entry{OraName(CellRight(columns[i], 0)), OraColumnType(columns[i]), OraColumnTail(columns[i])};
        if (i + 1 < columns.size()) entry.nullability += ",";
        nameWidth = std::max(nameWidth, entry.name.size());
        typeWidth = std::max(typeWidth, entry.type.size());
        entries.push_back(entry);
    }
    std::vector<std::string> lines;
    for (const Entry& e : entries)
        lines.push_back(PadRight(e.name, nameWidth + 2) + " " + PadRight(e.type, typeWidth + 2) + "     " +
                        e.nullability);
    return lines;
}

bool OraIsNotNullCheck(const std::string& condition) {
    static const std::regex notNull("^\"[^\"]+\" IS NOT NULL$");
    return std::regex_match(Trim(condition), notNull);
}

std::vector<std::string> OraKeyIndexLines(const OdbcRow& index, const std::string& state) {
    return {"USING INDEX",
            "PCTFREE " + CellTrim(index, 2),
            "INITRANS " + CellTrim(index, 3),
            "MAXTRANS " + CellTrim(index, 4),
            "STORAGE (INITIAL  " + std::to_string(OraKilobytes(CellInt(index, 5))) + "K",
            "         NEXT " + std::to_string(OraKilobytes(CellInt(index, 6))) + "K",
            "         MINEXTENTS " + CellTrim(index, 7),
            "         MAXEXTENTS " + CellTrim(index, 8),
            "         PCTINCREASE " + CellTrim(index, 9),
            "         )",
            "TABLESPACE " + OraName(CellRight(index, 1)),
            state};
}

std::vector<std::string> OraTableClauseLines(const OdbcRow& table) {
    // A global temporary table takes no storage: its rows live in the temporary tablespace.
    if (OraTemporary(table)) return {OraOnCommitLine(table)};
    std::vector<std::string> lines;
    // A table without a tablespace (partitioned, temporary) takes none: "TABLESPACE ??" does not parse.
    if (!CellRight(table, 1).empty()) lines.push_back("TABLESPACE " + OraName(CellRight(table, 1)));
    const char* words[] = {"PCTFREE ", "PCTUSED ", "INITRANS ", "MAXTRANS "};
    for (size_t i = 0; i < 4; ++i)
        if (HasValue(table, 3 + i)) lines.push_back(words[i] + CellTrim(table, 3 + i));
    auto extent = [&](const std::string& word, size_t i) {
        long long bytes = CellInt(table, i);
        return word + (bytes != 0 ? std::to_string(OraKilobytes(bytes)) + "K" : std::string("0"));
    };
    lines.push_back(extent("STORAGE ( INITIAL ", 7));
    lines.push_back(extent("NEXT ", 8));
    lines.push_back("MINEXTENTS " + CellTrim(table, 9));
    lines.push_back("MAXEXTENTS " + CellTrim(table, 10));
    lines.push_back("PCTINCREASE " + CellTrim(table, 11));
    if (HasValue(table, 12)) lines.push_back("FREELISTS " + CellTrim(table, 12));
    if (HasValue(table, 13)) lines.push_back("FREELIST GROUPS " + CellTrim(table, 13));
    const std::string pool = CellTrim(table, 16);
    if (!pool.empty() && pool != "DEFAULT" && !CellIsNull(table, 16))
        lines.push_back("BUFFER_POOL " + pool);
    lines.push_back("   ) ");
    if (CellTrim(table, 2) == "YES") lines.push_back("LOGGING");
    lines.push_back(CellTrim(table, 14) == "Y" ? "CACHE " : "NOCACHE ");
    if (CellTrim(table, 15) == "YES") lines.push_back("MONITORING");
    return lines;
}

ReferentialRule OraConstraintRule(const OdbcRow& constraint) {
    return OracleReferentialRule(Cell(constraint, 2), Cell(constraint, 9), Cell(constraint, 10));
}

namespace {

// ",CONSTRAINT name ..." with the constraint's deferral after it, where it has one.
std::string WithDeferral(const std::string& clause, const OdbcRow& constraint) {
    const std::string words = OracleDeferralWords(OraConstraintRule(constraint));
    return words.empty() ? clause : clause + " " + words;
}

std::string StateText(const OdbcRow& constraint) {
    return OracleStateWords(Cell(constraint, 3), Cell(constraint, 4));
}

// A foreign key of a table, kept for the end of the run: a table may refer to one scripted after
// it, and two tables may refer to each other. Each statement ends with "/"; the schema window's
// also carries the key's state words.
void DeferForeignKey(DdlRun& run, const std::string& owner, const std::string& table,
                     const OdbcRow& constraint, std::vector<std::string>& foreignKeys) {
    const std::string name = CellRight(constraint, 0);
    std::vector<std::string> lines;
    const std::string unread =
        OraForeignKeyLines(run, owner, table, name, OraConstraintRule(constraint), CellRight(constraint, 6),
                           CellRight(constraint, 5), lines);
    if (!unread.empty()) {
        const std::string what = OraQualified(owner, name);
        lines = CommentedOut(lines);
        lines.push_back(LineComment(what + ": " + unread));
        run.Error(what + ": " + unread);
    } else {
        const std::string state = StateText(constraint);
        // The explorer says a state only where it is not the one a bare add gives.
        if (!state.empty() && (run.settings.form == DdlForm::Schema || state != "ENABLE VALIDATE"))
            lines.push_back(state);
        lines.push_back("/");
    }
    foreignKeys.insert(foreignKeys.end(), lines.begin(), lines.end());
}

void ScriptKey(DdlRun& run, const std::string& owner, const std::string& table, const OdbcRow& constraint) {
    const std::string name = CellRight(constraint, 0);
    const std::string state = StateText(constraint);
    DdlResult keys = run.Read(OraConsColumnsSql(owner, name), "", "key columns of " + name);
    const bool primary = CellTrim(constraint, 1) == "P";
    run.Out(WithDeferral(",CONSTRAINT " + OraName(name) + (primary ? " PRIMARY KEY ( " : " UNIQUE ( ") +
                             OraColumnList(AllRows(keys), 1) + ")",
                         constraint));
    DdlResult index =
        run.Read(OraKeyIndexSql(owner, CellRight(constraint, 8), table), "", "index of " + name);
    std::vector<OdbcRow> rows = AllRows(index);
    if (!rows.empty() && !CellRight(rows[0], 14).empty()) run.Out(OraKeyIndexLines(rows[0], state));
}

// ---- the explorer's layout ----

std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::vector<std::string> ExplorerColumnLines(const std::vector<OdbcRow>& columns) {
    size_t nameWidth = 0, typeWidth = 0;
    for (const OdbcRow& c : columns) {
        nameWidth = std::max(nameWidth, OraName(CellRight(c, 0)).size());
        typeWidth = std::max(typeWidth, OraColumnType(c).size());
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string null = " " + OraColumnTail(columns[i]);
        if (i + 1 < columns.size()) null += ",";
        lines.push_back("\t" + Padded(OraName(CellRight(columns[i], 0)), nameWidth + 1) + " " +
                        Padded(OraColumnType(columns[i]), typeWidth + 1) + " " + null);
    }
    return lines;
}

// The USING INDEX block of a key, only for an ordinary index named like the key.
std::vector<std::string> ExplorerKeyIndexLines(const OdbcRow& index) {
    if (CellRight(index, 14).empty() || CellTrim(index, 15) != "NORMAL") return {};
    auto kb = [&](size_t i) {
        const long long bytes = CellInt(index, i);
        return std::to_string(OraKilobytes(bytes)) + "K";
    };
    std::vector<std::string> lines = {"USING INDEX"};
    if (!CellRight(index, 1).empty()) lines.push_back("TABLESPACE " + OraName(CellRight(index, 1)));
    lines.insert(lines.end(),
                 {"PCTFREE " + CellTrim(index, 2), "INITRANS " + CellTrim(index, 3),
                  "MAXTRANS " + CellTrim(index, 4), "STORAGE (INITIAL  " + kb(5), "         NEXT " + kb(6),
                  "         MINEXTENTS " + CellTrim(index, 7), "         MAXEXTENTS " + CellTrim(index, 8),
                  "         PCTINCREASE " + CellTrim(index, 9)});
    lines.push_back(CellTrim(index, 10) == "0" || CellTrim(index, 10).empty()
                        ? "     )"
                        : "         FREELISTS " + CellTrim(index, 10) + " )");
    return lines;
}

std::vector<std::string> ExplorerTableClauseLines(const OdbcRow& table) {
    if (OraTemporary(table)) return {OraOnCommitLine(table)};
    std::vector<std::string> lines;
    if (!CellRight(table, 1).empty()) {
        lines.push_back("TABLESPACE " + OraName(CellRight(table, 1)));
        const char* words[] = {"PCTFREE ", "PCTUSED ", "INITRANS ", "MAXTRANS "};
        for (size_t i = 0; i < 4; ++i)
            if (HasValue(table, 3 + i)) lines.push_back(words[i] + CellTrim(table, 3 + i));
    }
    const long long initial = OraKilobytes(CellInt(table, 7));
    if (initial != 0) {
        lines.insert(lines.end(), {"STORAGE ( INITIAL " + std::to_string(initial) + "K",
                                   "NEXT " + std::to_string(OraKilobytes(CellInt(table, 8))) + "K",
                                   "MINEXTENTS " + CellTrim(table, 9), "MAXEXTENTS " + CellTrim(table, 10),
                                   "PCTINCREASE " + CellTrim(table, 11)});
        if (HasValue(table, 12)) lines.push_back("FREELISTS " + CellTrim(table, 12));
        lines.push_back(HasValue(table, 13) ? "FREELIST GROUPS " + CellTrim(table, 13) + ")" : "      )");
    }
    if (CellTrim(table, 2) == "YES") lines.push_back("LOGGING");
    lines.push_back(CellTrim(table, 14) == "Y" ? "CACHE" : "NOCACHE");
    if (CellTrim(table, 15) == "YES") lines.push_back("MONITORING");
    return lines;
}

std::string ExplorerTable(DdlRun& run, const std::string& owner, const OdbcRow& tableRow,
                          std::vector<std::string>& foreignKeys) {
    const std::string table = CellRight(tableRow, 0);
    // A temporary table is a global temporary one: "CREATE TEMPORARY TABLE" does not parse.
    run.Out({std::string(OraTemporary(tableRow) ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") +
                 OraQualified(owner, table),
             "("});
    const std::vector<OdbcRow> columns = AllRows(
        run.Read(OraTableColumnsSql(owner, table, run.server.Version()), "", "columns of " + table));
    if (columns.empty()) return "no column read";
    run.Out(ExplorerColumnLines(columns));
    DdlResult constraints = run.Read(OraTableConstraintsSql(owner, table), "", "constraints of " + table);
    for (const OdbcRow& constraint : AllRows(constraints)) {
        const std::string type = CellTrim(constraint, 1), name = CellRight(constraint, 0);
        if (type == "C") {
            const std::string condition = TrimRight(Cell(constraint, 7));
            if (!OraIsNotNullCheck(condition))
                run.Out(WithDeferral(",CONSTRAINT " + OraName(name) + " CHECK (" + condition + ")",
                                     constraint));
            continue;
        }
        if (type == "R") {
            DeferForeignKey(run, owner, table, constraint, foreignKeys);
            continue;
        }
        if (type != "P" && type != "U") continue;
        const std::string list = OraColumnList(
            AllRows(run.Read(OraConsColumnsSql(owner, name), "", "key columns of " + name)), 1);
        run.Out(WithDeferral(
            ",CONSTRAINT " + OraName(name) + (type == "P" ? " PRIMARY KEY (" : " UNIQUE ( ") + list + ")",
            constraint));
        std::vector<OdbcRow> index =
            AllRows(run.Read(OraKeyIndexSql(owner, name, table), "", "index of " + name));
        if (!index.empty()) run.Out(ExplorerKeyIndexLines(index[0]));
    }
    run.Out(")");
    run.Out(ExplorerTableClauseLines(tableRow));
    return {};
}

std::string ScriptOneTable(DdlRun& run, const std::string& owner, const OdbcRow& tableRow,
                           std::vector<std::string>& foreignKeys) {
    const std::string table = CellRight(tableRow, 0);
    run.Out({std::string(OraTemporary(tableRow) ? "CREATE GLOBAL TEMPORARY TABLE " : "CREATE TABLE ") +
                 OraQualified(owner, table),
             "("});
    DdlResult columns = run.Read(OraTableColumnsSql(owner, table, run.server.Version()), "", "columns of " + table);
    if (AllRows(columns).empty()) return "no column read";
    run.Out(OraColumnLines(AllRows(columns)));
    DdlResult constraints = run.Read(OraTableConstraintsSql(owner, table), "", "constraints of " + table);
    for (const OdbcRow& constraint : AllRows(constraints)) {
        const std::string type = CellTrim(constraint, 1);
        if (type == "C") {
            const std::string condition = TrimRight(Cell(constraint, 7));
            if (!OraIsNotNullCheck(condition))
                run.Out(WithDeferral(
                    ",CONSTRAINT " + OraName(CellRight(constraint, 0)) + " CHECK (" + condition + ")",
                    constraint));
        } else if (type == "R") {
            DeferForeignKey(run, owner, table, constraint, foreignKeys);
        } else if (type == "P" || type == "U") {
            ScriptKey(run, owner, table, constraint);
        }
    }
    run.Out(")");
    run.Out(OraTableClauseLines(tableRow));
    return {};
}

}  // namespace

Status ScriptOraTable(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection selection = host.Selection();
        const std::string owner = Trim(selection.owner);
        const std::string& mode = selection.mode;
        const bool explorer = run.settings.form == DdlForm::Explorer;
        std::vector<std::string> foreignKeys;
        DdlResult result = run.Read(OraTablesSql(owner, selection.name, mode, run.server.Version()), "",
                                    "tables of " + owner);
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
            const std::string table = CellRight(rows[i], 0);
            if (mode == "DROP") {
                run.Out("DROP TABLE " + OraQualified(owner, table) + " CASCADE CONSTRAINTS;");
            } else if (mode == "GRANT" || mode == "REVOKE") {
                GrantRequest request;
                request.owner = owner;
                request.name = table;
                request.grantee = selection.grantee;
                request.revoke = mode == "REVOKE";
                WriteGrants(run, request, false, false);
            } else if (mode == "CREATE") {
                const std::string what = OraQualified(owner, table);
                const std::string unscriptable = OraUnscriptableTable(rows[i]);
                if (!unscriptable.empty()) {
                    run.Unread({"CREATE TABLE " + what}, what, unscriptable);
                    run.EndObject(owner, table);
                    continue;
                }
                // Collected first: a check condition holding a blank line needs a line before the table.
                run.Collect();
                std::string unread;
                try {
                    unread = explorer ? ExplorerTable(run, owner, rows[i], foreignKeys)
                                      : ScriptOneTable(run, owner, rows[i], foreignKeys);
                } catch (const DdlStop&) {
                    // A statement cut by the failed read must not run: it stays, commented out.
                    run.Unread(run.TakeCollected(), what, "not read whole");
                    throw;
                }
                if (!unread.empty()) {
                    run.Unread(run.TakeCollected(), what, unread);
                    run.EndObject(owner, table);
                    continue;
                }
                run.Out(OraBlankLinesAllowed(run.TakeCollected()));
                OraEndStatement(run);
                run.EndObject(owner, table);
            }
        }
        if (foreignKeys.empty()) return;
        if (explorer) {
            // The explorer keeps them until every object of its extraction is written.
            host.Deferred(foreignKeys);
            return;
        }
        run.Out(foreignKeys);
        run.EndObject(owner, "foreign_keys");
    });
}
