/*
 * Scripts the indexes of an Oracle owner as SHOW, DROP or CREATE output. OraIndexesSql selects one
 * row per index, and the row checks and OraIndexLines read that row by column number, so its order
 * must not shift. For a CREATE, ScriptOraIndex first sorts out indexes it cannot script, then
 * reads the key columns and, for a function-based index, the expressions. OraIndexKeys joins these
 * into the key list that OraIndexLines puts into the statement. An index whose keys could not be
 * read goes to run.Unread.
 */
#include "schema/oraindex.h"

#include <map>

#include "common/sqltext/sqltext.h"
#include "common/sqltext/oracledictionary.h"
#include "platform/text/strings.h"
#include "schema/oratable.h"

namespace {

// "index->table"; a text without "->" names an index of any table.
std::pair<std::string, std::string> SplitItem(const std::string& item) {
    // "IX1->ORDERS" gives IX1 and ORDERS; the 2 skips the arrow.
    size_t arrow = item.find("->");
    if (arrow == std::string::npos) return {item, ""};
    return {item.substr(0, arrow), item.substr(arrow + 2)};
}

}  // namespace

// For TBLINDEX the name is a table and all its indexes are taken; for other kinds it is an index,
// with or without its table. "ALL" and SHOW take the owner's whole list.
std::vector<std::string> OraIndexesSql(const std::string& kind, const std::string& owner,
                                       const std::string& name, const std::string& mode, int version) {
    // Invisibility came with 11g; a partitioned index keeps its storage per partition.
    const std::string visibility = version == 0 || version >= 110 ? "s1i.visibility" : "'VISIBLE'";
    // Columns count from 0: 12 is uniqueness, 15 the type, 20 the partition mark, 21 visibility
    // and 22 the prefix length. The 'VISIBLE' literal keeps column 21 in place before 11g, and a
    // version of 0 is treated as 11g or later.
    std::vector<std::string> sql = {
        "select s1i.index_name,s1i.tablespace_name,s1i.pct_free,nvl(s1i.ini_trans,0),",
        "nvl(s1i.max_trans,0),nvl(s1i.initial_extent,0),nvl(s1i.next_extent,0),",
        "nvl(s1i.min_extents,0),nvl(s1i.max_extents,0),nvl(s1i.pct_increase,0),nvl(s1i.freelists,0),",
        "s1i.logging,s1i.uniqueness,s1i.table_owner,s1i.table_name,s1i.index_Type,s1i.buffer_pool,",
        "s1i.compression,s1i.degree,s1i.instances,s1i.partitioned," + visibility +
            ",nvl(s1i.prefix_length,0) from all_indexes s1i",
        "where s1i.owner = " + QuotedStr(owner) + OracleLiveObjects("s1i.", version)};
    if (name != "ALL" && mode != "SHOW") {
        if (kind == "TBLINDEX") {
            sql.push_back("and s1i.TABLE_NAME = " + QuotedStr(name));
        } else {
            auto [index, table] = SplitItem(name);
            sql.push_back("and s1i.INDEX_NAME = " + QuotedStr(index));
            if (!table.empty()) sql.push_back("and s1i.TABLE_NAME = " + QuotedStr(table));
        }
    }
    // A key's index comes with its constraint.
    for (const std::string& line : OracleKeyIndexFilter("s1i.", version)) sql.push_back(line);
    sql.push_back("order by 1,13,14");
    return sql;
}

// OraIndexKeys writes the keys in row order, so the ordering by position is what keeps the index's
// column order.
std::vector<std::string> OraIndexColumnsSql(const std::string& owner, const std::string& table,
                                            const std::string& index) {
    return {"select column_name,descend,column_position from all_ind_columns",
            "where INDEX_OWNER = " + QuotedStr(owner), "and TABLE_NAME = " + QuotedStr(table),
            "and INDEX_NAME = " + QuotedStr(index), "order by column_position"};
}

std::vector<std::string> OraIndexExpressionsSql(const std::string& owner, const std::string& table,
                                                const std::string& index) {
    return {"select column_position,column_expression from all_ind_expressions",
            "where INDEX_OWNER = " + QuotedStr(owner), "and TABLE_NAME = " + QuotedStr(table),
            "and INDEX_NAME = " + QuotedStr(index), "order by column_position"};
}

// Expressions are matched to columns by position, not by row. With columns ID at 1 and a
// system-named one at 2, and an expression UPPER("NAME") at 2, the keys are ID, then
// UPPER("NAME").
std::string OraIndexKeys(const std::vector<OdbcRow>& columns, const std::vector<OdbcRow>& expressions) {
    std::map<long long, std::string> expression;
    for (const OdbcRow& e : expressions) expression[CellInt(e, 0)] = Trim(Cell(e, 1));
    std::string keys;
    for (size_t i = 0; i < columns.size(); ++i) {
        const OdbcRow& c = columns[i];
        // A null position falls back to the row's place, counted from 1 as the dictionary does.
        const long long position = CellIsNull(c, 2) ? static_cast<long long>(i + 1) : CellInt(c, 2);
        const auto found = expression.find(position);
        // An expression goes in as stored, since name quoting would turn it into an identifier; a
        // column name goes through DdlName.
        std::string key = found != expression.end() && !found->second.empty()
                              ? found->second
                              : DdlName({"ORA", "", ""}, CellRight(c, 0));
        if (CellTrim(c, 1) == "DESC") key += " DESC";
        keys += (keys.empty() ? "" : ",") + key;
    }
    return keys;
}

