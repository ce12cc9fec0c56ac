/*
 * Builds the SQL builder's client scripts as lists of lines and picks names out of what the client
 * prints. Most functions choose between Oracle, with its all_ views and statements ended by ";",
 * and the sysobjects family, with batches ended by "go". The search for join columns needs its
 * scripts in order: ColumnListTableScript for each table, CommonColumnTableScript for each pair,
 * CommonColumnReadScript, then WorkTableCleanup. BuilderSelectText and BuilderJoinLine write the
 * resulting query. Nothing is kept between calls; the work tables on the server carry the data
 * from one script to the next.
 */
#include "sqlwindow/sqlbuildscripts.h"

#include <utility>

#include "common/client/clientoutput.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"
#include "sqlwindow/formtext.h"

namespace {

// Quotes the database name by the first three letters of the type code; a code that does not start
// with "SQL" in either case is treated as "SYB".
std::string Db(const std::string& typeCode, const std::string& database, int version = 0) {
    return QuoteIdentifier(UpperCase(typeCode.substr(0, 3)) == "SQL" ? "SQL" : "SYB", Trim(database),
                           version);
}

// The two parts of "owner.table" or "alias.column" as picked from the lists; no dot: the name alone.
std::pair<std::string, std::string> SplitAtDot(const std::string& item) {
    // The first dot decides, so "dbo.my.table" gives "dbo" and "my.table".
    const size_t dot = item.find('.');
    if (dot == std::string::npos) return {"", item};
    return {item.substr(0, dot), item.substr(dot + 1)};
}

// "owner.table", each part as an identifier of the dialect.
std::string TableName(const std::string& typeCode, int version, const std::string& ownerTable) {
    const auto [owner, table] = SplitAtDot(ownerTable);
    const std::string name = QuoteIdentifier(typeCode, table, version);
    if (ownerTable.find('.') == std::string::npos) return name;
    return QuoteIdentifier(typeCode, owner, version) + "." + name;
}

// "alias.column" with the column as an identifier; the alias is the user's letter.
std::string ColumnName(const std::string& typeCode, int version, const std::string& item) {
    const auto [alias, column] = SplitAtDot(item);
    const std::string name = QuoteIdentifier(typeCode, column, version);
    return item.find('.') == std::string::npos ? name : alias + "." + name;
}

}  // namespace

std::string AliasLetter(int index) {
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The position is index + 1: index 0 gives "A" and index 2 gives "C".
    return SubString(letters, index + 1, 1);
}

std::vector<std::string> BuilderOwnerQuery(const std::string& typeCode, int version) {
    if (IsOracle(typeCode)) return {"select distinct username from all_users order by username ;"};
    // Lists the owners of user and system tables only, so an owner who has nothing but views does
    // not appear; the Oracle query lists every user.
    return {"select distinct " + WholeNameSql(typeCode, ObjectOwnerSql(typeCode, version, "uid")) +
            " from sysobjects where type in ('U','S')"};
}

// The filter is a prefix in upper case: "cust" becomes the pattern 'CUST%'. "All" in any case
// lifts the condition on the name, while the owner is compared as it stands and only "ALL" in
// capitals lifts that one.
std::vector<std::string> BuilderTableQuery(const std::string& typeCode, int version,
                                           const std::string& owner, const std::string& filter) {
    const std::string pattern = UpperCase(filter);
    const bool allOwners = owner == "ALL";
    const bool allNames = pattern == "ALL";
    std::vector<std::string> q;
    if (IsOracle(typeCode)) {
        q.push_back("select object_name from all_objects ");
        if (!allOwners) q.push_back("where owner  =" + QuotedStr(owner));
        // Without an owner condition this is the first one and has to open the where clause;
        // otherwise it continues it.
        q.push_back(std::string(allOwners ? "where" : "and") + " object_type in ('TABLE','VIEW')");
        if (!allNames) q.push_back("and object_name like " + QuotedStr(pattern + "%"));
        q.push_back("order by 1; ");
        return q;
    }
    q.push_back("select " + WholeNameSql(typeCode, "name") + " from sysobjects where type in ('U','S')");
    if (!allOwners)
        q.push_back("and " + ObjectOwnerSql(typeCode, version, "uid") + " =" + SqlLiteral(typeCode, owner));
    if (!allNames) q.push_back("and name like " + SqlLiteral(typeCode, pattern + "%"));
    q.push_back("order by 1 ");
    return q;
}

