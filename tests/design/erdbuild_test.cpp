// The diagram's catalogue reads: exact SQL per server kind, and builds against the stub driver with
// catalogue rows of ASE, SQL Server and Oracle (bit and identity columns, defaults and rules, index
// keys, declared keys, constraints, dependencies, a refused connect, a read failing mid-build).
#include "design/erdbuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/odbcstub/stubfixture.h"

namespace {

const DdlServer kAse{"SYB", "125", "sales"};
const DdlServer kMss{"SQL", "20080", "sales"};
const DdlServer kOra{"ORA", "102", ""};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

// One result set of one VARCHAR column per value (index_col and its order answers); "\N" is NULL.
std::string Singles(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += "  columns VARCHAR(255)\n  row " + v + "\n";
    return out;
}

// The key-name and key-order answers of one index of `object` ("dbo\\.orders").
std::string KeyRules(const std::string& object, int indid, const std::vector<std::string>& names,
                     int positions) {
    std::vector<std::string> values = names;
    while (static_cast<int>(values.size()) < positions) values.push_back("\\N");
    std::vector<std::string> order(names.size(), "ASC");
    std::string id = std::to_string(indid);
    return "match regex index_col\\(N?'" + object + "'," + id + ",1\\)\n" + Singles(values) + "end\n" +
           "match regex (index_colorder|indexkey_property)\\((OBJECT_ID\\()?N?'" + object + "'\\)?," + id +
           ",1\n" + Singles(order) + "end\n";
}

class CountingHost : public DiagramQueryHost {
  public:
    explicit CountingHost(DiagramQueryHost& inner) : inner_(inner) {}
    DdlResult Query(const std::vector<std::string>& lines) override {
        ++queries;
        return inner_.Query(lines);
    }
    bool StopRequested() override { return stopAfter >= 0 && queries >= stopAfter; }
    int queries = 0;
    int stopAfter = -1;

  private:
    DiagramQueryHost& inner_;
};

// The diagram of `objects` of `owner`, read from the stub's ASE.
DiagramBuild BuildOnAse(const odbcstub::StubFixture& stub, const std::string& owner,
                        const std::vector<std::string>& objects) {
    DiagramRequest request;
    request.server = kAse;
    request.owner = owner;
    request.objects = objects;
    OdbcDiagramHost host(
        kAse, DiagramConnectionString(stub.ConnectionString("SERVER=ase1;UID=sa;PWD=pw"), kAse), 5);
    return BuildDiagram(request, host);
}

std::vector<std::string> Names(const DiagramModel& model) {
    std::vector<std::string> out;
    for (const DiagramBox& b : model.boxes) out.push_back(b.name);
    return out;
}

}  // namespace

