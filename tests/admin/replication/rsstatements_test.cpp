// The statements of the Replication Server administration window, compared on exact text: the
// closing rule of a run, the RSSD and primary reads (names quoted, site names matched exactly), and
// the RCL of database and table replication definitions and subscriptions.
#include "admin/replication/rsstatements.h"

#include <gtest/gtest.h>

#include "tests/support/hostile/hostile.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RsBatch, ClosingRule) {
    struct Case {
        Lines in, out;
    };
    const std::vector<Case> cases = {
        {{}, {"go"}},
        {{"go"}, {"go", "go"}},
        {{"admin rssd_name"}, {"admin rssd_name", "go"}},
        {{"a", "go"}, {"a", "go"}},
        {{"a", "Go"}, {"a", "Go"}},
        {{"a", "GO"}, {"a", "GO"}},
        {{"a", "go "}, {"a", "go ", "go"}},
        {{"a", "b"}, {"a", "b", "go"}},
    };
    for (const Case& c : cases) EXPECT_EQ(CloseRsBatch(c.in), c.out) << c.in.size();
}

// A Run sends what no Run has sent: the lines after the last answers' end line, up to the next result
// marker; a script generated after a run never brings the first one with it.
TEST(RsBatch, ScriptBelowTheLastAnswer) {
    EXPECT_EQ(UnsentScript({"----- Result-----", "x"}), Lines{});
    EXPECT_EQ(UnsentScript({"a", "b", "----- RESULT-----", "ok", "----- Result-----", "ok"}),
              (Lines{"a", "b"}));
    EXPECT_EQ(UnsentScript({"a", "b"}), (Lines{"a", "b"}));
    EXPECT_EQ(
        UnsentScript({"first", "go", "----- Result-----", "ok", "----- End Result-----", "second", "go"}),
        (Lines{"second", "go"}));
    EXPECT_EQ(UnsentScript({"first", "----- Result-----", "ok", "----- End Result-----", "second",
                            "----- Result-----", "ok2", "----- End Result-----"}),
              Lines{});
    EXPECT_EQ(UnsentScript({"first", "----- Result-----", "ok", "----- end result-----", "second"}),
              (Lines{"second"}));
}

TEST(RsQueries, DefinitionListsMatchTheSiteExactly) {
    // RS1 must not list the definitions of RS10.
    EXPECT_EQ(RepDefListQuery("RS1"),
              (Lines{"select distinct o.objname,o.crdate,'primary table'=o.phys_tablename,'replicate "
                     "table'=o.deliver_as_name,d.dsname,d.dbname",
                     "from rs_objects o, rs_databases d,rs_sites s",
                     "where o.ownertype='U' --and d.ptype !='L'", "and o.dbid = d.dbid",
                     "and d.prsid = s.id", "and s.name = 'RS1'", "and o.objtype ='R'", "order by 1"}));
    EXPECT_EQ(RepDefLoopQuery("RS1")[0],
              "select distinct o.objname,d.dsname,'primary table'=o.phys_tablename,'replicate "
              "table'=o.deliver_as_name,d.dsname,d.dbname");
    EXPECT_EQ(DbRepDefListQuery("RS'1"),
              (Lines{"select distinct r.dbrepname,d.dsname,d.dbname,r.requestdate",
                     "from rs_dbreps r,rs_sites i,rs_databases d ", "where r.prsid = i.id ",
                     "and   i.name = 'RS''1'", "and d.dbid = r.dbid ", "order by 1"}));
    EXPECT_EQ(PublicationListQuery("RS1"),
              (Lines{"select p.pubname,d.dsname,d.dbname,'create_date'=p.requestdate",
                     ",'status'= case when p.status = 0 then 'Invalid' when p.status = 1 then 'Valid' end",
                     "from rs_publications p, rs_databases d,rs_sites s", "where p.pdbid = d.dbid ",
                     "and p.prsid = s.id ", "and d.ptype='A' ", "and s.name ='RS1'", "order by 1"}));
}