// Expects the whole type name; case does not matter.
bool OraUnscriptableIndex(const std::string& indexType) {
    const std::string type = UpperCase(indexType);
    return type == "LOB" || type == "DOMAIN" || type == "CLUSTER" || type == "IOT - TOP";
}

// An empty result means the index can be scripted. Otherwise the text is the reason, which
// ScriptOraIndex writes as a comment.
std::string OraUnscriptableIndexRow(const OdbcRow& index) {
    const std::string type = CellTrim(index, 15);
    if (OraUnscriptableIndex(type)) return type + " index, not scripted";
    // Its storage is its partitions': the row holds none (PCTFREE and INITRANS empty).
    if (CellTrim(index, 20) == "YES") return "partitioned index: its partitions are not scripted";
    return {};
}

// The form decides the layout after the first lines: the Explorer form returns early, the other
// goes on to buffer pool, compression and parallel clauses. The keys come ready joined and are put
// in parentheses here.
std::vector<std::string> OraIndexLines(const std::string& owner, const OdbcRow& index,
                                       const std::string& keys, DdlForm form) {
    std::string kind = CellTrim(index, 12) == "NONUNIQUE" ? "" : CellTrim(index, 12);
    std::string type = CellTrim(index, 15);
    // A function-based index is of the kind that follows the mark; its keys carry its expressions.
    const std::string mark = "FUNCTION-BASED ";
    // "FUNCTION-BASED NORMAL" becomes "NORMAL" and adds no keyword, while "FUNCTION-BASED BITMAP"
    // leaves "BITMAP", which goes into the CREATE.
    if (type.rfind(mark, 0) == 0) type = type.substr(mark.size());
    // A reverse-key index says so after its columns; "NORMAL/REV" is no keyword.
    const bool reverse = type == "NORMAL/REV";
    if (type != "NORMAL" && !reverse) kind += " " + type;
    std::vector<std::string> lines = {
        "CREATE " + kind + " INDEX " + OraQualified(owner, CellRight(index, 0)),
        "ON " + OraQualified(CellRight(index, 13), CellRight(index, 14)) + "(" + keys + ")"};
    if (reverse) lines.push_back("REVERSE");
    if (form == DdlForm::Explorer) {
        // The explorer's layout: the storage clause closes on its last line, no buffer pool,
        // compression or parallel clause.
        if (!CellRight(index, 1).empty())
            lines.push_back("TABLESPACE " + DdlName({"ORA", "", ""}, CellRight(index, 1)));
        // The freelists value decides where the storage clause closes: after FREELISTS when there
        // is a count, else on a line holding the parenthesis alone.
        const std::string freelists = CellTrim(index, 10);
        lines.insert(
            lines.end(),
            {"PCTFREE " + CellTrim(index, 2), "INITRANS " + CellTrim(index, 3),
             "MAXTRANS " + CellTrim(index, 4),
             "STORAGE (INITIAL  " + std::to_string(OraKilobytes(CellInt(index, 5))) + "K",
             "         NEXT " + std::to_string(OraKilobytes(CellInt(index, 6))) + "K",
             "         MINEXTENTS " + CellTrim(index, 7), "         MAXEXTENTS " + CellTrim(index, 8),
             "         PCTINCREASE " + CellTrim(index, 9),
             freelists == "0" || freelists.empty() ? "     )" : "         FREELISTS " + freelists + " )"});
        if (CellTrim(index, 11) == "YES") lines.push_back("LOGGING");
        if (CellTrim(index, 21) == "INVISIBLE") lines.push_back("INVISIBLE");
        return lines;
    }
    // An index without a tablespace name gets no clause, as an empty name would break the
    // statement.
    if (!CellRight(index, 1).empty())
        lines.push_back("TABLESPACE " + DdlName({"ORA", "", ""}, CellRight(index, 1)));
    lines.insert(lines.end(), {"PCTFREE " + CellTrim(index, 2), "INITRANS " + CellTrim(index, 3),
                               "MAXTRANS " + CellTrim(index, 4), "STORAGE", "(",
                               "   INITIAL  " + std::to_string(OraKilobytes(CellInt(index, 5))) + "K",
                               "   NEXT " + std::to_string(OraKilobytes(CellInt(index, 6))) + "K",
                               "   MINEXTENTS " + CellTrim(index, 7), "   MAXEXTENTS " + CellTrim(index, 8),
                               "   PCTINCREASE " + CellTrim(index, 9)});
    // Here the closing parenthesis has a line of its own, so optional entries can be left out
    // without moving it.
    if (CellTrim(index, 10) != "0" && !CellTrim(index, 10).empty())
        lines.push_back("   FREELISTS " + CellTrim(index, 10));
    const std::string pool = CellTrim(index, 16);
    if (pool != "DEFAULT" && !pool.empty()) lines.push_back("   BUFFER_POOL " + pool);
    lines.push_back(")");
    lines.push_back(CellTrim(index, 11) == "YES" ? "LOGGING" : "NOLOGGING");
    // A prefix-compressed index keeps the number of its leading columns compressed.
    const std::string prefix = CellTrim(index, 22);
    // DISABLED gives NOCOMPRESS. Otherwise a prefix length of 2 gives COMPRESS 2, and 0 or empty
    // gives COMPRESS without a number.
    lines.push_back(CellTrim(index, 17) == "DISABLED" ? "NOCOMPRESS"
                    : prefix.empty() || prefix == "0" ? "COMPRESS"
                                                      : "COMPRESS " + prefix);
    const std::string degree = CellTrim(index, 18);
    // Degree 4 with 1 instance gives PARALLEL(DEGREE 4 INSTANCES 1). A degree that is not a
    // number, such as DEFAULT, is also written into the clause.
    lines.push_back(degree != "1" ? "PARALLEL(DEGREE " + degree + " INSTANCES " + CellTrim(index, 19) + ")"
                                  : "NOPARALLEL");
    if (CellTrim(index, 21) == "INVISIBLE") lines.push_back("INVISIBLE");
    return lines;
}

