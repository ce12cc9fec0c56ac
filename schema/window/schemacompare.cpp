/*
 * Builds the queries for comparing two servers and turns their rows into grids; running the
 * queries is left to the caller. For missing objects, a listing from MissingObjectsSql or
 * OracleMissingObjectsSql goes through ListedObjects into PairMissingObjects, and the layout says
 * which cells make up a name. For structures, each side becomes a list of text lines that
 * AppendStructureBlock sets side by side, while ASE databases go through CompareDatabaseFragments.
 * Both pairings share KeyIndex, which prefers exact names to names alike but for letter case. The
 * order of selected columns is a contract with the functions that read the cells by number.
 */
#include "schema/window/schemacompare.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/sqltext/columntype.h"
#include "common/sqltext/oracledictionary.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"
#include "schema/users.h"

namespace {

// An empty name and "ALL" in any letter case both mean no filter.
bool NameChosen(const std::string& name) { return !name.empty() && UpperCase(name) != "ALL"; }

// A missing cell reads as empty but a NULL cell as the word "NULL", so the two stay apart. Code
// that must tell NULL from that word has to look at the row itself, as TableColumnLine does for
// defaults.
std::string CellText(const OdbcRow& row, size_t i) {
    if (i >= row.size()) return "";
    return row[i] ? TrimRight(*row[i]) : "NULL";
}

// A page count as megabytes: whole megabytes of the server's own page size where it has one.
std::string MegabytesOf(const std::string& pages, int version) {
    return pages + "/" + AsePagesPerMegabyteSql(version);
}

// A version that is no number becomes 0, which TableColumnsSql takes as a server that has
// collations.
int VersionNumber(const std::string& version) { return StrToIntDef(Trim(version), 0); }

}  // namespace

// The layout fixes the cells ShownName reads and the width of the grid rows. TBLINDEX is Plain
// although it lists indexes, because its SQL Server and ASE listing already joins index and table
// into one cell.
CompareLayout MissingObjectsLayout(const std::string& serverKind, const std::string& kind) {
    if (kind == "TABLE") return CompareLayout::Table;
    if (kind == "RULE" || kind == "STORED PROCEDURE" || kind == "TRIGGER" || kind == "VIEW")
        return CompareLayout::Owned;
    if (kind == "DATABASE" && serverKind == "SYB") return CompareLayout::AseDatabase;
    if (kind == "INDEX") return CompareLayout::Index;
    return CompareLayout::Plain;
}

// The titles must match the rows built below: five for a layout with a value beside each name,
// eight for database fragments, four for structure lines, three otherwise. Each list of widths has
// one number fewer than its titles.
CompareTitles CompareGridTitles(bool structure, const std::string& serverKind, const std::string& kind,
                                const CompareSides& sides) {
    const std::string& server = sides.server;
    const std::string& compareSource = sides.compareSource;
    if (!structure && kind == "TABLE")
        return {{"Sr#", "Source: " + server, "Rows", "Target: " + compareSource, "Rows"},
                {200, 96, 200, 100}};
    if (!structure && kind == "DATABASE" && serverKind == "SYB")
        return {{"Sr#", "Source: " + server, "Data->Log", "Target: " + compareSource, "Data->Log"},
                {200, 96, 200, 100}};
    if (structure && kind == "DATABASE" && serverKind == "SYB")
        return {{"Sr#", server, "Data/Log", "Size", compareSource, "Data/Log", "Size", ""},
                {200, 64, 64, 200, 64, 64, 80}};
    const bool lines = kind == "TABLE" || kind == "VIEW" || kind == "TRIGGER" || kind == "STORED PROCEDURE";
    // Kinds that are not compared line by line have no status column, even in a structure compare.
    if (!structure || !lines) return {{"Sr#", server, compareSource}, {200, 200}};
    CompareTitles out{{"Sr#", server, compareSource, kind == "TABLE" ? "Status" : "status"},
                      {200, 200, 100}};
    // Oracle has no structure compare to name the object for.
    if (NameChosen(sides.name) && serverKind != "ORA") {
        // Server SRV, database pubs, owner dbo and name authors give the title
        // "SRV.pubs.dbo.authors".
        const std::string object = "." + sides.owner + "." + sides.name;
        out.titles[1] = server + "." + sides.database + object;
        out.titles[2] = compareSource + "." + sides.compareDatabase + object;
    }
    return out;
}

