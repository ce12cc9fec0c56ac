// The shared column type model: catalogue measures read per kind and written back as each kind's
// DDL, and the defaults the designer writes.
#include <gtest/gtest.h>

#include "common/sqltext/columntype.h"

namespace {

TEST(ColumnTypeSql, MeasuresPerKind) {
    struct Case {
        const char* kind;
        ColumnType type;
        const char* sql;
    };
    auto t = [](const char* base, long long length, int precision, int scale) {
        ColumnType c;
        c.base = base;
        c.length = length;
        c.precision = precision;
        c.scale = scale;
        return c;
    };
    ColumnType max = t("varchar", -1, -1, -1);
    max.maxLength = true;
    ColumnType chars = t("VARCHAR2", 10, -1, -1);
    chars.charUnits = true;
    const Case cases[] = {
        {"SQL", t("decimal", -1, 10, 2), "decimal(10,2)"},
        {"SYB", t("numeric", -1, 10, 0), "numeric(10,0)"},
        {"SYB", t("dec", -1, 5, -1), "dec(5)"},
        {"SQL", t("nvarchar", 40, -1, -1), "nvarchar(40)"},
        {"SQL", t("nchar", 10, -1, -1), "nchar(10)"},
        {"SQL", max, "varchar(max)"},
        {"SYB", t("varbinary", 16, -1, -1), "varbinary(16)"},
        {"SYB", t("int", -1, 10, 0), "int"},
        {"SQL", t("datetime", -1, 23, 3), "datetime"},
        {"ORA", t("NUMBER", -1, -1, 2), "NUMBER(*,2)"},
        {"ORA", t("NUMBER", -1, -1, 0), "NUMBER(*,0)"},
        {"ORA", t("NUMBER", -1, -1, -1), "NUMBER"},
        {"ORA", t("NUMBER", -1, 10, 2), "NUMBER(10,2)"},
        {"ORA", t("NUMBER", -1, 5, 0), "NUMBER(5)"},
        {"ORA", t("FLOAT", -1, 126, -1), "FLOAT(126)"},
        {"ORA", chars, "VARCHAR2(10 CHAR)"},
        {"ORA", t("RAW", 16, -1, -1), "RAW(16)"},
        {"ORA", t("TIMESTAMP(6)", -1, -1, 6), "TIMESTAMP(6)"},
        {"ORA", t("DECIMAL", -1, 10, 2), "DECIMAL(10,2)"},
        // SQL Server's fractional seconds are the scale; none read, the type alone.
        {"SQL", t("datetime2", -1, 19, 0), "datetime2(0)"},
        {"SQL", t("time", -1, 12, 3), "time(3)"},
        {"SQL", t("DATETIMEOFFSET", -1, 34, 7), "DATETIMEOFFSET(7)"},
        {"SQL", t("datetime2", -1, -1, -1), "datetime2"},
        {"SYB", t("time", -1, -1, 3), "time"},
    };
    for (const Case& c : cases) EXPECT_EQ(ColumnTypeSql(c.kind, c.type), c.sql) << c.kind << " " << c.type.base;
}

TEST(CatalogueColumnType, BytesBecomeCharactersAndMax) {
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "nvarchar", "80", "0", "0")), "nvarchar(40)");
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "nchar", "20", "0", "0")), "nchar(10)");
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "varchar", "-1", "0", "0")), "varchar(max)");
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "nvarchar", "-1", "0", "0")), "nvarchar(max)");
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "decimal", "9", "10", "2")), "decimal(10,2)");
    // ASE: nchar by @@ncharsize, unichar by @@unicharsize.
    EXPECT_EQ(ColumnTypeSql("SYB", CatalogueColumnType("SYB", "nvarchar", "120", "NULL", "NULL", 3, 2)),
              "nvarchar(40)");
    EXPECT_EQ(ColumnTypeSql("SYB", CatalogueColumnType("SYB", "univarchar", "20", "NULL", "NULL", 3, 2)),
              "univarchar(10)");
    EXPECT_EQ(ColumnTypeSql("SYB", CatalogueColumnType("SYB", "varchar", "30", "NULL", "NULL", 3, 2)),
              "varchar(30)");
    EXPECT_EQ(ColumnTypeSql("SYB", CatalogueColumnType("SYB", "numeric", "5", "8", "3")), "numeric(8,3)");
    EXPECT_EQ(ColumnTypeSql("ORA", CatalogueColumnType("ORA", "NUMBER", "22", "NULL", "2")), "NUMBER(*,2)");
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "datetime2", "6", "19", "0")),
              "datetime2(0)");
    EXPECT_EQ(ColumnTypeSql("SQL", CatalogueColumnType("SQL", "time", "5", "16", "7")), "time(7)");
}

