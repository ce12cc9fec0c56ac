// The table designer's DDL as one table of cases per server kind: Create with padding, types,
// DEFAULT forms, constraints, options and segments; Alter against a loaded snapshot (lock only,
// segment and lock, a renamed column, a dropped one, modifies, added rows and constraints); Drop; and
// the input that generates nothing.
#include "design/tablegen.h"

#include <gtest/gtest.h>

#include "design/erdlayout.h"

namespace {

DesignColumn Col(const std::string& name, const std::string& type, const std::string& length = "",
                 const std::string& nullable = "NOT NULL", const std::string& property = "",
                 const std::string& details = "", const std::string& precision = "",
                 const std::string& scale = "") {
    DesignColumn c;
    c.cells = {"", name, type, length, precision, scale, nullable, property, details};
    return c;
}

DesignConstraint Con(const std::string& type, const std::string& name, const std::string& keys,
                     const std::string& index = "") {
    DesignConstraint c;
    c.cells = {"", type, name, keys, index};
    return c;
}

TableDesign Design(const std::string& kind, DesignMode mode) {
    TableDesign d;
    d.typeCode = kind;
    d.version = kind == "SYB" ? 150 : 20000;
    d.owner = "dbo";
    d.table = "t";
    d.mode = mode;
    d.columns = {Col("id", "int"), Col("name", "varchar", "20", "NULL")};
    return d;
}

// The loaded table t: id, name, qty; a primary key; lock allpages on segment default.
TableSnapshot Loaded(const TableDesign& d) {
    TableSnapshot s;
    s.columns = {Col("id", "int"), Col("name", "varchar", "20", "NULL"), Col("qty", "int")};
    s.constraints = {Con("PRIMARY KEY", "pk_t", "id", "CLUSTERED")};
    s.lock = "allpages";
    s.segment = "default";
    (void)d;
    return s;
}

using Lines = std::vector<std::string>;

struct Case {
    const char* name;
    TableDesign design;
    TableSnapshot snapshot;
    Lines expected;
};

std::string P(const std::string& text, size_t width) { return PadToWidth(text, width); }

// A SQL Server change of several statements, as one transaction: a batch after a go goes on only
// while the transaction stands.
Lines Tran(const Lines& body) {
    Lines out = {"set xact_abort on", "begin tran"};
    for (const std::string& line : body) {
        out.push_back(line);
        if (line == "go") out.push_back("if @@trancount = 0 return");
    }
    out.insert(out.end(), {"commit tran", "go", "set xact_abort off", "go"});
    return out;
}

}  // namespace