// Writes the listing for one kind, as lines of a single batch. The leading columns must suit the
// layout: name then owner for owned objects and tables; index, table, owner for INDEX; the name
// alone for the plain kinds. An empty result means that the kind has no listing.
std::vector<std::string> MissingObjectsSql(const CompareChoice& c) {
    const bool ase = c.serverKind == "SYB";
    const bool named = NameChosen(c.name);
    std::vector<std::string> sql;
    // Takes fixed text only; lines that hold a name or an expression are pushed one by one.
    auto add = [&sql](std::initializer_list<const char*> lines) {
        for (const char* l : lines) sql.push_back(l);
    };
    const int serverVersion = VersionNumber(c.version);
    // The owner of an object: the schema on SQL Server 2005 and later.
    const auto owned = [&](const std::string& uid) {
        return ObjectOwnerSql(c.serverKind, serverVersion, uid);
    };
    // Appended as an "and" line, so a branch may call it only after its WHERE. Without a chosen
    // owner it adds nothing.
    auto ownerLine = [&](const std::string& uid) {
        if (!c.owner.empty())
            sql.push_back("and " + ObjectOwnerIsSql(c.serverKind, serverVersion, uid, c.owner));
    };
    // The piece must end in the comparison, since the literal follows it directly. It begins with
    // "where" in the branches that have no condition yet and with "and" in the others.
    auto nameLine = [&](const std::string& piece) {
        if (named) sql.push_back(piece + SqlLiteral(c.serverKind, c.name));
    };
    auto whole = [&](const std::string& expr) { return WholeNameSql(c.serverKind, expr); };
    const std::string& k = c.kind;
    if (k == "ALIAS") {
        // The user aliased to: the database user of the login altsuid names, never that number as a user.
        sql.push_back("select distinct " + whole("suser_name(s.suid)") + "," + whole("user_name(u.uid)") +
                      " ");
        add({"from sysalternates s,sysusers u", "where s.altsuid = u.suid"});
        nameLine("and suser_name(s.suid)=");
    } else if (k == "DATATYPE") {
        // User-defined types have a usertype above 100. The join to spt_values can match a type
        // more than once, which the distinct folds back into one row.
        sql.push_back("select distinct 'xx'=" + whole("b.name"));
        add({"from systypes b, master..spt_values v", "where b.usertype > 100  and v.low = b.type"});
        nameLine("and b.name=");
    } else if (k == "DATABASE" && ase) {
        // Two selects fill the work table, one with the data sizes and one with the log sizes, and
        // a third adds them up per database. A database with 100 MB of data and 20 MB of log gives
        // the rows (100, 0) and (0, 20), then one row (100, 20). A fragment that mixes data and
        // log has a segmap other than 4 and counts as data.
        const int version = VersionNumber(c.version);
        const std::string table = "tempdb.." + c.workTable;
        sql.push_back("select 'dbname'=" + whole("d.name") + ",'data'=" +
                      MegabytesOf("sum(u.size)", version) + ",'log'=convert(int,0) into " + table);
        // "select into" creates the work table, so it must not exist yet; SizesTableDropSql has
        // the lines that remove an old one.
        add({"from master..sysdatabases d, master..sysusages u",
             "where d.dbid = u.dbid and u.segmap != 4"});
        nameLine("and d.name=");
        add({"group by d.name", "union"});
        sql.push_back("select 'dbname'=" + whole("d.name") +
                      ",0,'log'=" + MegabytesOf("sum(u.size)", version));
        add({"from master..sysdatabases d, master..sysusages u", "where d.dbid = u.dbid and u.segmap = 4"});
        // The filter has to stand in both halves of the union, or the log sizes of other databases
        // would come in.
        nameLine("and d.name=");
        add({"group by d.name"});
        sql.push_back("select dbname,sum(data),sum(log) from " + table + " group by dbname");
    } else if (k == "DATABASE") {
        sql.push_back("select " + whole("name"));
        // The condition that holds for each row lets the name line start with "and".
        add({"from master..sysdatabases", "where 1=1 "});
        nameLine("and name=");
    } else if (k == "DATA DEVICE") {
        add({"select d.name,d.phyname", "from master..sysdevices d ", "where d.cntrltype=0"});
        nameLine("and d.name=");
    } else if (k == "DEFAULT") {
        // Only defaults made by "create default": a column's own default is a 'D' object as well.
        sql.push_back("select 'ObjName'=" + whole("a.name") +
                      ",'Definition'=convert(varchar(200),b.text),");
        sql.push_back("'Owner'=" + whole(owned("a.uid")) + ",a.crdate");
        // A long definition fills several syscomments rows; colid = 1 keeps one row per default.
        // The layout is Plain, so the pairing uses the name alone and not the text, owner or date.
        add({"from sysobjects a,syscomments b", "where a.id = b.id and a.type = 'D' and b.colid = 1"});
        sql.push_back("and " + CreatedDefaultSql(c.serverKind, "a", "b.text"));
        nameLine("and a.name=");
    } else if (k == "DUMP DISK DEVICE" || k == "DUMP TAPE DEVICE") {
        sql.push_back("select " + whole("d.name"));
        add({"from master..sysdevices d", "where 1=1"});
        sql.push_back(k == "DUMP DISK DEVICE" ? "and d.cntrltype = 2" : "and d.cntrltype = 3");
        nameLine("and d.name=");
    } else if (k == "GROUP") {
        sql.push_back("select " + whole("name") + " ");
        add({"from sysusers ", "where (environ is not NULL or uid = 0)"});
        nameLine("and user_name(gid) = ");
    } else if (k == "INDEX" || k == "TBLINDEX") {
        // INDEX keeps its parts in three cells, which ShownName joins with the owner included.
        // TBLINDEX makes the joined text on the server, without an owner.
        if (k == "INDEX")
            sql.push_back("select distinct " + whole("s1i.name") + "," + whole("o.name") + "," +
                          whole(owned("o.uid")) + " ");
        else
            sql.push_back("select distinct " + whole("s1i.name") + "+'->'+" + whole("o.name"));
        add({"from sysindexes s1i,sysobjects o", "where o.id = s1i.id  and o.type = 'U'"});
        ownerLine("o.uid");
        // A chosen index comes as "index->table": "ix_a->authors" is cut into ix_a and authors,
        // the + 2 stepping over the arrow.
        if (named && k == "INDEX") {
            const size_t arrow = c.name.find("->");
            const std::string index = arrow == std::string::npos ? "" : c.name.substr(0, arrow);
            const std::string table = arrow == std::string::npos ? c.name : c.name.substr(arrow + 2);
            sql.push_back("and s1i.name = " + SqlLiteral(c.serverKind, index));
            sql.push_back("and o.name = " + SqlLiteral(c.serverKind, table));
        } else if (named) {
            // For TBLINDEX the chosen name is a table, so its indexes are all listed.
            sql.push_back("and o.name = " + SqlLiteral(c.serverKind, c.name));
        } else {
            // An indid of 0 is a table without a clustered index and 255 stands for text and image
            // data; neither is an index to compare.
            sql.push_back("and s1i.indid between 1 and 250 ");
            sql.push_back(ase ? "and s1i.status &2048 != 2048 and s1i.status2 &2 != 2"
                              : "and (s1i.status & 2048) != 2048 and (s1i.status &4098) != 4098 "
                                "and s1i.status < 8000000 ");
        }
    } else if (k == "LOGIN") {
        sql.push_back("select " + whole("name"));
        add({"from master..syslogins"});
        nameLine("where name=");
    } else if (k == "MESSAGE") {
        add({"select convert(char(10),error),convert(varchar(50),description) ", "from sysusermessages"});
        nameLine("where convert(char(10),error) = ");
    } else if (k == "RULE" || k == "STORED PROCEDURE" || k == "TRIGGER" || k == "VIEW") {
        // The type codes of sysobjects; the last one serves VIEW, the one kind left by the test
        // above.
        const std::string code = k == "RULE"               ? "R"
                                 : k == "STORED PROCEDURE" ? "P"
                                 : k == "TRIGGER"          ? "TR"
                                                           : "V";
        sql.push_back("select " + whole("name") + "," + whole(owned("uid")));
        sql.push_back("from sysobjects");
        // The type condition comes first, so the rule, owner and name lines can each start with
        // "and".
        sql.push_back("where type = '" + code + "'");
        // ASE keeps its check constraints as rule objects too.
        if (k == "RULE" && !CreatedRuleSql(c.serverKind, "sysobjects").empty())
            sql.push_back("and " + CreatedRuleSql(c.serverKind, "sysobjects"));
        ownerLine("uid");
        nameLine("and name=");
    } else if (k == "ROLE" && !ase) {
        // By kind, as the ROLE script lists them: from 2005 a role made by CREATE ROLE has a user's id.
        const DdlServer server{c.serverKind, c.version, c.database};
        sql.push_back("select " + whole("u.name"));
        // The table must suit the condition that follows: PrincipalKindSql tests principal_id on
        // the 2005 view and uid on sysusers.
        sql.push_back(OwnerIsSchema(c.serverKind, serverVersion) ? "from sys.database_principals u"
                                                                 : "from sysusers u");
        sql.push_back("where " + PrincipalKindSql(server, PrincipalKind::Role, "u"));
        nameLine("and u.name = ");
    } else if (k == "ROLE") {
        const int version = VersionNumber(c.version);
        const std::string db = QuoteIdentifier(c.serverKind, c.database, version);
        // The database name may need quoting, so the preamble has to come before the select that
        // uses it.
        const std::vector<std::string> preamble =
            QuotedIdentifierPreamble(c.serverKind, version, {c.database});
        sql.insert(sql.end(), preamble.begin(), preamble.end());
        sql.push_back("select " + whole("u.name") + " ," + whole("s.name") + " ");
        sql.push_back("from master..syssrvroles s," + db + "..sysroles r," + db + "..sysusers u ");
        add({"where r.id = s.srid ", "and   r.lrid = u.uid ", "and   s.name <> u.name "});
        nameLine("and u.name = ");
    } else if (k == "SEGMENT") {
        sql.push_back("select " + whole("name"));
        // Segments 0 to 2 are system, default and logsegment, which each database has.
        add({"from syssegments", "where segment > 2"});
        nameLine("and name=");
    } else if (k == "TABLE") {
        sql.push_back("select " + whole("name") + "," + whole(owned("uid")) + " from sysobjects");
        sql.push_back("where type = 'U'");
        ownerLine("uid");
        nameLine("and name=");
        // The mask is the top bit of a 16-bit value, written as a negative number. It is tested on
        // ASE only, whatever the choice says elsewhere.
        if (c.replicatedOnly && ase) sql.push_back("and (sysstat & -32768) = -32768");
    } else if (k == "USER") {
        sql.push_back("select distinct 'user'=" + whole("du.name"));
        if (ase) {
            // "*=" is the old outer join: a user without a login or group stays in the list.
            add({"from sysusers du, master..syslogins dl,sysusers g",
                 "where du.suid *= dl.suid and du.uid != 0 ", "and du.gid *= g.uid and du.uid <= 16383"});
        } else {
            // The users the USER script lists, by kind (a role is none, whatever its id), with or
            // without a login.
            const DdlServer server{c.serverKind, c.version, c.database};
            sql.push_back(OwnerIsSchema(c.serverKind, serverVersion) ? "from sys.database_principals du"
                                                                     : "from sysusers du");
            sql.push_back("where " + PrincipalKindSql(server, PrincipalKind::User, "du"));
        }
        nameLine("and du.name = ");
    } else {
        // FUNCTION and any other text: there is no listing to compare.
        return {};
    }
    // The batch ends with the sum over the work table and goes back without an order.
    if (k == "DATABASE" && ase) return sql;
    // An index name can repeat across tables, so INDEX is ordered by table as well.
    if (k != "SEGMENT") sql.push_back(k == "INDEX" ? "order by 1,2" : "order by 1");
    return sql;
}