TEST(RsQueries, DefinitionReaders) {
    EXPECT_EQ(
        RepDefReadQuery("RS1", "rd_o'k"),
        (Lines{
            "select distinct d.dsname,d.dbname,o.objname,o.phys_objowner,o.phys_tablename,o.repl_objowner,"
            "o.deliver_as_name,c.colname,c.primary_col,",
            "case when c.status & 1 = 1 then 'identity' else v.name end,c.length,",
            "'mincol'=(o.attributes &4), 'asstandby'=(o.attributes &128),'standbycol'=(o.attributes "
            "&256),'replicate_if_changed'=(c.status &8),",
            "'column_defined_as_UDD'=(o.attributes &32768),c.searchable,"
            "case when c.repl_colname is null then null else '=' + c.repl_colname end,c.status & 16",
            "from rs_columns c,rs_objects o,rs_databases d,rs_tvalues v,rs_sites s",
            "where 1=1 --o.prsid = c.prsid ", "and o.objid = c.objid ", "and o.dbid = d.dbid ",
            "and c.coltype = v.value", "and v.type='DT'", "and o.objtype ='R'", "and d.prsid = s.id ",
            "and s.name = 'RS1'", "and o.objname ='rd_o''k'", "order by c.colnum"}));
    const Lines db = DbRepDefReadQuery("RS1", "db1");
    ASSERT_EQ(db.size(), 8u);
    EXPECT_EQ(db[3], "where r.dbrepname = 'db1'");
    EXPECT_EQ(db[6], "and i.name = 'RS1'");
    const Lines drop = DropAllRepDefsQuery("RS1", "PDS", "pdb");
    EXPECT_EQ(drop.front(), "select distinct d.dsname,d.dbname,o.objname");
    EXPECT_EQ((Lines{drop.end() - 4, drop.end()}),
              (Lines{"and s.name = 'RS1'", "and d.dsname = 'PDS'", "and d.dbname = 'pdb'", "order by 3"}));
}

TEST(RsQueries, SubscriptionReaders) {
    const Lines list = SubscriptionListQuery("RS1");
    ASSERT_EQ(list.size(), 27u);
    EXPECT_EQ(list[20], "and   i.name = 'RS1'  ");
    EXPECT_EQ(list[26], "order by 1");
    const Lines one = SubscriptionReadQuery("RS1", "s'1");
    ASSERT_EQ(one.size(), 26u);
    EXPECT_EQ(one[0],
              "select distinct s.subname,'RDS'=d.dsname,'RDB'=d.dbname,u.username,'table'=o.phys_tablename,"
              "'repdef'=o.objname");
    EXPECT_EQ(one[1], ",'PDS'=dd.dsname,'PDB'=dd.dbname,'PRS'=ii.name");
    EXPECT_EQ(one[24], "and   s.subname = 's''1'");
    const Lines db = DbSubscriptionQuery();
    ASSERT_EQ(db.size(), 41u);
    EXPECT_EQ(db[5], "when (A.status & 8) != 0 \tthen 'Validating'");
    EXPECT_EQ(db[14], "case\t\t\t/* Test order is important */ ");
    const Lines dbOne = DbSubscriptionReadQuery("dbs1");
    ASSERT_EQ(dbOne.size(), 42u);
    EXPECT_EQ(dbOne[40], "and A.subname = 'dbs1'");
    EXPECT_EQ(dbOne[41], "order by 1");
}