TEST(TableDdl, CasesPerServerKind) {
    std::vector<Case> cases;
    {
        TableDesign d = Design("SYB", DesignMode::Add);
        cases.push_back({"ase create",
                         d,
                         {},
                         {"create table dbo.t", "(", P("id", 31) + P("int", 15) + " NOT NULL",
                          "," + P("name", 30) + P("varchar(20)", 15) + " NULL", ")", "lock allpages"}});
    }
    {
        TableDesign d = Design("SQL", DesignMode::Add);
        cases.push_back({"mss create has no lock line",
                         d,
                         {},
                         {"create table dbo.t", "(", P("id", 31) + P("int", 15) + " NOT NULL",
                          "," + P("name", 30) + P("varchar(20)", 15) + " NULL", ")"}});
    }
    {
        TableDesign d = Design("SYB", DesignMode::Add);
        const std::string name30(30, 'n');
        d.columns = {Col("amount", "numeric", "", "NULL", "", "", "10", "2"),
                     Col("d", "decimal", "", "NULL", "", "", "10", "2"),
                     Col(name30, "int"),
                     Col("flag", "bit", "", "NOT NULL", "DEFAULT", "0"),
                     Col("note", "varchar", "40", "NULL", "DEFAULT", ""),
                     Col("quote", "char", "1", "", "DEFAULT", "it's"),
                     Col("cust_id", "int", "", "NOT NULL", "REFERENCES", "customer(cust_id)"),
                     Col("k", "int", "", "", "PRIMARY KEY")};
        d.constraints = {Con("UNIQUE", "uq_t", "d, amount", "NONCLUSTERED"),
                         Con("FOREIGN KEY", "fk_t", "(k) REFERENCES o(k)")};
        d.lock = "datarows";
        d.maxRowsPerPage = "0";
        d.identityGap = "10";
        d.segment = "seg1";
        cases.push_back({"ase create with types, defaults, constraints, options and a segment",
                         d,
                         {},
                         {"create table dbo.t", "(", P("amount", 31) + P("numeric(10,2)", 15) + " NULL",
                          "," + P("d", 30) + P("decimal(10,2)", 15) + " NULL",
                          "," + name30 + " " + P("int", 15) + " NOT NULL",
                          "," + P("flag", 30) + P("bit", 15) + " DEFAULT 0 NOT NULL",
                          "," + P("note", 30) + P("varchar(40)", 15) + " DEFAULT NULL NULL",
                          "," + P("quote", 30) + P("char(1)", 15) + " DEFAULT 'it''s'",
                          "," + P("cust_id", 30) + P("int", 15) + " NOT NULL",
                          " REFERENCES customer(cust_id)", "," + P("k", 30) + P("int", 15) + " PRIMARY KEY",
                          ", CONSTRAINT uq_t UNIQUE NONCLUSTERED (d, amount)",
                          ", CONSTRAINT fk_t FOREIGN KEY (k) REFERENCES o(k)", ")", "lock datarows",
                          "with max_rows_per_page = 0, identity_gap = 10", "on seg1"}});
    }
    {
        TableDesign d = Design("SYB", DesignMode::Add);
        d.segment = "Default";
        d.owner = "my owner";
        d.table = "select";
        d.columns = {Col("the col", "int")};
        cases.push_back({"names quoted, segment default left out",
                         d,
                         {},
                         {"create table [my owner].[select]", "(",
                          P("[the col]", 31) + P("int", 15) + " NOT NULL", ")", "lock allpages"}});
    }
    {
        TableDesign d = Design("SQL", DesignMode::Add);
        d.segment = "fg 2";
        cases.push_back({"mss create on a filegroup",
                         d,
                         {},
                         {"create table dbo.t", "(", P("id", 31) + P("int", 15) + " NOT NULL",
                          "," + P("name", 30) + P("varchar(20)", 15) + " NULL", ")", "on [fg 2]"}});
    }
    for (const char* kind : {"SYB", "SQL"}) {
        TableDesign d = Design(kind, DesignMode::Drop);
        cases.push_back({"drop", d, {}, {"drop table dbo.t"}});
    }
    {
        TableDesign d = Design("SYB", DesignMode::Alter);
        d.columns.push_back(Col("qty", "int"));
        d.constraints = Loaded(d).constraints;
        d.lock = "datarows";
        d.segment = "default";
        cases.push_back({"ase lock only", d, Loaded(d), {"alter table dbo.t", "lock datarows"}});
        d.segment = "seg2";
        cases.push_back({"ase segment and lock",
                         d,
                         Loaded(d),
                         {"exec sp_placeobject 'seg2', 'dbo.t'", "alter table dbo.t", "lock datarows"}});
        TableDesign m = d;
        m.typeCode = "SQL";
        cases.push_back(
            {"mss segment and lock: a note, no lock",
             m,
             Loaded(m),
             {"-- ALTER TABLE moves no table to another filegroup: the filegroup is left as it is"}});
    }
    {
        TableDesign d = Design("SYB", DesignMode::Alter);
        d.columns = {Col("ident", "int"), Col("name", "varchar", "40", "NULL"), Col("qty", "int"),
                     Col("extra", "int", "", "NULL"), Col("more", "char", "2", "NULL")};
        d.constraints = {Con("PRIMARY KEY", "pk_t", "id", "CLUSTERED"), Con("UNIQUE", "uq_t", "qty", "")};
        cases.push_back({"ase rename, modify and two added rows",
                         d,
                         Loaded(d),
                         {"exec sp_rename 'dbo.t.id', 'ident'", "go", "alter table dbo.t",
                          "modify name varchar(40) NULL", "alter table dbo.t",
                          "add " + P("extra", 31) + P("int", 15) + " NULL",
                          "," + P("more", 34) + P("char(2)", 15) + " NULL", "alter table dbo.t",
                          "add CONSTRAINT uq_t UNIQUE (qty)"}});
        TableDesign m = d;
        m.typeCode = "SQL";
        cases.push_back({"mss rename, alter column and two added rows", m, Loaded(m),
                         Tran({"exec sp_rename N'[dbo].[t].[id]', N'ident', 'COLUMN'", "go",
                               "alter table dbo.t", "alter column name varchar(40) NULL",
                               "alter table dbo.t", "add " + P("extra", 31) + P("int", 15) + " NULL",
                               "," + P("more", 34) + P("char(2)", 15) + " NULL", "alter table dbo.t",
                               "add CONSTRAINT uq_t UNIQUE (qty)"})});
    }
    {
        TableDesign d = Design("SQL", DesignMode::Alter);
        d.columns = {Col("id", "bigint"), Col("", ""), Col("qty", "int", "", "NULL")};
        d.constraints = {Con("PRIMARY KEY", "pk_t2", "id", "CLUSTERED")};
        cases.push_back({"mss drop column, one alter column each, renamed constraint", d, Loaded(d),
                         Tran({"alter table dbo.t", "drop constraint pk_t", "alter table dbo.t",
                               "drop column name", "alter table dbo.t", "alter column id bigint NOT NULL",
                               "alter table dbo.t", "alter column qty int NULL", "alter table dbo.t",
                               "add CONSTRAINT pk_t2 PRIMARY KEY CLUSTERED (id)"})});
    }
    {
        TableDesign d = Design("SYB", DesignMode::Alter);
        d.columns.push_back(Col("qty", "int"));
        d.lock = "datarows";
        cases.push_back({"alter without a loaded table: no lock or segment line",
                         d,
                         TableSnapshot{},
                         {"alter table dbo.t", "add " + P("id", 31) + P("int", 15) + " NOT NULL",
                          "," + P("name", 34) + P("varchar(20)", 15) + " NULL",
                          "," + P("qty", 34) + P("int", 15) + " NOT NULL"}});
    }
    {
        // Another owner's table, and a table name holding a dot.
        TableDesign d = Design("SYB", DesignMode::Alter);
        d.owner = "bob";
        d.table = "orders";
        d.columns = {Col("id", "int"), Col("name", "varchar", "20", "NULL"), Col("q2", "int")};
        d.constraints = Loaded(d).constraints;
        cases.push_back(
            {"ase rename names the owner", d, Loaded(d), {"exec sp_rename 'bob.orders.qty', 'q2'", "go"}});
        TableDesign m = d;
        m.typeCode = "SQL";
        m.table = "my.orders";
        cases.push_back({"mss rename brackets each part",
                         m,
                         Loaded(m),
                         {"exec sp_rename N'[bob].[my.orders].[qty]', N'q2', 'COLUMN'", "go"}});
        // A new name outside the code page: N'..', or the server renames the column to "??".
        TableDesign u = m;
        u.table = "t";
        u.columns[2] = Col("\u6570\u91cf", "int");
        cases.push_back({"mss rename to a name outside the code page",
                         u,
                         Loaded(u),
                         {"exec sp_rename N'[bob].[t].[qty]', N'\u6570\u91cf', 'COLUMN'", "go"}});
    }
    {
        // ASE 12.5 takes delimited names in double quotes, and only under quoted_identifier.
        TableDesign d = Design("SYB", DesignMode::Add);
        d.version = 125;
        d.owner = "my owner";
        d.columns = {Col("id", "int")};
        cases.push_back({"ase 12.5 create with a quoted owner",
                         d,
                         {},
                         {"set quoted_identifier on", "go", "create table \"my owner\".t", "(",
                          P("id", 31) + P("int", 15) + " NOT NULL", ")", "lock allpages", "go",
                          "set quoted_identifier off", "go"}});
        d.mode = DesignMode::Drop;
        cases.push_back({"ase 12.5 drop with a quoted owner",
                         d,
                         {},
                         {"set quoted_identifier on", "go", "drop table \"my owner\".t", "go",
                          "set quoted_identifier off", "go"}});
        TableDesign plain = Design("SYB", DesignMode::Drop);
        plain.version = 125;
        cases.push_back({"ase 12.5 with plain names needs no setting", plain, {}, {"drop table dbo.t"}});
        TableDesign alter = Design("SYB", DesignMode::Alter);
        alter.version = 125;
        alter.columns = {Col("id", "int"), Col("name", "varchar", "20", "NULL"), Col("qty", "int"),
                         Col("the note", "varchar", "9", "NULL")};
        alter.constraints = Loaded(alter).constraints;
        cases.push_back({"ase 12.5 alter adding a quoted column",
                         alter,
                         Loaded(alter),
                         {"set quoted_identifier on", "go", "alter table dbo.t",
                          "add " + P("\"the note\"", 31) + P("varchar(9)", 15) + " NULL", "go",
                          "set quoted_identifier off", "go"}});
    }
    {
        // A DEFAULT given to a loaded column is set; another property change is named, not lost.
        TableDesign d = Design("SYB", DesignMode::Alter);
        d.columns = {Col("id", "int"), Col("name", "varchar", "20", "NULL", "DEFAULT", "none"),
                     Col("qty", "int", "", "NOT NULL", "CHECK CONSTRAINT", "ck CHECK (qty > 0)")};
        d.constraints = Loaded(d).constraints;
        cases.push_back({"ase default on an existing column",
                         d,
                         Loaded(d),
                         {"alter table dbo.t", "replace name default 'none'",
                          "-- qty: the change of CHECK CONSTRAINT on an existing column is not scripted: "
                          "write it by hand"}});
        TableDesign m = d;
        m.typeCode = "SQL";
        m.columns[2] = Col("qty", "int");
        cases.push_back({"mss default on an existing column",
                         m,
                         Loaded(m),
                         {"alter table dbo.t", "add default 'none' for name"}});
    }
    for (const Case& c : cases) {
        GeneratedDdl ddl = GenerateTableDdl(c.design, c.snapshot);
        EXPECT_TRUE(ddl.status.ok()) << c.name << ": " << ddl.status.message();
        EXPECT_EQ(ddl.lines, c.expected) << c.name;
    }
}