// Looks the kind up in a table of listings and adds the filters that apply. An unknown kind gives
// an empty result, like MissingObjectsSql.
std::vector<std::string> OracleMissingObjectsSql(const std::string& kind, const std::string& owner,
                                                 const std::string& name, int version) {
    // The lines of a listing must end in a WHERE condition, because the filters are appended as
    // "and" lines. A null ownerLine marks a kind without owners, here TABLESPACE.
    struct Listing {
        const char* kind;
        std::vector<std::string> lines;
        const char* ownerLine;
        const char* nameLine;
    };
    static const std::vector<Listing> listings = {
        {"CHECK CONSTRAINT",
         {"select constraint_name,table_name", "from all_constraints", "where 1=1"},
         "AND OWNER=",
         "and CONSTRAINT_NAME ="},
        {"FUNCTION",
         {"select distinct name", "from all_source", "where TYPE = 'FUNCTION'"},
         "AND OWNER=",
         "and NAME="},
        {"INDEX",
         {"select s1i.index_name,s1i.table_name", "from all_indexes s1i", "where 1=1"},
         "AND s1i.OWNER=",
         "and s1i.INDEX_NAME="},
        {"MATERIALIZED VIEW",
         {"select mview_name", "from all_mviews", "where 1=1"},
         "AND OWNER=",
         "and MVIEW_NAME="},
        {"PACKAGE",
         {"select distinct name", "from all_source", "where TYPE = 'PACKAGE'"},
         "AND OWNER=",
         "and NAME="},
        {"PACKAGE BODY",
         {"select distinct name", "from all_source", "where TYPE = 'PACKAGE BODY'"},
         "AND OWNER=",
         "and NAME="},
        {"PROCEDURE",
         {"select distinct name", "from all_source", "where TYPE = 'PROCEDURE'"},
         "AND OWNER=",
         "and NAME="},
        {"SYNONYM",
         {"select synonym_name", "from all_synonyms", "where 1=1"},
         "AND OWNER=",
         "and SYNONYM_NAME="},
        {"TABLE",
         {"select table_name,num_rows", "from all_tables", "where 1=1"},
         "AND OWNER=",
         "and TABLE_NAME="},
        {"TBLINDEX",
         {"select s1i.index_name,s1i.table_name", "from all_indexes s1i", "where 1=1"},
         "AND s1i.owner=",
         "and s1i.table_name="},
        {"TABLESPACE",
         {"select tablespace_name", "from dba_tablespaces", "where 1=1"},
         nullptr,
         "and tablespace_name="},
        {"TRIGGER",
         {"select distinct name", "from all_source", "where TYPE = 'TRIGGER'"},
         "AND OWNER=",
         "and NAME="},
        {"TYPE",
         {"select distinct name", "from all_source", "where TYPE = 'TYPE'"},
         "AND OWNER=",
         "and NAME="},
        {"VIEW",
         {"select distinct view_name", "from all_views", "where 1=1"},
         "AND OWNER=",
         "and VIEW_NAME="},
    };
    for (const Listing& l : listings) {
        if (kind != l.kind) continue;
        std::vector<std::string> sql = l.lines;
        // Names are compared as given. Oracle stores unquoted names in upper case, so the owner
        // and name must arrive in the case the dictionary holds.
        if (l.ownerLine && !owner.empty()) sql.push_back(l.ownerLine + QuotedStr(owner));
        if (NameChosen(name)) sql.push_back(l.nameLine + QuotedStr(name));
        // all_constraints also holds keys, so the type narrows the list to checks.
        if (kind == "CHECK CONSTRAINT") sql.push_back("and CONSTRAINT_TYPE = 'C'  ");
        if (kind == "TABLE") {
            // The filter can be empty for a version, and then no blank line is added.
            if (const std::string live = OracleLiveObjects("", version); !live.empty()) sql.push_back(live);
        }
        if (kind == "INDEX" || kind == "TBLINDEX") {
            // As the generator lists them: the indexes its keys bring are scripted with the keys.
            if (const std::string live = OracleLiveObjects("s1i.", version); !live.empty())
                sql.push_back(live);
            for (const std::string& line : OracleKeyIndexFilter("s1i.", version)) sql.push_back(line);
        }
        // The order comes last, after whichever filters were added.
        sql.push_back("order by 1");
        return sql;
    }
    return {};
}