// The reads only this window makes, per server kind, with a name holding a quote.
TEST(DiagramSql, ReadsPerServerKind) {
    struct Case {
        const char* name;
        std::vector<std::string> sql;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ase owners", OwnerListSql(kAse),
         "select distinct convert(varchar(255),user_name(uid)) from sysobjects where type in ('U','S')"},
        {"ora owners", OwnerListSql(kOra), "select distinct username from all_users order by username ;"},
        {"ase tables", ObjectListSql(kAse, "Table", "o'k", "S"),
         "select convert(varchar(255),name) from sysobjects where type in ('U','S')\n"
         "and user_name(uid) ='o''k'\nand type = 'S'\norder by 1 "},
        {"mss views of all", ObjectListSql(kMss, "View", "ALL", "U"),
         "select convert(nvarchar(128),name) from sysobjects where type in ('V')\norder by 1 "},
        {"ora procedures of all", ObjectListSql(kOra, "Procedure", "ALL", "U"),
         "select object_name from all_objects \nwhere object_type = 'PROCEDURE'\norder by 1; "},
        {"ora tables", ObjectListSql(kOra, "Table", "SCOTT", "U"),
         "select dt.table_name\nfrom all_all_tables dt, all_objects o\n"
         // No table of the recycle bin (10g on).
         "where dt.owner = o.OWNER and dt.table_name = o.OBJECT_NAME and dt.dropped = 'NO'\nand dt.owner  "
         "='SCOTT'\n"
         "and o.object_type in ('TABLE')\norder by 1; "},
        {"ase pattern", PatternListSql(kAse, "Table", "o'k", "CUST%"),
         "select convert(varchar(255),name) from sysobjects where type in ('U','S')\n"
         "and user_name(uid) ='o''k'\nand name like 'CUST%'\norder by 1 "},
        {"mss pattern of all", PatternListSql(kMss, "View", "ALL", "V%"),
         "select convert(nvarchar(128),name) from sysobjects where type in ('V')\nand name like "
         "N'V%'\norder "
         "by 1 "},
        {"ora pattern", PatternListSql(kOra, "View", "SCOTT", "V%"),
         "select object_name from all_objects \nwhere owner  ='SCOTT'\nand object_type = 'VIEW'\n"
         "and object_name like 'V%'\norder by 1; "},
        {"unknown type", ObjectListSql(kAse, "Index", "dbo", "U"), ""},
        {"ase columns", DiagramColumnsSql(kAse, "dbo", "it's"),
         "select 'tbl'=convert(varchar(255),c.name),'column'=convert(varchar(255),a.name),"
         "'datatype'=convert(varchar(255),b.name),a.length,a.prec,a.scale,\n"
         "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),"
         "'rule'=object_name(a.domain),a.colid,@@ncharsize,@@unicharsize\nFrom syscolumns a,systypes "
         "b,sysobjects c \n"
         "where c.type in  ('U','S') and a.id = c.id and a.usertype = b.usertype and a.usertype <= 100\n"
         "and c.name = 'it''s'\nand user_name(c.uid) = 'dbo'\nunion\n"
         "select 'tbl'=convert(varchar(255),c.name),'column'=convert(varchar(255),a.name),"
         "'datatype'=convert(varchar(255),v.name),a.length,a.prec,a.scale,\n"
         "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),"
         "'rule'=object_name(a.domain),a.colid,@@ncharsize,@@unicharsize\nFrom syscolumns a,systypes "
         "b,sysobjects "
         "c,master..spt_values v \n"
         "where c.type in ('U','S') and a.id = c.id and a.usertype = b.usertype and a.usertype > 100\n"
         "and c.name = 'it''s'\nand user_name(c.uid) = 'dbo'\nand b.type = v.low and v.type = 'J' \n"
         "order by 1,a.colid"},
        {"mss columns of all", DiagramColumnsSql(kMss, "dbo", "ALL"),
         "select 'tbl'=convert(nvarchar(128),c.name),'column'=convert(nvarchar(128),a.name),"
         "'datatype'=convert(nvarchar(128),b.name),a.length,a.prec,a.scale,\n"
         "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),"
         "'rule'=object_name(a.domain),a.colid\nFrom syscolumns a,systypes b,sysobjects c \n"
         "where c.type in  ('U','S') and a.id = c.id and a.usertype = b.usertype and a.usertype <= 100\n"
         "and schema_name(c.uid) = N'dbo'\nand a.xtype = b.xtype\nunion\n"
         "select 'tbl'=convert(nvarchar(128),c.name),'column'=convert(nvarchar(128),a.name),"
         "'datatype'=convert(nvarchar(128),v.name),a.length,a.prec,a.scale,\n"
         "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),"
         "'rule'=object_name(a.domain),a.colid\nFrom syscolumns a,systypes b,sysobjects "
         "c,master..spt_values v \n"
         "where c.type in ('U','S') and a.id = c.id and a.usertype = b.usertype and a.usertype > 100\n"
         "and schema_name(c.uid) = N'dbo'\nand b.type = v.low and v.type = 'J' \nand a.xtype = b.xtype\n"
         "order by 1,a.colid"},
        {"ora columns", DiagramColumnsSql(kOra, "SCOTT", "EMP"),
         "select table_name,column_name,data_type,data_length,data_precision as precision,\n"
         "data_scale as scale,nullable,char_length,char_used from all_tab_columns \nwhere owner = 'SCOTT'\n"
         "and table_name ='EMP' \norder by table_name,column_id ;"},
        {"ase indexes", DiagramIndexListSql(kAse, "dbo", "orders"),
         "select dj.name,di.indid\nfrom sysindexes di,sysobjects dj\n"
         "where di.id = dj.id and di.indid > 0 and di.indid < 255 \n"
         "and dj.id = object_id('dbo.orders') and dj.type in ('U','S')\norder by dj.name,di.indid "},
        {"mss 2008 indexes", DiagramIndexListSql(kMss, "dbo", "orders"),
         "select dj.name,di.indid\nfrom sysindexes di,sysobjects dj\n"
         "where di.id = dj.id and di.indid > 0 and di.indid < 255 \n"
         "and dj.id = object_id(N'dbo.orders') and dj.type in ('U','S')\nand di.status & 64 = 0 \n"
         "order by dj.name,di.indid "},
        {"ora indexes", DiagramIndexListSql(kOra, "SCOTT", "EMP"),
         // As the generator reads them: none of the recycle bin, none a key brings (its index_name).
         "select di.index_name,di.owner\n"
         "from all_indexes di where 1=1 and di.dropped = 'NO'\n"
         "and di.owner = 'SCOTT' and di.table_name = 'EMP'\n"
         " and di.index_name not in (select c.index_name from all_constraints c  \n"
         "                            where di.table_owner = c.owner \n"
         "                            and di.table_name = c.table_name \n"
         "                            and c.index_name is not null\n"
         "                            and c.constraint_type in ('P','U'))\norder by 1,2 ;"},
        {"ase table dependants", DependencySql(kAse, "Table", "dbo", "orders"),
         "select distinct convert(varchar(255),o.name),o.type\nfrom sysdepends s,sysobjects o where s.id = "
         "o.id \n"
         "and s.depid = object_id('dbo.orders')\nand user_name(o.uid) = 'dbo' order by 2"},
        {"mss view depends on", DependencySql(kMss, "View", "dbo", "v_orders"),
         "select distinct convert(nvarchar(128),object_name(depid)),'U'\n"
         "from sysdepends s,sysobjects o, sysobjects o1 where s.id = o.id \n"
         "and o.id = object_id(N'dbo.v_orders')\nand o1.id = s.depid\norder by 2"},
        // The table by its own owner: another schema's EMP is not it, and its dependents in other
        // schemas count.
        {"ora table dependants", DependencySql(kOra, "Table", "SCOTT", "EMP"),
         "select distinct name,type\nfrom dba_dependencies\nwhere referenced_owner = 'SCOTT'\n"
         "and referenced_name ='EMP' \norder by 2;"},
        {"ora table dependants without DBA", DependencySql(kOra, "Table", "SCOTT", "EMP", false),
         "select distinct name,type\nfrom all_dependencies\nwhere referenced_owner = 'SCOTT'\n"
         "and referenced_name ='EMP' \norder by 2;"},
        {"ora view depends on", DependencySql(kOra, "View", "SCOTT", "V"),
         "select distinct referenced_name,type\nfrom dba_dependencies\nwhere name ='V'\n"
         "and owner = 'SCOTT' \norder by 2;"},
    };
    for (const Case& c : cases) EXPECT_EQ(Joined(c.sql), c.expected) << c.name;
}

