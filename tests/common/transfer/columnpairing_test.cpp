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
    EXPECT_EQ(TargetColumnsSql("SYBASE", "joe", "o'rders", 0, "sales"),
              (Lines{"use sales",
                     "select convert(varchar(255),a.name),convert(int,a.status & 8),a.cdefault,"
                     "convert(int,a.status & 128),convert(varchar(255),t.name)",
                     "from syscolumns a,systypes t,sysobjects c",
                     "where a.id = c.id and c.type in ('U','S') and a.usertype = t.usertype",
                     "and c.name = 'o''rders' and user_name(c.uid) = 'joe'", "order by a.colid"}));
    EXPECT_EQ(
        TargetColumnsSql("SQL", "", "order"),
        (Lines{
            "select convert(nvarchar(128),a.name),convert(int,a.status & 8),a.cdefault,"
            "convert(int,a.status & 128),convert(nvarchar(128),t.name),a.iscomputed",
            "from syscolumns a,systypes t,sysobjects c",
            "where a.id = c.id and c.type in ('U','S') and a.usertype = t.usertype and a.xtype = t.xtype",
            "and c.id = object_id('[order]')", "order by a.colid"}));
    EXPECT_EQ(
        TargetColumnsSql("ORA", "SCOTT", "EMP", 190),
        (Lines{"select column_name,nullable,data_default,virtual_column,(select i.generation_type from "
               "all_tab_identity_cols i where i.owner = c.owner and i.table_name = c.table_name and "
               "i.column_name = c.column_name)",
               "from all_tab_cols c", "where owner = 'SCOTT' and table_name = 'EMP'",
               "and hidden_column = 'NO'", "order by column_id"}));
    EXPECT_EQ(TargetColumnsSql("ORACLE", "SCOTT", "EMP", 102),
              (Lines{"select column_name,nullable,data_default,'NO',NULL", "from all_tab_columns",
                     "where owner = 'SCOTT' and table_name = 'EMP'", "order by column_id"}));
    EXPECT_EQ(
        TargetColumnsSql("PostgreSQL", "public", "MixedCase"),
        (Lines{"select column_name,is_nullable,column_default,is_identity,identity_generation,is_generated",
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

TEST(ReadTargetColumns, RequiredAndServerFilledPerKind) {
    struct Case {
        const char* kind;
        OdbcRow row;
        bool required, serverFilled;
    };
    const Case cases[] = {
        {"SYB", {"id", "0", "0", "0", "int"}, true, false},
        {"SYB", {"note", "8", "0", "0", "varchar"}, false, false},
        {"SYB", {"born", "0", "12345", "0", "datetime"}, false, false},
        {"SYB", {"seq", "0", "0", "128", "numeric"}, false, false},
        {"SQL", {"ver", "0", "0", "0", "timestamp", "0"}, false, true},
        {"SQL", {"total", "8", "0", "0", "int", "1"}, false, true},
        {"ORA", {"ID", "N", std::nullopt, "NO", "ALWAYS"}, false, true},
        {"ORA", {"TOTAL", "Y", std::nullopt, "YES", std::nullopt}, false, true},
        {"ORA", {"CODE", "N", "0 ", "NO", std::nullopt}, false, false},
        {"ORA", {"NAME", "N", std::nullopt, "NO", std::nullopt}, true, false},
        {"PostgreSQL", {"id", "NO", std::nullopt, "YES", "BY DEFAULT", "NEVER"}, false, false},
        {"PostgreSQL", {"name", "NO", std::nullopt, "NO", std::nullopt, "NEVER"}, true, false},
        {"PostgreSQL", {"made", "NO", "now()", "NO", std::nullopt, "NEVER"}, false, false},
        {"PostgreSQL", {"total", "YES", std::nullopt, "NO", std::nullopt, "ALWAYS"}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<TargetColumn> columns;
        ASSERT_TRUE(ReadTargetColumns(c.kind, {c.row}, columns).ok());
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(columns[0].required, c.required) << c.kind << " " << *c.row[0];
        EXPECT_EQ(columns[0].serverFilled, c.serverFilled) << c.kind << " " << *c.row[0];
    }
    std::vector<TargetColumn> columns;
    EXPECT_FALSE(ReadTargetColumns("SYB", {{std::nullopt, "0"}}, columns).ok());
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