// Compares the two counts alone: equal counts can still hold different objects.
std::string CountCheckText(size_t current, size_t compare) {
    return current == compare ? "Count OK" : "Count Mismatch";
}

std::vector<std::string> SizesTableDropSql(const std::string& workTable) {
    return {"if exists (select '1' from tempdb..sysobjects where name = " + QuotedStr(workTable) + ")",
            "drop table tempdb.." + workTable};
}

// Writes one count per table in the order given, so the results are matched to tables by position.
// Owner dbo and table authors give "select count(1) from dbo.authors" where no quoting is needed.
std::vector<std::string> RowCountSql(const std::string& serverKind,
                                     const std::vector<std::pair<std::string, std::string>>& ownerTables,
                                     int version) {
    std::vector<std::string> names;
    for (const auto& [owner, table] : ownerTables) names.insert(names.end(), {owner, table});
    // The preamble has to see the names of the whole batch, since one name that needs quoting
    // affects the setting for the batch.
    std::vector<std::string> sql = QuotedIdentifierPreamble(serverKind, version, names);
    for (const auto& [owner, table] : ownerTables) {
        const std::string name = QuoteIdentifier(serverKind, table, version);
        sql.push_back("select count(1) from " +
                      (owner.empty() ? name : QuoteIdentifier(serverKind, owner, version) + "." + name));
    }
    return sql;
}

