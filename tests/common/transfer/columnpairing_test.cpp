// The one pairing rule of copies and generators: source names find the target's columns by name,
// case aside only where that is unambiguous; what cannot be paired refuses the copy with a message.
// The target's catalogue read per kind as exact text, what its rows say, and the lines of a saved
// statement whose values hold line breaks.
#include "common/transfer/columnpairing.h"

#include <gtest/gtest.h>

#include "common/transfer/rowtransfer.h"

namespace {

using Lines = std::vector<std::string>;

TargetColumn Col(const char* name, bool required = false, bool serverFilled = false) {
    return {name, required, serverFilled};
}

TEST(PairColumnsByName, NamesFindTheirColumnsWhereverTheyStand) {
    struct Case {
        const char* what;
        Lines source;
        std::vector<TargetColumn> target;
        Lines names;  // empty with a message: refused
        std::vector<size_t> index;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"another order",
         {"id", "first_name", "last_name"},
         {Col("id", true), Col("last_name"), Col("first_name")},
         {"id", "first_name", "last_name"},
         {0, 2, 1},
         ""},
        {"another case: the target's spelling",
         {"ID", "Name"},
         {Col("id"), Col("NAME")},
         {"id", "NAME"},
         {0, 1},
         ""},
        {"an exact name wins over one alike in case",
         {"Name"},
         {Col("NAME"), Col("Name")},
         {"Name"},
         {1},
         ""},
        {"a column the server fills is paired and left out",
         {"id", "ts"},
         {Col("id"), Col("ts", false, true)},
         {"id", "ts"},
         {0, 1},
         ""},
        {"no column of its name",
         {"id", "surname"},
         {Col("id"), Col("last_name")},
         {},
         {},
         "The target table dbo.t has no column named surname."},
        {"two alike apart from case",
         {"name"},
         {Col("Name"), Col("NAME")},
         {},
         {},
         "The target table dbo.t has 2 columns named name apart from case: which one is meant is not "
         "known."},
        {"two names on one column",
         {"name", "NAME"},
         {Col("Name")},
         {},
         {},
         "The columns name and NAME would both go into the column Name of dbo.t."},
        {"a required column no name finds",
         {"id"},
         {Col("id"), Col("born", true)},
         {},
         {},
         "The column born of dbo.t takes no NULL and has no default, and no column of its name comes."},
        {"no target columns",
         {"id"},
         {},
         {},
         {},
         "The columns of the target table dbo.t could not be read."},
    };
    for (const Case& c : cases) {
        ColumnPairing pairing;
        const Status s = PairColumnsByName(c.source, c.target, "dbo.t", pairing);
        if (c.names.empty()) {
            EXPECT_EQ(s.message(), c.message) << c.what;
            EXPECT_TRUE(pairing.targetNames.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(s.ok()) << c.what << ": " << s.message();
        EXPECT_EQ(pairing.targetNames, c.names) << c.what;
        EXPECT_EQ(pairing.targetIndex, c.index) << c.what;
    }
    ColumnPairing pairing;
    ASSERT_TRUE(PairColumnsByName({"id", "ts"}, {Col("id"), Col("ts", false, true)}, "t", pairing).ok());
    EXPECT_EQ(pairing.leftOut, (std::vector<bool>{false, true}));
}

TEST(TargetColumnsSql, PerKind) {
    EXPECT_EQ(
        TargetColumnsSql("SYBASE", "joe", "o'rders", 0, "sales"),
        (Lines{"use sales",
               "select convert(varchar(255),a.name),convert(int,a.status & 8),a.cdefault,"
               "convert(int,a.status & 128),convert(varchar(255),t.name),a.length,a.prec,a.scale,"
               "(select s.name from master..syscharsets s,master..sysconfigures f where f.config = 131 "
               "and s.id = f.value)",
               "from syscolumns a,systypes t,sysobjects c",
               "where a.id = c.id and c.type in ('U','S') and a.usertype = t.usertype",
               "and c.name = 'o''rders' and user_name(c.uid) = 'joe'", "order by a.colid"}));
    EXPECT_EQ(
        TargetColumnsSql("SQL", "", "order"),
        (Lines{
            "select convert(nvarchar(128),a.name),convert(int,a.status & 8),a.cdefault,"
            "convert(int,a.status & 128),convert(nvarchar(128),t.name),a.iscomputed,a.length,a.prec,"
            "a.scale,collationproperty(a.collation,'CodePage')",
            "from syscolumns a,systypes t,sysobjects c",
            "where a.id = c.id and c.type in ('U','S') and a.usertype = t.usertype and a.xtype = t.xtype",
            "and c.id = object_id(N'[order]')", "order by a.colid"}));
    EXPECT_EQ(TargetColumnsSql("ORA", "SCOTT", "EMP", 190),
              (Lines{"select column_name,nullable,data_default,virtual_column,(select i.generation_type || "
                     "decode(c.default_on_null,'YES',' ON NULL') from all_tab_identity_cols i where "
                     "i.owner = c.owner and i.table_name = c.table_name and "
                     "i.column_name = c.column_name),data_type,data_length,data_precision,data_scale,"
                     "char_length,char_used,(select value from nls_database_parameters where parameter = "
                     "'NLS_CHARACTERSET')",
                     "from all_tab_cols c", "where owner = 'SCOTT' and table_name = 'EMP'",
                     "and hidden_column = 'NO'", "order by column_id"}));
    EXPECT_EQ(TargetColumnsSql("ORACLE", "SCOTT", "EMP", 102),
              (Lines{"select column_name,nullable,data_default,'NO',NULL,data_type,data_length,"
                     "data_precision,data_scale,char_length,char_used,(select value from "
                     "nls_database_parameters where parameter = 'NLS_CHARACTERSET')",
                     "from all_tab_columns", "where owner = 'SCOTT' and table_name = 'EMP'",
                     "order by column_id"}));
    EXPECT_EQ(
        TargetColumnsSql("PostgreSQL", "public", "MixedCase"),
        (Lines{"select column_name,is_nullable,column_default,is_identity,identity_generation,is_generated,"
               "data_type,character_maximum_length,numeric_precision,numeric_scale,datetime_precision",
               "from information_schema.columns",
               "where table_schema = 'public' and table_name = 'MixedCase'", "order by ordinal_position"}));
    EXPECT_TRUE(TargetColumnsSql("generic", "", "t").empty());
    // The database as the target's version reads it; a 12.5 server takes the setting in the batch.
    const Lines old = TargetColumnsSql("SYB", "", "my table", 125, "Sales-2024");
    EXPECT_EQ(Lines(old.begin(), old.begin() + 2),
              (Lines{"set quoted_identifier on", "use \"Sales-2024\""}));
    EXPECT_EQ(old[old.size() - 2], "and c.id = object_id('[my table]')");
    EXPECT_EQ(TargetColumnsSql("SYB", "", "key", 157, "Sales-2024").front(), "use [Sales-2024]");
    EXPECT_EQ(TargetColumnsSql("SYB", "", "key", 125, "")[3], "and c.id = object_id('key')");
}

TEST(ReadTargetColumns, RequiredServerFilledAndIdentityPerKind) {
    using I = IdentityKind;
    struct Case {
        const char* kind;
        OdbcRow row;
        bool required, serverFilled;
        IdentityKind identity;
        bool numbered = false;  // the server numbers it: a copy sets its generator past the rows
    };
    const Case cases[] = {
        {"SYB", {"id", "0", "0", "0", "int"}, true, false, I::None},
        {"SYB", {"note", "8", "0", "0", "varchar"}, false, false, I::None},
        {"SYB", {"born", "0", "12345", "0", "datetime"}, false, false, I::None},
        {"SYB", {"seq", "0", "0", "128", "numeric"}, false, false, I::Given, true},
        {"SQL", {"ver", "0", "0", "0", "timestamp", "0"}, false, true, I::None},
        {"SQL", {"total", "8", "0", "0", "int", "1"}, false, true, I::None},
        // An identity GENERATED ALWAYS is no derived value: it is the row's key, which the server
        // would number anew.
        {"ORA", {"ID", "N", std::nullopt, "NO", "ALWAYS"}, false, false, I::Refusing, true},
        {"ORA", {"ID", "N", std::nullopt, "NO", "BY DEFAULT"}, false, false, I::Given, true},
        {"ORA", {"ID", "N", std::nullopt, "NO", "BY DEFAULT ON NULL"}, false, false, I::Given, true},
        {"ORA", {"TOTAL", "Y", std::nullopt, "YES", std::nullopt}, false, true, I::None},
        {"ORA", {"CODE", "N", "0 ", "NO", std::nullopt}, false, false, I::None},
        {"ORA", {"NAME", "N", std::nullopt, "NO", std::nullopt}, true, false, I::None},
        {"PostgreSQL",
         {"id", "NO", std::nullopt, "YES", "BY DEFAULT", "NEVER"},
         false,
         false,
         I::Given,
         true},
        {"PostgreSQL",
         {"id", "NO", std::nullopt, "YES", "ALWAYS", "NEVER"},
         false,
         false,
         I::Overriding,
         true},
        // A serial: its default draws on a sequence of its own.
        {"PostgreSQL",
         {"id", "NO", "nextval('people_id_seq'::regclass)", "NO", std::nullopt, "NEVER"},
         false,
         false,
         I::None,
         true},
        {"PostgreSQL", {"name", "NO", std::nullopt, "NO", std::nullopt, "NEVER"}, true, false, I::None},
        {"PostgreSQL", {"made", "NO", "now()", "NO", std::nullopt, "NEVER"}, false, false, I::None},
        {"PostgreSQL", {"total", "YES", std::nullopt, "NO", std::nullopt, "ALWAYS"}, false, true, I::None},
    };
    for (const Case& c : cases) {
        std::vector<TargetColumn> columns;
        ASSERT_TRUE(ReadTargetColumns(c.kind, {c.row}, columns).ok());
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].required, c.required) << c.kind << " " << *c.row[0];
        EXPECT_EQ(columns[0].serverFilled, c.serverFilled) << c.kind << " " << *c.row[0];
        EXPECT_EQ(columns[0].identity, c.identity) << c.kind << " " << *c.row[0];
        EXPECT_EQ(columns[0].numbered, c.numbered) << c.kind << " " << *c.row[0];
        if (std::string(c.kind) == "ORA") EXPECT_EQ(columns[0].generation, c.row[4].value_or(""));
    }
    std::vector<TargetColumn> columns;
    EXPECT_FALSE(ReadTargetColumns("SYB", {{std::nullopt, "0"}}, columns).ok());
}