// Precision, scale and lengths survive a change of nullability alone; defaults keep the chosen
// nullability and stay expressions; a column added after a dropped one is still added.
TEST(TableDdl, TypesDefaultsAndAddsSurviveAlter) {
    for (const char* kind : {"SYB", "SQL"}) {
        SCOPED_TRACE(kind);
        TableDesign d = Design(kind, DesignMode::Alter);
        TableSnapshot s;
        s.columns = {Col("id", "int"), Col("amount", "decimal", "", "NOT NULL", "", "", "10", "2"),
                     Col("note", "nvarchar", "40"), Col("body", "varchar", "max"), Col("gone", "int")};
        d.columns = s.columns;
        d.columns[1].cells[6] = "NULL";
        d.columns[2].cells[6] = "NULL";
        d.columns[3].cells[6] = "NULL";
        d.columns[4].cells[1] = "";  // dropped
        d.columns.push_back(Col("added", "nchar", "10", "NULL", "DEFAULT", "getdate()"));
        const GeneratedDdl ddl = GenerateTableDdl(d, s);
        ASSERT_TRUE(ddl.status.ok()) << ddl.status.message();
        const bool ase = std::string(kind) == "SYB";
        const Lines modifies =
            ase ? Lines{"alter table dbo.t", "modify amount decimal(10,2) NULL", ",note nvarchar(40) NULL",
                        ",body varchar(max) NULL"}
                : Lines{"alter table dbo.t", "alter column amount decimal(10,2) NULL", "alter table dbo.t",
                        "alter column note nvarchar(40) NULL", "alter table dbo.t",
                        "alter column body varchar(max) NULL"};
        Lines expected = {"alter table dbo.t", ase ? "drop gone" : "drop column gone"};
        expected.insert(expected.end(), modifies.begin(), modifies.end());
        expected.insert(expected.end(), {"alter table dbo.t",
                                         "add " + P("added", 31) + P("nchar(10)", 15) + " DEFAULT getdate() NULL"});
        EXPECT_EQ(ddl.lines, ase ? expected : Tran(expected));
    }
}

