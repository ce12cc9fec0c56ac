/*
 * Rebuilds CREATE TABLE and what belongs to it from the catalogue of ASE or SQL Server. Pure
 * functions build the SQL: work tables in tempdb get one row per column, and updates shape each
 * row into a text of name, tab, type and clauses. The client reads these texts in order, splits
 * them, splices in defaults and computed expressions, and aligns them. The explorer's GetTable
 * collects one table before its lines reach the host; the schema window's writes table after table
 * and also lists, drops and grants. Both hold foreign keys back until the tables are written.
 */
#include "schema/gettable.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/sqltext/columntype.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/constraints.h"
#include "schema/grants.h"
#include "schema/indexes.h"
#include "schema/objecttext.h"
#include "schema/source.h"
#include "schema/tablekeys.h"
#include "schema/typetable.h"

namespace {

}  // namespace

// Width of the work table's txt, which ends up holding a column's name, type, default marker with
// its constraint name and null clause in one value. A name length of 30 gives 190, so the floor of
// 218 applies; 128 gives 3 * 128 + 100 = 484.
int ColumnTextWidth(const DdlServer& server) { return std::max(218, 3 * NameLength(server) + 100); }

// Beyond computed columns, this test also gates the partition read in AsePartitionLines. The work
// table, the insert and the shaping must all agree on it, or the insert, which goes by position,
// would not match its table.
bool AseComputedColumns(const DdlServer& server) { return server.IsAse() && server.Version() >= 150; }

// The column order is a contract: ColumnInsertSql inserts without a column list, so its select
// must yield the same columns in the same order, leaving out sr, which the server numbers itself.
// sr records the sorted insert order in which ColumnShapingSql reads the rows back.
std::vector<std::string> ColumnWorkTablesSql(const DdlServer& server, const std::string& columns,
                                             const std::string& tables) {
    const std::string name = VarcharName(server);
    std::vector<std::string> sql = {
        "create table " + TempdbName(columns),
        "(sr numeric(18,0) identity,",
        "tblname " + name + " null,",
        "col_name " + name + " null,",
        "type " + name + " null,",
        "length int null,",
        "prec int null,",
        "scale int null,",
        "segmnt " + name + " null,",
        "ident int null,",
        "allownulls varchar(10) null,",
        "colid int null,",
        "txt varchar(" + IntToStr(ColumnTextWidth(server)) + ") null,",
        "done int null,",
        "tblowner " + name + " null,",
        "nullstatus int null,",
        "cdefault int null,",
        server.IsAse() ? "lockscheme varchar(30) null)" : "lockscheme varchar(30) null,",
        "create table " + TempdbName(tables),
        "(tblname2 " + name + " null,",
        "mincolid int null,",
        "maxcolid int null,",
        "towner " + name + " null,",
        "onseg " + name + " null)"};
    // Position 17 is the lockscheme line and 18 the second create table. SQL Server's two columns
    // go in between. For ASE 15 the lockscheme line closes the parenthesis, so it is erased and
    // written again with a comma before the two added columns. Adding a line further up shifts
    // both positions.
    if (!server.IsAse())
        sql.insert(sql.begin() + 18, {"collation varchar(128) null,", "basetype varchar(128) null)"});
    else if (AseComputedColumns(server))
        sql.insert(sql.erase(sql.begin() + 17),
                   {"lockscheme varchar(30) null,", "computed int null,", "materialized int null)"});
    return sql;
}

// Yields one row per column: "indid < 2" picks the row of the heap or clustered index, which a
// table has once, so the join supplies the segment without multiplying columns. The identity flag
// is bit 0x80, giving 128 or 0. Sorting by select positions 1, 13 and 10 means table, owner and
// column id, so sr keeps a table's columns together even when two owners have a table of the same
// name.
std::vector<std::string> ColumnInsertSql(const DdlServer& server, const DdlSettings& settings,
                                         const std::string& columns, const std::string& owner,
                                         const std::string& name) {
    const std::string n = VarcharName(server);
    const std::string tableOwner = ObjectOwnerSql(server.typeCode, server.Version(), "c.uid");
    std::vector<std::string> sql = {"insert " + TempdbName(columns)};
    if (server.IsAse()) {
        // Bit 8 of status is the null flag; the other bits (bit positions, check constraints)
        // must not make a NOT NULL column nullable.
        sql.insert(
            sql.end(),
            {"select distinct convert(" + n + ",c.name),convert(" + n + ",a.name),convert(" + n +
                 ",b.name),a.length,a.prec,a.scale,s.name,",
             "convert(int,a.status & 0x80),'',a.colid,' ',0," + tableOwner +
                 ",a.status & 8,a.cdefault,"
                 "convert(char(20),(c.sysstat2 & 57344))" +
                 std::string(AseComputedColumns(server) ? ",isnull(a.computedcol,0),a.status2 & 32" : ""),
             "from syscolumns a,systypes b,sysobjects c,sysindexes s1i,syssegments s",
             "where s1i.indid < 2",
             settings.systemTables ? "and   c.type in ('U','S')" : "and   c.type = 'U'",
             "and   a.id   = c.id", "and   a.usertype = b.usertype", "and   s1i.id   = c.id",
             "and   s1i.segment = s.segment"});
    } else {
        // From 2005 the table's data space by the ids of its heap or clustered index: a partitioned
        // table has no filegroup id, and a join with sysfilegroups would lose it.
        const bool spaces = HasDataSpaces(server);
        const std::string space = spaces ? IndexDataSpaceSql("s1i.id", "s1i.indid") : "g.groupname";
        sql.insert(
            sql.end(),
            {"select distinct convert(" + n + ",c.name),convert(" + n + ",a.name),convert(" + n +
                 ",b.name),a.length,a.prec,a.scale,convert(" + n + "," + space + "),",
             "convert(int,a.status & 0x80),'',a.colid,' ',0,convert(" + n + "," + tableOwner +
                 "),a.isnullable,a.cdefault,'',",
             // Each character column's collation (none before 2000), with the system type
             // it is stored as, so a column of an alias type keeps it too.
             server.Version() >= 20000 ? "a.collation,type_name(a.xtype)" : "null,null",
             spaces ? "from syscolumns a,systypes b,sysobjects c,sysindexes s1i"
                    : "from syscolumns a,systypes b,sysobjects c,sysindexes s1i,sysfilegroups g",
             "where s1i.indid < 2",
             settings.systemTables ? "and   c.type in ('U','S')" : "and   c.type = 'U'",
             "and   a.id   = c.id", "and   a.usertype = b.usertype", "and   a.xtype = b.xtype",
             spaces ? "and   s1i.id   = c.id" : "and   s1i.id   = c.id  and s1i.groupid = g.groupid"});
    }
    if (name != "ALL") sql.push_back("and   c.name = " + SqlLiteral(server.typeCode, name));
    if (!owner.empty())
        sql.push_back("and   " + ObjectOwnerIsSql(server.typeCode, server.Version(), "c.uid", owner));
    sql.push_back("order by 1,13,10");
    return sql;
}

