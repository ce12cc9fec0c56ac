// Column catalogue queries per member and kind, and the type classes of the rows they return.
#include "common/transfer/columnreaders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using M = TransferMember;

struct ClassCase {
    const char* source;  // the column's own type
    const char* mapped;  // the type the member's pairs map it to
    long long identity;
    const char* expected;
};

// One classification for the migration, the rebuild and the ETL: money in any form is a number (ASE
// refuses it quoted), binary data is binary, only the T-SQL row version is left to the server, an
// Oracle TIMESTAMP(n) is a date, and a column's name plays no part.
const ClassCase kClasses[] = {
    {"INT", "INT", 0, "NUMBER"},
    {"VARCHAR", "VARCHAR", 0, "STRING"},
    {"TEXT", "TEXT", 0, "STRING"},
    {"TEXT", "LONG", 0, "STRING"},
    {"CLOB", "CLOB", 0, "STRING"},
    {"DATETIME", "DATETIME", 0, "DATE"},
    {"SMALLDATETIME", "SMALLDATETIME", 0, "DATE"},
    {"TINYINT", "TINYINT", 0, "NUMBER"},
    {"DOUBLE PRECISION", "DOUBLE PRECISION", 0, "NUMBER"},
    {"BIT", "BIT", 0, "BIT"},
    {"NUMERIC", "NUMERIC", 0, "NUMBER"},
    {"NUMERIC", "NUMERIC", 128, "IDENTITY"},
    {"NUMBER", "NUMERIC", 10, "IDENTITY"},
    {"MONEY", "MONEY", 0, "NUMBER"},
    {"SMALLMONEY", "SMALLMONEY", 0, "NUMBER"},
    {"SMALLMONEY", "NUMBER", 0, "NUMBER"},
    {"IMAGE", "IMAGE", 0, "IMAGE"},
    {"IMAGE", "BLOB", 0, "IMAGE"},
    {"VARBINARY", "VARBINARY", 0, "IMAGE"},
    {"VARBINARY", "RAW(8)", 0, "IMAGE"},
    {"BINARY", "BINARY", 0, "IMAGE"},
    {"RAW", "RAW", 0, "IMAGE"},
    {"RAW(16)", "RAW(16)", 0, "IMAGE"},
    {"TIMESTAMP", "RAW(8)", 0, "TIMESTAMP"},
    {"TIMESTAMP", "TIMESTAMP", 0, "TIMESTAMP"},
    {"ROWVERSION", "ROWVERSION", 0, "TIMESTAMP"},
    {"TIMESTAMP(6)", "TIMESTAMP(6)", 0, "DATE"},
    {"TIMESTAMP(3) WITH TIME ZONE", "TIMESTAMP(3) WITH TIME ZONE", 0, "DATE"},
};

TEST(ColumnClassTest, OneClassificationForEveryMember) {
    for (const ClassCase& c : kClasses) {
        EXPECT_EQ(TransferColumnClass(c.source, c.mapped, c.identity), c.expected)
            << c.source << " " << c.mapped;
    }
    // Through each member's reader, with its own pairs: the classes do not depend on the member, and
    // a TEXT column whose name holds TIMESTAMP keeps its text.
    const std::vector<OdbcRow> rows = {{"LAST_TIMESTAMP", "text", "1", "0"},
                                       {"amount", "smallmoney", "2", "0"},
                                       {"pic", "image", "3", "0"},
                                       {"ts", "timestamp", "4", "0"},
                                       {"raw_bytes", "varbinary", "5", "0"}};
    for (const M member : {M::Rebuild, M::Migration}) {
        ColumnTypes out;
        ASSERT_TRUE(
            ReadColumnTypes(rows, InitTypeMappings(member, "SYB"), MapMode::Validate, member, out).ok());
        EXPECT_EQ(out.classes,
                  (std::vector<std::string>{"STRING", "NUMBER", "IMAGE", "TIMESTAMP", "IMAGE"}))
            << static_cast<int>(member);
    }
}

// The rebuild's reader names the row version by its own name, not by the binary type beneath it.
TEST(ColumnQueriesTest, RebuildReaderNamesTheRowVersion) {
    const auto lines = ReadColumnTypesSql(M::Rebuild, "SYB", "dbo", "t", "pubs2");
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "and b.name in ('text','image','timestamp','TEXT','IMAGE')"),
        1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "and b.name != 'timestamp'"), 1);
    EXPECT_EQ(lines.back(), "order by a.colid");
}

TEST(ColumnQueriesTest, MigrationOracleSourceLeavesHiddenColumnsOut) {
    EXPECT_EQ(ReadColumnTypesSql(M::Migration, "ORA", "SCOTT", "O'X", ""),
              (std::vector<std::string>{"select column_name,data_type,data_length,data_precision prec,",
                                        "data_scale scale ,nullable from all_tab_cols ",
                                        "where owner = 'SCOTT'", "and table_name ='O''X'",
                                        "and hidden_column = 'NO'", "order by column_id; "}));
}