TEST(ColumnCollateSql, SqlServerCharacterColumnsOnly) {
    auto typed = [](const char* base, const char* collation) {
        ColumnType c;
        c.base = base;
        c.collation = collation;
        return c;
    };
    EXPECT_EQ(ColumnCollateSql("SQL", typed("nvarchar", "Latin1_General_CS_AS")),
              " COLLATE Latin1_General_CS_AS");
    EXPECT_EQ(ColumnCollateSql("SQL", typed("TEXT", "Latin1_General_CI_AS")),
              " COLLATE Latin1_General_CI_AS");
    EXPECT_EQ(ColumnCollateSql("SQL", typed("int", "Latin1_General_CI_AS")), "");
    EXPECT_EQ(ColumnCollateSql("SQL", typed("varchar", "")), "");
    EXPECT_EQ(ColumnCollateSql("SQL", typed("varchar", "NULL")), "");
    EXPECT_EQ(ColumnCollateSql("SYB", typed("varchar", "Latin1_General_CI_AS")), "");
    // Only a collation's own name: nothing else reaches the statement.
    EXPECT_EQ(ColumnCollateSql("SQL", typed("varchar", "x; drop table t")), "");
}

TEST(OracleCatalogueType, NullMeasuresStayNone) {
    EXPECT_EQ(ColumnTypeSql("ORA", OracleCatalogueType("NUMBER", 22, std::nullopt, 2, 0, "")), "NUMBER(*,2)");
    // INTEGER is NUMBER(*,0) in the dictionary.
    EXPECT_EQ(ColumnTypeSql("ORA", OracleCatalogueType("NUMBER", 22, std::nullopt, 0, 0, "")), "NUMBER(*,0)");
    EXPECT_EQ(ColumnTypeSql("ORA", OracleCatalogueType("NUMBER", 22, std::nullopt, std::nullopt, 0, "")),
              "NUMBER");
    EXPECT_EQ(ColumnTypeSql("ORA", OracleCatalogueType("NVARCHAR2", 80, std::nullopt, std::nullopt, 40, "C")),
              "NVARCHAR2(40)");
    EXPECT_EQ(ColumnTypeSql("ORA", OracleCatalogueType("VARCHAR2", 40, std::nullopt, std::nullopt, 10, "C")),
              "VARCHAR2(10 CHAR)");
    EXPECT_EQ(ColumnTypeSql("ORA", OracleCatalogueType("VARCHAR2", 40, std::nullopt, std::nullopt, 40, "B")),
              "VARCHAR2(40)");
}

TEST(ColumnTailSql, IdentityVirtualDefaultsAndNullability) {
    ColumnType c;
    c.base = "NUMBER";
    c.nullable = false;
    c.defaultExpr = "'it''s'";
    EXPECT_EQ(ColumnTailSql("ORA", c), "DEFAULT 'it''s' NOT NULL");
    EXPECT_EQ(ColumnTailSql("SQL", c), "DEFAULT 'it''s' NOT NULL");
    c.identity = true;
    EXPECT_EQ(ColumnTailSql("ORA", c), "GENERATED ALWAYS AS IDENTITY NOT NULL");
    c.identityByDefault = true;
    EXPECT_EQ(ColumnTailSql("ORA", c), "GENERATED BY DEFAULT AS IDENTITY NOT NULL");
    ColumnType v;
    v.computed = "\"A\" * 2";
    EXPECT_EQ(ColumnTailSql("ORA", v), "GENERATED ALWAYS AS (\"A\" * 2) VIRTUAL NULL");
}

TEST(DefaultExpression, ExpressionsStayTextIsQuoted) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"-1.5", "-1.5"},
        {"'abc'", "'abc'"},
        {"N'abc'", "N'abc'"},
        {"getdate()", "getdate()"},
        {"dbo.f(1, 'x')", "dbo.f(1, 'x')"},
        {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"null", "null"},
        {"(1 + 2)", "(1 + 2)"},
        {"abc", "'abc'"},
        {"O'Brien", "'O''Brien'"},
        {"two words", "'two words'"},
    };
    for (const auto& [typed, written] : cases) EXPECT_EQ(DefaultExpression(typed), written) << typed;
}

}  // namespace