// Builds each column's text by updating txt in place, so the order of statements matters: type
// first, then identity, computed mark and default marker, then the null clause, and last the name
// in front and the separator behind. With int as its type text, a nullable column qty becomes qty,
// a tab and "int NULL,"; as the last column it ends in a parenthesis instead of the comma.
std::vector<std::string> ColumnShapingSql(const DdlServer& server, const DdlSettings& settings,
                                          const std::string& columns, const std::string& tables) {
    const std::string w1 = TempdbName(columns), w2 = TempdbName(tables);
    const std::string update = "update " + w1;
    // The highest column id per table and owner tells the last column apart. A count would not do,
    // because ids can have gaps after a column was dropped.
    std::vector<std::string> sql = {"insert " + w2 + "(tblname2,towner,maxcolid)",
                                    "select tblname,tblowner,max(colid)",
                                    "from " + w1,
                                    "group by tblname,tblowner",
                                    "update " + w2,
                                    "set mincolid = 1"};
    for (const std::string& line : TypeTextUpdates(server, w1)) sql.push_back(line);
    if (server.IsAse()) {
        sql.insert(sql.end(), {update, "set txt = rtrim(txt) + ' Identity '", "where ident > 0"});
        // ASE 15 keeps a computed column's expression as an object of its own; it takes no null clause
        // (ident 2). The expression, of any length, is read whole by the client (ComputedColumnsSql):
        // here only its mark.
        if (AseComputedColumns(server))
            sql.insert(sql.end(), {update, "set txt = '" + std::string(kComputedMark) + "', ident = 2",
                                   "where computed != 0"});
    } else {
        // SQL Server keeps each identity's own seed and increment.
        const std::string table = "quotename(tblowner) + '.' + quotename(tblname)";
        // quotename lets ident_seed and ident_incr find a table whose owner or name holds blanks
        // or brackets. An identity that starts at 100 in steps of 10 becomes Identity(100,10).
        sql.insert(sql.end(), {update,
                               "set txt = rtrim(txt) + ' Identity(' + convert(varchar(40),ident_seed(" + table +
                                   ")) + ',' + convert(varchar(40),ident_incr(" + table + ")) + ') '",
                               "where ident > 0"});
        // A computed column is its expression, read whole by the client; like an identity it takes no
        // null clause (ident 2).
        sql.insert(sql.end(), {update, "set txt = '" + std::string(kComputedMark) + "', ident = 2, collation = null",
                               "from " + w1 + " a, syscolumns c",
                               "where c.id = object_id(quotename(a.tblowner) + '.' + quotename(a.tblname))",
                               "and c.colid = a.colid and c.iscomputed = 1"});
    }
    // Only the word DEFAULT goes in here, as a marker. ColumnLines reads the default's text by its
    // id later, and SpliceDefault puts it in the marker's place, so a long default never has to
    // fit into txt.
    if (server.IsAse()) {
        // Only a default declared with the column; a created default object is bound instead.
        sql.insert(sql.end(), {update, "set txt = txt + ' DEFAULT '", "from " + w1 + ", syscomments t",
                               "where t.id = cdefault and t.colid = 1",
                               "and " + DeclaredDefaultSql("SYB", "", "t.text")});
    } else {
        // The constraint's name travels in front of the marker; SpliceDefault takes it from there
        // and writes it in the form the target server reads.
        sql.insert(sql.end(), {update, "set txt = txt + ' CONSTRAINT ' + o.name + ' DEFAULT '",
                               "from " + w1 + ", sysobjects o",
                               "where cdefault > 0 and o.type = 'D' and o.id = cdefault"});
    }
    const std::string tab = "\t";
    // After the null clause is chosen, four cases follow: last column or not, with that clause or
    // without it (identity and computed columns have ident above 0). The two updates for last
    // columns set done to 1 so that the two general ones skip those rows; otherwise name and tab
    // would be added twice.
    sql.insert(sql.end(), {update,
                           "set allownulls = ' NOT NULL'",
                           "where nullstatus = 0",
                           update,
                           "set allownulls = ' NULL'",
                           "where nullstatus != 0",
                           update,
                           "set txt = col_name + '" + tab + "' + rtrim(txt) + allownulls + ')',",
                           "done = 1",
                           "from " + w1 + " a, " + w2 + " b",
                           "where a.tblname = b.tblname2 and a.tblowner = b.towner",
                           "and a.colid = b.maxcolid and a.ident = 0",
                           update,
                           "set txt = col_name + '" + tab + "' + rtrim(txt) + ')',",
                           "done = 1",
                           "from " + w1 + " a, " + w2 + " b",
                           "where a.tblname = b.tblname2 and a.tblowner = b.towner",
                           "and a.colid = b.maxcolid and a.ident > 0",
                           update,
                           "set txt = col_name + '" + tab + "' + rtrim(txt) + allownulls + ','",
                           "where done = 0 and ident = 0",
                           update,
                           "set txt = col_name + '" + tab + "' + rtrim(txt) + ','",
                           "where done = 0 and ident > 0"});
    if (server.IsAse()) {
        // The insert left the masked bits of sysstat2 as a number in text. No bit, or 8192, is
        // allpages locking, 16384 datapages and 32768 datarows. WriteTableStorage writes the
        // resulting word after LOCK.
        sql.insert(sql.end(), {"update " + w1 + " set lockscheme = 'Allpages' where lockscheme = '0'",
                               "update " + w1 + " set lockscheme = 'Allpages' where lockscheme = '8192'",
                               "update " + w1 + " set lockscheme = 'Datapages' where lockscheme = '16384'",
                               "update " + w1 + " set lockscheme = 'Datarows' where lockscheme = '32768'"});
    }
    std::string partition;
    if (HasDataSpaces(server)) {
        // The column a partitioned table's scheme partitions by, for its ON clause.
        const std::string id = "object_id(quotename(tblowner) + '.' + quotename(tblname))";
        partition = "," + IndexPartitionColumnSql(
                              id, "(select i.index_id from sys.indexes i where i.object_id = " + id +
                                      " and i.index_id < 2)");
    }
    // ColumnRowOf reads this list by position: 0 to 7 are common, 8 and 9 are SQL Server's, and 10
    // is the partition column from 2005 on. The order by sr keeps one table's columns next to each
    // other, which the grouping in SchemaTables depends on.
    sql.push_back("select tblname,rtrim(txt),segmnt,tblowner,colid,sr,cdefault,lockscheme" +
                  std::string(server.IsAse() ? "" : ",collation,basetype") + partition + " from " + w1);
    sql.push_back("order by sr");
    return sql;
}