// Fills the cells only. The row count that the Table layout shows has to be set before pairing, as
// PairMissingObjects reads it from count.
std::vector<ListedObject> ListedObjects(const std::vector<OdbcRow>& rows) {
    std::vector<ListedObject> objects;
    for (const OdbcRow& row : rows) {
        ListedObject o;
        for (size_t i = 0; i < row.size(); ++i) o.cells.push_back(CellText(row, i));
        objects.push_back(std::move(o));
    }
    return objects;
}

namespace {

// Listings differ in width, so a cell that is not there reads as empty; that is how ShownName
// leaves out an owner that was not listed.
std::string Cell0(const ListedObject& o, size_t i) { return i < o.cells.size() ? o.cells[i] : ""; }

// owner.name, or the name alone where the listing has no owner (Oracle lists one owner a side).
std::string Qualified(const std::string& owner, const std::string& name) {
    return owner.empty() ? name : owner + "." + name;
}

// The object as its side of the grid shows it, which is also its key.
std::string ShownName(CompareLayout layout, const ListedObject& o) {
    // For an index the cells are index, table and owner: ix_a, authors and dbo give
    // "ix_a->dbo.authors".
    switch (layout) {
        case CompareLayout::Index:
            return Cell0(o, 0) + "->" + Qualified(Cell0(o, 2), Cell0(o, 1));
        case CompareLayout::Owned:
        case CompareLayout::Table:
            return Qualified(Cell0(o, 1), Cell0(o, 0));
        default:
            return Cell0(o, 0);
    }
}

// Data 100 and log 20 give "100->20 = 120". An empty size counts as 0 in the sum. The pairing
// compares this whole text, so the same total split differently is a difference.
std::string SizesText(const ListedObject& o) {
    const std::string data = Trim(Cell0(o, 1));
    const std::string log = Trim(Cell0(o, 2));
    return data + "->" + log + " = " +
           IntToStr(StrToInt64(data.empty() ? "0" : data) + StrToInt64(log.empty() ? "0" : log));
}

// Appended to the name of an object paired with one differing in letter case only.
const char* const kCaseMark = " ***";

// The current objects by key. Every compare object takes its exact twin first (all of them before
// any case variant is considered), then the objects left pair with one differing in letter case
// only; an object once paired is not offered again, and among several of one key the first wins.
class KeyIndex {
  public:
    // The row goes into both maps under the same number, in the order of the calls, which decides
    // who wins among equal keys.
    void Add(const std::string& key, size_t row) {
        exact_[key].push_back(row);
        folded_[LowerCase(key)].push_back(row);
    }
    std::optional<size_t> TakeExact(const std::string& key) { return TakeFrom(exact_, key); }
    // To be called after TakeExact has run for the whole list, as PairKeys does; otherwise a case
    // variant could take a row that has an exact twin waiting.
    std::optional<size_t> TakeAlike(const std::string& key) { return TakeFrom(folded_, LowerCase(key)); }

  private:
    using Rows = std::unordered_map<std::string, std::vector<size_t>>;
    // Returns the first row under the key that is not yet taken and marks it. The insert does both
    // at once: its second value is true only for a new row.
    std::optional<size_t> TakeFrom(const Rows& rows, const std::string& key) {
        const auto found = rows.find(key);
        if (found == rows.end()) return std::nullopt;
        for (size_t row : found->second)
            if (taken_.insert(row).second) return row;
        return std::nullopt;
    }
    Rows exact_, folded_;
    // Shared by both maps, so a row taken by its exact key is not found again by its folded one.
    std::unordered_set<size_t> taken_;
};

// Pairs every compare key with a current one (nullopt: none), exact twins before case variants.
std::vector<std::optional<size_t>> PairKeys(KeyIndex& keys, const std::vector<std::string>& compare) {
    // Take current names foo, Foo and compare names FOO, foo. The first pass joins foo with foo,
    // the second gives FOO the remaining Foo: one difference. In a single pass FOO would take foo
    // and leave foo with Foo, two differences.
    std::vector<std::optional<size_t>> pairs(compare.size());
    for (size_t i = 0; i < compare.size(); ++i) pairs[i] = keys.TakeExact(compare[i]);
    for (size_t i = 0; i < compare.size(); ++i)
        if (!pairs[i]) pairs[i] = keys.TakeAlike(compare[i]);
    return pairs;
}

}  // namespace