// Lengths in characters through the shared column model, whatever the bytes per character: the
// catalogue rows as each kind's column query returns them.
TEST(DiagramSql, TypeTextAndKindWords) {
    const std::optional<std::string> none;
    auto row = [](std::vector<std::optional<std::string>> cells) {
        return OdbcRow(cells.begin(), cells.end());
    };
    // tbl, column, type, length, prec, scale, nulltype, identity, default, rule, colid[, sizes]
    auto tsql = [&](const char* type, const char* length, std::optional<std::string> prec,
                    std::optional<std::string> scale, std::vector<std::optional<std::string>> sizes = {}) {
        std::vector<std::optional<std::string>> cells = {"t", "c", type, length, prec, scale,
                                                         "8", "0", none, none,   "1"};
        cells.insert(cells.end(), sizes.begin(), sizes.end());
        return cells;
    };
    const DdlServer ase150{"SYB", "150", "sales"}, ase119{"SYB", "119", "sales"};
    struct Case {
        DdlServer server;
        std::vector<std::optional<std::string>> cells;
        const char* type;
    } cases[] = {
        {kAse, tsql("varchar", "30", none, none, {"3", "2"}), "varchar(30)"},
        {kAse, tsql("nvarchar", "150", none, none, {"3", "2"}), "nvarchar(50)"},
        {kAse, tsql("nchar", "20", none, none, {"2", "2"}), "nchar(10)"},
        {kAse, tsql("univarchar", "100", none, none, {"3", "2"}), "univarchar(50)"},
        {kAse, tsql("unichar", "8", none, none, {"3", "4"}), "unichar(2)"},
        {ase119, tsql("nvarchar", "40", none, none, {"1"}), "nvarchar(40)"},
        {ase150, tsql("numeric", "5", "10", "2", {"3", "2"}), "numeric(10,2)"},
        {kMss, tsql("nvarchar", "100", none, none), "nvarchar(50)"},
        {kMss, tsql("nchar", "20", none, none), "nchar(10)"},
        {kMss, tsql("nvarchar", "-1", none, none), "nvarchar(max)"},
        {kMss, tsql("varbinary", "16", none, none), "varbinary(16)"},
        {kMss, tsql("datetime2", "8", "27", "3"), "datetime2(3)"},
        {kMss, tsql("int", "4", "10", "0"), "int"},
        // table, column, type, length, precision, scale, nullable, char_length, char_used
        {kOra, {"T", "C", "VARCHAR2", "40", none, none, "Y", "40", "B"}, "VARCHAR2(40)"},
        {kOra, {"T", "C", "VARCHAR2", "40", none, none, "Y", "10", "C"}, "VARCHAR2(10 CHAR)"},
        {kOra, {"T", "C", "NVARCHAR2", "100", none, none, "Y", "50", "C"}, "NVARCHAR2(50)"},
        {kOra, {"T", "C", "NUMBER", "22", "10", "2", "Y", "0", none}, "NUMBER(10,2)"},
        {kOra, {"T", "C", "NUMBER", "22", "4", "0", "Y", "0", none}, "NUMBER(4)"},
        {kOra, {"T", "C", "NUMBER", "22", none, none, "Y", "0", none}, "NUMBER"},
        {kOra, {"T", "C", "NUMBER", "22", none, "2", "Y", "0", none}, "NUMBER(*,2)"},
        {kOra, {"T", "C", "NUMBER", "22", none, "0", "Y", "0", none}, "NUMBER(*,0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiagramTypeText(c.server, row(c.cells)), c.type)
            << c.server.typeCode << " " << *c.cells[2];
    EXPECT_EQ(DependencyKindWord("u"), "Table");
    EXPECT_EQ(DependencyKindWord("TR"), "Trigger");
    EXPECT_EQ(DependencyKindWord("PROCEDURE"), "PROCEDURE");
    EXPECT_EQ(DiagramBaseOf("Column+DataType"), DiagramBase::ColumnDataType);
    EXPECT_EQ(DiagramBaseOf("Other"), DiagramBase::Unknown);
}

TEST(DiagramSql, OracleStatementsLoseTheirTerminator) {
    EXPECT_EQ(DiagramStatements(kOra, {"select a", "from t ;"}),
              (std::vector<std::string>{"select a\nfrom t "}));
    EXPECT_EQ(DiagramStatements(kAse, {"select 1", "go", "select 2"}),
              (std::vector<std::string>{"select 1", "select 2"}));
    EXPECT_EQ(DiagramConnectionString("DRIVER={x};UID=u", kAse), "DRIVER={x};UID=u;database=sales");
    EXPECT_EQ(DiagramConnectionString("DRIVER={x};UID=u", DdlServer{"SYB", "125", "a;b"}),
              "DRIVER={x};UID=u;database={a;b}");
    EXPECT_EQ(DiagramConnectionString("DRIVER={x};UID=u", kOra), "DRIVER={x};UID=u");
}

// An ASE owner's two tables: identity, bit, nullable, default and rule columns; index keys, a
// declared primary key, a key constraint, a foreign key and a check.
TEST(DiagramBuild, AseColumnsAndEveryKeyKind) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    const std::string cols =
        "  columns tbl VARCHAR(255) | column VARCHAR(255) | datatype CHAR(30) | length INT | prec INT | "
        "scale INT | nulltype INT | identity BIT | default VARCHAR(255) | rule VARCHAR(255) | colid INT\n";
    stub.WriteScript(
        "match regex c\\.name = N?'orders'\n" + cols +
        "  row orders | order_id | numeric | 6 | 10 | 0 | 128 | 1 | \\N | \\N | 1\n"
        "  row orders | cust_id | int | 4 | \\N | \\N | 0 | 0 | \\N | \\N | 2\n"
        "  row orders | flag | bit | 1 | \\N | \\N | 2 | 0 | \\N | \\N | 3\n"
        "  row orders | note | varchar | 40 | \\N | \\N | 8 | 0 | def_note | r_note | 4\n"
        "end\n"
        "match regex c\\.name = N?'customer'\n" +
        cols +
        "  row customer | cust_id | int | 4 | \\N | \\N | 0 | 0 | \\N | \\N | 1\n"
        "end\n"
        "match regex select dj.name,di.indid(.|\\n)*'dbo.orders'\n  columns VARCHAR(255) | INT\n"
        "  row orders | 2\nend\n"
        "match regex select dj.name,di.indid(.|\\n)*'dbo.customer'\n  columns VARCHAR(255) | INT\n"
        "  row customer | 1\nend\n" +
        KeyRules("dbo\\.orders", 2, {"cust_id"}, 31) + KeyRules("dbo\\.customer", 1, {"cust_id"}, 31) +
        KeyRules("dbo\\.orders", 1, {"order_id"}, 31) +
        "match regex syskeys where type = 1(.|\\n)*'dbo.customer'\n  columns INT | INT | INT | INT | INT | "
        "INT | "
        "INT | INT\n  row 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0\nend\n"
        "match regex select name from syscolumns where colid = 1\n  columns VARCHAR(255)\n  row "
        "cust_id\nend\n"
        "match regex syskeys where type\n  columns VARCHAR(30)\nend\n"
        "match regex select s1i.name,N?'P'(.|\\n)*'dbo.orders'\n  columns VARCHAR(255) | CHAR(1)\n"
        "  row pk_orders | P\n  row fk_cust | F\n  row ck_flag | C\nend\n"
        "match regex select s1i.name,N?'P'\n  columns VARCHAR(255) | CHAR(1)\nend\n"
        "match regex s1i.name = N?'pk_orders'\n  columns VARCHAR(255) | INT | VARCHAR(30) | INT | INT | "
        "INT\n"
        "  row pk_orders | 1 | default | 0 | 2050 | 0\nend\n"
        "match regex from sysreferences\n  columns " +
        std::string("INT | INT | INT | INT | INT | INT | INT | INT | "
                    "INT | INT | INT | INT | INT | INT | INT | INT\n") +
        "  row 2 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0\nend\n"
        "match regex select name from syscolumns where colid = 2\n  columns VARCHAR(255)\n  row "
        "cust_id\nend\n"
        "match regex syscomments\n  columns VARCHAR(255)\n  row CHECK (flag in (0,1))\nend\n");
    DiagramRequest request;
    request.server = kAse;
    request.owner = "dbo";
    request.objects = {"orders", "customer"};
    OdbcDiagramHost host(
        kAse, DiagramConnectionString(stub.ConnectionString("SERVER=ase1;UID=sa;PWD=pw"), kAse), 5);
    DiagramBuild build = BuildDiagram(request, host);
    ASSERT_TRUE(build.status.ok()) << build.status.message();
    ASSERT_EQ(Names(build.model), (std::vector<std::string>{"orders", "customer"}));
    const std::vector<DiagramRow>& rows = build.model.boxes[0].rows;
    ASSERT_EQ(rows.size(), 4u);
    // Identity and a bit column (status 128, 2) are NOT NULL; only bit 8 reads as NULL.
    EXPECT_EQ(rows[0].nullability, "NOT NULL");
    EXPECT_EQ(rows[2].nullability, "NOT NULL");
    EXPECT_EQ(rows[3].nullability, "NULL");
    EXPECT_EQ(rows[3].type, "varchar(40)");
    EXPECT_EQ(rows[0].type, "numeric(10,0)");
    const std::vector<KeyMarker> expected = {
        {"orders", "order_id", "T"},
        {"orders", "note", "D"},
        {"orders", "note", "R"},
        {"orders", "cust_id", "I1"},
        {"orders", "order_id", "PKC"},
        {"orders", "cust_id", "FKC"},
        {"orders", "CHECK (flag in (0,1))", "CC"},
        {"customer", "cust_id", "I1"},
        {"customer", "cust_id", "PK"},
    };
    EXPECT_EQ(build.model.markers, expected);
    // One connection for the whole build.
    int connects = 0;
    for (const odbcstub::LogEntry& e : stub.Log()) connects += e.kind == "CONNECT";
    EXPECT_EQ(connects, 1);
}

// A column, default or rule named NULL is one like any other: only the catalogue's NULL is none.
TEST(DiagramBuild, NamesSpellingNullAreKept) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex c\\.name = N?'t'\n"
        "  columns tbl VARCHAR(255) | column VARCHAR(255) | datatype CHAR(30) | length INT | prec INT | "
        "scale INT | nulltype INT | identity BIT | default VARCHAR(255) | rule VARCHAR(255) | colid INT\n"
        "  row t | NULL | int | 4 | \\N | \\N | 8 | 0 | \\N | \\N | 1\n"
        "  row t | b | int | 4 | \\N | \\N | 8 | 0 | NULL | NULL | 2\n"
        "end\n"
        "match regex select dj.name,di.indid\n  columns VARCHAR(255) | INT\n  row t | 2\nend\n" +
        KeyRules("dbo\\.t", 2, {"NULL"}, 31) +
        "match regex syskeys where type\n  columns VARCHAR(30)\nend\n"
        "match regex select s1i.name,N?'P'\n  columns VARCHAR(255) | CHAR(1)\nend\n");
    const DiagramBuild build = BuildOnAse(stub, "dbo", {"t"});
    ASSERT_TRUE(build.status.ok()) << build.status.message();
    EXPECT_EQ(build.model.markers,
              (std::vector<KeyMarker>{{"t", "b", "D"}, {"t", "b", "R"}, {"t", "NULL", "I1"}}));
}