// Returns name, owner and object id. The id links the rows to TableReferencesSql for the drop
// order; the sort by name and owner puts repeats side by side, which the grant loop relies on.
std::vector<std::string> TableListSql(const DdlServer& server, const DdlSettings& settings,
                                      const std::string& owner, const std::string& name) {
    std::vector<std::string> sql;
    if (settings.useLines) sql = {"use " + DdlName(server, server.database), "go"};
    const std::string n = VarcharName(server);
    sql.insert(sql.end(), {"select convert(" + n + ",c.name),convert(" + n + "," +
                               ObjectOwnerSql(server.typeCode, server.Version(), "c.uid") + "),c.id",
                           "from sysobjects c", "where c.type = 'U'"});
    if (!owner.empty())
        sql.push_back("and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "c.uid", owner));
    if (name != "ALL") sql.push_back("and c.name = " + SqlLiteral(server.typeCode, name));
    sql.push_back("order by 1,2");
    return sql;
}

// All three forms return column id, expression text and a kept flag. syscomments splits a long
// text over several rows, so those forms sort by piece as well, and ReadComputedColumns joins the
// pieces as they arrive. The form for servers before 2005 returns 0 as the flag, because persisted
// columns do not exist there.
std::vector<std::string> ComputedColumnsSql(const DdlServer& server, const std::string& owner,
                                            const std::string& table) {
    const std::string id = ObjectIdSql(server, owner, table);
    if (server.IsAse())
        return {"select a.colid, t.text, a.status2 & 32", "from syscolumns a, syscomments t",
                "where a.id = " + id + " and t.id = a.computedcol", "order by a.colid, t.colid"};
    if (HasDataSpaces(server))
        return {"select c.column_id, c.definition, c.is_persisted", "from sys.computed_columns c",
                "where c.object_id = " + id, "order by c.column_id"};
    return {"select c.colid, m.text, 0", "from syscolumns c, syscomments m",
            "where c.id = " + id + " and c.iscomputed = 1 and m.id = c.id and m.number = c.colid",
            "order by c.colid, m.colid"};
}

// The caller takes the results by position: first the filegroup of text and image data, then, from
// 2008 on, the compression. Before 2005 that filegroup hangs on the sysindexes row with indid 255,
// which stands for text and image data. A table without such data gives an empty first result,
// which still counts as a set.
std::vector<std::string> SqlServerTableStorageSql(const DdlServer& server, const std::string& owner,
                                                  const std::string& table) {
    const std::string id = ObjectIdSql(server, owner, table);
    if (!HasDataSpaces(server))
        return {"select g.groupname from sysindexes i, sysfilegroups g",
                "where i.id = " + id + " and i.indid = 255 and g.groupid = i.groupid"};
    std::vector<std::string> sql{"select ds.name from sys.tables t, sys.data_spaces ds",
                                 "where t.object_id = " + id + " and ds.data_space_id = t.lob_data_space_id"};
    // Compression came with 2008.
    if (server.Version() >= 20080) {
        const std::vector<std::string> compression = DataCompressionSql(id, "< 2");
        sql.insert(sql.end(), compression.begin(), compression.end());
    }
    return sql;
}

// Two result sets: one row per partition with its type, name and segment, in partition order, then
// the key columns in key order. AsePartitionLines lists both as they come, so the sorting here
// decides the written clause.
std::vector<std::string> AsePartitionsSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table) {
    const std::string id = ObjectIdSql(server, owner, table);
    return {"select i.partitiontype, p.name, s.name",
            "from sysindexes i, syspartitions p, syssegments s",
            "where i.id = " + id + " and i.indid < 2 and p.id = i.id and p.indid = i.indid",
            "and s.segment = p.segment",
            "order by p.partitionid",
            "select c.name from sysindexes i, syspartitionkeys k, syscolumns c",
            "where i.id = " + id + " and i.indid < 2 and k.id = i.id and k.indid = i.indid",
            "and c.id = k.id and c.colid = k.colid",
            "order by k.position"};
}

std::vector<std::string> TableReferencesSql(const DdlServer& server, const DdlSettings& settings) {
    std::vector<std::string> sql;
    if (settings.useLines) sql = {"use " + DdlName(server, server.database), "go"};
    sql.push_back(server.IsAse() ? "select tableid, reftabid, object_name(constrid) from sysreferences"
                                 : "select fkeyid, rkeyid, object_name(constid) from sysreferences");
    return sql;
}

std::vector<std::string> StorageOptionsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table) {
    return {"select maxrowsperpage,exp_rowsize,res_page_gap,identitygap",
            "from sysindexes where id = " + ObjectIdSql(server, owner, table) + " and indid < 2"};
}

// The two word lists follow the column order of StorageOptionsSql. A value of zero or less is
// skipped, so the first one left opens with WITH and the others continue with a comma: 0, 200, 0,
// 50 gives "WITH EXP_ROW_SIZE = 200" and ",IDENTITY_GAP = 50".
std::vector<std::string> StorageOptionLines(const OdbcRow& row) {
    static const char* const opening[] = {"WITH MAX_ROWS_PER_PAGE = ", "WITH EXP_ROW_SIZE = ",
                                          "WITH RESERVEPAGEGAP = ", "WITH IDENTITY_GAP = "};
    static const char* const continuation[] = {",MAX_ROWS_PER_PAGE", ",EXP_ROW_SIZE", ",RESERVEPAGEGAP",
                                               ",IDENTITY_GAP"};
    std::vector<std::string> lines;
    for (size_t i = 0; i < 4; ++i) {
        long long value = CellInt(row, i);
        if (value <= 0) continue;
        if (lines.empty())
            lines.push_back(opening[i] + IntToStr(value));
        else
            lines.push_back(std::string(continuation[i]) + " = " + IntToStr(value));
    }
    return lines;
}