// The names come back sorted by name, not in the order of the table's columns. Owner and table are
// both compared, so equally named tables of two owners are kept apart.
std::vector<std::string> BuilderColumnQuery(const std::string& typeCode, int version,
                                            const std::string& owner, const std::string& table) {
    if (IsOracle(typeCode))
        return {"select distinct column_name", "from all_tab_columns where table_name =" + QuotedStr(table),
                "and owner =" + QuotedStr(owner) + " order by 1;"};
    return {"select distinct 'ColName'=" + WholeNameSql(typeCode, "a.name"),
            "From syscolumns a,systypes b,sysobjects c",
            "where a.id = c.id and a.usertype = b.usertype",
            "and c.name = " + SqlLiteral(typeCode, table),
            "and " + ObjectOwnerIsSql(typeCode, version, "c.uid", owner),
            "and c.type in ('U','S')",
            "order by 1"};
}

// Clears a table left by an earlier run, since the create that follows would fail on an existing
// name. Outside Oracle the drop is tested first and closed with "go", so the create starts a new
// batch. The Oracle drop is not tested and reports an error when there is no such table. The name
// goes in unquoted, so callers must pass a plain identifier.
std::vector<std::string> WorkTableDrop(const std::string& typeCode, const std::string& name) {
    if (IsOracle(typeCode)) return {"drop table " + name + ";"};
    return {"use tempdb",
            "go",
            "if exists (Select * from sysobjects where name='" + name + "')",
            "begin",
            "drop table " + name,
            "end",
            "go"};
}

std::vector<std::string> ColumnListTableScript(const std::string& typeCode, int version,
                                               const std::string& database, const std::string& owner,
                                               const std::string& table, const std::string& name) {
    std::vector<std::string> q = WorkTableDrop(typeCode, name);
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA") {
        q.insert(q.end(),
                 {"create table " + name + "(col " + WholeNameType(type) + ",dtype " + WholeNameType(type) +
                      ",Len integer);",
                  "insert into " + name, "select column_name,data_type,data_length from all_tab_columns",
                  "where owner =" + QuotedStr(owner),
                  "and table_name =" + QuotedStr(table) + " order by column_id ;"});
        return q;
    }
    // The batch has switched to tempdb, so the catalogue tables need the session database in
    // front: for sales and no quoting, "sales..syscolumns".
    const std::string db = Db(typeCode, database);
    // The script runs in tempdb: the owner is found among the session database's users, so two
    // owners' tables of one name do not mix their columns.
    const std::string ownerLine = "and c.uid = " + ObjectOwnerIdSql(typeCode, version, db, owner);
    q.insert(q.end(), {"create table " + name + "(col " + WholeNameType(type) + ",dtype " +
                           WholeNameType(type) + ",Len int)",
                       "insert into " + name,
                       "select distinct a.name,b.name,a.length from " + db + "..syscolumns a,",
                       db + "..systypes b," + db + "..sysobjects c"});
    if (type == "SYB") {
        q.insert(q.end(), {"where a.id = c.id and a.usertype = b.usertype",
                           "and c.name = " + SqlLiteral(typeCode, table), ownerLine, "order by a.colid"});
    } else {
        // On SQL Server several types share one usertype, so xtype has to match too; otherwise a
        // column of such a type would come out once for each of them.
        q.insert(q.end(),
                 {"where a.id = c.id and a.usertype = b.usertype ",
                  "and c.name = " + SqlLiteral(typeCode, table), ownerLine, "and a.xtype = b.xtype"});
    }
    return q;
}

// Keeps the columns whose name and type name occur in both lists. The length is not compared, so
// varchar(30) and varchar(50) match, and Len is that of the first table. Both lists must have been
// built by ColumnListTableScript before.
std::vector<std::string> CommonColumnTableScript(const std::string& typeCode, const std::string& target,
                                                 const std::string& first, const std::string& second) {
    std::vector<std::string> q = WorkTableDrop(typeCode, target);
    const std::string select =
        "select distinct tx.col,tx.dtype,tx.Len from " + first + " tx," + second + " ty";
    if (IsOracle(typeCode)) {
        q.insert(q.end(),
                 {"create table " + target + "  (col " + WholeNameType(typeCode) + ", dtype " +
                      WholeNameType(typeCode) + ",Len integer );",
                  "insert into " + target, select, "where tx.col = ty.col and tx.dtype = ty.dtype ;"});
    } else {
        q.insert(q.end(),
                 {"create table " + target + " (col " + WholeNameType(typeCode) + ",dtype " +
                      WholeNameType(typeCode) + ",Len int )",
                  "insert into " + target, select, "where tx.col = ty.col and tx.dtype = ty.dtype"});
    }
    return q;
}

std::vector<std::string> CommonColumnReadScript(const std::string& typeCode, const std::string& name) {
    if (IsOracle(typeCode)) return {"Select * from " + name + " ;"};
    // Each script is a client run of its own, so tempdb has to be selected again. The column name
    // is the first field of a row, which is the one BuilderNames takes.
    return {"use tempdb", "go", "Select * from " + name};
}