// A "SQL20080" session takes the SQL Server forms: statistics rows filtered, no syskeys reads.
TEST(DiagramBuild, SqlServer2008TakesTheSqlServerForms) {
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        "match regex select N?'tbl'\n  columns VARCHAR(128) | VARCHAR(128) | CHAR(30) | INT | INT | INT | "
        "INT | BIT | "
        "VARCHAR(128) | VARCHAR(128) | INT\n"
        "  row orders | id | int | 4 | 10 | 0 | 0 | 0 | \\N | \\N | 1\nend\n"
        "match regex select dj.name\n  columns VARCHAR(128) | INT\nend\n"
        "match regex from sysobjects\\nwhere parent_obj\n  columns VARCHAR(128) | VARCHAR(2)\n"
        "  row uq_orders | UQ\nend\n"
        "match regex s1i.name = N?'uq_orders'\n  columns VARCHAR(128) | INT | VARCHAR(30) | INT | INT | "
        "INT\n"
        "  row uq_orders | 3 | PRIMARY | 0 | 4098 | 0\nend\n" +
        KeyRules("dbo\\.orders", 3, {"id"}, 16));
    DiagramRequest request;
    request.server = kMss;
    request.owner = "dbo";
    request.objects = {"orders"};
    OdbcDiagramHost host(kMss, stub.ConnectionString("SERVER=mss1;UID=sa;PWD=pw"), 5);
    DiagramBuild build = BuildDiagram(request, host);
    ASSERT_TRUE(build.status.ok()) << build.status.message();
    EXPECT_EQ(build.model.markers, (std::vector<KeyMarker>{{"orders", "id", "UKC"}}));
    bool statusFilter = false;
    for (const std::string& s : stub.Statements()) {
        EXPECT_EQ(s.find("syskeys"), std::string::npos) << s;
        if (s.find("select dj.name") == 0) statusFilter = s.find("di.status & 64 = 0") != std::string::npos;
        if (s.find("s1i.name = 'uq_orders'") != std::string::npos)
            EXPECT_NE(s.find("(s1i.status & 4096) = 4096"), std::string::npos) << s;
    }
    EXPECT_TRUE(statusFilter);
}