TEST(RsQueries, PrimaryServerReads) {
    EXPECT_EQ(PrimaryDatabasesQuery(), (Lines{"select name from sysdatabases ", "order by 1"}));
    EXPECT_EQ(TableListQuery(""),
              (Lines{"select name from sysobjects where type in ('U') ", "order by 1"}));
    EXPECT_EQ(TableListQuery("sales"), (Lines{"select name from sysobjects where type in ('U') ",
                                              "and user_name(uid)='sales'", "order by 1"}));
    const Lines cols = TableColumnsQuery("t'1", "sales");
    ASSERT_EQ(cols.size(), 15u);
    EXPECT_EQ(cols[4], "and c.name = 't''1'");
    EXPECT_EQ(cols[5], "and user_name(c.uid) = 'sales'");
    EXPECT_EQ(cols[14], "order by a.colid");
    EXPECT_EQ(TableColumnsQuery("t1", "").size(), 13u);
    EXPECT_EQ(UniqueIndexQuery("t1", "sales"),
              (Lines{"select min(i.indid) from sysindexes i, sysobjects o",
                     "where i.id = o.id and i.indid > 0 and (i.status & 2 )= 2", "and o.name = 't1'",
                     "and user_name(o.uid) = 'sales'"}));
    // The index columns are read from the owner's table, not another owner's of that name.
    const Lines index = IndexColumnsQuery("t1", "sales", "2");
    ASSERT_EQ(index.size(), 16u);
    EXPECT_EQ(index[0],
              "select case when index_col('sales.t1',2,1) is null then null else '=' + "
              "index_col('sales.t1',2,1) end");
    EXPECT_EQ(index[15],
              "select case when index_col('sales.t1',2,16) is null then null else '=' + "
              "index_col('sales.t1',2,16) end");
    EXPECT_EQ(
        IndexColumnsQuery("o'k", "", "3")[1],
        "select case when index_col('o''k',3,2) is null then null else '=' + index_col('o''k',3,2) end");
    // The declared key's places, each marked: a NULL place is told from a column named "NULL".
    const Lines keys = DeclaredKeyQuery("t1", "sales");
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].rfind("select case when col_name(s.id,s.key1) is null then null else '=' + "
                            "col_name(s.id,s.key1) end,case when col_name(s.id,s.key2) is null",
                            0),
              0u)
        << keys[0];
    EXPECT_NE(keys[0].find("'=' + col_name(s.id,s.key8) end from syskeys s, sysobjects o "),
              std::string::npos);
    EXPECT_EQ(
        (Lines{keys.begin() + 1, keys.end()}),
        (Lines{"where s.id = o.id and s.type = 1", "and o.name = 't1'", "and user_name(o.uid) = 'sales'"}));
    EXPECT_EQ(MarkedTablesQuery()[2], "where (sysstat & -32768) = -32768 and (sysstat2 & 4096) = 4096");
}

DbRepDefInput DbInput() {
    DbRepDefInput in;
    in.name = "db1";
    in.pserver = "PDS";
    in.pdatabase = "pdb";
    return in;
}

TEST(DbRepDefText, Create) {
    DbRepDefInput in = DbInput();
    in.flags.ddl = true;
    in.flags.tables = true;
    in.selection = {"t1", "t2"};
    EXPECT_EQ(DbRepDefCreateText(in),
              (Lines{"create database replication definition db1", "with primary at PDS.pdb",
                     "replicate DDL", "not replicate functions", "not replicate transactions",
                     "not replicate system procedures", "replicate tables in ", "(", "t1", ",t2", ")"}));
    in.selection.clear();
    in.flags.ddl = false;
    in.flags.functions = true;
    // Each set as its box says: the unticked ones are not replicated.
    EXPECT_EQ(DbRepDefCreateText(in),
              (Lines{"create database replication definition db1", "with primary at PDS.pdb",
                     "replicate functions", "not replicate transactions", "not replicate system procedures",
                     "replicate tables"}));
    in.flags = {};
    in.flags.transactions = in.flags.sysProcs = true;
    EXPECT_EQ(DbRepDefCreateText(in),
              (Lines{"create database replication definition db1", "with primary at PDS.pdb",
                     "not replicate functions", "replicate transactions", "replicate system procedures",
                     "not replicate tables"}));
}