// After the rows, each numbered column's generator goes on past the highest value the table holds:
// PostgreSQL's sequence never set below where it stood, Oracle's identity with its generation kept;
// ASE and SQL Server go on by themselves.
TEST(IdentityContinuationSql, PerKind) {
    EXPECT_EQ(
        IdentityContinuationSql("PostgreSQL", "Sales", "people", {"Id", ""}),
        (Lines{"select setval(s.seq, greatest(t.top, coalesce(pg_sequence_last_value(s.seq), t.top)))",
               "from (select pg_get_serial_sequence('\"Sales\".people', 'Id')::regclass as seq) s,",
               "(select max(\"Id\") as top from \"Sales\".people) t",
               "where s.seq is not null and t.top is not null"}));
    EXPECT_EQ(IdentityContinuationSql("ORA", "SCOTT", "ORDER", {"ID", "BY DEFAULT ON NULL"}, 190),
              (Lines{"ALTER TABLE SCOTT.\"ORDER\" MODIFY (ID GENERATED BY DEFAULT ON NULL AS IDENTITY "
                     "(START WITH LIMIT VALUE))"}));
    EXPECT_TRUE(IdentityContinuationSql("SYB", "dbo", "people", {"id", ""}).empty());
    EXPECT_TRUE(IdentityContinuationSql("SQL", "dbo", "people", {"id", ""}).empty());
}

