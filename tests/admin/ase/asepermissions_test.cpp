/*
 * Holds the permission window's SQL and its choices to exact text, without a server. The filters
 * first pick a case, and the case decides which conditions are added to two selects that fill two
 * work tables in tempdb, one with grants and one with granted columns. An update then carries
 * columns and grant option over, and a report or a list reads the result. The lines read back
 * become held grants, which are thinned out for display. The steps share the work tables by name,
 * so the names given to the query and to the report have to be the same.
 */
#include "admin/ase/asepermissions.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Ends each line with a newline, so that expected texts can be put together from pieces that end
// in one as well.
std::string Joined(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST(ChooseGetCase, FollowsTheFilters) {
    struct Case {
        AsePermissionFilter f;
        AseGetCase expected;
    };
    // The filter's fields are owner, object type, object and grantee. With a grantee, the object
    // "ALL" counts as a choice and leads to the same case as a named table; without a grantee the
    // query reports on the object, or on the owner if no object is given. Without an owner there
    // is no query, whatever else is filled. The type Column is a case of its own.
    const std::vector<Case> cases = {
        {{"dbo", "Table", "titles", "guest"}, AseGetCase::ObjectGrants},
        {{"dbo", "Table", "ALL", "guest"}, AseGetCase::ObjectGrants},
        {{"dbo", "Table", "titles", ""}, AseGetCase::ObjectReport},
        {{"dbo", "View", "", ""}, AseGetCase::OwnerReport},
        {{"dbo", "", "", "guest"}, AseGetCase::GranteeReport},
        {{"", "Table", "", "guest"}, AseGetCase::None},
        {{"dbo", "Column", "titles", "guest"}, AseGetCase::ColumnReport},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The rows have no names, so the trace gives the index of the failing one.
        SCOPED_TRACE(i);
        EXPECT_EQ(ChooseGetCase(cases[i].f), cases[i].expected);
    }
}

// The part of the grant select that the cases share. It ends in an open where clause, so a case
// adds its conditions as further "and" lines. 'XXX' fills the column name, converted to 255
// characters so that a real name fits when the table is updated later.
const std::string kGrantSelect =
    "--perqry\n"
    "select convert(char(5),o.type) ObjType,convert(char(3),p.protecttype) WithGrantOption,\n"
    "'ColumnName'=convert(varchar(255),'XXX'),\n"
    "'grantor'=convert(varchar(255),user_name(p.grantor)),\n"
    "'grantedto'=convert(varchar(255),user_name(p.uid)),convert(char(30),v.name) "
    "PermType,p.action,p.id,p.uid,\n"
    "'ToWhom'=convert(varchar(255),user_name(p.uid)),'ObjName'=convert(varchar(255),object_name(p.id))\n"
    "into tempdb..g\n"
    "from sysprotects p,sysobjects o,master..spt_values v\n"
    "where 1=1\n"
    "and p.id = o.id \n"
    "and v.type = 'T' and p.action = v.number \n"
    "and p.protecttype in (0,1)\n"
    "and user_name(o.uid) ='dbo'\n";

// The column half. sysprotects keeps the columns of a grant as a bit map; joining the number rows
// turns it into one row per column, with v.low choosing the byte and v.high the bit in it. Number
// 0 is left out because it is no column.
const std::string kColumnSelect =
    "--permcolqry\n"
    "select 'tgrantor'=convert(varchar(255),user_name(o.uid)),'taction'=p.action,"
    "'tgrantedto'=convert(varchar(255),user_name(p.uid)),\n"
    "'tColumnName' = convert(varchar(255),col_name(p.id,v.number)),o.name\n"
    "into tempdb..c\n"
    "from sysprotects p,sysobjects o,master..spt_values v\n"
    "where 1=1\n"
    "and p.id = o.id \n"
    "and v.type = 'P'\n"
    "and p.protecttype in (0,1)\n"
    "and user_name(o.uid)  ='dbo'\n"
    "and convert(tinyint,substring(p.columns,v.low,1)) & v.high != 0 \n"
    "and v.number != 0 \n";

TEST(AsePermissionQuerySql, CasesAddTheirConditionsToBothSelects) {
    struct Case {
        AseGetCase c;
        AsePermissionFilter f;
        std::string type, cond;
    };
    // "ALL" drops the condition on the object and keeps the one on the grantee. An empty type adds
    // no type line, so OwnerReport spans the types. The quote in o'brien is doubled inside
    // user_id.
    const std::vector<Case> cases = {
        {AseGetCase::ObjectGrants,
         {"dbo", "Table", "titles", "o'brien"},
         "and o.type = 'U'\n",
         "and object_name(p.id)='titles'\nand p.uid = user_id('o''brien')\n"},
        {AseGetCase::ObjectGrants,
         {"dbo", "Procedure", "ALL", "guest"},
         "and o.type = 'P'\n",
         "and p.uid = user_id('guest')\n"},
        {AseGetCase::ObjectReport,
         {"dbo", "View", "v1", ""},
         "and o.type = 'V'\n",
         "and object_name(p.id) = 'v1'\nand user_name(o.uid) ='dbo'\n"},
        {AseGetCase::OwnerReport, {"dbo", "", "", ""}, "", "and user_name(o.uid) ='dbo'\n"},
        {AseGetCase::GranteeReport,
         {"dbo", "", "", "guest"},
         "",
         "and user_name(p.uid)='guest'\nand user_name(o.uid) ='dbo'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        // Both selects must end in the same conditions. If one were narrower, the report would
        // miss columns or show grants without them.
        EXPECT_EQ(Joined(AsePermissionQuerySql(c.c, c.f, {"g", "c"})),
                  kGrantSelect + c.type + c.cond + kColumnSelect + c.type + c.cond);
    }
    // No case, no SQL: the caller gets an empty list and not a select without conditions.
    EXPECT_TRUE(AsePermissionQuerySql(AseGetCase::None, {}).empty());
}

TEST(AsePermissionQuerySql, ColumnReportSelectsNoGrantRows) {
    const Lines s = AsePermissionQuerySql(AseGetCase::ColumnReport, {"dbo", "Column", "", "guest"});
    EXPECT_EQ(s[5], "into tempdb..testtbl");
    // select into creates the table even if no row qualifies. With 1=2 the grant table exists but
    // is empty, so later steps can read it without an error.
    EXPECT_EQ(s[7], "where 1=2");
    EXPECT_EQ(s[8], "--permcolqry");
    // The column half alone carries the filter here, and a column belongs to a user table, hence
    // type U. The places are counted from the end because the select before them is long.
    EXPECT_EQ(s[s.size() - 3], "and o.type = 'U'");
    EXPECT_EQ(s[s.size() - 2], "and user_name(p.uid)='guest'");
    EXPECT_EQ(s.back(), "and user_name(o.uid)='dbo'");
}

TEST(AsePermissionReport, ColumnGrantsMatchTheirOwnObject) {
    const Lines u = AsePermissionUpdateSql();
    // A column row belongs to a grant if grantor, action, grantee and object name agree. Without
    // the name, a select granted on two tables would take over the columns of the other one.
    EXPECT_EQ(u[3], "where grantor = tgrantor and action = taction");
    EXPECT_EQ(u[4], "and grantedto = tgrantedto and ObjName = name");
    // This comes last: rows whose option is still the raw '1' are turned into NO after the other
    // updates have run.
    EXPECT_EQ(u.back(), "update tempdb..testtbl set WithGrantOption= 'NO' where WithGrantOption = '1'");
    EXPECT_EQ(u.size(), 23u);
    // The *= outer joins keep grants that have no column row, such as one on a whole table. A
    // plain join would drop them from the report.
    EXPECT_EQ(Joined(AsePermissionReportSql({"g", "c"})),
              "select ObjType,'Permission'=SubString(t.PermType,1,15),'ObjectName'=t.ObjName,\n"
              "'Column'=tColumnName,t.WithGrantOption,t.grantedto,t.grantor,"
              "'UserType'=substring(ToWhom,1,30)\n"
              "from tempdb..g t,tempdb..c t1\n"
              "where t.ObjName *= t1.name\n"
              "and t.action *= t1.taction and t.grantedto *= t1.tgrantedto and t.grantor *= t1.tgrantor\n"
              "order by 7,3\n");
    EXPECT_EQ(Joined(AseGrantListSql()),
              "select ObjType,PermType,ObjName,ColumnName,WithGrantOption,grantedto,grantor,ToWhom\n"
              "from tempdb..testtbl \norder by 2\n");
}

// Each grant keeps its object; the lists show a permission held on two columns as two rows, so a
// revoke takes both.
TEST(GrantRowsFromLines, EveryGrantWithItsObjectAndEachColumn) {
    // A line has eight fields split at ^: object type, permission, object, column, grant option,
    // grantee, grantor and kind of user. Four of them are kept. The update on titles has an empty
    // column, and that empty field must not shift the ones after it.
    const std::vector<HeldGrant> held = GrantRowsFromLines(
        {"Table^select^titles^title^NO^guest^dbo^USER", "Table^SELECT^titles^price^YES^guest^dbo^USER",
         "Table^update^titles^^YES^guest^dbo^USER", "Table^select^sales^title^NO^guest^dbo^USER"});
    EXPECT_EQ(held, (std::vector<HeldGrant>{{{"select", "title", "NO"}, "titles"},
                                            {{"SELECT", "price", "YES"}, "titles"},
                                            {{"update", "", "YES"}, "titles"},
                                            {{"select", "title", "NO"}, "sales"}}));
    // The display rows have no object, so select on title from titles and from sales become one:
    // four held grants, three rows. A revoke has to go by the held list, which still knows both
    // objects.
    EXPECT_EQ(DistinctGrantRows(held),
              (std::vector<GrantListRow>{
                  {"select", "title", "NO"}, {"SELECT", "price", "YES"}, {"update", "", "YES"}}));
}

TEST(AsePermissionWords, PerObjectType) {
    // ALL stands first and the rest follow by alphabet. A procedure has a single word and so needs
    // no ALL.
    EXPECT_EQ(AsePermissionWords("Column"), (Lines{"ALL", "references", "select", "update"}));
    EXPECT_EQ(AsePermissionWords("Procedure"), (Lines{"execute"}));
    EXPECT_TRUE(AsePermissionWords("").empty());
}

TEST(AseCommandPermissions, RevokeRowsAreNoGrantsAndNamesAreQuoted) {
    // protecttype in (0,1) keeps the grants and leaves out rows that record a revoke, which would
    // otherwise show as permissions held.
    EXPECT_EQ(Joined(AseCommandGrantsSql("a'b")),
              "select convert(varchar(255),v.name),convert(char(40),p.action) from sysprotects "
              "p,master..spt_values v\n"
              "where p.uid = user_id('a''b')\n"
              "and v.name like 'Create%' \n"
              "and p.action = v.number\n"
              "and p.protecttype in (0,1)\n"
              "order by 1\n");
    // Table and owner are trimmed before they are quoted, since a literal with a leading blank
    // would match no name.
    EXPECT_EQ(Joined(AseColumnNamesSql("  titles ", " dbo")),
              "select distinct 'Column'=convert(varchar(255),d2a.name)\n"
              "From syscolumns d2a,sysobjects c,systypes b\n"
              "where d2a.id = c.id and d2a.usertype = b.usertype\n"
              "and c.name ='titles'\n"
              "and user_name(c.uid) ='dbo'\n"
              "order by 1\n");
}

TEST(AseObjectNamesSql, ByTypeForTheTrimmedOwner) {
    struct Case {
        std::string type, where;
    };
    // Column lists tables, as the columns are picked from one of them afterwards. An empty or
    // unknown type gives 1=1, which filters nothing but keeps the where clause valid for the "and"
    // on the owner.
    for (const Case& c :
         {Case{"Table", "type = 'U' "}, Case{"Column", "type = 'U' "}, Case{"View", "type = 'V' "},
          Case{"Procedure", "type = 'P' "}, Case{"", "1=1"}, Case{"Other", "1=1"}}) {
        // The owner is trimmed first and its quote doubled after that: " o'k " becomes 'o''k'.
        EXPECT_EQ(Joined(AseObjectNamesSql(c.type, " o'k ")),
                  "Select 'name'=convert(varchar(255),name) from sysobjects where " + c.where +
                      "\nand user_name(uid) = 'o''k'\norder by 1\n")
            << c.type;
    }
}

}  // namespace