// SQL Server: an altered character column restates the collation it was loaded with (no COLLATE on
// a column that becomes a number), and datetime2, time and datetimeoffset keep their fractional
// seconds rather than take the default (7).
TEST(TableDdl, SqlServerAlterKeepsCollationAndFractionalSeconds) {
    TableDesign d = Design("SQL", DesignMode::Alter);
    TableSnapshot s;
    s.columns = {Col("name", "varchar", "20", "NULL"), Col("code", "nchar", "4", "NULL"),
                 Col("at", "datetime2", "", "NULL", "", "", "19", "0"),
                 Col("t", "time", "", "NULL", "", "", "12", "3"),
                 Col("z", "datetimeoffset", "", "NULL", "", "", "34", "7")};
    s.collations = {"Latin1_General_CS_AS", "SQL_Latin1_General_CP1_CI_AS", "", "", ""};
    d.columns = s.columns;
    d.columns[0].cells[3] = "40";
    d.columns[1].cells[2] = "int";
    d.columns[1].cells[3] = "";
    for (size_t i = 2; i < 5; ++i) d.columns[i].cells[6] = "NOT NULL";
    const GeneratedDdl ddl = GenerateTableDdl(d, s);
    ASSERT_TRUE(ddl.status.ok()) << ddl.status.message();
    EXPECT_EQ(ddl.lines, Tran(Lines{"alter table dbo.t",
                                    "alter column name varchar(40) COLLATE Latin1_General_CS_AS NULL",
                                    "alter table dbo.t", "alter column code int NULL", "alter table dbo.t",
                                    "alter column at datetime2(0) NOT NULL", "alter table dbo.t",
                                    "alter column t time(3) NOT NULL", "alter table dbo.t",
                                    "alter column z datetimeoffset(7) NOT NULL"}));
}