TEST(ReadColumnTypesTest, AMissingTypeIsClassedByItsOwnName) {
    const auto pairs = InitTypeMappings(M::Rebuild, "SYB");
    const std::vector<OdbcRow> rows = {
        {"a_name", "varchar", "1", "0"},
        {"when", "datetimn", "2", "0"},  // no pair: not the previous column's STRING
        {"n", "floatn", "3", "0"},
    };
    ColumnTypes out;
    ASSERT_TRUE(ReadColumnTypes(rows, pairs, MapMode::Validate, M::Rebuild, out).ok());
    // Names as the server spells them: the copy pairs them with the target's.
    EXPECT_EQ(out.names, (std::vector<std::string>{"a_name", "when", "n"}));
    EXPECT_EQ(out.classes, (std::vector<std::string>{"STRING", "DATE", "STRING"}));
    EXPECT_EQ(out.missing, (std::vector<std::string>{"----Mapping not found for datatype DATETIMN",
                                                     "----Mapping not found for datatype FLOATN"}));
}

TEST(ReadColumnTypesTest, ARowWithoutANameOrTypeFailsTheRead) {
    ColumnTypes out;
    const std::vector<OdbcRow> rows = {{"a", "int", "1", "0"}, {"b", std::nullopt, "2", "0"}};
    const Status s =
        ReadColumnTypes(rows, InitTypeMappings(M::Rebuild, "SYB"), MapMode::Validate, M::Rebuild, out);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Column row 2 has no name or no datatype.");
    EXPECT_TRUE(out.names.empty());
    EXPECT_FALSE(ReadColumnTypes({{"a"}}, {}, MapMode::Validate, M::Rebuild, out).ok());
}

TEST(ColumnQueriesTest, RebuildTargetListIsExact) {
    EXPECT_EQ(ListTableColumnsSql(M::Rebuild, "SYB", "o'wn", "select", "ignored"),
              (std::vector<std::string>{
                  "select "
                  "'column'=convert(varchar(255),a.name),'datatype'=convert(varchar(255),mmv.name),a.colid",
                  "From syscolumns a,systypes b,sysobjects c,master..spt_values mmv",
                  "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                  "and c.name = 'select'", "and user_name(c.uid) ='o''wn'", "and mmv.low = b.type",
                  "and mmv.type = 'J'", "order by a.colid"}));
}

TEST(ColumnQueriesTest, MigrationSourceQueryNamesTheDatabaseAsAnIdentifier) {
    const auto lines = ReadColumnTypesSql(M::Migration, "SQL", "dbo", "t", "my db");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(
        lines[1],
        "From [my db]..syscolumns a,[my db]..systypes b,[my db]..sysobjects c ,master..spt_values mmv");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "and a.xtype = b.xtype"), 2);
    EXPECT_EQ(lines.back(), "order by a.colid");
    const auto ase = ReadColumnTypesSql(M::Migration, "SYB", "dbo", "t", "db");
    EXPECT_EQ(std::count(ase.begin(), ase.end(), "and a.xtype = b.xtype"), 0);
    EXPECT_EQ(ReadColumnTypesSql(M::Migration, "ORA", "SCOTT", "EMP", "")[2], "where owner = 'SCOTT'");
}

TEST(ColumnQueriesTest, EtlReferenceHasUseGoAndTheUnion) {
    const auto lines = ListTableColumnsSql(M::Etl, "SYB", "dbo", "t", "pubs2");
    EXPECT_EQ(lines[0], "use pubs2");
    EXPECT_EQ(lines[1], "go");
    EXPECT_EQ(lines[2],
              "select  distinct "
              "'column'=convert(varchar(255),a.name),'datatype'=convert(varchar(255),v.name),a.colid");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "From syscolumns a,systypes b,sysobjects c                "),
        lines.end());
    EXPECT_EQ(ListTableColumnsSql(M::Migration, "ORA", "S", "T", "")[3], "and table_name ='T' ");
}

// An Oracle target's columns without hidden ones, and from 11g and 12c the flags that tell which
// ones refuse a value; an unknown version reads as an old server.
TEST(ColumnQueriesTest, OracleTargetColumnsByVersion) {
    struct Case {
        int version;
        std::vector<std::string> lines;
    };
    const std::string where = "where owner = 'O''W'", table = "and table_name ='T' ";
    const Case cases[] = {
        {0, {"select column_name,data_type,column_id", "from all_tab_columns ", where, table, "order by column_id;"}},
        {102, {"select column_name,data_type,column_id", "from all_tab_columns ", where, table, "order by column_id;"}},
        {112,
         {"select column_name,data_type,column_id,virtual_column,NULL", "from all_tab_cols c ", where, table,
          "and hidden_column = 'NO'", "order by column_id;"}},
        {190,
         {"select column_name,data_type,column_id,virtual_column,(select i.generation_type from "
          "all_tab_identity_cols i where i.owner = c.owner and i.table_name = c.table_name and "
          "i.column_name = c.column_name)",
          "from all_tab_cols c ", where, table, "and hidden_column = 'NO'", "order by column_id;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        for (M member : {M::Migration, M::Etl})
            EXPECT_EQ(ListTableColumnsSql(member, "ORACLE", "O'W", "T", "db", c.version), c.lines);
    }
}

}  // namespace