// Oracle: statements go without ";"; a foreign key marks both ends, a check adds nothing.
TEST(DiagramBuild, OracleConstraintsAndStatementsWithoutTerminator) {
    odbcstub::StubFixture stub({"Oracle in XE"});
    stub.WriteScript(
        "match regex from all_tab_columns\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30) | INT | INT | "
        "INT | CHAR(1)\n"
        "  row EMP | EMPNO | NUMBER | 22 | 4 | 0 | N\n  row EMP | DEPTNO | NUMBER | 22 | \\N | \\N | Y\n"
        "  row EMP | RATE | NUMBER | 22 | \\N | 2 | Y\nend\n"
        "match regex from all_indexes\n  columns VARCHAR(30) | VARCHAR(30)\n  row EMP_IX | SCOTT\nend\n"
        "match regex from all_ind_columns\n  columns VARCHAR(30)\n  row DEPTNO\nend\n"
        "match regex nvl\\(delete_rule\n  columns VARCHAR(30) | CHAR(1) | VARCHAR(9) | VARCHAR(8) | "
        "VARCHAR(9) "
        "| VARCHAR(30) | VARCHAR(30) | VARCHAR(200)\n"
        "  row SYS_C1 | C | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | EMPNO IS NOT NULL\n"
        "  row PK_EMP | P | NORULE | ENABLED | VALIDATED | NOREF | NOOWNER | \\N\n"
        "  row FK_DEPT | R | NORULE | ENABLED | VALIDATED | PK_DEPT | SCOTT | \\N\nend\n"
        "match regex CONSTRAINT_NAME = N?'PK_EMP'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row EMP | EMPNO | SCOTT\nend\n"
        "match regex CONSTRAINT_NAME = N?'FK_DEPT'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row EMP | DEPTNO | SCOTT\nend\n"
        "match regex CONSTRAINT_NAME = N?'PK_DEPT'\n  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)\n"
        "  row DEPT | DEPTNO | SCOTT\nend\n");
    DiagramRequest request;
    request.server = kOra;
    request.owner = "SCOTT";
    request.objects = {"EMP"};
    OdbcDiagramHost host(kOra, stub.ConnectionString("DBQ=XE;UID=scott;PWD=pw"), 5);
    DiagramBuild build = BuildDiagram(request, host);
    ASSERT_TRUE(build.status.ok()) << build.status.message();
    ASSERT_EQ(build.model.boxes.size(), 1u);
    EXPECT_EQ(build.model.boxes[0].rows[0].type, "NUMBER(4)");
    EXPECT_EQ(build.model.boxes[0].rows[0].nullability, "NOT NULL");
    EXPECT_EQ(build.model.boxes[0].rows[1].type, "NUMBER");
    EXPECT_EQ(build.model.boxes[0].rows[2].type, "NUMBER(*,2)");
    const std::vector<KeyMarker> expected = {{"EMP", "DEPTNO", "I1"},
                                             {"EMP", "EMPNO", "PKC"},
                                             {"EMP", "DEPTNO", "FKC"},
                                             {"DEPT", "DEPTNO", "FKC"}};
    EXPECT_EQ(build.model.markers, expected);
    for (const std::string& s : stub.Statements()) EXPECT_NE(s.back(), ';') << s;
}