std::vector<std::string> WorkTableCleanup(const std::string& typeCode,
                                          const std::vector<std::string>& names) {
    std::vector<std::string> q;
    if (!IsOracle(typeCode)) q = {"use tempdb", "go"};
    // The drops are not tested for existence, so a work table that was never created makes the
    // client report an error.
    for (const std::string& n : names) q.push_back("drop table " + n + (IsOracle(typeCode) ? ";" : ""));
    return q;
}

// Each pair of tables once, n * (n - 1) / 2 in all: 1 for two tables, 3 for three, 6 for four.
// Each pair has its own work table because all of them are built before the first is read. Other
// counts give an empty list, which callers take as no join lines.
std::vector<BuilderPair> BuilderPairs(int tableCount) {
    if (tableCount == 2) return {{"kvo_common", 0, 1}};
    if (tableCount == 3) return {{"kvo_common1", 0, 1}, {"kvo_common2", 0, 2}, {"kvo_common3", 1, 2}};
    if (tableCount == 4)
        return {{"kvo_common1", 0, 1}, {"kvo_common2", 0, 2}, {"kvo_common3", 0, 3},
                {"kvo_common4", 1, 2}, {"kvo_common5", 1, 3}, {"kvo_common6", 2, 3}};
    return {};
}

// For database sales, table "dbo.orders" and alias A the line is "From sales.dbo.orders A",
// followed by " , " when another table comes. An alias missing from the list is left empty. The
// column list must not be empty, or "select" would be followed directly by "From".
std::vector<std::string> BuilderSelectText(const std::string& typeCode, int version,
                                           const std::string& database,
                                           const std::vector<std::string>& tables,
                                           const std::vector<std::string>& aliases,
                                           const std::vector<std::string>& columns) {
    std::vector<std::string> text = {"select"};
    for (size_t i = 0; i < columns.size(); ++i)
        text.push_back(ColumnName(typeCode, version, columns[i]) + (i + 1 < columns.size() ? "," : ""));
    const std::string prefix = IsOracle(typeCode) || Trim(database).empty()
                                   ? std::string()
                                   : Db(typeCode, database, version) + ".";
    for (size_t i = 0; i < tables.size(); ++i) {
        const std::string alias = i < aliases.size() ? aliases[i] : std::string();
        text.push_back((i == 0 ? "From " : "") + prefix + TableName(typeCode, version, tables[i]) + " " +
                       alias + (i + 1 < tables.size() ? " , " : ""));
    }
    // A condition that is always true, so any number of join lines, none included, can follow with
    // "and".
    text.push_back("where 1 = 1");
    return text;
}

std::string BuilderJoinLine(const std::string& typeCode, int version, const std::string& firstAlias,
                            const std::string& secondAlias, const std::string& column) {
    const std::string name = QuoteIdentifier(typeCode, column, version);
    return "and " + firstAlias + "." + name + " = " + secondAlias + "." + name;
}

SettingsFrame BuilderSettings(const std::string& typeCode, int version, const std::vector<std::string>& tables,
                              const std::vector<std::string>& columns,
                              const std::vector<std::string>& joinColumns) {
    // Collects the names that the SELECT puts through QuoteIdentifier: join columns, owners,
    // tables and picked columns. Aliases are left out because they are written unquoted.
    std::vector<std::string> names = joinColumns;
    for (const std::string& table : tables) {
        const auto [owner, name] = SplitAtDot(table);
        names.insert(names.end(), {owner, name});
    }
    for (const std::string& column : columns) names.push_back(SplitAtDot(column).second);
    return QuotedIdentifierSettings(typeCode, version, names);
}

// Returns the first field of each result row, in the order printed and with duplicates kept. Empty
// lines, underlines and rows whose first field is blank are passed over.
std::vector<std::string> BuilderNames(const std::vector<std::string>& lines) {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (line.empty() || line.rfind("^-", 0) == 0 || line.rfind("--", 0) == 0) continue;
        // The client's own lines, whole: its count and sqlplus's "Table created." or "View dropped.".
        const std::string upper = UpperCase(Trim(line));
        // For "Table created." the first blank is at 5 and said becomes " CREATED."; with no
        // second blank the line is dropped. A line of one word leaves said empty and is kept as a
        // possible name.
        const size_t blank = upper.find(' ');
        const std::string said = blank == std::string::npos ? "" : upper.substr(blank);
        if (IsRowCountLine(line) || (upper.find(' ', blank + 1) == std::string::npos &&
                                     (said == " CREATED." || said == " DROPPED.")))
            continue;
        StringList fields;
        ResultRowOptions options;
        options.dropLeadingSeparator = false;
        SplitResultRow(line, fields, options);
        const std::string name = fields.Empty() ? std::string() : Trim(fields[0]);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}