// The constraint grid is read by position, as the columns are: a unique key blanked above a primary
// key made nonclustered drops both and adds the new key, and a key typed below the blank is added too.
TEST(TableDdl, ABlankedConstraintRowLosesNoLaterRow) {
    for (const char* kind : {"SYB", "SQL"}) {
        SCOPED_TRACE(kind);
        TableDesign d = Design(kind, DesignMode::Alter);
        TableSnapshot s = Loaded(d);
        s.constraints = {Con("UNIQUE", "uq_t", "name", "NONCLUSTERED"),
                         Con("PRIMARY KEY", "pk_t", "id", "CLUSTERED")};
        d.columns = s.columns;
        d.constraints = {Con("", "", "", ""), Con("PRIMARY KEY", "pk_t", "id", "NONCLUSTERED"),
                         Con("", "", "", ""), Con("UNIQUE", "uq_qty", "qty", "NONCLUSTERED")};
        const GeneratedDdl ddl = GenerateTableDdl(d, s);
        ASSERT_TRUE(ddl.status.ok()) << ddl.status.message();
        const Lines body = {"alter table dbo.t", "drop constraint uq_t",
                            "alter table dbo.t", "drop constraint pk_t",
                            "alter table dbo.t", "add CONSTRAINT pk_t PRIMARY KEY NONCLUSTERED (id)",
                            "alter table dbo.t", "add CONSTRAINT uq_qty UNIQUE NONCLUSTERED (qty)"};
        EXPECT_EQ(ddl.lines, std::string(kind) == "SYB" ? body : Tran(body));
    }
}

// A loaded SQL Server default is dropped by its name before another is added or when it is cleared:
// the server holds one default a column.
TEST(TableDdl, ALoadedDefaultIsDroppedFirst) {
    TableDesign d = Design("SQL", DesignMode::Alter);
    TableSnapshot s = Loaded(d);
    s.columns[1] = Col("name", "varchar", "20", "NULL", "DEFAULT", "('none')");
    s.defaultNames = {"", "DF__t__name__1A2B", ""};
    d.columns = s.columns;
    d.constraints = s.constraints;
    d.columns[1].cells[8] = "'n/a'";
    EXPECT_EQ(GenerateTableDdl(d, s).lines, Tran({"alter table dbo.t", "drop constraint DF__t__name__1A2B",
                                                  "alter table dbo.t", "add default 'n/a' for name"}));
    d.columns[1].cells[7] = "";
    d.columns[1].cells[8] = "";
    EXPECT_EQ(GenerateTableDdl(d, s).lines,
              (Lines{"alter table dbo.t", "drop constraint DF__t__name__1A2B"}));
}

