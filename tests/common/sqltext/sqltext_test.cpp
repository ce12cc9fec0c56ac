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

TEST(SqlText, UseLineOnlyForAseAndSqlServer) {
    EXPECT_EQ(UseDatabaseSql("SYB125", "pubs2"), "use pubs2");
    EXPECT_EQ(UseDatabaseSql("SQL", "my db]"), "use [my db]]]");
    EXPECT_EQ(UseDatabaseSql("ORA", "x"), "");
    EXPECT_EQ(UseDatabaseSql("REP", "x"), "");
    EXPECT_EQ(UseDatabaseSql("SQL", ""), "");
}

TEST(SqlText, ConnectionStringValues) {
    EXPECT_EQ(ConnectionStringValue("pubs2"), "pubs2");
    EXPECT_EQ(ConnectionStringValue("a;b"), "{a;b}");
    EXPECT_EQ(ConnectionStringValue("x}y"), "{x}}y}");
    EXPECT_EQ(ConnectionStringValue(" lead"), "{ lead}");
}

TEST(SqlText, PlsqlBlockStartByItsFirstWords) {
    struct Case {
        const char* line;
        bool block;
    };
    const Case cases[] = {
        {"declare", true},
        {"  BEGIN", true},
        {"Begin\tnull; end;", true},
        {"create or replace procedure p is", true},
        {"CREATE FUNCTION f return number is", true},
        {"create or replace package body pk as", true},
        {"create trigger t before insert on x", true},
        {"create or  replace type tp as object (a number);", true},
        {"create table procedure (a int);", false},
        {"create or replace view v as select 1 from dual;", false},
        {"create or replace", false},
        {"beginning_balance := 0;", false},
        {"select 'begin' from dual;", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PlsqlBlockStart(c.line), c.block) << c.line;
}
