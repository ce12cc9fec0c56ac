// Column catalogue queries per member and kind, and the type classes of the rows they return.
#include "common/transfer/columnreaders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using M = TransferMember;

struct ClassCase {
    M member;
    const char* name;
    const char* type;
    long long identity;
    const char* expected;
};

const ClassCase kClasses[] = {
    {M::Rebuild, "A", "INT", 0, "NUMBER"},
    {M::Rebuild, "A", "VARCHAR", 0, "STRING"},
    {M::Rebuild, "A", "TEXT", 0, "TEXT"},
    {M::Rebuild, "A", "IMAGE", 0, "IMAGE"},
    {M::Rebuild, "A", "DATETIME", 0, "DATE"},
    {M::Rebuild, "A", "BIT", 0, "BIT"},
    {M::Migration, "TIMESTAMP", "VARBINARY", 0, "TIMESTAMP"},
    {M::Migration, "TS", "VARBINARY", 0, "STRING"},
    {M::Migration, "TIMESTAMP_OLD", "VARCHAR", 0, "STRING"},
    {M::Migration, "TIMESTAMP_OLD", "FLOAT", 0, "NUMBER"},
    {M::Migration, "A", "SMALLDATETIME", 0, "DATE"},
    {M::Migration, "A", "TINYINT", 0, "NUMBER"},
    {M::Migration, "A", "NUMERIC", 128, "IDENTITY"},
    {M::Rebuild, "A", "NUMERIC", 0, "NUMBER"},
    {M::Migration, "A", "TEXT", 0, "STRING"},
    {M::Migration, "A", "RAW(8)", 0, "TIMESTAMP"},
    {M::Migration, "A", "DOUBLE PRECISION", 0, "NUMBER"},
};

TEST(ColumnClassTest, FirstRuleThatHolds) {
    for (const ClassCase& c : kClasses) {
        EXPECT_EQ(ColumnClass(c.member, c.name, c.type, c.identity), c.expected) << c.name << " " << c.type;
    }
}

struct MigrationClassCase {
    const char* source;
    const char* mapped;
    long long identity;
    const char* expected;
};

// Money in any form is a number (ASE refuses it quoted), binary data is written as binary, only the
// T-SQL row version is left to the server and a column's name never nulls it.
const MigrationClassCase kMigrationClasses[] = {
    {"SMALLMONEY", "SMALLMONEY", 0, "NUMBER"},
    {"SMALLMONEY", "NUMBER", 0, "NUMBER"},
    {"VARBINARY", "RAW(8)", 0, "IMAGE"},
    {"BINARY", "BINARY", 0, "IMAGE"},
    {"RAW", "RAW", 0, "IMAGE"},
    {"TIMESTAMP", "RAW(8)", 0, "TIMESTAMP"},
    {"TIMESTAMP", "TIMESTAMP", 0, "TIMESTAMP"},
    {"TIMESTAMP(6)", "TIMESTAMP(6)", 0, "DATE"},
    {"TEXT", "LONG", 0, "STRING"},
    {"NUMERIC", "NUMERIC", 128, "IDENTITY"},
    {"NUMBER", "NUMERIC", 10, "IDENTITY"},
    {"CLOB", "CLOB", 0, "STRING"},
    {"BIT", "BIT", 0, "BIT"},
};

TEST(ColumnClassTest, MigrationClassesByTheColumnsOwnType) {
    for (const MigrationClassCase& c : kMigrationClasses) {
        EXPECT_EQ(MigrationColumnClass(c.source, c.mapped, c.identity), c.expected) << c.source;
    }
    // A TEXT column whose name holds TIMESTAMP keeps its text.
    const std::vector<OdbcRow> rows = {{"LAST_TIMESTAMP", "text", "1", "0"}, {"amount", "money", "2", "0"}};
    ColumnTypes out;
    ASSERT_TRUE(
        ReadColumnTypes(rows, InitTypeMappings(M::Migration, "SYB"), MapMode::Validate, M::Migration, out)
            .ok());
    EXPECT_EQ(out.classes, (std::vector<std::string>{"STRING", "NUMBER"}));
}

TEST(ColumnQueriesTest, MigrationOracleSourceLeavesHiddenColumnsOut) {
    EXPECT_EQ(ReadColumnTypesSql(M::Migration, "ORA", "SCOTT", "O'X", ""),
              (std::vector<std::string>{
                  "select column_name,data_type,data_length,nvl(data_precision,0) prec,",
                  "nvl(data_scale,0) scale ,nullable from all_tab_cols ", "where owner = 'SCOTT'",
                  "and table_name ='O''X'", "and hidden_column = 'NO'", "order by column_id; "}));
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
    EXPECT_EQ(out.names, (std::vector<std::string>{"A_NAME", "WHEN", "N"}));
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
    EXPECT_EQ(
        ListTableColumnsSql(M::Rebuild, "SYB", "o'wn", "select", "ignored"),
        (std::vector<std::string>{
            "select 'column'=convert(varchar(255),a.name),'datatype'=convert(char(13),mmv.name),a.colid",
            "From syscolumns a,systypes b,sysobjects c,master..spt_values mmv",
            "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype", "and c.name = 'select'",
            "and user_name(c.uid) ='o''wn'", "and mmv.low = b.type", "and mmv.type = 'J'",
            "order by a.colid"}));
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
    EXPECT_EQ(
        lines[2],
        "select  distinct 'column'=convert(char(30),a.name),'datatype'=convert(char(13),v.name),a.colid");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "From syscolumns a,systypes b,sysobjects c                "),
        lines.end());
    EXPECT_EQ(ListTableColumnsSql(M::Migration, "ORA", "S", "T", "")[3], "and table_name ='T' ");
}

}  // namespace