// Bit 2048 marks a table that stands for a remote one. SchemaCreateTable compares the masked value
// with 2048 and then writes CREATE EXISTING TABLE.
std::vector<std::string> ProxyStatusSql(const DdlServer& server, const std::string& owner,
                                        const std::string& table) {
    return {"select sysstat2 & 2048 from sysobjects where id = " + ObjectIdSql(server, owner, table)};
}

// The location is the third column, char_value, which ExplorerTable takes by position. When no row
// comes back it reports the definition as not read.
std::vector<std::string> ProxyLocationSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table) {
    return {"select convert(" + VarcharName(server) + ",c.name)," +
                ObjectOwnerSql(server.typeCode, server.Version(), "c.uid") + ",a.char_value,a.object_type",
            "from sysobjects c,sysattributes a", "where c.name = a.object_cinfo and a.object_type='OD'",
            "and c.name = " + SqlLiteral(server.typeCode, table),
            "and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "c.uid", owner)};
}

std::vector<std::string> ProxyTableLines(const DdlServer& server, const std::string& owner,
                                         const std::string& table, const std::string& location) {
    // The location is a string in double quotes: one inside it is doubled, not dropped.
    return {"create proxy_table " + DdlQualified(server, owner, table) + " at \"" +
                StringReplace(location, "\"", "\"\"", ReplaceAll) + "\"",
            "go"};
}

// Undoes the shaping: text up to the tab is the name, up to the next blank the type, and what
// follows the clauses with the closing comma or parenthesis. The name price, a tab and
// "numeric(10,2) DEFAULT NOT NULL," give price, numeric(10,2) and "DEFAULT NOT NULL,". Without a
// tab the name stays empty; without a blank the whole remainder, separator included, is the type.
ColumnText SplitColumnText(const std::string& text) {
    ColumnText column;
    size_t tab = text.find('\t');
    std::string remainder = text;
    if (tab != std::string::npos) {
        column.name = Trim(text.substr(0, tab));
        remainder = text.substr(tab + 1);
    }
    size_t blank = remainder.find(' ');
    if (blank == std::string::npos) {
        column.type = remainder;
    } else {
        column.type = remainder.substr(0, blank);
        column.rest = remainder.substr(blank + 1);
    }
    return column;
}

// Puts the default's text where the marker stands. On ASE, "DEFAULT NOT NULL," with the text
// "DEFAULT 0" gives "DEFAULT 0 NOT NULL,". On SQL Server the text lacks the keyword, so a marker
// with "(0)" gives "DEFAULT (0) NOT NULL," behind the constraint's name. With no text the marker
// is taken out and "NOT NULL," remains. A rest without a marker comes back unchanged.
std::string SpliceDefault(const DdlServer& server, const std::string& rest,
                          const std::optional<std::string>& text) {
    std::string body = rest;
    std::string end;
    if (!body.empty() && (body.back() == ',' || body.back() == ')')) {
        end = body.substr(body.size() - 1);
        body.pop_back();
    }
    // The marker is the last DEFAULT: only the null clause follows it.
    size_t at = body.rfind("DEFAULT");
    if (at == std::string::npos) return rest;
    std::string head = body.substr(0, at);
    std::string tail = body.substr(at + 7);
    if (!server.IsAse()) {
        std::string constraint;
        if (head.rfind("CONSTRAINT ", 0) == 0) constraint = Trim(head.substr(11));
        // Unread, or a bound default object: the column line has no default of its own.
        if (!text || text->empty()) return Trim(tail) + end;
        std::string spliced =
            (constraint.empty() ? head : "CONSTRAINT " + DdlName(server, constraint) + " ") + "DEFAULT " +
            *text + tail;
        if (UpperCase(head).find("ROWGUID") != std::string::npos) spliced += " ROWGUIDCOL ";
        return spliced + end;
    }
    // ASE keeps the keyword in the default's own text.
    if (!text || text->empty()) return Trim(head + tail) + end;
    // tail still begins with the blank that followed the marker, so the trimmed text and the null
    // clause stay apart.
    return head + TrimRight(*text) + tail + end;
}

// Widths are measured on the names as DdlName writes them, so a first pass over all columns is
// needed. With names of 2 and 8 characters both are padded to 10. The last column's parenthesis is
// dropped because the caller writes its own after the constraints; the other columns end in a
// comma.
std::vector<std::string> AlignColumns(const DdlServer& server, const std::vector<ColumnText>& columns) {
    size_t nameWidth = 0, typeWidth = 0;
    std::vector<std::string> names;
    for (const ColumnText& c : columns) {
        names.push_back(DdlName(server, c.name));
        nameWidth = std::max(nameWidth, names.back().size());
        typeWidth = std::max(typeWidth, c.type.size());
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string rest = columns[i].rest;
        if (!rest.empty() && rest.back() == ')') rest.pop_back();
        lines.push_back("\t" + PadRight(names[i], nameWidth + 2) +
                        PadRight(columns[i].type, typeWidth + 2) + rest);
    }
    return lines;
}

namespace {

// One row of the shaped query. Table, owner, segment, lock scheme and partition column describe
// the table and repeat on its rows, so code that needs them reads the first row.
struct ColumnRow {
    std::string table, text, segment, owner, lockScheme;
    long long defaultId = 0;
    std::string collation, baseType;  // SQL Server's
    std::string partitionColumn;      // SQL Server 2005 on: the column its partition scheme takes
    long long colid = 0;
};

// The members are filled in declared order while the indexes follow the query, which is why column
// 4, the column id, comes last. Reordering the struct or the select without changing this line
// moves values into the wrong members.
ColumnRow ColumnRowOf(const OdbcRow& row) {
    return {CellRight(row, 0), CellRight(row, 1), CellRight(row, 2),  CellRight(row, 3), CellRight(row, 7),
            CellInt(row, 6),   Cell(row, 8),      Cell(row, 9),       CellTrim(row, 10), CellInt(row, 4)};
}

// The expressions of a table's computed columns by column id, each read whole, and whether it is kept.
struct ComputedColumns {
    Status status;
    std::map<long long, std::string> text;
    std::set<long long> kept;
};

ComputedColumns ReadComputedColumns(DdlRun& run, const std::string& owner, const std::string& table) {
    ComputedColumns out;
    const DdlResult read = run.Read(ComputedColumnsSql(run.server, owner, table), run.server.database,
                                    "computed columns of " + owner + "." + table);
    out.status = read.status;
    for (const OdbcRow& row : AllRows(read)) {
        // A long expression arrives in several rows. Appending joins them, which relies on the
        // query sorting by column and piece.
        out.text[CellInt(row, 0)] += Cell(row, 1);
        if (CellInt(row, 2) != 0) out.kept.insert(CellInt(row, 0));
    }
    return out;
}

std::vector<std::string> ColumnNamesOf(const std::vector<ColumnRow>& rows) {
    std::vector<std::string> names;
    for (const ColumnRow& row : rows) names.push_back(SplitColumnText(row.text).name);
    return names;
}

// The column lines of one table, defaults and computed expressions spliced in. An expression that
// could not be read is an error in `status`: the column would be written wrong.
std::vector<std::string> ColumnLines(DdlRun& run, const std::vector<ColumnRow>& rows, Status& status) {
    std::vector<ColumnText> columns;
    std::optional<ComputedColumns> computed;
    for (const ColumnRow& row : rows) {
        ColumnText column = SplitColumnText(row.text);
        // The mark is one word, a blank and one more character. SplitColumnText cut it at the
        // blank, so it is put together again for the comparison. The word stays as the column's
        // type, and the character gives way to the expression.
        if (column.type + " " + column.rest.substr(0, 1) == kComputedMark) {
            // Read at the first marked column and reused for the rest, so a table without computed
            // columns costs no extra read. This works because callers pass the rows of one table.
            if (!computed) computed = ReadComputedColumns(run, row.owner, row.table);
            const auto text = computed->text.find(row.colid);
            const std::string end = column.rest.substr(1);  // "," or ")"
            if (text == computed->text.end() || Trim(text->second).empty()) {
                // The loop goes on after the error, and the caller decides what becomes of the
                // lines: ExplorerTable returns the error and GetTable comments the table out,
                // while SchemaCreateTable stops the run.
                status = Status::Error("expression of computed column " + column.name + " not read" +
                                       (computed->status.ok() ? "" : " (" + computed->status.message() + ")"));
            } else {
                const bool kept = computed->kept.count(row.colid) > 0;
                column.rest = run.CatalogueText(Trim(text->second)) +
                              (kept ? (run.server.IsAse() ? " materialized" : " PERSISTED") : "") + end;
            }
        }
        // Only a column whose text holds the server's DEFAULT marker has a declared default; a
        // bound default object is bound after the table.
        if (row.defaultId > 0 && column.rest.find("DEFAULT") != std::string::npos) {
            // A default that cannot be read is reported but does not fail the table: SpliceDefault
            // then gets no text and removes the marker, so the column keeps its type and null
            // clause.
            std::optional<std::string> text = ScriptObjectText(run, row.defaultId);
            if (!text)
                run.Error("default of " + row.owner + "." + row.table + "." + column.name +
                          " not read: written without it");
            if (text) text = run.CatalogueText(*text);
            column.rest = SpliceDefault(run.server, column.rest, text);
        }
        // Every character column states its collation: the script recreates the table alike in a
        // database or on a server whose default is another one.
        ColumnType type;
        type.base = row.baseType;
        type.collation = row.collation;
        // This must come after the default is spliced: SpliceDefault recognises the constraint
        // name at the very start of rest, where a COLLATE clause would stand in its way. The
        // clause goes right behind the type; its first character is cut because AlignColumns
        // already pads there.
        const std::string collate = ColumnCollateSql(run.server.IsAse() ? "SYB" : "SQL", type);
        if (!collate.empty())
            column.rest = collate.substr(1) + (column.rest.empty() ? "" : " ") + column.rest;
        columns.push_back(column);
    }
    return AlignColumns(run.server, columns);
}

void WriteStorageOptions(DdlRun& run, const std::string& owner, const std::string& table) {
    DdlResult result = run.Read(StorageOptionsSql(run.server, owner, table), run.server.database,
                                "storage options of " + owner + "." + table);
    for (const OdbcRow& row : AllRows(result)) run.Out(StorageOptionLines(row));
}

bool HasLockScheme(const std::string& scheme) {
    std::string s = Trim(scheme);
    return !s.empty() && UpperCase(s) != "DEFAULT";
}

// The name DEFAULT counts as none, in any case of letters, so no ON clause is written for it and
// the table goes where the server puts it by default.
bool HasSegment(const std::string& segment) {
    std::string s = Trim(segment);
    return !s.empty() && UpperCase(s) != "DEFAULT";
}

// ASE 15's partition clause of the table: round-robin and hash partitions each on its segment; a
// range or list partition's bounds are not read, so the clause is left to the user, said so.
std::vector<std::string> AsePartitionLines(DdlRun& run, const std::string& owner, const std::string& table) {
    if (!AseComputedColumns(run.server)) return {};
    const DdlResult read = run.Read(AsePartitionsSql(run.server, owner, table), run.server.database,
                                    "partitions of " + owner + "." + table);
    const std::vector<OdbcRow> partitions = read.resultSets.empty() ? std::vector<OdbcRow>{} : read.resultSets[0];
    if (partitions.empty()) return {};
    const long long type = CellInt(partitions.front(), 0);
    // One round-robin partition is an unpartitioned table.
    if (type == 3 && partitions.size() < 2) return {};
    std::string keys;
    if (read.resultSets.size() > 1)
        for (const OdbcRow& row : read.resultSets[1]) keys += (keys.empty() ? "" : ", ") + run.Name(CellRight(row, 0));
    std::string list;
    // Builds the list that all partition kinds share; a partition on the default segment is listed
    // by name alone. Two hash partitions keyed on id give "partition by hash (id) (p1 on seg1, p2
    // on seg2)".
    for (const OdbcRow& row : partitions) {
        const std::string segment = CellRight(row, 2);
        list += (list.empty() ? "" : ", ") + run.Name(CellRight(row, 1)) +
                (HasSegment(segment) ? " on " + run.Name(segment) : "");
    }
    // Type 3 is round-robin, 2 hash and 1 range; what remains is treated as list. The first two
    // are complete with the rows at hand. For the others the returned line is a comment, so the
    // CREATE TABLE carries no partition clause and the user is told through an error note.
    if (type == 3) return {"partition by roundrobin (" + list + ")"};
    if (type == 2) return {"partition by hash (" + keys + ") (" + list + ")"};
    const std::string what = "partitions of " + owner + "." + table;
    run.Error(what + ": the bounds of its " + (type == 1 ? "range" : "list") +
              " partitions are not scripted: partition the table by hand");
    return {"-- partition by " + std::string(type == 1 ? "range" : "list") + " (" + keys + ") (" + list +
            "): the bounds of each partition are not scripted"};
}

// What follows the column list of a table: ASE's lock scheme, storage options, segment and partitions;
// SQL Server's filegroup or partition scheme, the filegroup of its text and image data and its
// compression. One clause for the explorer's and the schema window's CREATE TABLE.
void WriteTableStorage(DdlRun& run, const ColumnRow& first) {
    // The caller has just written the closing parenthesis and writes "go" after this, so each line
    // written here extends the same CREATE TABLE statement.
    const std::string& owner = first.owner;
    const std::string& table = first.table;
    if (run.Ase()) {
        // ASE wants lock, then with, then the segment, then the partitions.
        if (HasLockScheme(first.lockScheme)) run.Out("LOCK " + Trim(first.lockScheme));
        WriteStorageOptions(run, owner, table);
        if (HasSegment(first.segment)) run.Out("ON " + run.Name(Trim(first.segment)));
        run.Out(AsePartitionLines(run, owner, table));
        return;
    }
    // A partition column is reason enough for the clause, even when the data space's name alone
    // would be left out.
    if (HasSegment(first.segment) || !first.partitionColumn.empty())
        run.Out(SqlServerOnClause(first.segment, first.partitionColumn));
    const DdlResult storage = run.Read(SqlServerTableStorageSql(run.server, owner, table), run.server.database,
                                       "storage of " + owner + "." + table);
    if (!storage.resultSets.empty() && !storage.resultSets[0].empty() && !CellTrim(storage.resultSets[0][0], 0).empty())
        run.Out("TEXTIMAGE_ON " + Bracketed(CellTrim(storage.resultSets[0][0], 0)));
    if (storage.resultSets.size() > 1) {
        const std::string compression = DataCompressionOption(storage.resultSets[1]);
        if (!compression.empty()) run.Out("WITH (" + compression + ")");
    }
}

// The names of the table that decide whether its script sets quoted_identifier on (ASE before 15.0).
std::vector<std::string> TableNames(const std::vector<ColumnRow>& rows) {
    // front() needs at least one row. ExplorerTable returns earlier on an empty read, and
    // SchemaTables passes groups of one row or more.
    std::vector<std::string> names{rows.front().owner, rows.front().table};
    for (const ColumnRow& row : rows) names.push_back(SplitColumnText(row.text).name);
    return names;
}

// The keys are written later than their table and outside its quoted_identifier frame, so the
// block opens and closes a frame of its own when a name needs it.
std::vector<std::string> ForeignKeyBlock(const TableConstraints& constraints) {
    std::vector<std::string> lines;
    if (constraints.quotedIdentifiers) lines = {"set quoted_identifier on", "go"};
    lines.insert(lines.end(), constraints.foreignKeys.begin(), constraints.foreignKeys.end());
    if (constraints.quotedIdentifiers) {
        const std::vector<std::string> off = QuotedIdentifierOff();
        lines.insert(lines.end(), off.begin(), off.end());
    }
    return lines;
}

// The explorer's one table. Its foreign keys are left in `foreignKeys`; an error when a constraint
// could not be read (the caller then comments the whole table out).
Status ExplorerTable(DdlRun& run, const std::string& owner, const std::string& name, TableFolder folder,
                     bool proxy, std::vector<std::string>& foreignKeys) {
    const DdlServer& server = run.server;
    const std::string what = owner + "." + name;
    const std::string w1 = run.Work(run.settings.columnTable), w2 = run.Work(run.settings.tableTable);
    // The drop is only prepared here and written once the definition has been read. Written at
    // once, it could leave a script that drops a table it does not recreate. System tables never
    // get one.
    std::vector<std::string> drop;
    if (run.settings.dropGuard && folder == TableFolder::Tables) {
        drop = WriteDropBlock("IF OBJECT_ID(" + ObjectNameLiteral(server, owner, name) + ") IS NOT NULL",
                              "Drop Table " + (server.IsAse() ? run.Qualified(owner, name)
                                                              : run.Name(owner) + "." + Bracketed(name)));
    }
    // A proxy table is scripted from its location alone: no columns, keys or indexes are read, and
    // the function ends inside this branch.
    if (proxy && server.IsAse()) {
        DdlResult result =
            run.Read(ProxyLocationSql(server, owner, name), server.database, "proxy table " + what);
        std::vector<OdbcRow> rows = AllRows(result);
        if (rows.empty()) {
            run.Unread(drop, what,
                       "definition not read (" +
                           (result.status.ok() ? "no proxy table found" : result.status.message()) + ")");
            return Status::Ok();
        }
        run.Out(drop);
        std::vector<std::string> lines;
        for (const OdbcRow& row : rows) {
            for (const std::string& line : ProxyTableLines(server, owner, name, CellRight(row, 2)))
                lines.push_back(line);
        }
        run.Out(WithSetuser(run.server, owner, lines));
        return Status::Ok();
    }

    WorkTables work(run, {w1, w2});
    work.Drop();
    std::vector<std::string> batch = ColumnWorkTablesSql(server, w1, w2);
    for (const std::string& line : ColumnInsertSql(server, run.settings, w1, owner, name))
        batch.push_back(line);
    // Creating, filling and shaping go to the server as one batch, whose final select returns the
    // rows. The schema form sends the same statements as two reads.
    for (const std::string& line : ColumnShapingSql(server, run.settings, w1, w2)) batch.push_back(line);
    DdlResult result = run.Read(batch, server.database, "columns of " + what);
    std::vector<ColumnRow> rows;
    for (const OdbcRow& row : AllRows(result)) rows.push_back(ColumnRowOf(row));
    // No rows can mean a failed read or a table that was not found; the status decides the
    // wording. Ok is returned because no part of a CREATE TABLE has been written that GetTable
    // would have to comment out.
    if (rows.empty()) {
        run.Unread(drop, what,
                   "definition not read (" +
                       (result.status.ok() ? "no columns found" : result.status.message()) + ")");
        return Status::Ok();
    }
    const ColumnRow& first = rows.front();
    // From here on each return must hand this value to CloseQuoted, the error return further down
    // included, so that the session setting is put back.
    const bool quoted = run.OpenQuoted(TableNames(rows));
    run.Out(drop);
    if (NeedsSetuser(run.server, owner)) run.Out({"setuser " + QuotedStr(Trim(owner)), "go"});
    std::string header = server.IsAse()
                             ? "create table " + run.Qualified(first.owner, first.table)
                             : "Create Table " + run.Name(first.owner) + "." + Bracketed(first.table);
    // The dashes are also a signal: GetTable looks for a line that begins with them and "create
    // table" to know where the part to comment out starts.
    if (folder == TableFolder::SysTables) header = LineComment(header, "--");
    run.Out({header, "("});
    Status columns;
    run.Out(ColumnLines(run, rows, columns));
    // Constraints belong inside the column list, so this call stands between the last column and
    // the closing parenthesis. Foreign keys come back in the result instead of being written here.
    TableConstraints constraints = ScriptTableConstraints(run, owner, name, ColumnNamesOf(rows));
    run.Out(")");
    if (!columns.ok() || !constraints.status.ok()) {
        run.CloseQuoted(quoted);
        return columns.ok() ? constraints.status : columns;
    }
    foreignKeys = ForeignKeyBlock(constraints);
    WriteTableStorage(run, first);
    run.Out("go");
    // Companions and indexes need the table to exist, so they follow "go". They stay inside the
    // setuser frame, which is closed after them.
    ScriptTableCompanions(run, owner, name);
    ScriptIndexesOfTable(run, owner, name);
    if (NeedsSetuser(run.server, owner)) run.Out({"setuser", "go"});
    run.CloseQuoted(quoted);
    return Status::Ok();
}

// The schema window's CREATE of one table: its own setuser frame, CREATE TABLE, trailers. The
// foreign keys go to `foreignKeys`, written after every table.
void SchemaCreateTable(DdlRun& run, const std::vector<ColumnRow>& rows, TableConstraints& foreignKeys) {
    const DdlServer& server = run.server;
    const ColumnRow& first = rows.front();
    const std::string& owner = first.owner;
    const std::string& table = first.table;
    // The quoted_identifier frame opens before the setuser frame and closes after it, and
    // EndObject comes after both, so a file saved for one table holds both frames whole.
    const bool quoted = run.OpenQuoted(TableNames(rows));
    if (NeedsSetuser(run.server, owner)) run.Out({"setuser " + QuotedStr(owner), "go"});
    bool proxy = false;
    if (server.IsAse()) {
        DdlResult status = run.Read(ProxyStatusSql(server, owner, table), server.database,
                                    "proxy status of " + owner + "." + table);
        for (const OdbcRow& row : AllRows(status)) proxy = proxy || CellInt(row, 0) == 2048;
    }
    run.Out({std::string(proxy ? "CREATE EXISTING TABLE " : "CREATE TABLE ") + run.Qualified(owner, table),
             "("});
    Status columns;
    run.Out(ColumnLines(run, rows, columns));
    if (!columns.ok()) {
        // A column written without its expression would make another table.
        run.Error(owner + "." + table + ": " + columns.message());
        // Unlike the explorer's form, this one has not held its lines back, so they cannot be
        // commented out afterwards. The throw leaves the loop over the tables: later tables and
        // the gathered foreign keys are not written.
        throw DdlStop{columns};
    }
    TableConstraints constraints = ScriptTableConstraints(run, owner, table, ColumnNamesOf(rows));
    // The keys of all tables gather in one list, and a single table that needs quoted identifiers
    // puts the whole block under that setting.
    foreignKeys.foreignKeys.insert(foreignKeys.foreignKeys.end(), constraints.foreignKeys.begin(),
                                   constraints.foreignKeys.end());
    foreignKeys.quotedIdentifiers = foreignKeys.quotedIdentifiers || constraints.quotedIdentifiers;
    run.Out(")");
    WriteTableStorage(run, first);
    run.Out("GO");
    if (run.settings.tableCompanions) ScriptTableCompanions(run, owner, table);
    if (NeedsSetuser(run.server, owner)) run.Out({"setuser", "go"});
    run.CloseQuoted(quoted);
    run.EndObject(owner, table);
}

void SchemaTables(DdlRun& run, const DdlSelection& selection) {
    const DdlServer& server = run.server;
    const std::string owner = Trim(selection.owner);
    const std::string name = selection.mode == "SHOW" ? "ALL" : selection.name;
    // SHOW, DROP, GRANT and REVOKE need names alone, so they work from the plain table list and
    // create no work tables.
    if (selection.mode != "CREATE") {
        DdlResult result =
            run.Read(TableListSql(server, run.settings, owner, name), server.database, "tables");
        std::vector<OdbcRow> rows = AllRows(result);
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            if (!names.empty()) run.host.ShowNames(names);
            return;
        }
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) order[i] = i;
        if (selection.mode == "DROP") {
            // A table goes after every table whose foreign key references it (the server refuses to
            // drop one still referenced, Msg 3726 / 3712).
            std::unordered_map<long long, size_t> byId;
            for (size_t i = 0; i < rows.size(); ++i) byId[CellInt(rows[i], 2)] = i;
            std::vector<std::pair<size_t, size_t>> edges;
            std::vector<std::string> keys;  // each edge's foreign key
            for (const OdbcRow& row : AllRows(run.Read(TableReferencesSql(server, run.settings),
                                                       server.database, "references between tables"))) {
                const auto referencing = byId.find(CellInt(row, 0)), referenced = byId.find(CellInt(row, 1));
                // A reference to or from a table outside the selection is skipped, since that
                // table is not dropped by this script.
                if (referencing != byId.end() && referenced != byId.end()) {
                    // The first of the pair has to wait for the second. With customers at 0 and
                    // orders at 1, orders referencing customers gives the pair 0, 1, and the order
                    // becomes 1, 0: orders is dropped first. keys grows in step with edges, so one
                    // index serves both.
                    edges.push_back({referenced->second, referencing->second});
                    keys.push_back(CellRight(row, 2));
                }
            }
            order = DependencyOrder(rows.size(), edges);
            // Tables that reference each other, in a ring of any length, are dropped by neither order:
            // each foreign key inside the ring goes first.
            std::vector<std::vector<size_t>> uses(rows.size());
            for (const auto& [item, on] : edges) uses[item].push_back(on);
            // Tables that reach each other through references share a component number. If a
            // references b and b references a, both keys are dropped ahead of the tables. A key
            // between two components needs nothing here, as the drop order already handles it.
            const std::vector<size_t> component = Components(uses);
            for (size_t e = 0; e < edges.size(); ++e) {
                const auto [referenced, referencing] = edges[e];
                // A table that references itself can be dropped as it is, and a key without a name
                // cannot be put into a DROP CONSTRAINT.
                if (referenced == referencing || component[referenced] != component[referencing] || keys[e].empty())
                    continue;
                const std::string tableOwner = CellRight(rows[referencing], 1), table = CellRight(rows[referencing], 0);
                run.OutQuoted({tableOwner, table, keys[e]},
                              {"ALTER TABLE " + run.Qualified(tableOwner, table) + " DROP CONSTRAINT " +
                                   run.Name(keys[e]),
                               "go"});
            }
        }
        std::unordered_set<std::string> dropped;
        std::string previous;
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            run.CheckStop();
            run.host.Progress(static_cast<int>(k + 1), static_cast<int>(rows.size()));
            std::string table = CellRight(rows[i], 0), tableOwner = CellRight(rows[i], 1);
            if (selection.mode == "DROP") {
                std::string line = "DROP TABLE " + run.Qualified(tableOwner, table);
                // A second DROP of the same table would fail, so a statement already written is
                // skipped.
                if (!dropped.insert(line).second) continue;
                run.OutQuoted({tableOwner, table}, {line, "go"});
            } else if (selection.mode == "GRANT" || selection.mode == "REVOKE") {
                // Comparing with the previous table is enough because the list is sorted by name
                // and owner, and these modes do not reorder it.
                if (tableOwner + "." + table == previous) continue;
                previous = tableOwner + "." + table;
                GrantRequest request;
                request.owner = tableOwner;
                request.name = table;
                request.grantee = selection.grantee;
                request.revoke = selection.mode == "REVOKE";
                WriteGrants(run, request, false, false);
            }
        }
        return;
    }
    const std::string w1 = run.Work(run.settings.columnTable), w2 = run.Work(run.settings.tableTable);
    WorkTables work(run, {w1, w2});
    work.Drop();
    std::vector<std::string> first;
    if (run.settings.useLines) first = {"use " + run.Name(server.database), "go"};
    for (const std::string& line : ColumnWorkTablesSql(server, w1, w2)) first.push_back(line);
    for (const std::string& line : ColumnInsertSql(server, run.settings, w1, owner, name))
        first.push_back(line);
    run.host.WorkFile("xx9", first);
    // This batch creates and fills the work tables; the next one shapes them and returns the rows,
    // so the two must run in this order. Its own result is not used.
    run.Read(first, server.database, "columns");
    std::vector<std::string> shaping = ColumnShapingSql(server, run.settings, w1, w2);
    run.host.WorkFile("xxx9", shaping);
    DdlResult result = run.Read(shaping, server.database, "column texts");
    std::vector<ColumnRow> rows;
    for (const OdbcRow& row : AllRows(result)) rows.push_back(ColumnRowOf(row));
    // Tables come in table, owner and column order; one table is one owner's table of one name.
    size_t start = 0;
    int done = 0;
    int tables = 0;
    TableConstraints foreignKeys;
    // Counts the tables beforehand so that Progress has its maximum from the first one on. Rows of
    // dbo.a, dbo.a and sam.a count as 2.
    for (size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i].table != rows[i - 1].table || rows[i].owner != rows[i - 1].owner) ++tables;
    while (start < rows.size()) {
        // end moves to the first row of another table or owner. This needs a table's rows to be
        // adjacent, which the order by sr provides.
        size_t end = start + 1;
        while (end < rows.size() && rows[end].table == rows[start].table &&
               rows[end].owner == rows[start].owner)
            ++end;
        run.CheckStop();
        run.host.Progress(++done, tables);
        SchemaCreateTable(run, std::vector<ColumnRow>(rows.begin() + start, rows.begin() + end), foreignKeys);
        start = end;
    }
    if (foreignKeys.foreignKeys.empty()) return;
    run.Out(ForeignKeyBlock(foreignKeys));
    // Where each object has its own file, the keys get one too, to be run after the files of the
    // tables.
    run.EndObject("", "foreign_keys");
}

}  // namespace