// The source's values go into an identity GENERATED ALWAYS with OVERRIDING SYSTEM VALUE where the
// server takes it, and a copy into one that takes none is refused before any row moves: ids 10, 20
// and 30 never become 1, 2 and 3.
TEST(PairColumnsByName, IdentitiesGeneratedAlwaysKeepTheSourcesKeys) {
    TargetColumn pgId = Col("id");
    pgId.identity = IdentityKind::Overriding;
    ColumnPairing pairing;
    ASSERT_TRUE(PairColumnsByName({"id", "name"}, {pgId, Col("name")}, "public.t", pairing).ok());
    EXPECT_TRUE(pairing.overridingSystemValue);
    EXPECT_EQ(pairing.leftOut, (std::vector<bool>{false, false}));
    TransferTableShape shape;
    shape.table = "t";
    shape.columns = {"id", "name"};
    shape.classes = {"NUMBER", "STRING"};
    ASSERT_TRUE(PairShapeColumns(shape, {pgId, Col("name")}).ok());
    RowStatement st;
    ASSERT_TRUE(BuildRowStatement(shape, "PostgreSQL", {"10", "x"}, QuoteOptions{}, st).ok());
    EXPECT_EQ(st.header, "insert into t (id,name) overriding system value values (");
    std::string sql;
    ASSERT_TRUE(ArrayInsertSql(shape, "PostgreSQL", QuoteOptions{}, sql).ok());
    EXPECT_EQ(sql, "insert into t (id,name) overriding system value values (?,?)");

    TargetColumn oraId = Col("ID");
    oraId.identity = IdentityKind::Refusing;
    const Status refused = PairColumnsByName({"ID", "NAME"}, {oraId, Col("NAME")}, "SCOTT.T", pairing);
    EXPECT_EQ(refused.message(),
              "The column ID of SCOTT.T is an identity GENERATED ALWAYS, which takes no value: the server "
              "would number the rows anew and the source's values of ID would not arrive. Make it "
              "GENERATED BY DEFAULT AS IDENTITY to copy them.");
    // Where no source column goes into it, the server numbers the rows as it should.
    EXPECT_TRUE(PairColumnsByName({"NAME"}, {oraId, Col("NAME")}, "SCOTT.T", pairing).ok());
}

// A saved statement whose value holds line breaks reads back with the value whole, each break as
// it was; a break outside a literal, or inside a name, still ends a line.
TEST(StatementFileLines, LineBreaksInsideLiteralsStay) {
    const std::string text =
        "begin tran xx\r\ninsert into [o'x].t (a) values (\r\n1,'a\r\nb\nc\rd','e''\r\n')"
        " if @@error != 0\r\ncommit\n";
    EXPECT_EQ(StatementFileLines(text, "SQLSERVER"),
              (Lines{"begin tran xx", "insert into [o'x].t (a) values (",
                     "1,'a\r\nb\nc\rd','e''\r\n') if @@error != 0", "commit"}));
    EXPECT_EQ(StatementFileLines("insert into t (a) values (\n1,'x\ny')\n", "PostgreSQL"),
              (Lines{"insert into t (a) values (", "1,'x\ny')"}));
    EXPECT_EQ(StatementFileLines("begin\ninsert into T (A) values (\n'a\n/\nb');\nend;", "ORACLE"),
              (Lines{"begin", "insert into T (A) values (", "'a\n/\nb');", "end;"}));
}

}  // namespace