TEST(DbRepDefText, AlterAndDrop) {
    DbRepDefInput in = DbInput();
    in.flags.ddl = true;
    in.flags.tables = true;
    const std::string remembered = DbRepDefFlagWord(in.flags);
    EXPECT_EQ(remembered, "TFFFT");
    in.source = {"a", "->t1"};
    in.selection = {"t2", "->t3"};
    EXPECT_EQ(DbRepDefAlterText(in, remembered),
              (Lines{"alter database replication definition db1", "with primary at PDS.pdb",
                     "not replicate tables in ", "(", "t1", ")", "go",
                     "alter database replication definition db1", "with primary at PDS.pdb",
                     "replicate tables in ", "(", "t3", ")"}));
    in.source = {"a"};
    in.selection = {"t2"};
    EXPECT_EQ(DbRepDefAlterText(in, remembered), Lines{});
    in.flags.ddl = false;
    EXPECT_EQ(DbRepDefAlterText(in, remembered), (Lines{"alter database replication definition db1",
                                                        "with primary at PDS.pdb", "not replicate DDL"}));
    // Each set box writes the clause it changed, one command each.
    in.flags.ddl = true;
    const std::string head = "alter database replication definition db1";
    struct SetCase {
        bool DbRepDefFlags::*box;
        bool on;
        Lines want;
    };
    const SetCase sets[] = {
        {&DbRepDefFlags::functions, true, {head, "with primary at PDS.pdb", "replicate functions"}},
        {&DbRepDefFlags::transactions, true, {head, "with primary at PDS.pdb", "replicate transactions"}},
        {&DbRepDefFlags::sysProcs, true, {head, "with primary at PDS.pdb", "replicate system procedures"}},
        {&DbRepDefFlags::tables, false, {head, "with primary at PDS.pdb", "not replicate tables"}},
    };
    for (const SetCase& c : sets) {
        DbRepDefInput one = in;
        one.flags.*c.box = c.on;
        EXPECT_EQ(DbRepDefAlterText(one, remembered), c.want) << c.want.back();
    }
    in.flags.functions = true;
    in.flags.ddl = false;
    EXPECT_EQ(DbRepDefAlterText(in, remembered),
              (Lines{head, "with primary at PDS.pdb", "not replicate DDL", "go", head,
                     "with primary at PDS.pdb", "replicate functions"}));
    EXPECT_EQ(DbRepDefDropText(in),
              (Lines{"drop database replication definition db1", "with primary at PDS.pdb", "go"}));
}

RsGrid Grid(const std::vector<std::vector<std::string>>& rows) {
    RsGrid g = {RepDefGridTitles()};
    for (std::vector<std::string> r : rows) {
        r.resize(9);
        g.push_back(r);
    }
    return g;
}

RepDefInput Input() {
    RepDefInput in;
    in.name = "rd_cust";
    in.pserver = "PDS";
    in.pdatabase = "pdb";
    in.owner = in.rowner = "dbo";
    in.table = in.rtable = "cust";
    return in;
}

TEST(RepDefText, CreateOfThreeColumns) {
    RepDefInput in = Input();
    in.options.minimal = true;
    const RsGrid g = Grid({{"1", "id", "id", "int", "", "", "->YES*", "", ""},
                           {"2", "name", "cust_name", "varchar", "30", "", "", "", ""},
                           {"3", "notes", "notes", "text", "", "YES", "", "", "replicate_if_changed"}});
    EXPECT_EQ(
        RepDefCreateText(in, g, true),
        (Lines{"----- 'creating replication definition < rd_cust >'",
               "create replication definition rd_cust", "with primary at PDS.pdb",
               "with all tables named 'cust'", "(\t\"id\"  int", "\t,\"name\"  as cust_name varchar(30)",
               "\t,\"notes\"  text NULL", ")", "primary key (id)", "replicate minimal columns ",
               "replicate_if_changed (notes)", "go", ""}));
    EXPECT_EQ(RepDefCreateText(in, g, false), (Lines{"go", ""}));
}

TEST(RepDefText, TableClauseByOwners) {
    struct Case {
        std::string owner, rowner, table, rtable;
        Lines clause;
    };
    const std::vector<Case> cases = {
        {"sales",
         "sales",
         "t",
         "t",
         {"with primary table named sales.'t'", "with replicate table named sales.'t'"}},
        {"Dbo", "Dbo", "t", "t", {"with all tables named 't'"}},
        {"", "", "t", "t", {"with all tables named 't'"}},
        {"dbo",
         "dbo",
         "t",
         "t2",
         {"with primary table named dbo.'t'", "with replicate table named dbo.'t2'"}},
        {"", "", "t", "t2", {"with primary table named 't'", "with replicate table named 't2'"}},
        // Several owners in the primary database leave the replicate owner empty: no empty owner.
        {"sales",
         "",
         "cust",
         "cust",
         {"with primary table named sales.'cust'", "with replicate table named 'cust'"}},
        {"dbo",
         "DBO",
         "t",
         "t",
         {"with primary table named dbo.'t'", "with replicate table named DBO.'t'"}},
    };
    for (const Case& c : cases) {
        RepDefInput in = Input();
        in.owner = c.owner;
        in.rowner = c.rowner;
        in.table = c.table;
        in.rtable = c.rtable;
        const Lines text = RepDefCreateText(in, Grid({}), true);
        EXPECT_EQ((Lines{text.begin() + 3, text.begin() + 3 + c.clause.size()}), c.clause) << c.owner;
    }
}

