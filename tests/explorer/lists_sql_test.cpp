// The list views' batches per server kind and version, compared as text: one table of cases.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "explorer/folders.h"
#include "explorer/lists.h"

namespace {

using Lines = std::vector<std::string>;

struct SqlCase {
    const char* lister;
    const char* kind;
    int version;
    std::string owner;
    std::string filter;
    Lines list;
    Lines owners;
};

ListArgs Args(const SqlCase& c) {
    ListArgs a;
    a.typePrefix = c.kind;
    a.database = "pubs2";
    a.owner = c.owner;
    a.ownerFilter = c.filter;
    a.typeWord = "type body";
    a.workSuffix = "t9";
    a.version = c.version;
    return a;
}

TEST(ListSql, BatchesPerKindVersionAndOwner) {
    const std::vector<SqlCase> cases = {
        {"ShowOraCheckConstraints",
         "ORA",
         92,
         "",
         "",
         {"select constraint_name,owner,table_name,",
          "nvl(delete_rule,'NORULE'),status,validated,search_condition,last_change", "from all_constraints",
          "where constraint_type = 'C'", "order by 1,2 ;"},
         {"select distinct owner from all_constraints", "where constraint_type = 'C'", "order by 1;"}},
        {"ShowOraCheckConstraints",
         "ORA",
         92,
         "SCOTT",
         "",
         {"select constraint_name,owner,table_name,",
          "nvl(delete_rule,'NORULE'),status,validated,search_condition,last_change", "from all_constraints",
          "where constraint_type = 'C'", "and owner = 'SCOTT'", "order by 1,2 ;"},
         {"select distinct owner from all_constraints", "where constraint_type = 'C'", "order by 1;"}},
        // The sequences' OwnerFilter line differs from their argument line.
        {"ShowOraSequences",
         "ORA",
         92,
         "",
         "HR",
         {"select ds.SEQUENCE_NAME,ds.SEQUENCE_OWNER,ds.MIN_VALUE,ds.MAX_VALUE,",
          "ds.INCREMENT_BY,ds.CYCLE_FLAG,ds.ORDER_FLAG,ds.CACHE_SIZE,ds.LAST_NUMBER,O.CREATED ",
          "from all_sequences ds,all_objects o where ds.sequence_owner = o.OWNER and sequence_name = "
          "o.OBJECT_NAME",
          "and o.object_type = 'SEQUENCE'", "and owner = 'HR'", "order by 1,2 ;"},
         {"select distinct sequence_owner", "from all_sequences", "order by 1 ;"}},
        {"ShowOraSequences",
         "ORA",
         92,
         "HR",
         "X",
         {"select ds.SEQUENCE_NAME,ds.SEQUENCE_OWNER,ds.MIN_VALUE,ds.MAX_VALUE,",
          "ds.INCREMENT_BY,ds.CYCLE_FLAG,ds.ORDER_FLAG,ds.CACHE_SIZE,ds.LAST_NUMBER,O.CREATED ",
          "from all_sequences ds,all_objects o where ds.sequence_owner = o.OWNER and sequence_name = "
          "o.OBJECT_NAME",
          "and o.object_type = 'SEQUENCE'", "and sequence_owner = 'HR'", "order by 1,2 ;"},
         {"select distinct sequence_owner", "from all_sequences", "order by 1 ;"}},
        {"ShowOraSynonyms",
         "ORA",
         102,
         "",
         "",
         {"SELECT ds.SYNONYM_NAME,ds.OWNER,ds.TABLE_OWNER,ds.TABLE_NAME,ds.DB_LINK,o.OBJECT_TYPE,o.CREATED,"
          "o.LAST_DDL_TIME MODIFIED",
          "from all_synonyms ds left join all_objects o",
          "on ds.db_link is null and ds.table_owner = o.OWNER and ds.TABLE_NAME = o.OBJECT_NAME",
          "and o.subobject_name is null and o.object_type not in ('PACKAGE BODY','TYPE BODY')", "where 1=1",
          "order by 1,2;"},
         {"select distinct owner from all_synonyms", "order by 1 ;"}},
        {"ShowOraObjects",
         "ORA",
         92,
         "",
         "",
         {"select OBJECT_NAME,OWNER,STATUS,CREATED,LAST_DDL_TIME LAST_MODIFIED",
          "from all_objects where object_type = 'TYPE BODY'", "order by 1,2 ;"},
         {"select distinct owner", "from all_objects where object_type = 'TYPE BODY'", "order by 1;"}},
        {"ShowOraUsersAll", "ORA", 92, "", "", {"select *", "from all_users du", "order by 1 ;"}, {}},
        // A quote in an owner is doubled.
        // Defaults made by create default, whatever their text opens with: on ASE not a column's
        // declared default (its DEFAULT clause), on SQL Server no table's; one row each.
        {"ShowDefaults",
         "SYB",
         150,
         "o'brien",
         "",
         {"select 'objname'=a.name,'owner'=user_name(a.uid),", "a.crdate",
          "from sysobjects a,syscomments b", "where a.id = b.id and a.type = 'D' and b.colid = 1",
          "and upper(ltrim(b.text)) not like 'DEFAULT%'", "and user_name(a.uid) = 'o''brien'",
          "order by 1"},
         {"select distinct user_name(a.uid)", "from sysobjects a,syscomments b",
          "where a.id = b.id and a.type = 'D' and b.colid = 1",
          "and upper(ltrim(b.text)) not like 'DEFAULT%'", "order by 1"}},
        {"ShowDefaults",
         "SQL",
         20050,
         "",
         "",
         {"select 'objname'=a.name,'owner'=schema_name(a.uid),", "a.crdate", "from sysobjects a",
          "where a.type = 'D' and a.parent_obj = 0", "order by 1"},
         {"select distinct schema_name(a.uid)", "from sysobjects a",
          "where a.type = 'D' and a.parent_obj = 0", "order by 1"}},
        // Rules made by create rule: ASE's check constraints are rule objects with a sysconstraints row.
        {"ShowRules",
         "SYB",
         157,
         "",
         "",
         {"select 'name'=a.name,'definition'=convert(varchar(254),b.text),",
          "a.crdate,'owner'=user_name(a.uid)", "from sysobjects a,syscomments b",
          "where a.id = b.id and a.type = 'R' and b.colid = 1",
          "and not exists (select 1 from sysconstraints k where k.constrid = a.id)"},
         {"select distinct user_name(a.uid)", "from sysobjects a,syscomments b",
          "where a.id = b.id and a.type = 'R' and b.colid = 1",
          "and not exists (select 1 from sysconstraints k where k.constrid = a.id)", "order by 1"}},
        {"ShowRules",
         "SQL",
         20000,
         "dbo",
         "",
         {"select 'name'=a.name,'definition'=convert(varchar(254),b.text),",
          "a.crdate,'owner'=user_name(a.uid)", "from sysobjects a,syscomments b",
          "where a.id = b.id and a.type = 'R' and b.colid = 1", "and user_name(a.uid) = N'dbo'"},
         {"select distinct user_name(a.uid)", "from sysobjects a", "where a.type = 'R'", "order by 1"}},
        // Name, owner, table on SQL Server too.
        {"ShowCheckConstraints",
         "SQL",
         20000,
         "",
         "",
         {"select "
          "'name'=object_name(c.constid),'owner'=user_name(o.uid),'table'=object_name(c."
          "id) ",
          "from sysconstraints c,sysobjects o",
          "where c.status&128 = 128 and c.id = o.id and o.type = 'U' "},
         {}},
        {"ShowFKeyConstraints",
         "SYB",
         125,
         "dbo",
         "",
         // Each key once, by its own ids: no join with sysindexes on an index number alone.
         {"select distinct 'constraint'=object_name(r.constrid,db_id('pubs2')),",
          "'owner'=user_name(o.uid),'table'=object_name(r.tableid,db_id('pubs2')),",
          "'references'=object_name(r.reftabid,db_id('pubs2'))",
          "from pubs2..sysreferences r,pubs2..sysobjects o", "where r.tableid = o.id ",
          "and user_name(o.uid) = 'dbo'", "order by 1,2 "},
         {"select distinct user_name(o.uid)", "from sysreferences r,sysobjects o",
          "where r.tableid = o.id ", "order by 1"}},
        // SQL Server 2008 takes the SQL Server form, not ASE's.
        // From 2005 an object's owner is its schema, filtered as such.
        {"ShowFKeyConstraints",
         "SQL",
         20080,
         "staging",
         "",
         {"select distinct 'constraint'=object_name(r.constid),",
          "'owner'=schema_name(o.uid),'table'=o.name,", "'references'=object_name(r.rkeyid)",
          "from sysreferences r,sysobjects o", "where r.fkeyid = o.id ",
          "and schema_name(o.uid) = N'staging'", "order by 1,2 "},
         {"select distinct schema_name(o.uid)", "from sysreferences r,sysobjects o",
          "where r.fkeyid = o.id ", "order by 1"}},
        {"ShowFKeyConstraints",
         "SQL",
         20000,
         "staging",
         "",
         {"select distinct 'constraint'=object_name(r.constid),",
          "'owner'=user_name(o.uid),'table'=o.name,", "'references'=object_name(r.rkeyid)",
          "from sysreferences r,sysobjects o", "where r.fkeyid = o.id ",
          "and user_name(o.uid) = N'staging'", "order by 1,2 "},
         {"select distinct user_name(o.uid)", "from sysreferences r,sysobjects o", "where r.fkeyid = o.id ",
          "order by 1"}},
        {"ShowFunctions",
         "SQL",
         20050,
         "",
         "",
         // Table-valued and CLR functions too.
         {"select 'name'=name,'owner'=schema_name(uid),crdate", "from pubs2..sysobjects ",
          "where type in ('FN','IF','TF','FS','FT') ", "order by name"},
         {"select distinct schema_name(uid)", "from sysobjects", "where type in ('FN','IF','TF','FS','FT')",
          "order by 1"}},
        {"ShowGroups",
         "SQL",
         20080,
         "",
         "",
         {"select name,create_date", "from sys.database_principals", "where type = 'R' ", "order by 1"},
         {}},
        {"ShowGroups",
         "SQL",
         20000,
         "",
         "",
         {"select distinct 'group'=name,gid from sysusers ", "where sid is null", "order by 1"},
         {}},
        {"ShowGroups", "SQL", 70, "", "", {"select * from tempdb..kvotemp11_t9 order by 1"}, {}},
        // One row per procedure.
        {"ShowProcedures",
         "SYB",
         150,
         "",
         "",
         {"select 'name'=name,'owner'=user_name(uid),crdate,pmode", "from sysobjects,tempdb..kvotemp2_t9",
          "where type = 'P'",
          "and statval = (case when sysstat2&256 = 256 then 256 when sysstat2&16 = 16 then 16 else 0 end)",
          "order by 1"},
         {"select distinct user_name(uid)", "from sysobjects", "where type = 'P'", "order by 1"}},
        {"ShowSysTables",
         "SYB",
         125,
         "",
         "",
         {"select distinct 'name'=o.name,'owner'=user_name(o.uid),"
          "'rowcount'=rowcnt(i.doampg)",
          "from sysobjects o,sysindexes i", "where o.type = 'S' and o.id = i.id and i.indid in (0,1)",
          "order by 1"},
         {}},
        {"ShowSysTables",
         "SYB",
         150,
         "",
         "",
         {"select distinct 'name'=o.name,'owner'=user_name(o.uid),"
          "'rowcount'=row_count(db_id(db_name()),o.id)",
          "from sysobjects o,sysindexes i", "where o.type = 'S' and o.id = i.id and i.indid in (0,1)",
          "order by 1"},
         {}},
        {"ShowUsers",
         "SQL",
         20000,
         "",
         "",
         {"select 'user'=du.name,", "'login'=dl.name,du.createdate ",
          "from master..syslogins dl,sysusers du where du.sid *= dl.sid ",
          "and du.uid < 16383 and du.uid > 0", "order by 1"},
         {}},
        {"ShowUsers",
         "SQL",
         20080,
         "",
         "",
         // One row per user, its roles in one cell.
         {"select u.name,",
          "'role'=stuff((select ',' + r.name from sys.database_role_members m, sys.database_principals r",
          "where m.member_principal_id = u.principal_id and r.principal_id = m.role_principal_id",
          "order by r.name for xml path(''), type).value('.','nvarchar(max)'),1,1,''),", "l.name as login",
          "from sys.database_principals u ", "left join sys.server_principals l on u.sid = l.sid  ",
          "where u.type <> 'R' ", "order by 1"},
         {}},
        {"ShowUserMessages",
         "SYB",
         150,
         "dbo",
         "",
         {"select error,'User'=user_name(uid),description from sysusermessages",
          "where user_name(uid) ='dbo'", "order by error  "},
         {"select distinct user_name(uid) from sysusermessages", "order by 1"}},
        {"ShowUserMessages",
         "SQL",
         20000,
         "dbo",
         "",
         // The user-defined messages in the connection's language, their text whole.
         {"select error,'Msg'=description from master..sysmessages",
          "where error > 50000 and msglangid = (select msglangid from master..syslanguages where langid = "
          "@@langid)",
          "order by error  "},
         {}},
        {"ShowTriggers",
         "SYB",
         150,
         "",
         "",
         {"select name,owner,deptable,crdate,status from tempdb..kvotemp1_t9", "order by 1 "},
         {"select distinct user_name(uid)", "from pubs2..sysobjects", "where type = 'TR'", "order by 1"}},
        {"ShowLogins",
         "SYB",
         125,
         "",
         "",
         {"select "
          "name,defaultdb,fullname,suid,'status'=lstat,createdate,passwdchange,totcpu,totio,'failedlogins'="
          "logincount",
          "from tempdb..temp_index_t9", "order by 1"},
         {}},
        {"ShowLogins",
         "SQL",
         70,
         "",
         "",
         {"select 'name'=name,'loginname'=loginname,",
          "'defaultdb'=dbname,'createdate'=accdate,totcpu,totio,denylogin from "
          "master..syslogins",
          "order by 1"},
         {}},
        {"ShowLogins",
         "SQL",
         20080,
         "",
         "",
         {"select name,default_database_name,type_desc,is_disabled,create_date,modify_date",
          "from sys.server_principals", "where type in ('U','S')", "order by 1"},
         {}},
        {"ShowConfiguration",
         "SYB",
         125,
         "",
         "",
         {"select "
          "'parameter'=b.name,'defvalue'=convert(char(10),c.defvalue),'memory_used'="
          "convert(char(10),c.memory_used),",
          "'config_value'=b.value,'run_value'=isnull(convert(char(60),c.value2),'0'),'ctype'=c.type",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.parent != 19 and b.config != 19", "and c.type is not NULL "},
         {}},
        {"ShowDatadevices",
         "SQL",
         20000,
         "",
         "",
         // In bigint: a device past 2 TB would overflow pages * 8 in an int (Msg 8115).
         {"select 'DevName'=d.name,'File'=convert(char(65),d.phyname),'Size_KB'=convert(bigint,d.size)*8",
          "from master..sysdevices d", "where d.cntrltype = 0 ", "order by d.name"},
         {}},
    };
    for (const SqlCase& c : cases) {
        SCOPED_TRACE(std::string(c.lister) + " " + c.kind + " " + std::to_string(c.version) + " " +
                     c.owner);
        const FolderList* list = FindFolderList(c.lister, c.kind, c.version);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ListViewSql(*list, Args(c)), c.list);
        EXPECT_EQ(OwnerQuerySql(*list, Args(c)), c.owners);
    }
}

// Tablespaces from their files: a full one, without a free extent, is listed too.
TEST(ListSql, OracleTablespacesListTheFullOnes) {
    const FolderList* list = FindFolderList("ShowOraTablespaces", "ORA", 102);
    ASSERT_NE(list, nullptr);
    const Lines sql = ListViewSql(*list, Args({"ShowOraTablespaces", "ORA", 102, "", "", {}, {}}));
    ASSERT_EQ(sql.size(), 26u);
    // The free percent from the bytes, of the most the files may grow to: a tablespace under half a
    // MB (size_mb 0) fails no list, an autoextending one is not listed as full.
    EXPECT_EQ(sql[0],
              "SELECT a.tablespace_name,a.size_mb,a.free_mb,case when a.max_bytes > 0 then "
              "round((a.max_bytes-a.size_bytes+a.free_bytes)*100/a.max_bytes,0) end FREE_PCT,a.max_mb,"
              "a.expired_mb EXPIRED_UNDO_MB");
    EXPECT_EQ(sql[7], "                FROM dba_data_files");
    // An undo tablespace's reusable extents are free for its next transactions: the expired ones, and
    // the unexpired ones where its retention is not guaranteed.
    EXPECT_EQ(sql[9], "               (SELECT tablespace_name,Sum(bytes) bytes,Sum(expired) expired FROM (SELECT "
                      "tablespace_name,bytes,0 expired FROM dba_free_space UNION ALL SELECT u.tablespace_name,"
                      "u.bytes,u.bytes FROM dba_undo_extents u WHERE u.status = 'EXPIRED' OR (u.status = "
                      "'UNEXPIRED' AND NOT EXISTS (SELECT 1 FROM dba_tablespaces g WHERE g.tablespace_name = "
                      "u.tablespace_name AND g.retention = 'GUARANTEE')))");
    EXPECT_EQ(sql[11], "        WHERE  d.tablespace_name = f.tablespace_name(+)) a");
    EXPECT_EQ(sql[12], "union all");
    EXPECT_EQ(sql.back(), "order by 1 ;");
}

// The batches that fill work tables, per version branch.
TEST(ListSql, WorkTableFillsPerVersion) {
    auto prepare = [](const char* lister, const char* kind, int version) {
        const FolderList* list = FindFolderList(lister, kind, version);
        EXPECT_NE(list, nullptr);
        ListArgs a;
        a.typePrefix = kind;
        a.workSuffix = "t9";
        Lines all;
        if (!list) return all;
        for (const Lines& batch : list->prepare)
            for (const std::string& l : ExpandListLines(batch, *list, a)) all.push_back(l);
        return all;
    };
    const Lines ase119 = prepare("ShowDatadevices", "SYB", 119);
    EXPECT_EQ(ase119[7], "'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216, '',d.mirrorname,''");
    EXPECT_EQ(ase119[0], "create table tempdb..kvotemp1_t9");
    const Lines ase125 = prepare("ShowDatadevices", "SYB", 125);
    EXPECT_EQ(ase125[7],
              "'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216, "
              "'',d.mirrorname,convert(char(10),d.status&16384) ");
    EXPECT_EQ(ase125.back(), "group by d.name");
    EXPECT_EQ(ase125[ase125.size() - 2], "and u.vstart between d.low and d.high");
    const Lines ase150 = prepare("ShowDatadevices", "SYB", 150);
    EXPECT_EQ(ase150[7],
              "'size'=((d.high-d.low)+1)/512,'vdevno'=d.vdevno, "
              "'',d.mirrorname,convert(char(10),d.status&16384)");
    EXPECT_EQ(ase150[ase150.size() - 2], "and u.vdevno = d.vdevno");
    // The space used counts usages in the server's own pages; a device's range in 2 KB pages.
    EXPECT_EQ(ase119[ase119.size() - 5], "select d.name,sum(u.size)/512");
    EXPECT_EQ(ase125[ase125.size() - 5], "select d.name,sum(u.size)/(1048576/@@maxpagesize)");

    EXPECT_EQ(prepare("ShowLogins", "SYB", 155)[2],
              "status,totcpu,totio,'lstat'='UnLocked',logincount,lastlogindate,lockdate");
    EXPECT_EQ(prepare("ShowLogins", "SYB", 119)[2], "status,totcpu,totio,'lstat'='UnLocked'");
    EXPECT_EQ(prepare("ShowLogins", "SQL", 20000).back(),
              "update tempdb..temp_index_t9 set lstat = 'Locked' where status = 2");
    const Lines dump = prepare("ShowDumpDevices", "SQL", 20000);
    EXPECT_EQ(dump.size(), 19u);
    EXPECT_EQ(dump[5],
              "select name,convert(char(50),phyname),(high-low)/32,'FLOOPY' from "
              "master..sysdevices");
    EXPECT_EQ(prepare("ShowDumpDevices", "SYB", 150).size(), 7u);
    EXPECT_EQ(prepare("ShowConfiguration", "SQL", 20080).back(),
              "update tempdb..kvotemp1_t9 set advanced='Yes' where is_advanced = 1");
    // SQL Server 2000's status is a bit map: a dynamic advanced option (3) is dynamic too.
    EXPECT_EQ(prepare("ShowConfiguration", "SQL", 20000).back(),
              "update tempdb..kvotemp1_t9 set dynamic='Yes' where status & 1 = 1");
    // The SQL Server trigger state is read from the server.
    const Lines sqlTriggers = prepare("ShowTriggers", "SQL", 20000);
    EXPECT_NE(sqlTriggers[1].find("OBJECTPROPERTY(o2.id,'ExecIsTriggerDisabled') = 1 then 'DISABLED'"),
              std::string::npos);
}

// ASE's trigger list marks a trigger DISABLED as the catalogue of the version keeps it: the table's
// sysstat2 bits of its first trigger of each action, and from 16.0 (and with the version not known)
// the sysconstraints link of a second or later one, so Enable/Disable of a disabled second insert
// trigger enables it.
TEST(ListSql, AseTriggerStatesPerVersion) {
    const std::string bits =
        "and ((tab.instrig = trig.id and tab.sysstat2 & 1048576 != 0) or (tab.deltrig = trig.id and "
        "tab.sysstat2 & 2097152 != 0) or (tab.updtrig = trig.id and tab.sysstat2 & 4194304 != 0)";
    const std::string link =
        " or exists (select 1 from sysconstraints tl where tl.tableid = tab.id and tl.constrid = "
        "trig.id and tl.status & 1024 != 0)";
    const Lines fill = {"select 'name'=o1.name,'owner'=user_name(o1.uid),",
                        "'deptable'=o2.name,o1.crdate,'status'=convert(char(30),'ENABLED'),'id'=o1.id into "
                        "tempdb..kvotemp1_t9 ",
                        "from sysobjects o1,sysobjects o2", "where o1.type = 'TR' and o1.deltrig = o2.id"};
    const Lines update = {"update tempdb..kvotemp1_t9", "set dt.status = 'DISABLED'",
                          "from tempdb..kvotemp1_t9 dt,sysobjects trig, sysobjects tab",
                          "where trig.id = dt.id", "and   trig.deltrig = tab.id "};
    struct {
        int version;
        std::string state;
    } cases[] = {{160, bits + link + ")"}, {0, bits + link + ")"}, {157, bits + ")"}, {125, bits + ")"}};
    for (const auto& c : cases) {
        const FolderList* list = FindFolderList("ShowTriggers", "SYB", c.version);
        ASSERT_NE(list, nullptr) << c.version;
        ASSERT_EQ(list->prepare.size(), 2u) << c.version;
        ListArgs a;
        a.typePrefix = "SYB";
        a.workSuffix = "t9";
        a.version = c.version;
        EXPECT_EQ(ExpandListLines(list->prepare[0], *list, a), fill) << c.version;
        Lines want = update;
        want.push_back(c.state);
        EXPECT_EQ(ExpandListLines(list->prepare[1], *list, a), want) << c.version;
        EXPECT_EQ(
            ListViewSql(*list, a),
            (Lines{"select name,owner,deptable,crdate,status from tempdb..kvotemp1_t9", "order by 1 "}));
    }
}

TEST(ListSql, WorkNamesAreWholeNames) {
    EXPECT_EQ(WithWorkNames("from tempdb..kvotemp1 t1, tempdb..kvotemp11 x", {"kvotemp1"}, "s"),
              "from tempdb..kvotemp1_s t1, tempdb..kvotemp11 x");
    EXPECT_EQ(WithWorkNames("into tempdb..temp_index", {"temp_index"}, ""), "into tempdb..temp_index");
}

// Row counts and space come from the catalogue: no table is read to count it.
TEST(ListSql, SqlServerTablesCountFromTheCatalogue) {
    EXPECT_EQ(
        SqlServerTablesSql(20050, "tempdb..t9", "o'k"),
        (Lines{
            "select 'tablename'='['+o.name+']','owner'=schema_name(o.schema_id),",
            "'rows'=isnull((select sum(p.rows) from sys.partitions p",
            "where p.object_id = o.object_id and p.index_id in (0,1)),0),", "'createdate'=o.create_date,",
            "'spaceused_kb'=isnull((select sum(a.used_pages) from sys.partitions p, sys.allocation_units a",
            "where a.container_id = p.partition_id and p.object_id = o.object_id),0)*8,",
            "'filegroup'=d.name,'tbltype'=convert(char(8),'Regular')", "into tempdb..t9",
            "from sys.tables o, sys.indexes i, sys.data_spaces d",
            "where i.object_id = o.object_id and i.index_id in (0,1) and d.data_space_id = i.data_space_id",
            "and schema_name(o.schema_id) = N'o''k'"}));
    EXPECT_EQ(
        SqlServerTablesSql(20000, "tempdb..t9", ""),
        (Lines{"select 'tablename'='['+o.name+']','owner'=user_name(o.uid),",
               "'rows'=convert(bigint,di.rows),'createdate'=o.crdate,",
               "'spaceused_kb'=isnull((select sum(convert(bigint,u.used)) from sysindexes u where u.id = "
               "o.id and u.indid in (0,1,255)),0)*8,",
               "'filegroup'=g.groupname,'tbltype'=convert(char(8),'Regular')", "into tempdb..t9",
               "from sysobjects o,sysindexes di,sysfilegroups g",
               "where o.type = 'U' and o.id = di.id and di.groupid = g.groupid", "and di.indid in (0,1)"}));
    for (const int version : {20000, 20050})
        for (const std::string& l : SqlServerLargestTablesSql(version, "tempdb..t1"))
            EXPECT_EQ(l.find("count("), std::string::npos) << l;
}

// The largest tables: each table's space once, however many indexes it has, and each table found by
// its id, so two owners' tables of one name keep their own figures.
TEST(ListSql, LargestTablesCountEachTableOnce) {
    struct Case {
        std::string kind;
        int version;
        Lines expected;
    };
    const Case cases[] = {
        {"SYB",
         150,
         {"select 'tablename'=o.name,'owner'=user_name(o.uid),o.id,",
          "'sizeKB'=reserved_pages(db_id(db_name()),o.id)*(@@maxpagesize/1024) into tempdb..t1",
          "from sysindexes i,sysobjects o", "where o.id = i.id and i.indid < 2", "order by sizeKB desc",
          "select t.tablename,t.owner,t.sizeKB,'rowscount'=row_count(db_id(db_name()),t.id) into "
          "tempdb..t2",
          "from tempdb..t1 t"}},
        {"SYB",
         125,
         // 12.5 counts pages of its own size: on 16 KB pages a size in 2 KB pages is 8 times too small.
         {"select 'tablename'=o.name,'owner'=user_name(o.uid),o.id,",
          "'sizeKB'=sum(reserved_pgs(i.id,doampg)+reserved_pgs(i.id,ioampg))*(@@maxpagesize/1024),",
          "'TableSizeKB'=sum(reserved_pgs(i.id,doampg))*(@@maxpagesize/"
          "1024),'IndexSizeKB'=sum(reserved_pgs(i."
          "id,ioampg))*(@@maxpagesize/1024) into tempdb..t1",
          "from sysindexes i,sysobjects o", "where o.id = i.id ", "group by o.name,o.uid,o.id",
          "order by sizeKB desc",
          "select t.tablename,t.owner,t.sizeKB,'rowscount'=rowcnt(i.doampg),t.TableSizeKB,t.IndexSizeKB "
          "into tempdb..t2",
          "from sysindexes i,tempdb..t1 t", "where t.id = i.id and i.indid < 2"}},
        {"SYB",
         120,
         {"select 'tablename'=o.name,'owner'=user_name(o.uid),o.id,",
          "'sizeKB'=sum(reserved_pgs(i.id,doampg)+reserved_pgs(i.id,ioampg))*2,",
          "'TableSizeKB'=sum(reserved_pgs(i.id,doampg))*2,'IndexSizeKB'=sum(reserved_pgs(i.id,ioampg))*2 "
          "into tempdb..t1",
          "from sysindexes i,sysobjects o", "where o.id = i.id ", "group by o.name,o.uid,o.id",
          "order by sizeKB desc",
          "select t.tablename,t.owner,t.sizeKB,'rowscount'=rowcnt(i.doampg),t.TableSizeKB,t.IndexSizeKB "
          "into tempdb..t2",
          "from sysindexes i,tempdb..t1 t", "where t.id = i.id and i.indid < 2"}},
        {"SQL",
         20000,
         {"select 'tablename'=o.name,'owner'=user_name(o.uid),'sizeKB'=sum(convert(bigint,di.used))*8,",
          "'rowcounts'=sum(case when di.indid in (0,1) then convert(bigint,di.rows) else 0 end)",
          "into tempdb..t1", "from sysindexes di,sysobjects o",
          "where di.id = o.id and di.indid in (0,1,255) and user_name(o.uid) != 'sys'",
          "group by o.id,o.name,o.uid order by 3 desc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.version));
        EXPECT_EQ(c.kind == "SYB" ? AseLargestTablesSql(c.version, "tempdb..t1", "tempdb..t2")
                                  : SqlServerLargestTablesSql(c.version, "tempdb..t1"),
                  c.expected);
    }
}

TEST(ListSql, VersionWords) {
    struct Case {
        std::string text, prefix, word;
        int number;
    };
    const std::vector<Case> cases = {
        {"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)", "SQL", "2000", 2000},
        {"Microsoft SQL Server 2005 - 9.00.5000.00 (Intel X86)", "SQL", "2005", 2005},
        {"Microsoft SQL Server  7.00 - 7.00.1063 (Intel X86)", "SQL", "7.00", 7},
        {"Adaptive Server Enterprise/15.0.3/EBF 16548/P/Sun_svr4", "SYB", "", 0},
        {"SQL Server/11.0.3.3/P/Sun_svr4/OS 5.5.1", "", "", 0},
    };
    for (const Case& c : cases) {
        const VersionText v = ReadVersionText(c.text);
        EXPECT_EQ(v.typePrefix, c.prefix) << c.text;
        EXPECT_EQ(v.word, c.word) << c.text;
        EXPECT_EQ(v.wordNumber, c.number) << c.text;
    }
}

TEST(ListSql, IndexDescriptions) {
    struct Case {
        bool ase;
        int id, status;
        std::string want;
    };
    const std::vector<Case> cases = {
        {true, 1, 2, "index: i --> unique Clustered, Located On seg"},
        {true, 1, 16, "index: i --> unique , Located On seg"},
        {true, 1, 64, "index: i -->  Clustered With unique, Located On seg"},
        {true, 2, 4, "index: i -->  NonClustered With unique, Located On seg"},
        {true, 2, 0, "index: i --> unique , Located On seg"},
        {false, 1, 2, "index: i --> unique Clustered, Located On seg"},
        {false, 1, 16, "index: i -->  Clustered With unique, Located On seg"},
        {false, 3, 2, "index : i --> unique NonClustered, Located On seg"},
        {false, 3, 1, "index: i -->  NonClustered With unique, Located On seg"},
        {false, 3, 0, "index: i -->  NonClustered , Located On seg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexDescription(c.ase, c.id, c.status, "i", "unique", "seg"), c.want)
            << c.id << " " << c.status;
}

TEST(ListSql, ColumnReadPerKind) {
    const Lines ase = ColumnViewSql("SYB", 157, "S", "dbo", "sysobjects");
    EXPECT_EQ(ase.size(), 15u);
    EXPECT_EQ(ase[3],
              "where c.type = 'S' and a.id = c.id and a.usertype = b.usertype and a.usertype <= 100");
    EXPECT_EQ(ase[5], "and user_name(c.uid) = 'dbo'");
    const Lines sql2000 = ColumnViewSql("SQL", 20000, "U", "dbo", "t");
    EXPECT_EQ(sql2000.size(), 17u);
    EXPECT_EQ(sql2000[5], "and user_name(c.uid) = N'dbo'");
    // 2005 on: the table's schema, so staging.orders shows its own columns.
    const Lines sql2005 = ColumnViewSql("SQL", 20050, "U", "staging", "orders");
    EXPECT_EQ(sql2005[5], "and schema_name(c.uid) = N'staging'");
    EXPECT_EQ(sql2005[13], "and schema_name(c.uid) = N'staging'");
    EXPECT_EQ(ColumnViewSql("ORA", 92, "U", "SCOTT", "EMP"),
              (Lines{"select column_name,data_type,data_length,data_precision as precision,",
                     "data_scale as scale,nullable from all_tab_columns ", "where owner = 'SCOTT'",
                     "and table_name ='EMP' ", "order by column_id ;"}));
}

// No SQL Server 2005+ list reads an object's owner as user_name(): the owner id is a schema's there.
// SQL Server 2000 and ASE keep user_name().
TEST(ListSql, OwnersAreSchemasOnSqlServer2005AndLater) {
    const std::regex userName(R"(user_name\((\w+\.)?uid\))");
    const std::regex schemaName(R"(schema_name\((\w+\.)?uid\))");
    std::set<std::string> listers;
    for (const FolderList& list : FolderLists()) listers.insert(list.lister);
    int schemaLists = 0;
    for (const std::string& lister : listers) {
        for (const int version : {20050, 20080, 20000}) {
            const FolderList* list = FindFolderList(lister, "SQL", version);
            if (!list) continue;
            ListArgs a;
            a.typePrefix = "SQL";
            a.database = "sales";
            a.owner = "staging";
            a.workSuffix = "t9";
            a.version = version;
            std::vector<Lines> batches = {ListViewSql(*list, a), OwnerQuerySql(*list, a)};
            for (const Lines& prepare : list->prepare)
                batches.push_back(ExpandListLines(prepare, *list, a));
            bool schemas = false;
            for (const Lines& batch : batches)
                for (const std::string& line : batch) {
                    if (version > 20000)
                        EXPECT_FALSE(std::regex_search(line, userName))
                            << lister << " " << version << ": " << line;
                    else
                        EXPECT_FALSE(std::regex_search(line, schemaName))
                            << lister << " " << version << ": " << line;
                    schemas = schemas || std::regex_search(line, schemaName);
                }
            if (version == 20050 && schemas) ++schemaLists;
        }
    }
    // Procedures, views, functions, defaults, rules, checks, keys, triggers, datatypes, system tables.
    EXPECT_GE(schemaLists, 10);
}

// Every folder the explorer lists has its list registered.
TEST(ListSql, EveryFolderListIsRegistered) {
    ResetListers();
    RegisterObjectLists();
    for (const FolderRow& row : FolderTable()) EXPECT_TRUE(HasRegisteredLister(row.lister)) << row.lister;
    for (const char* name :
         {"GetVersion", "ShowVersion", "ShowDatabases", "ShowDatadevices", "ShowDumpDevices", "ShowLogins",
          "ShowRoles", "ShowConfiguration", "ShowTableColumns", "ShowSysTableColumns", "ShowServerSummary"})
        EXPECT_TRUE(HasRegisteredLister(name)) << name;
    ResetListers();
}

}  // namespace

// Every list that feeds Open, Drop, Truncate, Rename, Extract or an owner node reads its names whole:
// no convert to a fixed width cuts a name of 60 or 255 characters on the server.
TEST(ListSql, NamesAreReadWhole) {
    const std::regex cut(R"(convert\((var)?char\(\d+\),\s*)"
                         R"(((\w+\.)?(name|groupname|dbname|loginname)|)"
                         R"((user_name|suser_name|object_name)\())",
                         std::regex::icase);
    ListArgs a;
    a.database = "pubs2";
    a.typeWord = "type body";
    a.workSuffix = "t9";
    ASSERT_FALSE(FolderLists().empty());
    for (const FolderList& list : FolderLists()) {
        a.typePrefix = *list.kind ? list.kind : "SYB";
        std::vector<Lines> batches = {ListViewSql(list, a), OwnerQuerySql(list, a)};
        for (const Lines& prepare : list.prepare) batches.push_back(ExpandListLines(prepare, list, a));
        for (const Lines& batch : batches)
            for (const std::string& line : batch)
                EXPECT_FALSE(std::regex_search(line, cut))
                    << list.lister << " " << list.kind << ": " << line;
    }
}

// A list reading another database's catalogue names it as ASE of the session's version reads it:
// before 15.0 in double quotes, after "set quoted_identifier on" in a batch of its own.
TEST(ListSql, TheDatabaseIsNamedForTheVersion) {
    const FolderList* list = FindFolderList("ShowFunctions", "SYB", 125);
    ASSERT_NE(list, nullptr);
    ListArgs a;
    a.typePrefix = "SYB";
    a.database = "Sales-2024";
    a.workSuffix = "t9";
    a.version = 125;
    const Lines old = ListViewSql(*list, a);
    ASSERT_GE(old.size(), 4u);
    EXPECT_EQ(Lines(old.begin(), old.begin() + 4),
              (Lines{"set quoted_identifier on", "go", "select 'name'=name,'owner'=user_name(uid),crdate",
                     "from \"Sales-2024\"..sysobjects "}));
    a.version = 157;
    EXPECT_EQ(ListViewSql(*list, a)[1], "from [Sales-2024]..sysobjects ");
    a.database = "pubs2";
    a.version = 125;
    EXPECT_EQ(ListViewSql(*list, a)[1], "from pubs2..sysobjects ");
}
