// The select a copy reads a source with, per source: PostgreSQL's dates and times as the server's
// own text, SQLite's REAL values in 21 digits, each column under its own name and by its place.
#include "common/transfer/sourceselect.h"

#include <gtest/gtest.h>

namespace {

ColumnInfo Column(const char* name, int sqlType, const char* typeName) {
    ColumnInfo c;
    c.name = name;
    c.sqlType = sqlType;
    c.typeName = typeName;
    return c;
}

TEST(ExactSourceSelectTest, EachSourceReadAsItHoldsItsValues) {
    const std::vector<ColumnInfo> columns = {Column("id", 4, "int4"), Column("at", 93, "timestamptz"),
                                             Column("born", 91, "date"), Column("say \"hi\"", 8, "float8"),
                                             Column("id", 12, "varchar")};
    EXPECT_EQ(ExactSourceSelect("PostgreSQL", "select id, at, born, r, name as id from t order by id ;\n",
                                columns),
              "select c1 as \"id\",c2::text as \"at\",c3::text as \"born\",c4 as \"say \"\"hi\"\"\",c5 as \"id\" "
              "from (select id, at, born, r, name as id from t order by id\n) as velmora_source(c1,c2,c3,c4,c5)");
    EXPECT_EQ(ExactSourceSelect("SQLite", "select id, at, born, r, name as id from t", columns),
              "with velmora_source(c1,c2,c3,c4,c5) as (select id, at, born, r, name as id from t\n) select "
              "case when typeof(c1) = 'real' then printf('%!.20e', c1) else c1 end as \"id\","
              "case when typeof(c2) = 'real' then printf('%!.20e', c2) else c2 end as \"at\","
              "case when typeof(c3) = 'real' then printf('%!.20e', c3) else c3 end as \"born\","
              "case when typeof(c4) = 'real' then printf('%!.20e', c4) else c4 end as \"say \"\"hi\"\"\","
              "case when typeof(c5) = 'real' then printf('%!.20e', c5) else c5 end as \"id\" from velmora_source");
    // Nothing to change, or a source whose driver gives its values whole: the select as it is.
    EXPECT_EQ(ExactSourceSelect("PostgreSQL", "select name from t", {Column("name", 12, "varchar")}),
              "select name from t");
    EXPECT_EQ(ExactSourceSelect("Microsoft SQL Server", "select * from t", columns), "select * from t");
}

}  // namespace

namespace {

// The query as the SQL window runs it on SQLite: its own columns untouched, then each REAL in full;
// anything not one query as the scanner reads it is left to run as it is (empty).
TEST(SqliteExactSelectTest, OneQueryWrappedAnythingElseLeftAsItIs) {
    const std::string reals2 =
        "case when typeof(c1) = 'real' then printf('%!.20e', c1) end,"
        "case when typeof(c2) = 'real' then printf('%!.20e', c2) end";
    const struct {
        const char* statement;
        size_t columns;
        std::string wrapped;
    } cases[] = {
        {"select a, b from t order by a ;\n", 2,
         "with velmora_source(c1,c2) as (select a, b from t order by a\n) select c1,c2," + reals2 +
             " from velmora_source"},
        // A comment after the query stays out: it would take the closing bracket.
        {"  WITH x AS (select 1, 2)\nSELECT * FROM x -- the last line", 2,
         "with velmora_source(c1,c2) as (  WITH x AS (select 1, 2)\nSELECT * FROM x\n) select c1,c2," +
             reals2 + " from velmora_source"},
        {"values (1, 2.5);", 2,
         "with velmora_source(c1,c2) as (values (1, 2.5)\n) select c1,c2," + reals2 +
             " from velmora_source"},
        {"select ';' as \"a;b\", x /* ; */ from t -- ;\n;", 1,
         "with velmora_source(c1) as (select ';' as \"a;b\", x /* ; */ from t\n) select c1,"
         "case when typeof(c1) = 'real' then printf('%!.20e', c1) end from velmora_source"},
        {"select 1; select 2", 1, ""},
        {"select 1; -- done\nselect 2", 1, ""},
        {"pragma table_info(t)", 6, ""},
        {"explain select 1", 8, ""},
        {"insert into t values (1) returning *", 1, ""},
        {"selected_rows", 1, ""},
        {"select 'open", 1, ""},
        {"select 1 /* open", 1, ""},
        {"-- nothing but a comment", 1, ""},
        {"", 1, ""},
        {"select 1", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqliteExactSelect(c.statement, c.columns), c.wrapped) << c.statement;
}

}  // namespace