TEST(RepDefText, ColumnTypesAndListEnds) {
    struct Case {
        std::string type, line;
    };
    const std::vector<Case> cases = {
        {"univarchar", "(\t\"c\"  univarchar(9)"},
        {"nchar", "(\t\"c\"  nchar(9)"},
        {"varbinary", "(\t\"c\"  varbinary(9)"},
        {"unitext", "(\t\"c\"  unitext NULL"},
        {"image", "(\t\"c\"  image NULL"},
        {"datetime", "(\t\"c\"  datetime"},
        {"int", "(\t\"c\"  int"},
        {"identity", "(\t\"c\"  identity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RepDefCreateText(Input(), Grid({{"1", "c", "c", c.type, "9"}}), true)[4], c.line)
            << c.type;
    // The column list stops at the first empty name; the key list reads every row.
    const Lines text = RepDefCreateText(Input(),
                                        Grid({{"1", "a", "a", "int"},
                                              {"2", "b", "b", "int"},
                                              {"3", " "},
                                              {"4", "d", "d", "int"},
                                              {"5", "e", "e", "int", "", "", "YES", "YES"}}),
                                        true);
    EXPECT_EQ((Lines{text.begin() + 4, text.end()}),
              (Lines{"(\t\"a\"  int", "\t,\"b\"  int", ")", "primary key (e)", "searchable columns (e)",
                     "go", ""}));
    // No column at all: the list is ")" alone; the options in their order.
    RepDefInput in = Input();
    in.options = {true, true, false, true};
    const Lines bare = RepDefCreateText(in, Grid({}), true);
    EXPECT_EQ((Lines{bare.begin() + 4, bare.end()}),
              (Lines{")", "send standby all columns ", "send standby replication definition columns ",
                     "replicate all columns ", "go", ""}));
}

TEST(RepDefText, Alter) {
    const RepDefInput read = [] {
        RepDefInput in = Input();
        in.options.minimal = true;
        return in;
    }();
    const std::vector<std::string> remembered = RepDefOptionWords(read.options);
    EXPECT_EQ(remembered, (Lines{"SSAF", "SSBF", "RCAT", "RCBF"}));
    // One command per clause, none with a primary clause (the server takes neither more nor that).
    const std::string head = "alter replication definition rd_cust";
    ASSERT_EQ(RepDefAlterText(read, Grid({{"1", "id", "id", "int", "", "", "YES"}}), remembered).changed,
              false);
    // Only All instead of Minimal.
    RepDefInput all = read;
    all.options = {false, false, false, true};
    RepDefAlter a = RepDefAlterText(all, Grid({}), remembered);
    EXPECT_EQ(a.lines, (Lines{head, "replicate all columns", "go"}));
    // Added columns, with the table's type and length after the arrow: one clause, one command.
    a = RepDefAlterText(read,
                        Grid({{"1", "id", "id", "int"},
                              {"2", "->nm", "", "->varchar", "->20"},
                              {"3", "->n2", "", "->text"}}),
                        remembered);
    EXPECT_EQ(a.lines, (Lines{head, "add nm  varchar(20)", ", n2  text NULL", "go"}));
    // Key and searchable marks; "->YES*" is a suggestion only.
    a = RepDefAlterText(read,
                        Grid({{"1", "c", "c", "int", "", "", "->YES", "NO->YES"},
                              {"2", "d", "d", "int", "", "", "NO-> yes ", "->yes"},
                              {"3", "e", "e", "int", "", "", "->YES*", ""}}),
                        remembered);
    EXPECT_EQ(a.lines, (Lines{head, "drop primary key d", "go", head, "add primary key c", "go", head,
                              "drop searchable columns c", "go", head, "add searchable columns d", "go"}));
    // Text columns switched.
    a = RepDefAlterText(
        read,
        Grid({{"1", "t1", "t1", "text", "", "YES", "", "", "always_replicate->replicate_if_changed"},
              {"2", "t2", "t2", "image", "", "YES", "", "", "->always"},
              {"3", "t3", "t3", "int", "", "", "", "", "->always"}}),
        remembered);
    EXPECT_EQ(a.lines, (Lines{head, "replicate_if_changed t1", "go", head, "always_replicate t2", "go"}));
    // Standby switched off is said, not left on.
    RepDefInput standby = read;
    standby.options.standbyAll = true;
    RepDefInput off = read;
    a = RepDefAlterText(off, Grid({}), RepDefOptionWords(standby.options));
    EXPECT_EQ(a.lines, (Lines{head, "send standby off", "go"}));
    EXPECT_EQ(RepDefDropText("rd1"), (Lines{"----- 'dropping replication definition < rd1 >'",
                                            "drop replication definition rd1", "go", ""}));
}

SubscriptionInput Sub(SubKind kind, SubOperation op) {
    SubscriptionInput in;
    in.kind = kind;
    in.op = op;
    in.name = "s1";
    in.repdef = "rd1";
    in.pserver = "PDS";
    in.pdatabase = "pdb";
    in.rserver = "RDS";
    in.rdatabase = "rdb";
    in.withoutMaterialization = true;
    return in;
}

TEST(SubscriptionText, CreateDefineDrop) {
    EXPECT_EQ(
        SubscriptionCommands(Sub(SubKind::Publication, SubOperation::Create)).pane,
        (Lines{"----- 'creating subscription < s1 >'", "create subscription s1", "for publication rd1",
               "with primary   at PDS.pdb", "with replicate at RDS.rdb", "without materialization", "go"}));
    SubscriptionInput drop = Sub(SubKind::RepDef, SubOperation::Drop);
    drop.withoutPurge = false;
    EXPECT_EQ(SubscriptionCommands(drop).pane,
              (Lines{"----- 'dropping subscription < s1 >'", "drop subscription s1", "for rd1",
                     "with replicate at RDS.rdb", "with purge", "go"}));
    EXPECT_EQ(SubscriptionCommands(Sub(SubKind::DbRepDef, SubOperation::Drop)).pane,
              (Lines{"----- 'dropping subscription < s1 >'", "drop subscription s1",
                     "for database replication definition rd1", "with primary   at PDS.pdb",
                     "with replicate at RDS.rdb", "go"}));
    SubscriptionInput define = Sub(SubKind::RepDef, SubOperation::Define);
    define.withoutMaterialization = false;
    const SubscriptionText t = SubscriptionCommands(define);
    EXPECT_EQ(t.pane, (Lines{"----- 'defining subscription < s1 >'", "define subscription s1", "for rd1",
                             "with replicate at RDS.rdb", "go", "activate subscription s1", "for rd1",
                             "with replicate at RDS.rdb", "go"}));
    EXPECT_EQ(t.validate, (Lines{"----- 'validate subscription < s1 >'", "validate subscription s1",
                                 "for rd1", "with replicate at RDS.rdb", "go"}));
    SubscriptionInput truncate = Sub(SubKind::RepDef, SubOperation::Create);
    truncate.truncateTable = true;
    truncate.withoutMaterialization = false;
    EXPECT_EQ(SubscriptionCommands(truncate).pane,
              (Lines{"----- 'creating subscription < s1 >'", "create subscription s1", "for rd1",
                     "with replicate at RDS.rdb", "subscribe to truncate table", "go"}));
    EXPECT_TRUE(SubscriptionCommands(Sub(SubKind::RepDef, SubOperation::None)).pane.empty());
    // Materialized without holding the primary's locks, or incrementally: the clause is written.
    SubscriptionInput holdlock = Sub(SubKind::RepDef, SubOperation::Create);
    holdlock.withoutMaterialization = false;
    holdlock.withoutHoldlock = true;
    EXPECT_EQ(SubscriptionCommands(holdlock).pane,
              (Lines{"----- 'creating subscription < s1 >'", "create subscription s1", "for rd1",
                     "with replicate at RDS.rdb", "without holdlock", "go"}));
    SubscriptionInput steps = Sub(SubKind::RepDef, SubOperation::Create);
    steps.withoutMaterialization = false;
    steps.incrementally = true;
    EXPECT_EQ(SubscriptionCommands(steps).pane[4], "incrementally");
    // Where the command takes no such clause, it is said and nothing is written.
    for (const auto& [kind, op] : {std::pair{SubKind::DbRepDef, SubOperation::Create},
                                   std::pair{SubKind::RepDef, SubOperation::Define}}) {
        SubscriptionInput bad = Sub(kind, op);
        bad.withoutMaterialization = false;
        bad.withoutHoldlock = true;
        const SubscriptionText t = SubscriptionCommands(bad);
        EXPECT_TRUE(t.pane.empty());
        EXPECT_FALSE(t.problem.empty());
    }
    SubscriptionInput publication = Sub(SubKind::Publication, SubOperation::Create);
    publication.withoutMaterialization = false;
    publication.incrementally = true;
    EXPECT_FALSE(SubscriptionCommands(publication).problem.empty());
}

// Names with a blank, reserved words and words of the commands themselves are delimited in double
// quotes; plain names stay bare.
TEST(RsCommandNames, QuotedAsTheGrammarAllows) {
    const std::string reserved = hostile::kReservedTables[0], blank = "sales copy";
    SubscriptionInput sub = Sub(SubKind::DbRepDef, SubOperation::Create);
    sub.name = blank;
    sub.repdef = "definition";
    sub.pdatabase = reserved;
    sub.rdatabase = "rdb";
    sub.withoutMaterialization = false;
    EXPECT_EQ(SubscriptionCommands(sub).pane,
              (Lines{"----- 'creating subscription < sales copy >'", "create subscription \"sales copy\"",
                     "for database replication definition \"definition\"",
                     "with primary   at PDS.\"" + reserved + "\"", "with replicate at RDS.rdb", "go"}));
    DbRepDefInput db = DbInput();
    db.name = blank;
    db.pdatabase = hostile::kTable60;
    db.flags.tables = true;
    db.selection = {hostile::kReservedTables[1], "t\"2"};
    EXPECT_EQ(
        DbRepDefCreateText(db),
        (Lines{"create database replication definition \"sales copy\"",
               "with primary at PDS." + hostile::kTable60, "not replicate functions",
               "not replicate transactions", "not replicate system procedures", "replicate tables in ", "(",
               "\"" + hostile::kReservedTables[1] + "\"", ",\"t\"\"2\"", ")"}));
    EXPECT_EQ(RepDefDropText(hostile::kReservedTables[2])[1],
              "drop replication definition \"" + hostile::kReservedTables[2] + "\"");
    RepDefInput rd;
    rd.name = "rd 1";
    rd.pserver = "PDS";
    rd.pdatabase = "pdb";
    rd.owner = "dbo";
    rd.rowner = "user";
    rd.table = rd.rtable = "o't";
    const RsGrid grid = {RepDefGridTitles(), {"1", "key", "key", "int", "4", "", "Yes", "", ""}};
    EXPECT_EQ(RepDefCreateText(rd, grid, true),
              (Lines{"----- 'creating replication definition < rd 1 >'",
                     "create replication definition \"rd 1\"", "with primary at PDS.pdb",
                     "with primary table named dbo.'o''t'", "with replicate table named \"user\".'o''t'",
                     "(\t\"key\"  int", ")", "primary key (\"key\")", "go", ""}));
}

// A column or owner name holding a double quote keeps it, doubled, inside its delimiters, in the
// column list, the key and searchable lists and the alter commands alike; 255-character names whole.
TEST(RsCommandNames, QuotesInsideANameAreDoubled) {
    const std::string q = "a\"b", longName = std::string(250, 'c') + " long";
    RepDefInput rd = Input();
    rd.owner = "o\"wn";
    const RsGrid grid = Grid({{"1", q, q, "int", "4", "", "Yes", "Yes", ""},
                              {"2", longName, "x\"y", "text", "", "", "", "", "always_replicate"}});
    EXPECT_EQ(RepDefCreateText(rd, grid, true),
              (Lines{"----- 'creating replication definition < rd_cust >'",
                     "create replication definition rd_cust", "with primary at PDS.pdb",
                     "with primary table named \"o\"\"wn\".'cust'", "with replicate table named dbo.'cust'",
                     "(\t\"a\"\"b\"  int", "\t,\"" + longName + "\"  as \"x\"\"y\" text NULL", ")",
                     "primary key (\"a\"\"b\")", "searchable columns (\"a\"\"b\")",
                     "always_replicate (\"" + longName + "\")", "go", ""}));
    const RsGrid added = Grid({{"1", "->" + q, "", "->varchar", "->10", "", "->Yes", "", ""}});
    EXPECT_EQ(RepDefAlterText(rd, added, RepDefOptionWords(rd.options)).lines,
              (Lines{"alter replication definition rd_cust", "add \"a\"\"b\"  varchar(10)", "go",
                     "alter replication definition rd_cust", "add primary key \"a\"\"b\"", "go"}));
}

// A name holding a line isql reads as a command of its own ("go" ends the batch) would send the rest
// of the name as a batch of its own: every writer of the window leaves the statement out, commented,
// and says why; the Run then sends no line of it.
TEST(RsCommandNames, ALineTheClientReadsAsACommandLeavesTheStatementOut) {
    const auto refused = [](const std::string& what, const Lines& lines) {
        ASSERT_FALSE(lines.empty()) << what;
        for (const std::string& l : lines) {
            EXPECT_EQ(l.rfind("-- ", 0), 0u) << what << ": " << l;
            EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << what << ": " << l;
        }
        EXPECT_EQ(lines.back().rfind("-- left out: ", 0), 0u) << what;
        EXPECT_NE(lines.back().find("reads as a command of its own"), std::string::npos) << what;
    };
    for (const std::string hostileName : {"t\ngo\nshutdown\ngo\n--", "t\r\n  GO 2\r\nx", "t\nreset\n"}) {
        DbRepDefInput db = DbInput();
        db.name = hostileName;
        refused("database definition create", DbRepDefCreateText(db));
        refused("database definition drop", DbRepDefDropText(db));
        db = DbInput();
        db.flags.tables = true;
        db.selection = {hostileName};
        refused("database definition's table", DbRepDefCreateText(db));
        db.selection = {"->" + hostileName};
        refused("database definition alter", DbRepDefAlterText(db, DbRepDefFlagWord(db.flags)));
        RepDefInput rd = Input();
        const RsGrid grid = {RepDefGridTitles(),
                             {"1", hostileName, hostileName, "int", "4", "", "Yes", "", ""}};
        refused("definition's column", RepDefCreateText(rd, grid, true));
        rd.table = hostileName;
        refused("definition's table", RepDefCreateText(rd, {RepDefGridTitles()}, true));
        const RsGrid added = {RepDefGridTitles(),
                              {"1", "->" + hostileName, "", "->int", "->4", "", "", "", ""}};
        refused("definition alter", RepDefAlterText(rd, added, RepDefOptionWords(rd.options)).lines);
        refused("definition drop", RepDefDropText(hostileName));
        SubscriptionInput sub = Sub(SubKind::RepDef, SubOperation::Define);
        sub.name = "s1";
        sub.repdef = "rd1";
        sub.rdatabase = hostileName;
        sub.withoutMaterialization = false;
        const SubscriptionText t = SubscriptionCommands(sub);
        refused("subscription", t.pane);
        refused("subscription's validate", t.validate);
    }
    // A line break alone ends no batch: the name is written, delimited.
    DbRepDefInput db = DbInput();
    db.name = "sales\ncopy";
    EXPECT_EQ(DbRepDefDropText(db)[0], "drop database replication definition \"sales\ncopy\"");
}

}  // namespace
