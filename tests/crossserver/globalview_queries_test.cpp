// The global view's object queries, owner and object lists, the scripts built per server and the
// column total, compared as exact text.
#include <gtest/gtest.h>

#include "crossserver/globalviewqueries.h"

namespace {

using Lines = std::vector<std::string>;

std::string Text(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(GlobalViewObjectQuery, BranchesPerOptionAndKind) {
    struct Case {
        std::string kind, option, code, owner, object;
        std::string text;
    } cases[] = {
        {"SYB", "Alias", "", "Alias", "j%",
         "select 'user'=suser_name(a.suid),'aliased_to'=user_name(b.uid)\nfrom sysalternates a, sysusers "
         "b\n"
         "where suser_name(a.altsuid) is not NULL\nand a.altsuid = b.suid\nand suser_name(a.suid)  like "
         "'j%'\n"},
        {"SYB", "Alias", "", "AliasedTo", "dbo",
         "select 'user'=suser_name(a.suid),'aliased_to'=user_name(b.uid)\nfrom sysalternates a, sysusers "
         "b\n"
         "where suser_name(a.altsuid) is not NULL\nand a.altsuid = b.suid\nand user_name(b.uid)  = 'dbo'\n"
         "and suser_name(a.suid) is not null\n"},
        // The data size counts the data files alone; the database name is delimited where it must be.
        {"SQL", "Database", "", "", "order",
         "declare @i int, @j int\nselect @i=convert(bigint,sum(size))*8/1024 from [order]..sysfiles where "
         "status & 0x40 = "
         "0\n"
         "select @j=convert(bigint,sum(size))*8/1024 from [order]..sysfiles where status & 0x40  = 0x40\n"
         "select 'datasize_MB'=@i,'logsize_MB'=@j\n"},
        {"SQL", "DBOwner", "", "", "pub%",
         "use master\ngo\nselect 'dbowner'=convert(nvarchar(128),suser_sname(d.sid))\nfrom sysdatabases "
         "d\nwhere 1=1\n"
         "and d.name  like 'pub%'\n"},
        {"SYB", "DBOption", "", "Option", "select into ",
         "select d.name from master..sysdatabases d,master..spt_values v\n"
         "where d.status & v.number = v.number and v.name = 'select into '\n"},
        {"SYB", "Group", "", "", "o'brien%",
         "select distinct 'group'=name from sysusers \nwhere name  like 'o''brien%'\n"},
        {"ORA", "Index", "I", "SCOTT", "PK_EMP",
         // The index's own row: no join with the objects of its table, one per partition.
         "select di.index_name index_name ,di.table_name table_name\nfrom all_indexes di \n"
         "where di.index_name = 'PK_EMP'\n"},
        {"SQL", "Login", "", "", "sa", "select 'login'=name from master..syslogins\nwhere name = N'sa'\n"},
        {"ORA", "Package Body", "PB", "HR", "PKG",
         "select distinct name packageBody_name\nfrom all_source\nwhere owner = 'HR'\n"
         "and type = 'PACKAGE BODY' \nand name ='PKG'\n"},
        {"ORA", "Role", "", "", "DBA", "select role role_name from dba_roles\nwhere role ='DBA'\n"},
        {"ORA", "Synonym", "SY", "PUBLIC", "EMP",
         // A synonym over a database link has no local target: it is found all the same.
         "SELECT distinct ds.SYNONYM_NAME \nfrom all_synonyms ds\nwhere ds.OWNER = 'PUBLIC'\n"
         "and ds.SYNONYM_NAME = 'EMP'\n"},
        // Outside the Alias, Database, DBOwner and Group texts "%" is a plain character.
        {"SYB", "Table", "U", "dbo", "a%b",
         "select 'table'=name from sysobjects where type = "
         "'U' \nand name ='a%b'\n"},
        {"ORA", "Table", "U", "O'NEIL", "T",
         "select distinct dt.table_name\nfrom all_all_tables dt\nwhere dt.OWNER = 'O''NEIL'\n"
         "and dt.table_name ='T'\n"},
        {"SQL", "User", "", "", "guest",
         "select 'user'=du.name\nfrom master..syslogins dl,sysusers du\nwhere du.sid "
         "*= dl.sid \n"
         "and du.uid < 16383 and du.uid > 0\nand du.name =N'guest'\n"},
        {"ORA", "View", "V", "SYS", "V$X",
         "select distinct view_name\nFrom all_views\nwhere owner = 'SYS'\nand view_name ='V$X'\n"},
        // No text for the kind: matched, nothing to run.
        {"ORA", "Login", "", "", "x", ""},
        {"ORA", "DBOption", "", "Database", "x", ""},
    };
    for (const Case& c : cases) {
        const GlobalViewObjectScript s =
            GlobalViewObjectQuery(c.kind, 0, c.option, c.code, c.owner, c.object);
        EXPECT_TRUE(s.matched) << c.kind << " " << c.option;
        EXPECT_EQ(Text(s.lines), c.text) << c.kind << " " << c.option;
    }
}

TEST(GlobalViewObjectQuery, WorkTablesTotalsAndUnmatchedWords) {
    // ASE's database sizes go through a work table of the session's own; the total row stays. The
    // usages count pages of the server's own size from 12.5 on.
    const GlobalViewObjectScript db = GlobalViewObjectQuery("SYB", 157, "Database", "", "", "pubs2");
    EXPECT_TRUE(db.keepTotal);
    EXPECT_EQ(db.lines.front(),
              "select 'dbname'=d.name,'data'=sum(u.size)/(1048576/@@maxpagesize),'log'=convert(int,'0') "
              "into #gvtemp1");
    EXPECT_EQ(GlobalViewObjectQuery("SYB", 119, "Database", "", "", "pubs2").lines.front(),
              "select 'dbname'=d.name,'data'=sum(u.size)/512,'log'=convert(int,'0') into #gvtemp1");
    EXPECT_EQ(db.lines.back(), "drop table #gvtemp1");
    EXPECT_EQ(Text(db.lines).find("tempdb"), std::string::npos);
    EXPECT_TRUE(GlobalViewObjectQuery("ORA", 0, "Tablespace", "", "", "USERS").keepTotal);
    EXPECT_FALSE(GlobalViewObjectQuery("SYB", 0, "Login", "", "", "sa").keepTotal);
    // The option spells the status bits, starting from an empty text.
    const Lines opt = GlobalViewObjectQuery("SQL", 0, "DBOption", "", "Database", "pubs").lines;
    ASSERT_GT(opt.size(), 3u);
    EXPECT_EQ(opt[1], "select @s=''");
    EXPECT_EQ(opt[2], "select @i=status from master..sysdatabases where name  = 'pubs'");
    EXPECT_EQ(opt.back(), "select 'dboption'=@s ");
    // A padded option word takes no branch tested on the word; the object code still decides.
    EXPECT_FALSE(GlobalViewObjectQuery("SYB", 0, " Table", "", "", "t").matched);
    EXPECT_TRUE(GlobalViewObjectQuery("ORA", 0, " Sequence ", "SQ", "HR", "S1").matched);
    EXPECT_FALSE(GlobalViewObjectQuery("SYB", 0, "Configuration", "", "", "x").matched);
}

TEST(GlobalViewLists, OwnersAndObjects) {
    EXPECT_EQ(GlobalViewOwnerList("REP", 0, "TableReplication", "", "").items,
              (Lines{"Source_Table", "Replicate_Table", "Source_TableAll", "Replicate_TableAll"}));
    EXPECT_EQ(GlobalViewOwnerList("SQL", 0, "DBOption", "", "pubs").items, (Lines{"Database", "Option"}));
    EXPECT_EQ(Text(GlobalViewOwnerList("SYB", 157, "Table", "U", "select").query),
              "use [select]\ngo\nselect distinct user_name(o.uid) from sysobjects o\n"
              "where o.type = 'U'\n");
    EXPECT_EQ(GlobalViewOwnerList("SYB", 157, "Index", "I", "pubs2").query.back(),
              ",sysindexes i where o.id = i.id and o.type = 'U' ");
    EXPECT_EQ(Text(GlobalViewOwnerList("ORA", 0, "View", "V", "").query),
              "select distinct owner\nFrom all_views\n");
    EXPECT_TRUE(GlobalViewOwnerList("ORA", 0, "Role", "", "").query.empty());

    EXPECT_EQ(Text(GlobalViewObjectList("SYB", 157, "Procedure", "P", " dbo ", "pubs2").query),
              "select name from pubs2..sysobjects where type = 'P'\nand "
              "user_name(uid)='dbo'\n");
    EXPECT_EQ(GlobalViewObjectList("SYB", 157, "Index", "I", "dbo", "pubs2").query[1],
              "from pubs2..sysindexes di,pubs2.. sysobjects o");
    EXPECT_EQ(Text(GlobalViewObjectList("ORA", 0, "Materialized View", "MV", "O'X", "").query),
              "select mview_name\nfrom all_mviews\nwhere owner = 'O''X'\n");
    const GlobalViewList option = GlobalViewObjectList("SYB", 0, "DBOption", "", "Option", "");
    EXPECT_EQ(option.caption, "Select Option");
    EXPECT_EQ(option.query.back(), "and number in (4,8,512,1024,2048,4096)");
    const GlobalViewList all =
        GlobalViewObjectList("REP", 0, "TableReplication", "", "Replicate_TableAll", "");
    EXPECT_TRUE(all.registeredAse && all.allFirst);
    EXPECT_EQ(all.caption, "Select Replicate DS ");
    EXPECT_EQ(GlobalViewObjectList("REP", 0, "ReplicationFlow", "", "Source_DB", "").caption,
              "Type Database Name");
    EXPECT_TRUE(GlobalViewObjectList("REP", 0, "ReplicationFlow", "", "AnySide_DS", "").registeredAse);
    EXPECT_EQ(Text(GlobalViewObjectList("SQL", 0, "Alias", "", "AliasedTo", "pubs").query),
              "use pubs\ngo\nselect name from sysusers\nwhere uid != 0 and uid <= 16383\n");
}

// A total adds every number exactly, at the scale of the column's finest one; a cell that is no
// number is said, not skipped unseen; empty cells and NULL hold no value.
TEST(GlobalViewTotal, EveryNumberAtItsScaleAndWhatIsNoNumberSaid) {
    struct Case {
        std::vector<std::string> cells;
        std::string shown;
    };
    const Case cases[] = {
        {{"100", "500", "32767.9844"}, "33367.9844"},
        {{"0.9844", "0.5", "1.25"}, "2.7344"},
        {{"0.1", "0.2"}, "0.3"},
        {{"1.50", "2"}, "3.50"},
        {{"16777217", "1"}, "16777218"},
        {{"9223372036854775807", "9223372036854775807", "0.5"}, "18446744073709551614.5"},
        {{"1e3", "-5"}, "995"},
        {{"1.5E-3", "-1"}, "-0.9985"},
        {{"-0.25", "0.25"}, "0.00"},
        {{" 7 ", "", "NULL"}, "7"},
        {{}, "0"},
        {{"1.5", " 2.25 ", "NULL", "", "1,000", "abc"},
         "3.75\n2 values are not a number and not in the total: '1,000', 'abc'"},
        {{"1", "x1", "x2", "x3", "x4"},
         "1\n4 values are not a number and not in the total: 'x1', 'x2', 'x3' and 1 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(GlobalViewTotalText(c.cells), c.shown) << c.shown;
}

TEST(GlobalViewServerScripts, ConfigurationPerKindAndVersion) {
    struct Case {
        std::string kind;
        int version;
        std::string first, last;
    } cases[] = {
        {"SYB", 120,
         "select 'parameter'=b.name,'defvalue'=convert(char(10),c.defvalue),"
         "'memory_used'=convert(char(10),c.memory_used),",
         "and b.name  like 'max%'"},
        {"SQL", 20000, "select 'parameter'=dv.name,'minimum'=dv.low,'maximum'=dv.high,",
         " and dv.name  like 'max%'"},
        // From 2005 by name (comment is the description), under the titles 2000 answers with.
        {"SQL", 20050,
         "select 'parameter'=convert(nvarchar(128),name),'minimum'=convert(varchar(30),minimum),"
         "'maximum'=convert(varchar(30),maximum),",
         "where name  like 'max%'"},
        // A value whole, however long (control_files).
        {"ORA", 102, "select name parameter,value,", "where name  like 'max%'"},
    };
    for (const Case& c : cases) {
        const Lines l = GlobalViewConfigurationScript(c.kind, c.version, " like 'max%'");
        ASSERT_FALSE(l.empty()) << c.kind << c.version;
        EXPECT_EQ(l.front(), c.first) << c.kind << c.version;
        EXPECT_EQ(l.back(), c.last) << c.kind << c.version;
    }
    EXPECT_EQ(GlobalViewConfigurationScript("SYB", 120, " = 'x'")[3], "where b.config = c.config ");
    EXPECT_EQ(GlobalViewConfigurationScript("SYB", 125, " = 'x'")[3],
              "where b.config = c.config and b.parent != 19 and b.config != 19");
}

TEST(GlobalViewServerScripts, ReplicationServerOptionsOnTheRssd) {
    const Lines flow = RssdOptionScript("ReplicationFlow", "AnySide_DS", "rep_rssd", "REP1", "SYB%", 150);
    EXPECT_EQ(flow[0], "use rep_rssd");
    EXPECT_EQ(flow[1], "go");
    EXPECT_EQ(flow[9], "and (r.dsname  like 'SYB%' or pp.dsname   like 'SYB%')");
    EXPECT_EQ(flow[flow.size() - 2], "and (r.dsname  like 'SYB%' or p.dsname  like 'SYB%')");
    EXPECT_EQ(flow.back(), "order by 1");
    // No filter line for a kind the list does not offer.
    EXPECT_EQ(RssdOptionScript("ReplicationFlow", "x", "rep_rssd", "REP1", "a", 150).size(),
              flow.size() - 2);

    const Lines source =
        RssdOptionScript("TableReplication", "Source_Table", "rep_rssd", " REP1 ", "auth%", 150);
    EXPECT_EQ(source[3], "from rep_rssd..rs_objects o, rep_rssd..rs_databases d,rep_rssd..rs_sites s");
    EXPECT_EQ(source[source.size() - 2], "and s.name ='REP1'");
    EXPECT_EQ(source.back(), "and o.phys_tablename  like 'auth%'");
    EXPECT_EQ(RssdOptionScript("TableReplication", "Source_TableAll", "rep_rssd", "REP1", "", 150).back(),
              "and s.name ='REP1'");
    EXPECT_EQ(
        RssdOptionScript("TableReplication", "Replicate_TableAll", "rep_rssd", "REP1", "ALL", 150).back(),
        "and   o.dbid  = dd.dbid and o.prsid = ii.id  and type != 2");
    EXPECT_EQ(
        RssdOptionScript("TableReplication", "Replicate_TableAll", "rep_rssd", "REP1", "SYB2", 150).back(),
        "and  d.dsname   = 'SYB2'");
    EXPECT_EQ(RssdOptionScript("TableReplication", "", "rep_rssd", "REP1", "x", 150),
              (Lines{"use rep_rssd", "go"}));

    EXPECT_NE(
        RssdOptionScript("Configuration", "", "rep_rssd", "REP1", "%", 125)[2].find(",comment into #xx "),
        std::string::npos);
    EXPECT_NE(
        RssdOptionScript("Configuration", "", "rep_rssd", "REP1", "%", 126)[2].find(",comments into #xx "),
        std::string::npos);
    // A database name from the Replication Server's answer goes in only as a plain name.
    EXPECT_TRUE(RssdOptionScript("Configuration", "", "rssd;drop", "REP1", "%", 126).empty());
    EXPECT_EQ(RssdNameOfLine(" RSSD1 ~rep_rssd "),
              std::make_pair(std::string("RSSD1"), std::string("rep_rssd")));
    EXPECT_FALSE(RssdNameOfLine("RSSD1"));
    EXPECT_FALSE(RssdNameOfLine("a~b~c"));
}

TEST(GlobalViewServerScripts, SqlServerSpaceAndOracleMemory) {
    EXPECT_EQ(
        Text(DbSpaceDatabaseScript(20050, "my db")),
        "declare @totsize int, @dsize int , @dused int , @lsize int , @lfree int\n"
        "select @dsize=convert(bigint,sum(size))*8/1024 from [my db]..sysfiles where status & 0x40 = 0\n"
        "select @lsize=convert(bigint,sum(size))*8/1024 from [my db]..sysfiles where status & 0x40 = 0x40\n"
        "select @dused=convert(bigint,sum(used))*8/1024 from [my db]..sysindexes where indid in (0,1,255)\n"
        "select @dsize+@lsize,@dsize,@dsize-@dused,@lsize\n");
    DbSpaceSums sums;
    for (const char* line : {"120~100~40~20", "30~20~x~10", "~1~1~1", "5000000000~5000000000~0~0"})
        AddDbSpaceLine(sums, line);
    EXPECT_EQ(
        DbSpaceTotalScript(sums),
        Lines{"select 'total_MB'=5000000150,'datasize_MB'=5000000120,'datafree_MB'=40,'logsize_MB'=30"});
    const Lines memory = OracleMemoryScript();
    EXPECT_EQ(memory[0], "set serveroutput on");
    // An instance without a java or large pool reads 0 for it: no group by, so a sum over no rows
    // is still one row and the block never fails with ORA-01403.
    EXPECT_EQ(memory[3], "select nvl(round(sum(bytes)/1024/1024,0),0) into i from v$sgastat");
    EXPECT_EQ(memory[4], "where pool is null and name = 'buffer_cache';");
    EXPECT_EQ(memory[9], "select nvl(round(sum(bytes)/1024/1024,0),0) into l from v$sgastat");
    EXPECT_EQ(memory[10], "where pool = 'java pool';");
    EXPECT_EQ(memory[14], "where pool = 'shared pool';");
    for (const std::string& line : memory) EXPECT_EQ(line.find("group by"), std::string::npos) << line;
    EXPECT_EQ(memory.back(), "end;");
    EXPECT_EQ(memory.size(), 17u);
}

}  // namespace