// Puts the current objects in the grid first, then goes through the compare objects: one with a
// partner fills the right half of that row, one without is appended at the end. Objects found on
// one side only show as a blank half and do not enter the ok and mismatch counts.
CompareRows PairMissingObjects(CompareLayout layout, const std::vector<ListedObject>& current,
                               const std::vector<ListedObject>& compare) {
    CompareRows out;
    // Five cells are number, name, value, name, value; three are number, name, name.
    const size_t width = layout == CompareLayout::Table || layout == CompareLayout::AseDatabase ? 5 : 3;
    KeyIndex keys;
    for (const ListedObject& o : current) {
        GridRow row(width);
        row[0] = IntToStr(static_cast<long long>(out.rows.size() + 1));
        row[1] = ShownName(layout, o);
        if (layout == CompareLayout::Table) row[2] = o.count;
        if (layout == CompareLayout::AseDatabase) row[2] = SizesText(o);
        // The key is added before the row is pushed, while the size is still the index the row is
        // about to get.
        keys.Add(row[1], out.rows.size());
        out.rows.push_back(std::move(row));
    }
    std::vector<std::string> shownNames;
    // The names are worked out up front, because the pairing needs the whole compare list before
    // it can settle one object.
    for (const ListedObject& o : compare) shownNames.push_back(ShownName(layout, o));
    const std::vector<std::optional<size_t>> pairs = PairKeys(keys, shownNames);
    for (size_t i = 0; i < compare.size(); ++i) {
        const ListedObject& o = compare[i];
        const std::string& shown = shownNames[i];
        const std::optional<size_t>& found = pairs[i];
        const std::string value = layout == CompareLayout::Table         ? o.count
                                  : layout == CompareLayout::AseDatabase ? SizesText(o)
                                                                         : std::string();
        // Appending leaves the indexes in pairs valid, as they point to the current rows at the
        // front.
        if (!found) {
            GridRow row(width);
            row[0] = IntToStr(static_cast<long long>(out.rows.size() + 1));
            row[width == 5 ? 3 : 2] = shown;
            if (width == 5) row[4] = value;
            out.rows.push_back(std::move(row));
            continue;
        }
        GridRow& row = out.rows[*found];
        // A pairing by letter case alone may join two objects of a case-sensitive server: its name
        // is marked and it counts as a difference.
        const bool sameName = shown == row[1];
        if (layout == CompareLayout::Index) {
            row[2] = sameName ? shown : shown + " ??***";
            ++(sameName ? out.ok : out.mismatch);
        } else if (width == 5) {
            row[3] = sameName ? shown : shown + kCaseMark;
            // Row counts of 10 and 12 leave "10" on the left and put "12 ***" on the right. A pair
            // that differs in both name and value still counts as one mismatch.
            const bool sameValue = value == row[2];
            row[4] = sameValue ? value : value + " ***";
            ++(sameName && sameValue ? out.ok : out.mismatch);
        } else {
            row[2] = sameName ? shown : shown + kCaseMark;
            if (!sameName) ++out.mismatch;
        }
    }
    return out;
}

// ---- structure ---------------------------------------------------------------------------------

std::vector<std::string> TableColumnsSql(const std::string& serverKind, int version,
                                         const std::string& owner, const std::string& table) {
    // Made once for both queries, which both call sysobjects c; it is added only when an owner is
    // given.
    const std::string ownerLine = "and " + ObjectOwnerIsSql(serverKind, version, "c.uid", owner);
    std::vector<std::string> sql;
    if (serverKind == "SYB") {
        // The cells are read by number in TableColumnLine: 5 segment, 6 identity flag, 7 status, 8
        // default. The condition on indid picks the sysindexes row of the table itself, so a
        // column is not repeated for each index. The outer join on cdefault keeps columns without
        // a default, for which "KB" stands in.
        sql = {"select a.name,b.name,a.length,a.prec,a.scale,s.name,",
               "'ident'=convert(int,a.status & 0x80),a.status,isnull(m.text,'KB') ",
               "from syscolumns a,systypes b,sysobjects c,syscomments m",
               ",sysindexes s1i,syssegments s",
               "where s1i.indid < 2 ",
               "and   c.type in ('U','S')    ",
               "and   a.id   = c.id          ",
               "and   a.usertype = b.usertype ",
               "and   s1i.id   = c.id         ",
               "and   s1i.segment = s.segment ",
               "and   c.name =" + QuotedStr(table),
               "and   a.cdefault *= m.id"};
        if (!owner.empty()) sql.push_back(ownerLine);
        sql.push_back("order by c.name,a.colid ");
        return sql;
    }
    // The default's text and the collation (from 2000) are part of a column; its position is not: a
    // table and its copy made after a DROP COLUMN are alike.
    sql = {"select " + WholeNameSql("SQL", "a.name") + ",",
           WholeNameSql("SQL", "b.name") + ",a.length,a.prec,a.scale,",
           "'NoSegment',convert(int,a.status & 0x80),a.isnullable,m.text," +
               std::string(version == 0 || version >= 20000 ? "a.collation" : "null") + ",a.colid",
           "from syscolumns a join systypes b on a.usertype = b.usertype and a.xtype = b.xtype",
           "join sysobjects c on a.id = c.id",
           "left outer join syscomments m on m.id = a.cdefault and m.colid = 1",
           "where c.name =" + QuotedStr(table),
           "and c.type in ('U','S')"};
    if (!owner.empty()) sql.push_back(ownerLine);
    // The sides are compared line by line, so the columns must come in a fixed order. The colid is
    // selected as cell 10, but TableColumnLine leaves it out of the text.
    sql.push_back("order by a.colid ");
    return sql;
}

// Lists name and owner of the objects whose structure is to be compared, after the lines that
// switch to the database.
std::vector<std::string> StructureObjectsSql(const std::string& serverKind, const std::string& version,
                                             const std::string& database, const std::string& typeCode,
                                             const std::string& owner, const std::string& name) {
    const int v = VersionNumber(version);
    std::vector<std::string> sql = UseDatabaseLines(serverKind, database, v);
    sql.push_back("select " + WholeNameSql(serverKind, "name") + "," +
                  WholeNameSql(serverKind, ObjectOwnerSql(serverKind, v, "uid")) + " from sysobjects");
    // Tables include system tables, as in TableColumnsSql, so a table listed here can also have
    // its columns read.
    sql.push_back(typeCode == "U" ? "where type in ('U','S')" : "where type = '" + typeCode + "'");
    if (!owner.empty()) sql.push_back("and " + ObjectOwnerIsSql(serverKind, v, "uid", owner));
    if (NameChosen(name)) sql.push_back("and name=" + QuotedStr(name));
    sql.push_back("order by 1");
    return sql;
}