// Dependencies: an object without rows gets no box; blank and "ALL" entries are passed over.
TEST(DiagramBuild, DependenciesOfTables) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex object_id\\(N?'dbo.orders'\\)\n  columns VARCHAR(255) | CHAR(2)\n"
        "  row p_orders | P\n  row tr_orders | TR\n  row v_orders | V\nend\n"
        "match regex sysdepends\n  columns VARCHAR(255) | CHAR(2)\nend\n");
    DiagramRequest request;
    request.server = kAse;
    request.owner = "dbo";
    request.base = DiagramBase::Dependency;
    request.objects = {"orders", "ALL", " ", "lonely"};
    OdbcDiagramHost host(kAse, stub.ConnectionString("SERVER=ase1;UID=sa;PWD=pw"), 5);
    DiagramBuild build = BuildDiagram(request, host);
    ASSERT_TRUE(build.status.ok());
    ASSERT_EQ(Names(build.model), (std::vector<std::string>{"orders"}));
    EXPECT_EQ(build.model.boxes[0].rows[1].name, "tr_orders");
    EXPECT_EQ(build.model.boxes[0].rows[1].type, "Trigger");
    EXPECT_EQ(build.model.boxes[0].rows[1].nullability, " ");
    EXPECT_EQ(stub.Statements().size(), 2u);
}