// One select serves the three modes. SHOW returns after listing, DROP needs nothing beyond the
// row, and CREATE makes further reads for each index it can script.
Status ScriptOraIndex(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection selection = host.Selection();
        const std::string owner = Trim(selection.owner);
        const std::string& mode = selection.mode;
        std::vector<std::string> sql =
            OraIndexesSql(selection.kind, owner, selection.name, mode, run.server.Version());
        if (selection.kind == "TBLINDEX") host.WorkFile("xx9", sql);
        DdlResult result = run.Read(sql, "", "indexes of " + owner);
        const std::vector<OdbcRow> rows = AllRows(result);
        if (mode == "SHOW") {
            std::vector<std::string> names;
            // Writes the "index->table" form that SplitItem takes apart when such a name comes
            // back as the selection.
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0) + "->" + CellRight(row, 14));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            run.CheckStop();
            host.Progress(static_cast<int>(i + 1), static_cast<int>(rows.size()));
            const std::string index = CellRight(rows[i], 0), table = CellRight(rows[i], 14);
            if (mode == "DROP") {
                // The ";" runs it; a "/" after it would run it a second time.
                run.Out("DROP INDEX " + OraQualified(owner, index) + " FORCE;");
                run.EndObject(owner, table + "." + index);
                // Skips OraEndStatement, which the CREATE path alone reaches.
                continue;
            } else if (mode == "CREATE") {
                const std::string type = CellTrim(rows[i], 15);
                // Tested before the key reads, so an index that is not scripted costs no further
                // queries.
                if (const std::string why = OraUnscriptableIndexRow(rows[i]); !why.empty()) {
                    // A comment alone: a "/" after it would run the previous statement again.
                    run.Out(LineComment(OraQualified(owner, index) + ": " + why));
                    run.EndObject(owner, table + "." + index);
                    continue;
                }
                DdlResult columns =
                    run.Read(OraIndexColumnsSql(owner, table, index), "", "columns of index " + index);
                // A descending key is function-based too: the dictionary keeps the column it orders.
                std::vector<OdbcRow> expressions;
                // The whole type is tested here, before OraIndexLines strips the mark from its own
                // copy.
                const bool functionBased = UpperCase(type).rfind("FUNCTION-BASED", 0) == 0;
                if (functionBased)
                    expressions = AllRows(run.Read(OraIndexExpressionsSql(owner, table, index), "",
                                                   "expressions of index " + index));
                const std::vector<OdbcRow> keys = AllRows(columns);
                // Built before the check below because Unread takes the lines as well as the
                // reason.
                std::vector<std::string> lines =
                    OraIndexLines(owner, rows[i], OraIndexKeys(keys, expressions), run.settings.form);
                // A function-based index without its expressions would be written with the
                // dictionary's column names as keys, so it counts as unread just like one without
                // columns.
                if (keys.empty() || (functionBased && expressions.empty())) {
                    run.Unread(lines, OraQualified(owner, index),
                               keys.empty() ? "key columns not read" : "key expressions not read");
                    run.EndObject(owner, table + "." + index);
                    continue;
                }
                run.Out(lines);
            } else {
                // A mode other than SHOW, DROP or CREATE writes nothing for the index.
                continue;
            }
            // Reached only after a complete CREATE has been written; the other paths have already
            // continued.
            OraEndStatement(run);
            run.EndObject(owner, table + "." + index);
        }
    });
}