// Makes one line of text per column, and the comparison is of that text. A detail that should
// count as a difference must therefore be in the line, and one that should not must stay out. An
// empty default leaves two blanks, on both sides alike.
std::string TableColumnLine(const OdbcRow& row, bool ase) {
    // Through the shared column model: a measure the model keeps (a length in characters, a
    // precision, SQL Server's fractional seconds) tells two columns apart, as does an identity of
    // any type.
    const std::string base = UpperCase(Trim(CellText(row, 1)));
    ColumnType model = CatalogueColumnType(ase ? "SYB" : "SQL", base, Trim(CellText(row, 2)),
                                           Trim(CellText(row, 3)), Trim(CellText(row, 4)));
    // Only the SQL Server query selects a cell 9; ASE rows end at cell 8.
    if (!ase) model.collation = Trim(CellText(row, 9));
    std::string type =
        ColumnTypeSql(ase ? "SYB" : "SQL", model) + ColumnCollateSql(ase ? "SYB" : "SQL", model);
    int identity = 0;
    // The flag is the masked bit 0x80, so an identity column reads 128 and another reads 0. Text
    // that is no number counts as no identity.
    if (!TryStrToInt(Trim(CellText(row, 6)), identity)) identity = 0;
    if (identity > 0) type += " IDENTITY";
    // No default: NULL, or ASE's "KB". One default reads alike whichever version keeps it.
    std::string def = row.size() > 8 && row[8] ? DefaultExpressionText(*row[8]) : std::string();
    // TableColumnsSql writes "KB" where the outer join found no default text.
    if (ase && def == "KB") def.clear();
    // ASE's column 7 is the whole status: bit 8 says null allowed, the other bits mean other things
    // (16 a check constraint), so a NOT NULL column with a check is no "0".
    const std::string nullFlag = Trim(CellText(row, 7));
    // On ASE a status of 8 or 24 (8 + 16) allows null and 16 alone does not. On SQL Server the
    // cell is isnullable, where "0" means NOT NULL.
    const bool notNull = ase ? (StrToIntDef(nullFlag, 0) & 8) == 0 : nullFlag == "0";
    return Trim(CellText(row, 0)) + " " + type + " " + def + (notNull ? " NOT NULL" : " NULL");
}

// The rows must be in column order, as the lines are later compared by position.
std::vector<std::string> TableStructureLines(const std::vector<OdbcRow>& rows, bool ase) {
    std::vector<std::string> lines;
    for (const OdbcRow& row : rows) lines.push_back(TableColumnLine(row, ase));
    if (ase && !rows.empty()) {
        // The segment belongs to the table and is repeated in its rows, so the last row will do.
        // An empty result has no last row, hence the test above.
        const std::string segment = Trim(CellText(rows.back(), 5));
        if (segment != "NoSegment") lines.push_back("ON " + segment);
    }
    return lines;
}

// The server cuts source text into pieces without regard to line ends, so they are joined before
// splitting: "select a" and ",b" give the one line "select a,b". Trimming and dropping blank lines
// means that indentation and spacing between lines are no difference.
std::vector<std::string> NormalisedSourceLines(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& p : pieces) text += p;
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&] {
        std::string t = Trim(line);
        if (!t.empty()) lines.push_back(t);
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            // CR LF, a lone CR and a lone LF each end a line, so text saved with different line
            // ends compares equal.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            flush();
        } else {
            line += ch;
        }
    }
    // The last line may have no line end.
    flush();
    return lines;
}

// The reason is shown as the side's single line and also kept in notRead, which marks the side as
// failed. An empty reason becomes "failed", so the mark cannot be empty.
StructureSide StructureSide::NotRead(const std::string& reason) {
    StructureSide side({"not read: " + (Trim(reason).empty() ? std::string("failed") : Trim(reason))});
    // "not read: " is ten characters long, so this keeps the reason alone; a change to that text
    // must change the number too.
    side.notRead = side.lines.front().substr(10);
    return side;
}

// Adds a head row with the name and verdict, one row per line, and a blank row. Equal sides add
// one to ok for the whole block. Otherwise the head adds a mismatch and the lines are counted too:
// three lines with one different add two mismatches and two ok.
void AppendStructureBlock(CompareRows& out, const std::string& name, const StructureSide& currentSide,
                          const StructureSide& compareSide) {
    // Numbers follow the position in the grid. Blank rows carry no number but take one up: after a
    // block of one head, three lines and a blank, the next head is 6.
    auto number = [&out] { return IntToStr(static_cast<long long>(out.rows.size() + 1)); };
    const std::string label = "< " + name + " >";
    // Two sides that could not be read hold the same words, yet nothing was compared.
    const bool failed = !currentSide.notRead.empty() || !compareSide.notRead.empty();
    const std::vector<std::string>& current = currentSide.lines;
    const std::vector<std::string>& compare = compareSide.lines;
    const bool same = !failed && current == compare;
    out.rows.push_back({number(), label, label, failed ? "Failed" : same ? "OK" : "MisMatch"});
    ++(same ? out.ok : out.mismatch);
    const size_t n = std::max(current.size(), compare.size());
    // Lines are matched by position, with no attempt to realign: a line inserted on one side makes
    // the lines after it differ as well. The shorter side is filled with empty text.
    for (size_t k = 0; k < n; ++k) {
        const std::string a = k < current.size() ? current[k] : "";
        const std::string b = k < compare.size() ? compare[k] : "";
        // When a side could not be read, the lines are marked even if their words agree.
        const bool lineSame = a == b && !failed;
        out.rows.push_back({number(), a, b, lineSame ? "" : "******"});
        if (!same) ++(lineSame ? out.ok : out.mismatch);
    }
    out.rows.push_back({"", "", "", ""});
}