// A refused connect is one failure: no statement is sent and the build ends.
TEST(DiagramBuild, RefusedConnectGivesOneFailureAndNoStatement) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript("connect\n  refuse\n  error 28000 4002 [Sybase][ODBC Driver]Login failed.\nend\n");
    DiagramRequest request;
    request.server = kAse;
    request.owner = "dbo";
    request.objects = {"a", "b", "c"};
    OdbcDiagramHost inner(kAse, stub.ConnectionString("SERVER=ase1;UID=sa;PWD=pw"), 5);
    CountingHost host(inner);
    DiagramBuild build = BuildDiagram(request, host);
    EXPECT_FALSE(build.status.ok());
    EXPECT_EQ(build.status.message(), "Login failed.");
    EXPECT_EQ(host.queries, 1);
    EXPECT_TRUE(stub.Statements().empty());
    EXPECT_TRUE(build.model.boxes.empty());
}

// A read failing mid-build ends it with that read's message; the boxes read so far stay. A stop
// ends it without a message.
TEST(DiagramBuild, FailureOrStopMidBuild) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        "match regex c\\.name = N?'a'\n  columns VARCHAR(30) | VARCHAR(30) | CHAR(30) | INT | INT | INT | "
        "INT | BIT | "
        "VARCHAR(30) | VARCHAR(30) | INT\n  row a | x | int | 4 | 0 | 0 | 0 | 0 | \\N | \\N | 1\nend\n"
        "match regex c\\.name = N?'b'\n  error 42000 229 [Sybase][ODBC Driver]SELECT permission "
        "denied\nend\n");
    DiagramRequest request;
    request.server = kAse;
    request.owner = "dbo";
    request.highlightKeys = false;
    request.objects = {"a", "b", "c"};
    {
        OdbcDiagramHost host(kAse, stub.ConnectionString("SERVER=ase1;UID=sa;PWD=pw"), 5);
        DiagramBuild build = BuildDiagram(request, host);
        EXPECT_EQ(build.status.message(), "SELECT permission denied");
        EXPECT_EQ(Names(build.model), (std::vector<std::string>{"a"}));
        EXPECT_EQ(stub.Statements().size(), 2u);
    }
    {
        OdbcDiagramHost inner(kAse, stub.ConnectionString("SERVER=ase1;UID=sa;PWD=pw"), 5);
        CountingHost host(inner);
        host.stopAfter = 1;
        DiagramBuild build = BuildDiagram(request, host);
        EXPECT_TRUE(build.stopped);
        EXPECT_TRUE(build.status.ok());
        EXPECT_EQ(Names(build.model), (std::vector<std::string>{"a"}));
    }
}
