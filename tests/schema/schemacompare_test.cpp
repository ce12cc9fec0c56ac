// The schema window's tables and compares without a window: kinds per server, the generator of a kind
// and mode, the listings' SQL, the pairing of two listings, table lines, source lines and database
// fragments.
#include "schema/window/schemacompare.h"

#include <gtest/gtest.h>

#include "common/sqltext/sqltext.h"
#include "schema/users.h"
#include "schema/window/schemakinds.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/servernames.h"

namespace {

using Lines = std::vector<std::string>;

// Builds a result row from C strings, one cell per argument in the order given. A null pointer
// becomes a default-constructed OdbcValue, which is how the cases below stand for a column that
// came back NULL; an empty string would be a different cell.
OdbcRow Row(std::initializer_list<const char*> cells) {
    OdbcRow row;
    for (const char* c : cells) row.push_back(c ? OdbcValue(c) : OdbcValue());
    return row;
}

// Cells come in the order the layout expects: name, then owner for tables and views; index, table,
// owner for indexes; name, data size, log size for ASE databases. The count is text and matters
// only where a layout shows row counts, so the other cases leave it at "0".
ListedObject Obj(std::initializer_list<std::string> cells, std::string count = "0") {
    return {std::vector<std::string>(cells), std::move(count)};
}

TEST(SchemaKinds, OfferedPerServerKind) {
    // The vectors are compared whole, so the order is checked as well as the content: a new kind
    // must be put in its alphabetical place here and in the table.
    EXPECT_EQ(SchemaKindNames("SYB"),
              (Lines{"ALIAS", "DATA DEVICE", "DATABASE", "DATATYPE", "DEFAULT", "DUMP DISK DEVICE",
                     "DUMP TAPE DEVICE", "GROUP", "INDEX", "LOGIN", "MESSAGE", "RULE", "SEGMENT",
                     "STORED PROCEDURE", "TABLE", "TBLINDEX", "TRIGGER", "USER", "VIEW"}));
    // SQL Server has no ALIAS, SEGMENT, GROUP or MESSAGE in its list but gains FUNCTION, ROLE and
    // SCHEMA. A kind valid for one server must therefore be looked up together with its server, as
    // the null result for a SYB FUNCTION shows.
    EXPECT_EQ(SchemaKindNames("SQL"),
              (Lines{"DATABASE", "DATATYPE", "DEFAULT", "DUMP DISK DEVICE", "DUMP TAPE DEVICE", "FUNCTION",
                     "INDEX", "LOGIN", "ROLE", "RULE", "SCHEMA", "STORED PROCEDURE", "TABLE", "TBLINDEX",
                     "TRIGGER", "USER", "VIEW"}));
    // For Oracle just the number of kinds and the first one are pinned. Adding a kind changes the
    // count here even when nothing else in this test moves.
    EXPECT_EQ(SchemaKindNames("ORA").size(), 21u);
    EXPECT_EQ(SchemaKindNames("ORA").front(), "CHECK CONSTRAINT");
    // Kinds are exact words: small letters are no kind.
    EXPECT_EQ(FindSchemaKind("SYB", "table"), nullptr);
    // An unknown kind gives a null pointer, not a default entry, so callers have to test the
    // result before reading its fields.
    EXPECT_EQ(FindSchemaKind("SYB", "FUNCTION"), nullptr);
    EXPECT_EQ(FindSchemaKind("SQL", "TABLE")->extension, ".tbl");
    // SEQUENCE is offered for Oracle yet not for comparing. It agrees with
    // OracleMissingObjectsSql, which returns no SQL for that kind further down; the two have to
    // change together.
    EXPECT_FALSE(FindSchemaKind("ORA", "SEQUENCE")->compare);
    // TBLINDEX counts as owned through the table it belongs to, while a LOGIN belongs to the
    // server and has no owner to choose.
    EXPECT_TRUE(KindHasOwner("TBLINDEX"));
    EXPECT_FALSE(KindHasOwner("LOGIN"));
}

TEST(SchemaKinds, GeneratorPerKindAndMode) {
    struct Case {
        std::string server, kind, mode;
        // True when a generator exists for the server, kind and mode; the generator itself is not
        // run.
        bool called;
    };
    // The false rows cover the different ways to miss: a mode the kind does not support (GRANT on
    // a trigger), a kind in small letters, an empty kind, a kind of another server (SEGMENT on
    // SQL) and a mode that is no generator mode at all (COMPARE). REP is accepted for DATABASE
    // although the kind lists above are not checked for it.
    const std::vector<Case> cases = {
        {"SYB", "TABLE", "DROP", true},      {"SYB", "TRIGGER", "GRANT", false},
        {"SQL", "DATABASE", "CREATE", true}, {"REP", "DATABASE", "CREATE", true},
        {"SYB", "INDEX", "REVOKE", false},   {"SYB", "GROUP", "REVOKE", true},
        {"SYB", "table", "CREATE", false},   {"SYB", "", "CREATE", false},
        {"ORA", "TABLE", "DROP", true},      {"ORA", "CHECK CONSTRAINT", "GRANT", false},
        {"ORA", "SEQUENCE", "GRANT", true},  {"SYB", "VIEW", "SHOW", true},
        {"SQL", "SEGMENT", "CREATE", false}, {"ORA", "TABLE", "COMPARE", false},
    };
    // The cast asks whether the returned callable holds a target. The text streamed after it names
    // the failing combination, since the loop reports the same source line for each case.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(SchemaGeneratorFor(c.server, c.kind, c.mode)), c.called)
            << c.server << " " << c.kind << " " << c.mode;
}

TEST(SchemaKinds, ListQueriesQuoteWhatWasTyped) {
    // The query is a list of lines, with "go" as a line of its own to end the batch that changes
    // database. Blanks at a line's end, as in "order by 1 ", are part of the expected text.
    EXPECT_EQ(OwnerListSql("SYB", "VIEW", "pubs2"),
              (Lines{"use pubs2", "go", "select distinct user_name(uid) from sysobjects", "order by 1 "}));
    // Oracle gets neither "use" nor "go": the query reads an all_ view, so the database argument
    // stays empty, and the statement ends with a semicolon inside the last line.
    EXPECT_EQ(OwnerListSql("ORA", "SEQUENCE", ""),
              (Lines{"select distinct sequence_owner from all_sequences", "order by sequence_owner ;"}));
    // Kinds without an owner query give none: the window empties the list instead of re-reading.
    EXPECT_TRUE(OwnerListSql("ORA", "TABLESPACE", "").empty());
    EXPECT_TRUE(OwnerListSql("ORA", "DATATYPE", "").empty());
    // The owner is put into a string literal, so its quote is doubled: o'brien becomes 'o''brien'.
    // Without that the literal would end after the o and the rest would be read as SQL.
    EXPECT_EQ(TableNamesSql("SYB", "pubs2", "o'brien"),
              (Lines{"use pubs2", "go", "select name from sysobjects where type = 'U'",
                     "and user_name(uid) = 'o''brien'", "order by 1"}));
    // ALL stands for no owner filter. The same query with an owner has five lines; here the "and
    // user_name(uid)" line falls away and four remain.
    EXPECT_EQ(TableNamesSql("SYB", "pubs2", "ALL").size(), 4u);
    // SQL Server 2005 on offers the schemas objects have, never the principals of their ids.
    EXPECT_EQ(
        OwnerListSql("SQL", "VIEW", "sales", 20050),
        (Lines{"use sales", "go", "select distinct schema_name(uid) from sysobjects", "order by 1 "}));
    // Index 3 is the line after "use", "go" and the select. From this version the literal also
    // carries the N prefix, so a schema name outside the server's code page is not changed on its
    // way into the comparison.
    EXPECT_EQ(TableNamesSql("SQL", "sales", "staging", 20050)[3], "and schema_name(uid) = N'staging'");
    // The same call with version 20000 keeps user_name(uid), because schemas separate from users
    // came with SQL Server 2005. The two calls together fix the version argument as what decides
    // between the functions.
    EXPECT_EQ(OwnerListSql("SQL", "VIEW", "sales", 20000)[2],
              "select distinct user_name(uid) from sysobjects");
}

// The lists read names whole and name the database as the server's version reads it: ASE before 15.0
// in double quotes under quoted_identifier, later versions and SQL Server in brackets.
TEST(SchemaKinds, ListQueriesNameTheDatabaseForTheVersion) {
    // The head holds the leading lines that depend on the version. The database name has a hyphen,
    // so it cannot stand bare after "use" and shows which quoting was chosen.
    struct Case {
        std::string kind;
        int version;
        Lines head;
    };
    // Version 125 lies below 150 and takes double quotes, which need quoted_identifier switched on
    // in a batch of its own first; 157 lies above and takes brackets straight away.
    const Case cases[] = {
        {"SYB", 125, {"set quoted_identifier on", "go", "use \"Sales-2024\"", "go"}},
        {"SYB", 157, {"use [Sales-2024]", "go"}},
        {"SQL", 20050, {"use [Sales-2024]", "go"}},
    };
    for (const Case& c : cases) {
        // The three builders get the same database and version, so a list added to the window
        // later without the version would be noticed once it is added to this loop.
        for (const Lines& sql : {OwnerListSql(c.kind, "VIEW", "Sales-2024", c.version),
                                 TableNamesSql(c.kind, "Sales-2024", "ALL", c.version),
                                 GranteeListSql(c.kind, "Sales-2024", c.version)}) {
            // Stops the test before the next line if a query is too short: begin() plus the head's
            // size would otherwise run past the end of the vector.
            ASSERT_GT(sql.size(), c.head.size());
            EXPECT_EQ(Lines(sql.begin(), sql.begin() + c.head.size()), c.head) << c.kind << c.version;
            // A name converted to char(30) would be cut and padded, and a later lookup by that
            // text would miss the object. The search therefore covers each line, not just the
            // head.
            for (const std::string& l : sql) EXPECT_EQ(l.find("convert(char(30)"), std::string::npos) << l;
        }
    }
}

TEST(MissingObjects, ListingSql) {
    // The fields are, in order, server kind, version, database, kind, owner, name, the
    // replicated-only switch and the name of a work table in tempdb. The work table is set here
    // but a TABLE listing does not use it.
    CompareChoice c{"SYB", "150", "pubs2", "TABLE", "dbo", "ALL", false, "kvo_temp1_s1"};
    EXPECT_EQ(
        MissingObjectsSql(c),
        (Lines{"select convert(varchar(255),name),convert(varchar(255),user_name(uid)) from sysobjects",
               "where type = 'U'", "and user_name(uid) = 'dbo'", "order by 1"}));
    // Each filter adds its own line after the owner's: the name lands at index 3 and the
    // replication test at index 4. -32768 is the sign bit of a 16-bit number, so the mask and the
    // comparison value have to be the same negative number.
    c.replicatedOnly = true;
    c.name = "x'y";
    EXPECT_EQ(MissingObjectsSql(c)[3], "and name='x''y'");
    EXPECT_EQ(MissingObjectsSql(c)[4], "and (sysstat & -32768) = -32768");
    c = {"SQL", "20000", "pubs2", "USER", "", "", false, ""};
    EXPECT_EQ(MissingObjectsSql(c)[1], "from sysusers du");
    // The expected text is built with PrincipalKindSql itself, so this test checks that the
    // listing uses the shared condition with the right alias, not what the condition says.
    EXPECT_EQ(MissingObjectsSql(c)[2], "where " + PrincipalKindSql({"SQL", "20000", "pubs2"}, PrincipalKind::User, "du"));
    // Here c still describes SQL Server with an empty owner and name. FUNCTION is offered as a
    // kind there but has no listing, which shows as an empty result, not as a query that finds
    // nothing.
    c.kind = "FUNCTION";
    EXPECT_TRUE(MissingObjectsSql(c).empty());
    // Defaults made by "create default" only; the owner box does not narrow them.
    c = {"SYB", "150", "pubs2", "DEFAULT", "dbo", "d1", false, ""};
    EXPECT_EQ(
        MissingObjectsSql(c),
        (Lines{"select 'ObjName'=convert(varchar(255),a.name),'Definition'=convert(varchar(200),b.text),",
               "'Owner'=convert(varchar(255),user_name(a.uid)),a.crdate", "from sysobjects a,syscomments b",
               "where a.id = b.id and a.type = 'D' and b.colid = 1",
               "and upper(ltrim(b.text)) not like 'DEFAULT%'", "and a.name='d1'", "order by 1"}));
    // The name box carries index and table in one text. It is split at the arrow, so "ix1->titles"
    // gives one filter on the index name and another on the table name; one index name may occur
    // on many tables.
    c = {"SYB", "150", "pubs2", "INDEX", "", "ix1->titles", false, ""};
    const Lines index = MissingObjectsSql(c);
    EXPECT_EQ(index[0],
              "select distinct convert(varchar(255),s1i.name),convert(varchar(255),o.name),"
              "convert(varchar(255),user_name(o.uid)) ");
    EXPECT_EQ(index[3], "and s1i.name = 'ix1'");
    EXPECT_EQ(index[4], "and o.name = 'titles'");
    EXPECT_EQ(index.back(), "order by 1,2");
}

// Names are listed as long as each side's server takes them: cut at 30 they are looked up in vain and
// two names alike in their first 30 characters become one.
TEST(MissingObjects, NamesListedWholeForEachServer) {
    struct Case {
        // The last member is the first line of the listing, where the name and owner are
        // converted. That line alone depends on the server's name length and on the function that
        // turns uid into an owner.
        std::string serverKind, version, kind, first;
    };
    // ASE reads names as varchar(255), SQL Server as nvarchar(128). The two STORED PROCEDURE rows
    // differ just in version and so in schema_name against user_name, while LOGIN has no owner
    // column to convert.
    const std::vector<Case> cases = {
        {"SYB", "119", "TABLE",
         "select convert(varchar(255),name),convert(varchar(255),user_name(uid)) from sysobjects"},
        {"SYB", "157", "VIEW", "select convert(varchar(255),name),convert(varchar(255),user_name(uid))"},
        {"SQL", "20080", "STORED PROCEDURE",
         "select convert(nvarchar(128),name),convert(nvarchar(128),schema_name(uid))"},
        {"SQL", "20000", "STORED PROCEDURE",
         "select convert(nvarchar(128),name),convert(nvarchar(128),user_name(uid))"},
        {"SQL", "20080", "LOGIN", "select convert(nvarchar(128),name)"},
        {"SYB", "150", "USER", "select distinct 'user'=convert(varchar(255),du.name)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingObjectsSql({c.serverKind, c.version, "pubs2", c.kind, "", "", false, ""})[0],
                  c.first)
            << c.serverKind << c.version << " " << c.kind;
    // The structure compare starts from a similar listing but reads another database, so its SQL
    // begins with "use" and "go". The empty owner adds no filter line, and the long procedure name
    // goes into the literal uncut.
    EXPECT_EQ(
        StructureObjectsSql("SQL", "20080", "sales", "P", "", hostile::kProc60),
        (Lines{"use sales", "go",
               "select convert(nvarchar(128),name),convert(nvarchar(128),schema_name(uid)) from sysobjects",
               "where type = 'P'", "and name='" + hostile::kProc60 + "'", "order by 1"}));
}

// The other side's database is picked from its list and the compare walks its objects there: a long
// name, and two alike in their first 30 characters, come through whole as database and as object,
// so each is compared with itself and never with its namesake.
TEST(MissingObjects, TheComparedDatabaseAndItsObjectsAreNamedWhole) {
    using servernames::AsTheServerReads;
    // The kind is a plain C string, so the comparison below wraps "SYB" in std::string; comparing
    // two pointers would test addresses, not letters.
    for (const char* kind : {"SYB", "SQL"}) {
        // Follows the name through both steps: the database list is read as the server would
        // return it, and the name that comes out, not the original, is handed to the object
        // listing. A cut in the first step would therefore show in the second as well.
        const std::string databases = servernames::Joined(CompareDatabasesSql(kind));
        for (const std::string& name : servernames::LongNames("ledger_reconciliation")) {
            const std::string database = AsTheServerReads(databases, "name", name);
            const std::string objects = servernames::Joined(StructureObjectsSql(
                kind, kind == std::string("SYB") ? "157" : "20080", database, "U", "", "ALL"));
            // A search limited to position 0 is a starts-with test. The newline after the name
            // makes sure that the name ends there, so a longer or shortened one does not pass.
            EXPECT_EQ(objects.rfind("use " + name + "\n", 0), 0u) << kind << " " << name;
            EXPECT_EQ(AsTheServerReads(objects, "name", name), name) << kind;
            EXPECT_EQ(AsTheServerReads(objects, "user_name(uid)", name), name) << kind;
        }
    }
}

// SQL Server 2005 on: every database user, read from the users' side, so users without a login and
// users made WITHOUT LOGIN are compared as on ASE and 2000; by kind, as the USER and ROLE scripts list
// them, so a role made by CREATE ROLE (a small id, as a user's) is compared as a role.
TEST(MissingObjects, UsersWithoutALoginAreListed) {
    // The server description has to match the kind, version and database given to
    // MissingObjectsSql below, because the expected condition is built from it.
    const DdlServer server{"SQL", "20050", "pubs2"};
    EXPECT_EQ(MissingObjectsSql({"SQL", "20050", "pubs2", "USER", "", "guest", false, ""}),
              (Lines{"select distinct 'user'=convert(nvarchar(128),du.name)", "from sys.database_principals du",
                     "where " + PrincipalKindSql(server, PrincipalKind::User, "du"), "and du.name = N'guest'",
                     "order by 1"}));
    // ALL leaves out the name line, so the query is one line shorter than the one for guest. The
    // alias is u here and du for users, and the condition must be asked for with the same alias as
    // the from line.
    EXPECT_EQ(MissingObjectsSql({"SQL", "20050", "pubs2", "ROLE", "", "ALL", false, ""}),
              (Lines{"select convert(nvarchar(128),u.name)", "from sys.database_principals u",
                     "where " + PrincipalKindSql(server, PrincipalKind::Role, "u"), "order by 1"}));
}

TEST(MissingObjects, OracleListings) {
    // "where 1=1" is always true and lets each later filter start with "and", whether or not an
    // owner or a name was given. With neither, just the constraint type remains.
    EXPECT_EQ(OracleMissingObjectsSql("CHECK CONSTRAINT", "", "ALL"),
              (Lines{"select constraint_name,table_name", "from all_constraints", "where 1=1",
                     "and CONSTRAINT_TYPE = 'C'  ", "order by 1"}));
    const Lines index = OracleMissingObjectsSql("TBLINDEX", "SCOTT", "EMP");
    EXPECT_EQ(index[3], "AND s1i.owner='SCOTT'");
    EXPECT_EQ(index[4], "and s1i.table_name='EMP'");
    // As the generator reads them: none of the recycle bin, none a primary or unique key brings.
    EXPECT_EQ(index[5], " and s1i.dropped = 'NO'");
    EXPECT_EQ(index[6], " and s1i.index_name not in (select c.index_name from all_constraints c  ");
    EXPECT_EQ(index[10], "                            and c.constraint_type in ('P','U'))");
    // Without the recycle bin filter the lines after it move up by one: the key subquery stands at
    // index 5 for version 92 and at index 6 above. The dropped column came with Oracle's recycle
    // bin in 10g, so an older server would reject a query that names it.
    const Lines ninei = OracleMissingObjectsSql("TBLINDEX", "SCOTT", "EMP", 92);
    EXPECT_EQ(ninei[5], " and s1i.index_name not in (select c.index_name from all_constraints c  ");
    // Tables are listed with num_rows beside the name, a figure Oracle keeps from the last
    // statistics run, so it may be old or NULL.
    EXPECT_EQ(OracleMissingObjectsSql("TABLE", "SCOTT", "ALL", 112),
              (Lines{"select table_name,num_rows", "from all_tables", "where 1=1", "AND OWNER='SCOTT'",
                     " and dropped = 'NO'", "order by 1"}));
    EXPECT_TRUE(OracleMissingObjectsSql("SEQUENCE", "SCOTT", "ALL").empty());
    EXPECT_EQ(CountCheckText(2, 2), "Count OK");
    EXPECT_EQ(CountCheckText(2, 3), "Count Mismatch");
}

TEST(MissingObjects, DatabaseSizesInEachServersPages) {
    // 2 KB pages before 12.5 divide by 512; from 12.5 on the server's own page size counts.
    struct Case {
        std::string version, data;
    };
    // Both divisors turn pages into megabytes. 1 MB is 1048576 bytes, which makes 512 pages of
    // 2048 bytes; with a server page of 4096 bytes the second form gives 256.
    for (const Case& c : std::vector<Case>{{"119", "'data'=sum(u.size)/512"},
                                           {"150", "'data'=sum(u.size)/(1048576/@@maxpagesize)"}}) {
        const Lines sql =
            MissingObjectsSql({"SYB", c.version, "pubs2", "DATABASE", "", "pubs2", false, "kvo_temp1_s1"});
        EXPECT_NE(sql[0].find(c.data), std::string::npos) << c.version;
        EXPECT_NE(sql[0].find("into tempdb..kvo_temp1_s1"), std::string::npos);
        EXPECT_EQ(sql[3], "and d.name='pubs2'");
        // The sizes are collected in the work table first and then summed per database, so a
        // database whose data and log arrive in separate rows comes out as one.
        EXPECT_EQ(sql.back(), "select dbname,sum(data),sum(log) from tempdb..kvo_temp1_s1 group by dbname");
    }
    // The drop is guarded by a lookup in tempdb's sysobjects, so it can be run when the table was
    // never made without raising an error.
    EXPECT_EQ(SizesTableDropSql("kvo_temp1_s1"),
              (Lines{"if exists (select '1' from tempdb..sysobjects where name = 'kvo_temp1_s1')",
                     "drop table tempdb..kvo_temp1_s1"}));
    // One count per table, in the order of the list, so the counts can be matched to their tables
    // by position. Brackets are put round a name only when it needs them: "odd name" has a blank,
    // the very long one does not.
    EXPECT_EQ(RowCountSql("SYB", {{"dbo", "titles"}, {"joe", "odd name"}, {"dbo", hostile::kTable255}}),
              (Lines{"select count(1) from dbo.titles", "select count(1) from joe.[odd name]",
                     "select count(1) from dbo." + hostile::kTable255}));
}

TEST(MissingObjects, PairsByOwnerAndName) {
    using hostile::kTwinNorth;
    using hostile::kTwinSouth;
    struct Case {
        std::string what;
        CompareLayout layout;
        std::vector<ListedObject> current, compare;
        std::vector<GridRow> rows;
        // Pairs that agree raise ok just in some layouts: Table and Index count them, Plain and
        // Owned leave ok at 0. An object missing on one side gets a row with an empty cell but
        // raises neither number.
        int ok, mismatch;
    };
    // Rows follow the current list in its own order, and what is left of the compare list comes
    // after them. The first column numbers the rows from 1. In the ASE sizes "120->30 = 150" is
    // data, log and their sum.
    const std::vector<Case> cases = {
        // A case-sensitive server may hold both: a pairing by letter case alone is a difference.
        {"names differing in case, one missing on each side",
         CompareLayout::Plain,
         {Obj({"orders"}), Obj({"titles"})},
         {Obj({"ORDERS"}), Obj({"sales"})},
         {{"1", "orders", "ORDERS ***"}, {"2", "titles", ""}, {"3", "", "sales"}},
         0,
         1},
        {"row counts marked where they differ",
         CompareLayout::Table,
         {Obj({"titles", "dbo"}, "18"), Obj({"authors", "dbo"}, "23")},
         {Obj({"Titles", "dbo"}, "7"), Obj({"authors", "dbo"}, "23"), Obj({"extra", "dbo"}, "1")},
         {{"1", "dbo.titles", "18", "dbo.Titles ***", "7 ***"},
          {"2", "dbo.authors", "23", "dbo.authors", "23"},
          {"3", "", "", "dbo.extra", "1"}},
         1,
         1},
        {"one name under two owners: each owner's table is its own object",
         CompareLayout::Table,
         {Obj({"orders", "dbo"}, "3")},
         {Obj({"orders", "dbo"}, "3"), Obj({"orders", "joe"}, "9")},
         {{"1", "dbo.orders", "3", "dbo.orders", "3"}, {"2", "", "", "joe.orders", "9"}},
         1,
         0},
        {"names alike in their first 30 characters",
         CompareLayout::Owned,
         {Obj({kTwinNorth, "dbo"}), Obj({kTwinSouth, "dbo"})},
         {Obj({kTwinSouth, "dbo"})},
         {{"1", "dbo." + kTwinNorth, ""}, {"2", "dbo." + kTwinSouth, "dbo." + kTwinSouth}},
         0,
         0},
        {"the same spelling pairs before a spelling differing in case",
         CompareLayout::Owned,
         {Obj({"Orders", "dbo"}), Obj({"orders", "dbo"})},
         {Obj({"orders", "dbo"}), Obj({"ORDERS", "dbo"}), Obj({"ORDERS", "dbo"})},
         {{"1", "dbo.Orders", "dbo.ORDERS ***"},
          {"2", "dbo.orders", "dbo.orders"},
          {"3", "", "dbo.ORDERS"}},
         0,
         1},
        // Every exact twin pairs before any case variant, whichever comes first in either list.
        {"an exact twin after its case variant in the compare list",
         CompareLayout::Table,
         {Obj({"Orders", "dbo"}, "5")},
         {Obj({"orders", "dbo"}, "2"), Obj({"Orders", "dbo"}, "5")},
         {{"1", "dbo.Orders", "5", "dbo.Orders", "5"}, {"2", "", "", "dbo.orders", "2"}},
         1,
         0},
        {"an exact twin after its case variant in the current list",
         CompareLayout::Table,
         {Obj({"orders", "dbo"}, "2"), Obj({"Orders", "dbo"}, "5")},
         {Obj({"Orders", "dbo"}, "5")},
         {{"1", "dbo.orders", "2", "", ""}, {"2", "dbo.Orders", "5", "dbo.Orders", "5"}},
         1,
         0},
        {"case variants in both orders on both sides",
         CompareLayout::Plain,
         {Obj({"Sales"}), Obj({"sales"}), Obj({"ITEMS"})},
         {Obj({"sales"}), Obj({"items"}), Obj({"Sales"})},
         {{"1", "Sales", "Sales"}, {"2", "sales", "sales"}, {"3", "ITEMS", "items ***"}},
         0,
         1},
        {"the first current object of a key wins",
         CompareLayout::Plain,
         {Obj({"a"}), Obj({"A"})},
         {Obj({"a"})},
         {{"1", "a", "a"}, {"2", "A", ""}},
         0,
         0},
        {"ASE database sizes",
         CompareLayout::AseDatabase,
         {Obj({"pubs2", "120", "30"})},
         {Obj({"pubs2", "120", "40"})},
         {{"1", "pubs2", "120->30 = 150", "pubs2", "120->40 = 160 ***"}},
         0,
         1},
        {"indexes keyed by index, owner and table",
         CompareLayout::Index,
         {Obj({"ix1", "titles", "dbo"}), Obj({"ix2", "titles", "dbo"}), Obj({"ix2", "orders", "dbo"})},
         {Obj({"IX1", "titles", "dbo"}), Obj({"ix2", "titles", "dbo"}), Obj({"ix2", "orders", "joe"})},
         {{"1", "ix1->dbo.titles", "IX1->dbo.titles ??***"},
          {"2", "ix2->dbo.titles", "ix2->dbo.titles"},
          {"3", "ix2->dbo.orders", ""},
          {"4", "", "ix2->joe.orders"}},
         1,
         1},
    };
    // The rows and the two counters are checked apart, because a pairing can look right in the
    // grid and still be counted wrongly.
    for (const Case& c : cases) {
        const CompareRows out = PairMissingObjects(c.layout, c.current, c.compare);
        EXPECT_EQ(out.rows, c.rows) << c.what;
        EXPECT_EQ(out.ok, c.ok) << c.what;
        EXPECT_EQ(out.mismatch, c.mismatch) << c.what;
    }
}

TEST(StructureCompare, ColumnLines) {
    struct Case {
        // The cells are name, type, length, precision, scale, segment, status, null flag and
        // default; SQL Server rows add collation and column position. Status 128 marks an identity
        // column. The null flag is 8 for ASE and 1 for SQL Server, so the ase switch must fit the
        // row.
        OdbcRow row;
        bool ase;
        std::string line;
    };
    // The default has a place of its own between type and nullability, so a column without one
    // shows two blanks: "id INT  NOT NULL". The placeholder "KB" in that cell counts as no
    // default, and a status that is no number, like "x", as no identity.
    const std::vector<Case> cases = {
        {Row({"id", "int", "4", nullptr, nullptr, "default", "0", "0", "KB"}), true, "id INT  NOT NULL"},
        {Row({"price", "numeric", "6", "10", "2", "default", "0", "8", "KB"}), true,
         "price NUMERIC(10,2)  NULL"},
        {Row({"price", "numeric", "7", "12", "4", "default", "0", "8", "KB"}), true,
         "price NUMERIC(12,4)  NULL"},
        {Row({"id", "numeric", "6", "10", "0", "default", "128", "0", "KB"}), true,
         "id NUMERIC(10,0) IDENTITY  NOT NULL"},
        {Row({"amt", "decimal", "5", "9", "2", "default", "x", "8", " 0 "}), true,
         "amt DECIMAL(9,2) 0 NULL"},
        // SQL Server counts a national column's bytes: the line shows its characters; its collation
        // and its default's whole text are in the line, its position never.
        {Row({"n", "nvarchar", "60", nullptr, nullptr, "NoSegment", "0", "1", nullptr,
              "Latin1_General_CS_AS", "3"}),
         false, "n NVARCHAR(30) COLLATE Latin1_General_CS_AS  NULL"},
        {Row({"v", "varchar", "-1", nullptr, nullptr, "NoSegment", "0", "1", "('n/a')", nullptr, "4"}),
         false, "v VARCHAR(max) 'n/a' NULL"},
        {Row({"b", "binary", "16", nullptr, nullptr, "NoSegment", "0", "0", nullptr, nullptr, "2"}), false,
         "b BINARY(16)  NOT NULL"},
        {Row({"s", "varchar", "30", nullptr, nullptr, "seg1", "0", "0", "  'x'  "}), true,
         "s VARCHAR(30) 'x' NOT NULL"},
    };
    for (const Case& c : cases) EXPECT_EQ(TableColumnLine(c.row, c.ase), c.line);
}

// One default as SQL Server 2000 keeps it beside 2005's: the same line; another value stays another.
TEST(StructureCompare, DefaultsReadAlikeWhicheverVersionKeepsThem) {
    // Each pair goes into otherwise equal columns, so a difference between the two lines can come
    // from the default alone.
    const struct {
        const char* left;
        const char* right;
        bool same;
    } cases[] = {
        {"(0)", "((0))", true},
        {"(0)", "((1))", false},
        {"(getdate())", "(getdate())", true},
        {"('a)(b')", "(('a)(b'))", true},
        {"((1)+(2))", "(1)+(2)", true},
        {"((1)+(2))", "((1)+(3))", false},
        {"(N'x')", "N'x'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " / " + c.right);
        const std::string left = TableColumnLine(
            Row({"q", "int", "4", "10", "0", "NoSegment", "0", "0", c.left, nullptr, "1"}), false);
        const std::string right = TableColumnLine(
            Row({"q", "int", "4", "10", "0", "NoSegment", "0", "0", c.right, nullptr, "1"}), false);
        EXPECT_EQ(left == right, c.same) << left << " / " << right;
    }
    // Outer parentheses go, layer by layer, as long as the first one closes at the very end. In
    // (1)+(2) the first closes early, so nothing is removed. Parentheses inside a quoted string or
    // a bracketed name do not count, as 'a)(b' and [a)] show.
    EXPECT_EQ(DefaultExpressionText(" (('a)(b')) "), "'a)(b'");
    EXPECT_EQ(DefaultExpressionText("(1)+(2)"), "(1)+(2)");
    EXPECT_EQ(DefaultExpressionText("([a)]+(1))"), "[a)]+(1)");
}

// SQL Server tables that differ give different lines: an identity int beside a plain one, and
// datetime2, time and datetimeoffset of another fractional precision.
TEST(StructureCompare, SqlServerIdentityAndFractionalSecondsTellColumnsApart) {
    struct Pair {
        OdbcRow left, right;
        std::string leftLine, rightLine;
    };
    // The number shown for the time types is the scale cell, not the precision: datetime2 with
    // precision 27 and scale 7 reads DATETIME2(7), and scale 0 is still written out. An int also
    // carries precision 10 and scale 0, but these stay out of its line.
    const std::vector<Pair> pairs = {
        {Row({"id", "int", "4", "10", "0", "NoSegment", "128", "0", nullptr, nullptr, "1"}),
         Row({"id", "int", "4", "10", "0", "NoSegment", "0", "0", nullptr, nullptr, "1"}),
         "id INT IDENTITY  NOT NULL", "id INT  NOT NULL"},
        {Row({"at", "datetime2", "8", "27", "7", "NoSegment", "0", "1", nullptr, nullptr, "2"}),
         Row({"at", "datetime2", "6", "19", "0", "NoSegment", "0", "1", nullptr, nullptr, "2"}),
         "at DATETIME2(7)  NULL", "at DATETIME2(0)  NULL"},
        {Row({"t", "time", "5", "16", "7", "NoSegment", "0", "1", nullptr, nullptr, "3"}),
         Row({"t", "time", "3", "8", "0", "NoSegment", "0", "1", nullptr, nullptr, "3"}), "t TIME(7)  NULL",
         "t TIME(0)  NULL"},
        {Row({"z", "datetimeoffset", "10", "34", "7", "NoSegment", "0", "1", nullptr, nullptr, "4"}),
         Row({"z", "datetimeoffset", "8", "26", "0", "NoSegment", "0", "1", nullptr, nullptr, "4"}),
         "z DATETIMEOFFSET(7)  NULL", "z DATETIMEOFFSET(0)  NULL"},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(TableColumnLine(p.left, false), p.leftLine);
        EXPECT_EQ(TableColumnLine(p.right, false), p.rightLine);
    }
}

// ASE's null flag is bit 8 of the column status: joe.orders holds a NOT NULL column with a check
// constraint (status 16) beside a nullable one (status 8).
TEST(StructureCompare, AseNullabilityFromTheStatusBit) {
    const hostile::Table* orders = hostile::FindTable(hostile::Kind::Ase, "joe", "orders");
    // The loop below reads through the pointer, so a missing table has to end the test here.
    ASSERT_NE(orders, nullptr);
    Lines lines;
    for (const hostile::Column& c : orders->columns) {
        const std::string status = std::to_string(hostile::AseColumnStatus(c));
        const std::string length = std::to_string(c.length);
        lines.push_back(TableColumnLine(Row({c.name.c_str(), c.type.c_str(), length.c_str(), nullptr,
                                             nullptr, "default", "0", status.c_str(), "KB"}),
                                        true));
    }
    // qty has status 16 and must read NOT NULL. Testing the status for being nonzero would make it
    // nullable; testing bit 8 does not.
    EXPECT_EQ(lines, (Lines{"id INT  NOT NULL", "qty INT  NOT NULL", "note VARCHAR(255)  NULL"}));
    // For ASE the table's segment follows the columns as a line of its own, so two tables that
    // differ just in placement do not compare equal. "NoSegment" in a SQL Server row adds no such
    // line.
    EXPECT_EQ(
        TableStructureLines({Row({"id", "int", "4", nullptr, nullptr, "seg1", "0", "0", "KB"})}, true),
        (Lines{"id INT  NOT NULL", "ON seg1"}));
    EXPECT_EQ(TableStructureLines(
                  {Row({"id", "int", "4", nullptr, nullptr, "NoSegment", "0", "0", nullptr, nullptr, "1"})},
                  false),
              (Lines{"id INT  NOT NULL"}));
}

TEST(StructureCompare, SourceLinesIgnoreLayoutButNotText) {
    // A procedure stored in pieces cut mid-line, with CR LF, holding texts a client would mistake.
    const Lines crlf =
        NormalisedSourceLines({"create procedure p as\r\n  -- ^ (1 row affected) Error: x\r\n  sel",
                               "ect 1\r\n\r\n  return\r\n"});
    const Lines lf = NormalisedSourceLines(
        {"create procedure p as\n", "    -- ^ (1 row affected) Error: x\n", "\tselect 1\n", "return   "});
    const Lines expected{"create procedure p as", "-- ^ (1 row affected) Error: x", "select 1", "return"};
    EXPECT_EQ(crlf, expected);
    EXPECT_EQ(lf, expected);
    // Case and blanks inside a line count.
    EXPECT_EQ(NormalisedSourceLines({"select  1"}), (Lines{"select  1"}));

    CompareRows same;
    AppendStructureBlock(same, "p", crlf, lf);
    EXPECT_EQ(same.rows.front(), (GridRow{"1", "< p >", "< p >", "OK"}));
    // An object whose sources agree counts once, for its heading, however many lines it has.
    EXPECT_EQ(same.ok, 1);
    EXPECT_EQ(same.mismatch, 0);

    Lines changed = lf;
    changed[2] = "select 2";
    CompareRows diff;
    AppendStructureBlock(diff, "p", crlf, changed);
    // Six rows: the heading, four source lines and a blank row that closes the block.
    ASSERT_EQ(diff.rows.size(), 6u);
    EXPECT_EQ(diff.rows[0][3], "MisMatch");
    // Row 0 is the heading, so the line changed at index 2 shows up in row 3 and carries the
    // number 4.
    for (size_t r = 1; r <= 4; ++r) EXPECT_EQ(diff.rows[r][3], r == 3 ? "******" : "") << r;
    EXPECT_EQ(diff.rows[3], (GridRow{"4", "select 1", "select 2", "******"}));
    // Once an object differs, its lines count too: the heading and the changed line make 2
    // mismatches, and the three equal lines make 3 ok.
    EXPECT_EQ(diff.mismatch, 2);
    EXPECT_EQ(diff.ok, 3);
}

// A side that could not be read is compared with nothing: two refused reads are no "OK".
TEST(StructureCompare, UnreadSidesFailTheObject) {
    // A side is either a list of lines or a refusal with the server's message. The message becomes
    // the text of the block's first line after "not read: ", and a blank message is replaced by
    // "failed".
    const StructureSide refused = StructureSide::NotRead("SELECT permission denied on object syscomments");
    const Lines text{"create view v as", "select 1"};
    struct Case {
        StructureSide current, compare;
        std::vector<GridRow> rows;
    };
    // With one side unread, the readable side's lines are still shown and each is marked as
    // differing, even those that have nothing opposite them.
    const std::vector<Case> cases = {
        {refused,
         refused,
         {{"1", "< v >", "< v >", "Failed"},
          {"2", "not read: SELECT permission denied on object syscomments",
           "not read: SELECT permission denied on object syscomments", "******"},
          {"", "", "", ""}}},
        {text,
         StructureSide::NotRead(" "),
         {{"1", "< v >", "< v >", "Failed"},
          {"2", "create view v as", "not read: failed", "******"},
          {"3", "select 1", "", "******"},
          {"", "", "", ""}}},
    };
    for (const Case& c : cases) {
        CompareRows out;
        AppendStructureBlock(out, "v", c.current, c.compare);
        EXPECT_EQ(out.rows, c.rows);
        EXPECT_EQ(out.ok, 0);
        // The heading and each line count as mismatches and the closing blank row does not, hence
        // the number of rows less one: 2 in the first case, 3 in the second.
        EXPECT_EQ(out.mismatch, static_cast<int>(c.rows.size()) - 1);
    }
}

TEST(StructureCompare, DatabaseFragmentsByUsageAndSize) {
    // The order by database and lstart keeps a database's fragments together and in the order they
    // lie in it, which the compare relies on when it sets fragments side by side by position.
    EXPECT_EQ(DatabaseFragmentsSql(150, "pubs2"),
              (Lines{"select d.name,'dbsize'=u.size/(1048576/@@maxpagesize),u.segmap,b.name",
                     "from master.dbo.sysusages u,master.dbo.sysdevices d,master..sysdatabases b",
                     "where u.vdevno = d.vdevno", "and u.dbid = b.dbid", "and b.name ='pubs2'",
                     "and d.status&2 =2", "order by b.name,u.lstart"}));
    // For this older version the device is found by its page range: a fragment belongs to the
    // device whose low and high enclose its vstart. The newer query joins on vdevno.
    EXPECT_EQ(DatabaseFragmentsSql(119, "ALL")[2], "where u.vstart between d.low and d.high");
    // Cells are device, size, segment map and database. Map 3 is shown as Data, 4 as Log and 7 as
    // Mixed, so dev2 differs by usage although both sizes are 100.
    const CompareRows out =
        CompareDatabaseFragments({Row({"dev1", "500", "3", "pubs2"}), Row({"dev2", "100", "4", "pubs2"}),
                                  Row({"dev1", "10", "3", "a"})},
                                 {Row({"other", "500", "3", "PUBS2"}), Row({"dev2", "100", "7", "PUBS2"}),
                                  Row({"dev1", "5", "3", "b"})});
    // The device name is shown but not compared: dev1 and other agree at Data 500 and the row
    // stays unmarked. The blank separator rows have no number but use one up, so < a > starts at 5
    // after the gap at 4.
    const std::vector<GridRow> rows = {
        {"1", "< pubs2 >", "", "", "< PUBS2 > ***", "", "", "MisMatch"},
        {"2", "dev1", "Data", "500", "other", "Data", "500", ""},
        {"3", "dev2", "Log", "100", "dev2", "Mixed", "100", "******"},
        GridRow(8),
        {"5", "< a >", "", "", "", "", "", ""},
        {"6", "dev1", "Data", "10", "", "", "", ""},
        GridRow(8),
        {"8", "", "", "", "< b >", "", "", ""},
        {"9", "", "", "", "dev1", "Data", "5", ""},
        GridRow(8),
    };
    EXPECT_EQ(out.rows, rows);
    // The agreeing fragment gives the one ok; the heading, for its letter case, and dev2 give the
    // two mismatches. Databases a and b exist on one side each and count in neither.
    EXPECT_EQ(out.ok, 1);
    EXPECT_EQ(out.mismatch, 2);

    // Identical databases Sales and sales on both servers, listed in either order: each pairs with
    // its twin and is OK; a case variant pairs only with what no twin took, and differs.
    const CompareRows twins =
        CompareDatabaseFragments({Row({"dev1", "50", "3", "Sales"}), Row({"dev2", "20", "3", "sales"}),
                                  Row({"dev3", "9", "3", "x"})},
                                 {Row({"dev2", "20", "3", "sales"}), Row({"dev3", "9", "3", "X"}),
                                  Row({"dev1", "50", "3", "Sales"})});
    const std::vector<GridRow> paired = {
        {"1", "< Sales >", "", "", "< Sales >", "", "", "OK"},
        {"2", "dev1", "Data", "50", "dev1", "Data", "50", ""},
        GridRow(8),
        {"4", "< sales >", "", "", "< sales >", "", "", "OK"},
        {"5", "dev2", "Data", "20", "dev2", "Data", "20", ""},
        GridRow(8),
        {"7", "< x >", "", "", "< X > ***", "", "", "MisMatch"},
        {"8", "dev3", "Data", "9", "dev3", "Data", "9", ""},
        GridRow(8),
    };
    EXPECT_EQ(twins.rows, paired);
    // Two headings and three fragments agree, which makes 5. Unlike the source blocks, equal
    // fragments are counted under an equal heading too, and the one mismatch is the heading of x
    // against X.
    EXPECT_EQ(twins.ok, 5);
    EXPECT_EQ(twins.mismatch, 1);
}

TEST(CompareGrid, TitlesPerModeAndKind) {
    const CompareSides all{"SYB1", "pubs2", "SYB2", "pubs3", "dbo", "ALL"};
    // Comparing for missing tables shows a row count beside each name, hence five columns. ASE
    // databases use the same places for "Data->Log", while a SQL Server database has names alone
    // and three columns.
    EXPECT_EQ(CompareGridTitles(false, "SYB", "TABLE", all).titles,
              (GridRow{"Sr#", "Source: SYB1", "Rows", "Target: SYB2", "Rows"}));
    EXPECT_EQ(CompareGridTitles(false, "SYB", "DATABASE", all).titles[2], "Data->Log");
    EXPECT_EQ(CompareGridTitles(false, "SQL", "DATABASE", all).titles, (GridRow{"Sr#", "SYB1", "SYB2"}));
    // The heading of the last column is "Status" for tables and "status" for the other kinds with
    // a structure compare; the test holds both spellings as they are.
    EXPECT_EQ(CompareGridTitles(true, "SYB", "TABLE", all).titles,
              (GridRow{"Sr#", "SYB1", "SYB2", "Status"}));
    EXPECT_EQ(CompareGridTitles(true, "SYB", "VIEW", all).titles,
              (GridRow{"Sr#", "SYB1", "SYB2", "status"}));

    // A structure compare of one object names it in full on each side.
    struct Case {
        bool structure;
        std::string serverKind, kind, owner, name;
        GridRow titles;
    };
    // The full name needs a structure compare, a server other than Oracle and one chosen name;
    // "all" in any letter case and an empty name mean many objects. An empty owner leaves its
    // place between two dots, as in pubs2..p1. LOGIN has no structure compare and keeps three
    // columns even with the switch on.
    const std::vector<Case> cases = {
        {true,
         "SYB",
         "TABLE",
         "dbo",
         "titles",
         {"Sr#", "SYB1.pubs2.dbo.titles", "SYB2.pubs3.dbo.titles", "Status"}},
        {true, "SQL", "STORED PROCEDURE", "", "p1", {"Sr#", "SYB1.pubs2..p1", "SYB2.pubs3..p1", "status"}},
        {true, "SYB", "TRIGGER", "dbo", "all", {"Sr#", "SYB1", "SYB2", "status"}},
        {true, "SYB", "VIEW", "dbo", "", {"Sr#", "SYB1", "SYB2", "status"}},
        {true, "ORA", "VIEW", "SCOTT", "EMP_V", {"Sr#", "SYB1", "SYB2", "status"}},
        {true, "SYB", "LOGIN", "", "sa", {"Sr#", "SYB1", "SYB2"}},
        {false, "SYB", "VIEW", "dbo", "v1", {"Sr#", "SYB1", "SYB2"}},
    };
    for (const Case& c : cases) {
        // The order is server and database of the current side, server and database of the other,
        // then the owner and name both sides share.
        const CompareSides sides{"SYB1", "pubs2", "SYB2", "pubs3", c.owner, c.name};
        EXPECT_EQ(CompareGridTitles(c.structure, c.serverKind, c.kind, sides).titles, c.titles)
            << c.kind << " " << c.name;
    }
}

}  // namespace