// Cells are device, size, segmap and database, in the order GroupFragments reads them.
std::vector<std::string> DatabaseFragmentsSql(int version, const std::string& database) {
    std::vector<std::string> sql{
        "select d.name,'dbsize'=" + MegabytesOf("u.size", version) + ",u.segmap,b.name",
        "from master.dbo.sysusages u,master.dbo.sysdevices d,master..sysdatabases b"};
    // Above version 125 a fragment names its device by number; up to it, the device is found by
    // the page range its start falls in.
    sql.push_back(version > 125 ? "where u.vdevno = d.vdevno" : "where u.vstart between d.low and d.high");
    sql.push_back("and u.dbid = b.dbid");
    if (NameChosen(Trim(database))) sql.push_back("and b.name =" + QuotedStr(database));
    sql.push_back("and d.status&2 =2");
    // GroupFragments needs the rows of a database to be adjacent, and the fragments are compared
    // by position, so both parts of the order matter.
    sql.push_back("order by b.name,u.lstart");
    return sql;
}

std::string UsageWord(const std::string& code) {
    const std::string c = Trim(code);
    if (c == "3") return "Data";
    if (c == "4") return "Log";
    if (c == "7") return "Mixed";
    return "???";
}

namespace {

struct DatabaseFragments {
    std::string name;
    std::vector<std::vector<std::string>> fragments;  // device, usage, size
};

// Starts a new group whenever the name changes from one row to the next, so it depends on rows
// sorted by database.
std::vector<DatabaseFragments> GroupFragments(const std::vector<OdbcRow>& rows) {
    std::vector<DatabaseFragments> dbs;
    for (const OdbcRow& row : rows) {
        const std::string db = Trim(CellText(row, 3));
        if (dbs.empty() || dbs.back().name != db) dbs.push_back({db, {}});
        // Reordered from the query's device, size, segmap to device, usage, size, the order of the
        // grid's cells.
        dbs.back().fragments.push_back(
            {Trim(CellText(row, 0)), UsageWord(CellText(row, 2)), Trim(CellText(row, 1))});
    }
    return dbs;
}

}  // namespace

// Here the compare side is put in the index and the current databases look for partners, the
// reverse of PairMissingObjects. The grid follows the current list, and databases found on the
// compare side alone come last.
CompareRows CompareDatabaseFragments(const std::vector<OdbcRow>& current,
                                     const std::vector<OdbcRow>& compare) {
    CompareRows out;
    const std::vector<DatabaseFragments> a = GroupFragments(current);
    const std::vector<DatabaseFragments> b = GroupFragments(compare);
    // Each database pairs with its exact twin before any pairs by letter case alone.
    KeyIndex keys;
    for (size_t i = 0; i < b.size(); ++i) keys.Add(b[i].name, i);
    std::vector<std::string> names;
    for (const DatabaseFragments& db : a) names.push_back(db.name);
    const std::vector<std::optional<size_t>> pairs = PairKeys(keys, names);
    std::vector<bool> used(b.size(), false);
    auto number = [&out] { return IntToStr(static_cast<long long>(out.rows.size() + 1)); };
    // Writes one database: a label row, a row per fragment and a blank row. Either side may be
    // null, but not both. With one side null there is nothing to compare, so the verdict stays
    // empty and the counts are untouched.
    auto block = [&](const DatabaseFragments* cur, const DatabaseFragments* cmp) {
        // Kept as an index, not a reference, because the rows pushed below can move the vector.
        // The verdict is filled in once the fragments are known.
        const size_t labelRow = out.rows.size();
        out.rows.push_back({number(), cur ? "< " + cur->name + " >" : "", "", "",
                            cmp ? "< " + cmp->name + " >" : "", "", "", ""});
        const size_t n = std::max(cur ? cur->fragments.size() : 0, cmp ? cmp->fragments.size() : 0);
        bool differs = false;
        for (size_t k = 0; k < n; ++k) {
            GridRow row(8);
            row[0] = number();
            // Cells 1 to 3 take the current fragment and 4 to 6 the compare one, each as device,
            // usage, size.
            if (cur && k < cur->fragments.size())
                std::copy(cur->fragments[k].begin(), cur->fragments[k].end(), row.begin() + 1);
            if (cmp && k < cmp->fragments.size())
                std::copy(cmp->fragments[k].begin(), cmp->fragments[k].end(), row.begin() + 4);
            if (cur && cmp) {
                // Usage and size decide; the device name is shown but not compared. A fragment the
                // other side lacks meets empty cells and so differs.
                const bool same = row[2] + row[3] == row[5] + row[6];
                if (!same) {
                    row[7] = "******";
                    differs = true;
                }
                ++(same ? out.ok : out.mismatch);
            }
            out.rows.push_back(std::move(row));
        }
        if (cur && cmp) {
            // A name that differs in letter case makes the database a mismatch even when its
            // fragments agree.
            if (cur->name != cmp->name) {
                out.rows[labelRow][4] += kCaseMark;
                differs = true;
            }
            out.rows[labelRow][7] = differs ? "MisMatch" : "OK";
            // The database counts once here, on top of the counts of its fragments.
            ++(differs ? out.mismatch : out.ok);
        }
        out.rows.push_back(GridRow(8));
    };
    for (size_t i = 0; i < a.size(); ++i) {
        const DatabaseFragments* cmp = nullptr;
        if (pairs[i]) {
            cmp = &b[*pairs[i]];
            // Remembers which compare databases have been written, so the last loop adds the
            // others only.
            used[*pairs[i]] = true;
        }
        block(&a[i], cmp);
    }
    for (size_t i = 0; i < b.size(); ++i)
        if (!used[i]) block(nullptr, &b[i]);
    return out;
}