// Runs ExplorerTable into a buffer and decides from the outcome what reaches the host: on success
// the lines and then the foreign keys, on an incomplete definition the lines as comments with the
// reason, and after a failed run none of the collected lines.
Status GetTable(DdlHost& host, const std::string& owner, const std::string& name, TableFolder folder,
                bool proxy) {
    DdlRun run(host);
    // The whole table is collected first, so a table that cannot be read writes no half script.
    run.Collect();
    std::vector<std::string> foreignKeys;
    Status unread;
    Status status = RunGenerator(
        [&] { unread = ExplorerTable(run, Trim(owner), Trim(name), folder, proxy, foreignKeys); });
    std::vector<std::string> lines = run.TakeCollected();
    if (status.ok() && !unread.ok()) {
        // Without its keys and checks the table must not be recreated: the script's drop would
        // lose them. The whole table stays a comment and the run fails.
        const std::string what = Trim(owner) + "." + Trim(name);
        lines = CommentedOut(lines);
        lines.push_back(LineComment(what + ": " + unread.message()));
        run.Error(what + ": " + unread.message());
        run.Out(lines);
        return Status::Error(what + ": " + unread.message());
    }
    if (status.ok() && folder == TableFolder::SysTables) {
        // A system table cannot be created: its whole CREATE TABLE stays a comment, or the batch
        // left after a commented header fails on its first parenthesis.
        bool inCreate = false;
        for (std::string& line : lines) {
            if (inCreate) {
                // The header "--create table dbo.t" sets the flag, and the lines after it are
                // commented one by one. "go" clears the flag but is commented as well, so no empty
                // batch is left. Lines after it keep their form.
                inCreate = line != "go";
                line = LineComment(line, "--");
            } else if (line.rfind("--create table ", 0) == 0 || line.rfind("--Create Table ", 0) == 0) {
                inCreate = true;
            }
        }
    }
    if (!status.ok()) return status;
    run.Out(lines);
    // The keys come after the table's own lines, so a host that writes deferred lines at once
    // still puts them behind the table. Those of a system table are commented out, as its CREATE
    // TABLE is too.
    host.Deferred(folder == TableFolder::SysTables ? CommentedOut(foreignKeys) : foreignKeys);
    return status;
}

// The schema form does not collect: it writes as it goes, so objects finished before a stop or an
// error stay with the host.
Status GetTable(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] { SchemaTables(run, host.Selection()); });
}