// What names a column goes before the column's change: blanking code and the unique key on it drops
// the key first; a blanked, retyped or redefaulted SQL Server column loses its loaded default first,
// and a retyped one gets it back after the type change.
TEST(TableDdl, WhatNamesAColumnIsDroppedBeforeIt) {
    for (const char* kind : {"SYB", "SQL"}) {
        SCOPED_TRACE(kind);
        const bool ase = std::string(kind) == "SYB";
        TableDesign d = Design(kind, DesignMode::Alter);
        TableSnapshot s;
        s.columns = {Col("id", "int"), Col("code", "char", "4", "NULL", "DEFAULT", "('x')"),
                     Col("qty", "int", "", "NOT NULL", "DEFAULT", "((0))"),
                     Col("amt", "int", "", "NULL", "DEFAULT", "((1))")};
        s.constraints = {Con("UNIQUE", "uq_code", "code", "NONCLUSTERED")};
        if (!ase) s.defaultNames = {"", "DF_code", "DF_qty", "DF_amt"};
        d.columns = s.columns;
        d.columns[1] = Col("", "");                 // code blanked
        d.columns[2].cells[2] = "bigint";           // qty retyped, its default kept
        d.columns[3].cells[8] = "((2))";            // amt's default changed
        d.constraints = {Con("", "", "", "")};      // uq_code blanked
        const GeneratedDdl ddl = GenerateTableDdl(d, s);
        ASSERT_TRUE(ddl.status.ok()) << ddl.status.message();
        const Lines expected =
            ase ? Lines{"alter table dbo.t", "drop constraint uq_code", "alter table dbo.t", "drop code",
                        "alter table dbo.t", "modify qty bigint NOT NULL", "alter table dbo.t",
                        "replace amt default ((2))"}
                : Tran({"alter table dbo.t", "drop constraint uq_code", "alter table dbo.t",
                        "drop constraint DF_code", "alter table dbo.t", "drop constraint DF_qty",
                        "alter table dbo.t", "drop constraint DF_amt", "alter table dbo.t",
                        "drop column code", "alter table dbo.t", "alter column qty bigint NOT NULL",
                        "alter table dbo.t", "add default ((0)) for qty", "alter table dbo.t",
                        "add default ((2)) for amt"});
        EXPECT_EQ(ddl.lines, expected);
    }
}

TEST(TableDdl, BadInputGeneratesNothing) {
    struct Bad {
        const char* name;
        TableDesign design;
    };
    std::vector<Bad> bad;
    TableDesign d = Design("SYB", DesignMode::Add);
    d.maxRowsPerPage = "1; drop table x";
    bad.push_back({"option not a number", d});
    d = Design("SYB", DesignMode::Add);
    d.lock = "allpages drop table x";
    bad.push_back({"unknown lock scheme", d});
    d = Design("REP", DesignMode::Add);
    bad.push_back({"replication server", d});
    d = Design("SYB", DesignMode::Add);
    d.columns.clear();
    bad.push_back({"no columns", d});
    // A row with cells but no name would be lost from the statement: it is named instead.
    d = Design("SQL", DesignMode::Add);
    d.columns = {Col("", "int"), Col("after a blank", "int")};
    bad.push_back({"a column row without a name", d});
    d = Design("SYB", DesignMode::Add);
    d.constraints = {Con("", "after the end", "x")};
    bad.push_back({"a constraint row without a type", d});
    d = Design("SQL", DesignMode::Add);
    d.columns = {Col("name", "varchar", "")};
    bad.push_back({"a varchar without a length", d});
    for (const Bad& b : bad) {
        GeneratedDdl ddl = GenerateTableDdl(b.design, {});
        EXPECT_FALSE(ddl.status.ok()) << b.name;
        EXPECT_TRUE(ddl.lines.empty()) << b.name;
    }
    d = Design("SQL", DesignMode::Add);
    d.columns = {Col("id", "int"), Col("", "", "", ""), Col("", "int")};
    EXPECT_EQ(GenerateTableDdl(d, {}).status.message(),
              "Row 3 of the columns has no Field Name: name it or clear it.");
    EXPECT_TRUE(GenerateTableDdl(Design("SYB", DesignMode::None), {}).lines.empty());
}
