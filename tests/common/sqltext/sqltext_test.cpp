#include "common/sqltext/sqltext.h"

#include <gtest/gtest.h>

TEST(SqlText, IdentifiersPerDialect) {
    struct Case {
        const char* type;
        const char* name;
        const char* quoted;
    };
    const Case cases[] = {
        {"SYB125", "pubs2", "pubs2"},
        {"SQL", "my db]", "[my db]]]"},
        {"SQL", "9lives", "[9lives]"},
        {"SYB", "#tmp", "#tmp"},
        {"ORA", "SCOTT", "SCOTT"},
        {"ORA", "EMP$1", "EMP$1"},
        {"ORA", "MixedCase", "\"MixedCase\""},
        {"ORA", "lower", "\"lower\""},
        {"ORA", "a\"b", "\"a\"\"b\""},
        {"ORA", "", "\"\""},
        {"ORA", "DATE", "\"DATE\""},
        {"ORA", "LEVEL", "\"LEVEL\""},
        {"ORA", "A@B", "\"A@B\""},
        {"ORA", "PUBLIC", "PUBLIC"},
        {"ORA", "DATES", "DATES"},
        {"SQL", "DATE", "DATE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteIdentifier(c.type, c.name), c.quoted) << c.type << " " << c.name;
}

// Reserved words as table and column names (order, key, user, desc) fail bare on ASE and SQL Server;
// ASE before 15.0 takes them in double quotes only.
TEST(SqlText, ReservedWordsDelimitedInTheDialectsForm) {
    struct Case {
        const char* type;
        int version;
        const char* name;
        const char* quoted;
    };
    const Case cases[] = {
        {"SQL", 20080, "order", "[order]"},
        {"SQL", 20080, "Key", "[Key]"},
        {"SQL", 20000, "user", "[user]"},
        {"SQL", 20080, "desc", "[desc]"},
        {"SQL", 20080, "public", "public"},
        {"SQL", 20080, "orders", "orders"},
        {"SYB", 150, "order", "[order]"},
        {"SYB", 157, "key", "[key]"},
        {"SYB", 125, "order", "\"order\""},
        {"SYB", 119, "desc", "\"desc\""},
        {"SYB", 125, "my \"x", "\"my \"\"x\""},
        {"SYB", 125, "plain", "plain"},
        {"SYB", 0, "user", "[user]"},
        {"SYB", 150, "at", "[at]"},
        {"SQL", 20080, "at", "at"},
        {"ORA", 0, "ORDER", "\"ORDER\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteIdentifier(c.type, c.name, c.version), c.quoted) << c.type << c.version << " " << c.name;
    EXPECT_TRUE(QuotesInDoubleQuotes("SYB", 125));
    EXPECT_FALSE(QuotesInDoubleQuotes("SYB", 150));
    EXPECT_FALSE(QuotesInDoubleQuotes("SQL", 20000));
}

TEST(SqlText, UseLineOnlyForAseAndSqlServer) {
    EXPECT_EQ(UseDatabaseSql("SYB125", "pubs2", 125), "use pubs2");
    EXPECT_EQ(UseDatabaseSql("SQL", "my db]", 20050), "use [my db]]]");
    // ASE 12.5 takes no brackets.
    EXPECT_EQ(UseDatabaseSql("SYB125", "Sales-2024", 125), "use \"Sales-2024\"");
    EXPECT_EQ(UseDatabaseSql("SYB150", "order", 150), "use [order]");
    EXPECT_EQ(UseDatabaseSql("ORA", "x", 0), "");
    EXPECT_EQ(UseDatabaseSql("REP", "x", 0), "");
    EXPECT_EQ(UseDatabaseSql("SQL", "", 0), "");
}

TEST(SqlText, ConnectionStringValues) {
    EXPECT_EQ(ConnectionStringValue("pubs2"), "pubs2");
    EXPECT_EQ(ConnectionStringValue("a;b"), "{a;b}");
    EXPECT_EQ(ConnectionStringValue("x}y"), "{x}}y}");
    EXPECT_EQ(ConnectionStringValue(" lead"), "{ lead}");
}

// An object's owner per kind and version: the schema on SQL Server 2005 and later, where the owner
// id of sysobjects and systypes is a schema id; a user elsewhere and when the version is unknown.
TEST(SqlText, OwnerRulePerKindAndVersion) {
    struct Case {
        const char* type;
        int version;
        const char* owner;
        const char* filter;
    } cases[] = {
        {"SQL", 20050, "schema_name(o.uid)", "schema_name(o.uid) = N'o''neil'"},
        {"SQL20080", 20080, "schema_name(o.uid)", "schema_name(o.uid) = N'o''neil'"},
        {"SQL", 20000, "user_name(o.uid)", "user_name(o.uid) = N'o''neil'"},
        {"SQL", 70, "user_name(o.uid)", "user_name(o.uid) = N'o''neil'"},
        {"SQL", 0, "user_name(o.uid)", "user_name(o.uid) = N'o''neil'"},
        {"SYB", 157, "user_name(o.uid)", "user_name(o.uid) = 'o''neil'"},
        {"SYB", 20050, "user_name(o.uid)", "user_name(o.uid) = 'o''neil'"},
        {"REP", 0, "user_name(o.uid)", "user_name(o.uid) = 'o''neil'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectOwnerSql(c.type, c.version, "o.uid"), c.owner) << c.type << c.version;
        EXPECT_EQ(ObjectOwnerIsSql(c.type, c.version, "o.uid", "o'neil"), c.filter) << c.type << c.version;
        EXPECT_EQ(OwnerIsSchema(c.type, c.version), std::string(c.owner).rfind("schema", 0) == 0);
    }
}

// A read standing in another database finds the owner's id in the object's own catalogue.
TEST(SqlText, OwnerIdLookedUpInTheObjectsDatabase) {
    EXPECT_EQ(ObjectOwnerIdSql("SQL", 20050, "[my db]", "o'k"),
              "(select schema_id from [my db].sys.schemas where name = N'o''k')");
    EXPECT_EQ(ObjectOwnerIdSql("SQL", 20000, "[my db]", "dbo"),
              "(select uid from [my db]..sysusers where name = N'dbo')");
    EXPECT_EQ(ObjectOwnerIdSql("SYB", 157, "sales", "dbo"),
              "(select uid from sales..sysusers where name = 'dbo')");
    EXPECT_EQ(ObjectOwnerIdSql("SQL", 20080, "", "dbo"),
              "(select schema_id from sys.schemas where name = N'dbo')");
}

// Defaults and rules made by create default and create rule, never told by the words of their text.
TEST(SqlText, CreatedDefaultsAndRulesByTheCatalogue) {
    struct Case {
        const char* type;
        const char* text;
        bool declared;
    } cases[] = {
        {"SYB", "DEFAULT  'N'", true},
        {"SYB", "DEFAULT 'create me'", true},
        {"SYB", "create default d as 0", false},
        {"SYB", "CREATE DEFAULT d AS 0", false},
        {"SYB", "/* zero */ create default d as 0", false},
        {"SQL", "((0))", true},
        {"SQL", "('create')", true},
        {"SQL", "create default d as 0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDeclaredDefaultText(c.type, c.text), c.declared) << c.type << c.text;
    EXPECT_EQ(CreatedDefaultSql("SYB", "a", "b.text"), "upper(ltrim(b.text)) not like 'DEFAULT%'");
    EXPECT_EQ(DeclaredDefaultSql("SYB", "", "t.text"), "upper(ltrim(t.text)) like 'DEFAULT%'");
    EXPECT_EQ(CreatedDefaultSql("SQL", "a", "b.text"), "a.parent_obj = 0");
    EXPECT_EQ(CreatedRuleSql("SYB", "a"),
              "not exists (select 1 from sysconstraints k where k.constrid = a.id)");
    EXPECT_EQ(CreatedRuleSql("SQL", "a"), "");
}

// "drop index" names an index on its table's schema from SQL Server 2005 on.
TEST(SqlText, DropIndexTargetPerKindAndVersion) {
    EXPECT_EQ(DropIndexTarget("SQL", 20050, "staging", "orders", "ix_o"), "ix_o ON staging.orders");
    EXPECT_EQ(DropIndexTarget("SQL", 20080, "st ag", "order", "ix"), "ix ON [st ag].[order]");
    EXPECT_EQ(DropIndexTarget("SQL", 20000, "staging", "orders", "ix_o"), "staging.orders.ix_o");
    EXPECT_EQ(DropIndexTarget("SYB", 157, "", "orders", "ix_o"), "orders.ix_o");
    EXPECT_EQ(DropIndexTarget("SYB", 125, "", "my t", "ix"), "\"my t\".ix");
}

// Each context quotes by its own rule: a literal doubles its quotes and is N'..' on SQL Server, so a
// name outside the database's code page is read as itself; a "--" comment keeps a name's line breaks
// inside it.
TEST(SqlText, EachContextQuotesByItsOwnRule) {
    const std::string report = "\xe6\x8a\xa5\xe8\xa1\xa8";
    EXPECT_EQ(SqlLiteral("SQL", report), "N'" + report + "'");
    EXPECT_EQ(SqlLiteral("SQL20080", "o'k"), "N'o''k'");
    EXPECT_EQ(SqlLiteral("SYB", "o'k"), "'o''k'");
    EXPECT_EQ(SqlLiteral("ORA", "O'K"), "'O''K'");
    EXPECT_EQ(ObjectNameLiteral("SQL", 20050, "dbo", report), "N'dbo.[" + report + "]'");
    EXPECT_EQ(ObjectNameLiteral("SYB", 157, "dbo", "p' drop table important --"),
              "'dbo.[p'' drop table important --]'");
    EXPECT_EQ(LineComment("dbo.[p\ndrop table important\r\n--]"), "-- dbo.[p\\ndrop table important\\n--]");
    EXPECT_EQ(LineComment("t\rgo", "----"), "----t\\ngo");
    EXPECT_EQ(CommentLines({"create table [a", "go]"}),
              (std::vector<std::string>{"-- create table [a", "-- go]"}));
}

// isql prints a NULL as "NULL": a marked expression tells it from a value "NULL", and the mark keeps a
// value's own leading blank while the column's padding goes.
TEST(SqlText, ANullMarkedCellIsToldFromTheTextNull) {
    EXPECT_EQ(ClientNullMarkedSql("col_name(s.id,s.key1)"),
              "case when col_name(s.id,s.key1) is null then null else '=' + col_name(s.id,s.key1) end");
    const struct {
        const char* cell;
        std::optional<std::string> value;
    } cases[] = {
        {"NULL      ", std::nullopt}, {"=NULL     ", "NULL"}, {"=EU^WEST  ", "EU^WEST"},
        {"= lead    ", " lead"},      {"=         ", ""},     {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClientNullMarkedValue(c.cell), c.value) << c.cell;
}
