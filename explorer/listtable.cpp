// The table of list views: one row per lister, server kind and version range, first match wins.
#include "common/sqltext/asetriggers.h"
#include "common/sqltext/oracledictionary.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "explorer/lists.h"

namespace {

using Lines = std::vector<std::string>;
constexpr int kMax = 999999;
constexpr unsigned kDbList = kClearListBox2;

// ---- Oracle

Lines OraConstraintQuery(const char* type, bool lastChange) {
    return {"select constraint_name,owner,table_name,",
            lastChange ? "nvl(delete_rule,'NORULE'),status,validated,search_condition,last_change"
                       : "nvl(delete_rule,'NORULE'),status,validated,search_condition",
            "from all_constraints", std::string("where constraint_type = '") + type + "'", "{owner}"};
}

Lines OraConstraintOwners(const char* type, const char* order) {
    return {"select distinct owner from all_constraints",
            std::string("where constraint_type = '") + type + "'", order};
}

// Indexes and tables as the generators read them on `version`: from 10g none of the recycle bin; no
// index a primary or unique key brings (it comes with its key).
FolderList OraIndexList(int minVersion, int maxVersion, int version) {
    Lines query = {
        "select di.index_name,di.owner,di.table_name,di.tablespace_name,di.pct_free,di.buffer_pool,",
        "di.logging,di.uniqueness,di.compression,di.partitioned,di.last_analyzed,o.created",
        // The index's own object: its table's would repeat it once per partition of the table.
        "from all_indexes di,all_objects o where  di.owner = o.OWNER and di.index_name = "
        "o.OBJECT_NAME",
        "and o.object_type = 'INDEX' and o.subobject_name is null" + OracleLiveObjects("di.", version),
        "{owner}"};
    for (const std::string& line : OracleKeyIndexFilter("di.", version)) query.push_back(line);
    return {
        .lister = "ShowOraIndexes",
        .kind = "ORA",
        .minVersion = minVersion,
        .maxVersion = maxVersion,
        .listKind = "OIndexes",
        .countWord = "Indexes",
        .query = query,
        .ownerPrefix = "and di.owner = '",
        .orderBy = "order by 1,2 ;",
        .ownerQuery = {"select distinct owner from all_indexes where 1=1" + OracleLiveObjects("", version),
                       "order by 1 ;"},
        .columns = {.table = 3}};
}

FolderList OraTableList(int minVersion, int maxVersion, int version) {
    return {
        .lister = "ShowOraTables",
        .kind = "ORA",
        .minVersion = minVersion,
        .maxVersion = maxVersion,
        .listKind = "OTables",
        .countWord = "Tables",
        .query = {"select dt.table_name,dt.owner,dt.tablespace_name,dt.num_rows,",
                  "dt.pct_free,dt.buffer_pool,dt.partitioned,dt.logging,dt.last_analyzed,o.created",
                  "from all_all_tables dt, all_objects o",
                  "where dt.owner = o.OWNER and dt.table_name = o.OBJECT_NAME",
                  "and o.object_type = 'TABLE' and o.subobject_name is null" +
                      OracleLiveObjects("dt.", version),
                  "{owner}"},
        .ownerPrefix = "and o.owner = '",
        .orderBy = "order by 1,2 ;",
        .ownerQuery = {"select distinct owner from all_tables where 1=1" + OracleLiveObjects("", version),
                       "order by 1 ;"},
        .extras = kTblOpenItem};
}

// From the files: a full tablespace is listed too. Before 12c the sort segments' form holds for every
// version; from 12c a connection to a container database's root lists every container's.
FolderList OraTablespaceList(int minVersion, int maxVersion, int version) {
    return {.lister = "ShowOraTablespaces",
            .kind = "ORA",
            .minVersion = minVersion,
            .maxVersion = maxVersion,
            .listKind = "OTblSpc",
            .countWord = "Tablespaces",
            .query = OracleTablespaceSpaceSql("SELECT a.tablespace_name,a.size_mb,a.free_mb," +
                                                  OracleTablespacePercent(false) +
                                                  " FREE_PCT,a.max_mb,a.expired_mb EXPIRED_UNDO_MB",
                                              {}, true, version),
            .orderBy = "order by 1 ;"};
}

std::vector<FolderList> OracleLists() {
    const char* invalidTypes =
        "where object_type in ('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','TYPE','VIEW')";
    return {
        {.lister = "ShowOraObjects",
         .kind = "ORA",
         .query = {"select OBJECT_NAME,OWNER,STATUS,CREATED,LAST_DDL_TIME LAST_MODIFIED",
                   "from all_objects where object_type = '{TYPE}'", "{owner}"},
         .ownerPrefix = "and owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = {"select distinct owner", "from all_objects where object_type = '{TYPE}'",
                        "order by 1;"},
         .extras = kOraOwnerStep},
        {.lister = "ShowOraConfiguration",
         .kind = "ORA",
         .listKind = "OConfiguration",
         .countWord = "Parameters",
         .query = {"select " + WholeNameSql("ORA", "name") + " parameter,substr(value,1,70) value,",
                   "ISDEFAULT is_default,ISSES_MODIFIABLE sess_modifiable,ISSYS_MODIFIABLE sys_modifiable",
                   ",description ", "from v$parameter "},
         .orderBy = "order by 1 ;",
         .extras = kClearListBox2},
        {.lister = "ShowOraInstanceDetail",
         .kind = "ORA",
         .listKind = "ODtl",
         .countWord = "Instance Detail",
         .query = {"select * from v$instance"},
         .orderBy = "order by instance_name ;",
         .extras = kClearListBox2},
        {.lister = "ShowOraSga",
         .kind = "ORA",
         .listKind = "OSGA",
         .countWord = "SGA",
         .query = {"select name,round((sum(bytes))/1024/1024,0) sizeMB", "from v$sgastat",
                   "where pool is NULL", "group by name ", "union ",
                   "select pool,round((sum(bytes))/1024/1024,0) sizeMB ", "from v$sgastat",
                   "where pool is not NULL", "group by pool ", "union ",
                   "select name,round((sum(value))/1024/1024,0) sizeMB ", "from v$pgastat",
                   "where name like '%parameter'", "group by name"},
         .orderBy = "order by 1 ;",
         .extras = kClearListBox2},
        {.lister = "ShowOraCheckConstraints",
         .kind = "ORA",
         .listKind = "OChkCons",
         .countWord = "Check Constraints",
         .query = OraConstraintQuery("C", true),
         .ownerPrefix = "and owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = OraConstraintOwners("C", "order by 1;"),
         .columns = {.table = 3}},
        {.lister = "ShowOraDbLinks",
         .kind = "ORA",
         .listKind = "ODBLinks",
         .countWord = "DB Links",
         .query = {"select " + WholeNameSql("ORA", "DB_LINK") +
                       " DBLINK,OWNER,USERNAME,substr(HOST,1,20) HOST,CREATED",
                   "from all_db_links", "{owner}"},
         .ownerPrefix = "where owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = {"select distinct owner from all_db_links", "order by 1 ;"}},
        {.lister = "ShowOraFKeyConstraints",
         .kind = "ORA",
         .listKind = "OFKCons",
         .countWord = "FKey Constraints",
         .query = OraConstraintQuery("R", true),
         .ownerPrefix = "and owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = OraConstraintOwners("R", "order by 1 ;"),
         .columns = {.table = 3}},
        OraIndexList(100, kMax, 100),
        OraIndexList(90, 99, 90),
        OraIndexList(0, 89, 80),
        {.lister = "ShowOraInvalidObjects",
         .kind = "ORA",
         .listKind = "OInvalidObj",
         .countWord = "InvalidObj",
         .query = {"select object_type,object_name,owner from all_objects ", invalidTypes, "{owner}",
                   "and status = 'INVALID'", "and owner not in ('SYS','SYSTEM')"},
         .ownerPrefix = "and owner = '",
         .orderBy = "order by 1 ;",
         .ownerQuery = {"select distinct owner from all_objects", invalidTypes, "and status = 'INVALID'",
                        "and owner not in ('SYS','SYSTEM')", "order by 1 ;"}},
        {.lister = "ShowOraPKeyConstraints",
         .kind = "ORA",
         .listKind = "OPKCons",
         .countWord = "PKey Constraints",
         .query = OraConstraintQuery("P", false),
         .ownerPrefix = "and owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = OraConstraintOwners("P", "order by 1 ;"),
         .columns = {.table = 3}},
        {.lister = "ShowOraSequences",
         .kind = "ORA",
         .listKind = "OSeq",
         .countWord = "Sequences",
         .query =
             {"select ds.SEQUENCE_NAME,ds.SEQUENCE_OWNER,ds.MIN_VALUE,ds.MAX_VALUE,",
              "ds.INCREMENT_BY,ds.CYCLE_FLAG,ds.ORDER_FLAG,ds.CACHE_SIZE,ds.LAST_NUMBER,O.CREATED ",
              "from all_sequences ds,all_objects o where ds.sequence_owner = o.OWNER and sequence_name = "
              "o.OBJECT_NAME",
              "and o.object_type = 'SEQUENCE'", "{owner}"},
         .ownerPrefix = "and sequence_owner = '",
         .filterPrefix = "and owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = {"select distinct sequence_owner", "from all_sequences", "order by 1 ;"}},
        {.lister = "ShowOraSynonyms",
         .kind = "ORA",
         .listKind = "OSyn",
         .countWord = "Synonyms",
         .query = {"SELECT ds.SYNONYM_NAME,ds.OWNER,ds.TABLE_OWNER,ds.TABLE_NAME,ds.DB_LINK,o.OBJECT_TYPE,"
                   "o.CREATED,o.LAST_DDL_TIME MODIFIED",
                   // The target once (a package, not also its body; a table, not its partitions), and
                   // none for a synonym over a database link or of a dropped object.
                   "from all_synonyms ds left join all_objects o",
                   "on ds.db_link is null and ds.table_owner = o.OWNER and ds.TABLE_NAME = o.OBJECT_NAME",
                   "and o.subobject_name is null and o.object_type not in ('PACKAGE BODY','TYPE BODY')",
                   "where 1=1", "{owner}"},
         .ownerPrefix = "and ds.owner = '",
         .orderBy = "order by 1,2;",
         .ownerQuery = {"select distinct owner from all_synonyms", "order by 1 ;"}},
        OraTableList(100, kMax, 100),
        OraTableList(0, 99, 90),
        {.lister = "ShowOraUKeyConstraints",
         .kind = "ORA",
         .listKind = "OUCons",
         .countWord = "Unique Keys",
         .query = OraConstraintQuery("U", false),
         .ownerPrefix = "and owner = '",
         .orderBy = "order by 1,2 ;",
         .ownerQuery = OraConstraintOwners("U", "order by 1 ;"),
         .columns = {.table = 3}},
        // ShowOraUsers chooses between these two by the login's roles.
        {.lister = "ShowOraUsersDba",
         .kind = "ORA",
         .listKind = "OUsers",
         .countWord = "Users",
         .query = {"select du.username,du.default_tablespace,du.temporary_tablespace,du.account_status,",
                   "du.profile,password,du.expiry_date,du.created", "from dba_users du"},
         .orderBy = "order by 1 ;",
         .extras = kOraLoginItems | kMaskPassword,
         .gridMenu = "pplogin",
         .columns = {.state = 4}},
        {.lister = "ShowOraUsersAll",
         .kind = "ORA",
         .listKind = "OUsers",
         .countWord = "Users",
         .query = {"select *", "from all_users du"},
         .orderBy = "order by 1 ;",
         .extras = kOraLoginItems | kMaskPassword,
         .gridMenu = "pplogin"},
        {.lister = "ShowOraRoles",
         .kind = "ORA",
         .listKind = "ORoles",
         .countWord = "Roles",
         .query = {"select role,password_required", "from dba_roles", "where 1=1"},
         .orderBy = "order by 1 ;"},
        {.lister = "ShowOraControlFiles",
         .kind = "ORA",
         .listKind = "OCFiles",
         .countWord = "Control Files",
         .query = {"select name ", "from v$CONTROLFILE", "where 1=1"},
         .orderBy = "order by 1 ;"},
        {.lister = "ShowOraDataFiles",
         .kind = "ORA",
         .listKind = "ODFiles",
         .countWord = "Data Files",
         .query = {"select file_name file_name,tablespace_name, ",
                   " bytes/1048576 siez_MB,autoextensible,increment_by", "from dba_data_files", "union",
                   "select file_name file_name,tablespace_name, ",
                   " bytes/1048576 siez_MB,autoextensible,increment_by", "from dba_temp_files"},
         .orderBy = "order by 1 ;"},
        {.lister = "ShowOraRedoLogFiles",
         .kind = "ORA",
         .listKind = "ORFiles",
         .countWord = "Redo Log Files",
         .query = {"select f.group#,f.member file_name,dl.sequence#, ",
                   "dl.bytes/1024/1024 siez_MB,dl.archived,dl.status", "from v$log dl, v$logfile f",
                   "where f.group# = dl.group#"},
         .orderBy = "order by 1 ;"},
        OraTablespaceList(120, kMax, 120),
        OraTablespaceList(0, 119, 0),
        {.lister = "ShowOraRollbackSegments",
         .kind = "ORA",
         .listKind = "ORSeg",
         .countWord = "Rollback Segments",
         .query = {"select * ", "from dba_rollback_segs"},
         .orderBy = "order by segment_name ;"},
    };
}

// ---- ASE and SQL Server database folders

// The triggers of the database, filled into a work table by `prepare`, with their state the
// Enable/Disable action reads.
FolderList TriggerList(const char* kind, int minVersion, int maxVersion, std::vector<std::string> query,
                       std::vector<std::vector<std::string>> prepare) {
    return {.lister = "ShowTriggers",
            .kind = kind,
            .minVersion = minVersion,
            .maxVersion = maxVersion,
            .listKind = "Triggers",
            .countWord = "Triggers",
            .inDatabase = true,
            .query = std::move(query),
            .ownerPrefix = "and {ownerof:o1.uid} = '",
            .orderBy = "order by 1 ",
            .ownerQuery = {"select distinct {ownerof:uid}", "from {db}..sysobjects", "where type = 'TR'",
                           "order by 1"},
            .extras = kDbList,
            .workTables = {"kvotemp1"},
            .prepare = std::move(prepare),
            .columns = {.table = 3, .state = 5}};
}

// ASE's triggers, each one's state by its own id as the catalogue of `version` keeps it: by name,
// another owner's trigger of the name answers.
FolderList AseTriggerList(int minVersion, int maxVersion, int version) {
    return TriggerList(
        "SYB", minVersion, maxVersion, {"select name,owner,deptable,crdate,status from tempdb..kvotemp1"},
        {{"select 'name'=o1.name,'owner'={ownerof:o1.uid},",
          "'deptable'=o2.name,o1.crdate,'status'=convert(char(30),'ENABLED'),'id'=o1.id into "
          "tempdb..kvotemp1 ",
          "from sysobjects o1,sysobjects o2", "where o1.type = 'TR' and o1.deltrig = o2.id", "{owner}"},
         {"update tempdb..kvotemp1", "set dt.status = 'DISABLED'",
          "from tempdb..kvotemp1 dt,sysobjects trig, sysobjects tab", "where trig.id = dt.id",
          "and   trig.deltrig = tab.id ", "and " + AseTriggerDisabledSql(version, "tab", "trig")}});
}

std::vector<FolderList> DatabaseLists() {
    // A key's rows by its own ids: sysindexes adds nothing but a row per index of the table.
    const Lines sqlFkOwners = {"select distinct {ownerof:o.uid}", "from sysreferences r,sysobjects o",
                               "where r.fkeyid = o.id ", "order by 1"};
    const Lines procOwners = {"select distinct {ownerof:uid}", "from sysobjects", "where type = 'P'",
                              "order by 1"};
    const std::string sysTablesFrom = "from sysobjects o,sysindexes i";
    const Lines userDatatypeOwners = {"select distinct {ownerof:b.uid} ",
                                      "from systypes b, master..spt_values dv",
                                      "where b.usertype > 100  and dv.low = b.type", "order by 1"};
    return {
        {.lister = "ShowAliases",
         .kind = "SYB",
         .listKind = "Aliases",
         .countWord = "Aliases",
         .inDatabase = true,
         .query = {"select 'user'=suser_name(a.suid),'aliased_to'=user_name(b.uid)",
                   "from sysalternates a, sysusers b", "where suser_name(a.altsuid) is not NULL",
                   "and a.altsuid = b.suid"},
         .orderBy = "order by 1 ",
         .extras = kDbList},
        {.lister = "ShowCheckConstraints",
         .kind = "SYB",
         .listKind = "Check Constraints",
         .countWord = "Check Constraints",
         .inDatabase = true,
         .query = {"select 'name'=object_name(c.constrid),'owner'={ownerof:o.uid},"
                   "'table'=object_name(c.tableid) ",
                   "from sysconstraints c,sysobjects o ",
                   "where c.status&128 = 128 and c.tableid = o.id and o.type = 'U' "},
         .extras = kDbList,
         .columns = {.table = 3}},
        // Name, owner, table: the order the actions and the extraction read.
        {.lister = "ShowCheckConstraints",
         .kind = "SQL",
         .listKind = "Check Constraints",
         .countWord = "Check Constraints",
         .inDatabase = true,
         .query = {"select 'name'=object_name(c.constid),'owner'={ownerof:o.uid},"
                   "'table'=object_name(c.id) ",
                   "from sysconstraints c,sysobjects o",
                   "where c.status&128 = 128 and c.id = o.id and o.type = 'U' "},
         .extras = kDbList,
         .columns = {.table = 3}},
        // Defaults made by create default, told from declared ones by the catalogue; one row each.
        {.lister = "ShowDefaults",
         .kind = "SYB",
         .listKind = "Defaults",
         .countWord = "Defaults",
         .inDatabase = true,
         .query = {"select 'objname'=a.name,'owner'={ownerof:a.uid},", "a.crdate",
                   "from sysobjects a,syscomments b", "where a.id = b.id and a.type = 'D' and b.colid = 1",
                   "and " + CreatedDefaultSql("SYB", "a", "b.text"), "{owner}"},
         .ownerPrefix = "and {ownerof:a.uid} = '",
         .orderBy = "order by 1",
         .ownerQuery = {"select distinct {ownerof:a.uid}", "from sysobjects a,syscomments b",
                        "where a.id = b.id and a.type = 'D' and b.colid = 1",
                        "and " + CreatedDefaultSql("SYB", "a", "b.text"), "order by 1"},
         .extras = kDbList},
        {.lister = "ShowDefaults",
         .listKind = "Defaults",
         .countWord = "Defaults",
         .inDatabase = true,
         .query = {"select 'objname'=a.name,'owner'={ownerof:a.uid},", "a.crdate", "from sysobjects a",
                   "where a.type = 'D' and " + CreatedDefaultSql("SQL", "a", ""), "{owner}"},
         .ownerPrefix = "and {ownerof:a.uid} = '",
         .orderBy = "order by 1",
         .ownerQuery = {"select distinct {ownerof:a.uid}", "from sysobjects a",
                        "where a.type = 'D' and " + CreatedDefaultSql("SQL", "a", ""), "order by 1"},
         .extras = kDbList},
        {.lister = "ShowFKeyConstraints",
         .kind = "SQL",
         .listKind = "FKey Constraints",
         .countWord = "FKey Constraints",
         .inDatabase = true,
         .query = {"select distinct 'constraint'=object_name(r.constid),",
                   "'owner'={ownerof:o.uid},'table'=o.name,", "'references'=object_name(r.rkeyid)",
                   "from sysreferences r,sysobjects o", "where r.fkeyid = o.id ", "{owner}"},
         .ownerPrefix = "and {ownerof:o.uid} = '",
         .orderBy = "order by 1,2 ",
         .ownerQuery = sqlFkOwners,
         .extras = kDbList,
         .columns = {.table = 3}},
        {.lister = "ShowFKeyConstraints",
         .kind = "SYB",
         .listKind = "FKey Constraints",
         .countWord = "FKey Constraints",
         .inDatabase = true,
         .query = {"select distinct 'constraint'=object_name(r.constrid,db_id('{dblit}')),",
                   "'owner'={ownerof:o.uid},'table'=object_name(r.tableid,db_id('{dblit}')),",
                   "'references'=object_name(r.reftabid,db_id('{dblit}'))",
                   // r.indexid numbers an index of the referenced table: joined with sysindexes on it
                   // alone, each key met that index number of every table.
                   "from {db}..sysreferences r,{db}..sysobjects o", "where r.tableid = o.id ", "{owner}"},
         .ownerPrefix = "and {ownerof:o.uid} = '",
         .orderBy = "order by 1,2 ",
         .ownerQuery = {"select distinct {ownerof:o.uid}", "from sysreferences r,sysobjects o",
                        "where r.tableid = o.id ", "order by 1"},
         .extras = kDbList,
         .columns = {.table = 3}},
        {.lister = "ShowForeignKeys",
         .kind = "SYB",
         .listKind = "Foreign Keys",
         .countWord = "Foreign Keys",
         .inDatabase = true,
         .query = {"select "
                   "o.name,'depends'=object_name(dk.depid),dk.key1,dk.key2,dk.key3,dk.key4,dk.key5,dk.key6,"
                   "dk.key7,dk.key8",
                   "from syskeys dk, sysobjects o where o.type = 'U' and o.id = dk.id and dk.type=2 "},
         .orderBy = "order by 1 ",
         .extras = kDbList},
        // SQL Server keeps no syskeys: an empty list, never the previous folder's rows.
        {.lister = "ShowForeignKeys",
         .listKind = "Foreign Keys",
         .countWord = "Foreign Keys",
         .extras = kDbList,
         .emptyList = true},
        {.lister = "ShowFunctions",
         .listKind = "Functions",
         .countWord = "Function",
         .inDatabase = true,
         // Scalar, inline and table-valued functions, of Transact-SQL and of the CLR.
         .query = {"select 'name'=name,'owner'={ownerof:uid},crdate", "from {db}..sysobjects ",
                   "where type in ('FN','IF','TF','FS','FT') ", "{owner}"},
         .ownerPrefix = "and {ownerof:uid} = '",
         .orderBy = "order by name",
         .ownerQuery = {"select distinct {ownerof:uid}", "from sysobjects",
                        "where type in ('FN','IF','TF','FS','FT')", "order by 1"},
         .extras = kDbList | kTblOpenItem},
        {.lister = "ShowGroups",
         .kind = "SYB",
         .listKind = "Groups",
         .countWord = "Groups",
         .inDatabase = true,
         .query = {"select distinct 'group'=name,gid from sysusers ",
                   "where environ is not NULL or uid = 0 "},
         .orderBy = "order by 1",
         .extras = kDbList},
        {.lister = "ShowGroups",
         .kind = "SQL",
         .minVersion = 20050,
         .listKind = "Groups",
         .countWord = "Groups",
         .inDatabase = true,
         .query = {"select name,create_date", "from sys.database_principals", "where type = 'R' "},
         .orderBy = "order by 1",
         .extras = kDbList},
        {.lister = "ShowGroups",
         .kind = "SQL",
         .minVersion = 20000,
         .listKind = "Groups",
         .countWord = "Groups",
         .inDatabase = true,
         .query = {"select distinct 'group'=name,gid from sysusers ", "where sid is null"},
         .orderBy = "order by 1",
         .extras = kDbList},
        {.lister = "ShowGroups",
         .kind = "SQL",
         .listKind = "Groups",
         .countWord = "Groups",
         .inDatabase = true,
         .query = {"select * from tempdb..kvotemp11 order by 1"},
         .extras = kDbList,
         .workTables = {"kvotemp11"},
         .prepare =
             {{"select distinct 'group'=user_name(m.groupuid),m.groupuid into "
               "tempdb..kvotemp11",
               "from sysusers du,sysmembers m", "where du.uid *= m.memberuid",
               "update tempdb..kvotemp11 set [group] = 'Public',groupuid = 0 where [group] is null"}}},
        {.lister = "ShowPrimaryKeys",
         .kind = "SYB",
         .listKind = "Primary Keys",
         .countWord = "Primary Keys",
         .inDatabase = true,
         .query = {"select o.name,dk.key1,dk.key2,dk.key3,dk.key4,dk.key5,dk.key6,dk.key7,dk.key8",
                   "from syskeys dk, sysobjects o where o.type = 'U' and o.id = dk.id and dk.type=1 "},
         .orderBy = "order by 1 ",
         .extras = kDbList},
        {.lister = "ShowPrimaryKeys",
         .listKind = "Primary Keys",
         .countWord = "Primary Keys",
         .extras = kDbList,
         .emptyList = true},
        // One row per procedure: its highest transaction-mode bit, else Unchained.
        {.lister = "ShowProcedures",
         .kind = "SYB",
         .listKind = "Procedures",
         .countWord = "Procedures",
         .inDatabase = true,
         .query = {"select "
                   "'name'=name,'owner'={ownerof:uid},crdate,pmode",
                   "from sysobjects,tempdb..kvotemp2", "where type = 'P'",
                   "and statval = (case when sysstat2&256 = 256 then 256 when sysstat2&16 = 16 then 16 "
                   "else 0 end)",
                   "{owner}"},
         .ownerPrefix = "and {ownerof:uid} = '",
         .orderBy = "order by 1",
         .ownerQuery = procOwners,
         .extras = kDbList,
         .workTables = {"kvotemp2"},
         .prepare = {{"create table tempdb..kvotemp2 ( statval int, pmode char(30) )",
                      "insert tempdb..kvotemp2 values(0,'Unchained')",
                      "insert tempdb..kvotemp2 values(16,'Chained')",
                      "insert tempdb..kvotemp2 values(256,'Dynamic Ownership Chain')"}}},
        {.lister = "ShowProcedures",
         .listKind = "Procedures",
         .countWord = "Procedures",
         .inDatabase = true,
         .query = {"select 'name'=name,'owner'={ownerof:uid},crdate", "from sysobjects", "where type = 'P'",
                   "{owner}"},
         .ownerPrefix = "and {ownerof:uid} = '",
         .orderBy = "order by 1",
         .ownerQuery = procOwners,
         .extras = kDbList},
        // Rules made by create rule (ASE keeps its check constraints as rule objects too), one row
        // each; the text is shown, never chosen by. Its owner is column 4.
        {.lister = "ShowRules",
         .kind = "SYB",
         .listKind = "Rules",
         .countWord = "Rules",
         .inDatabase = true,
         .query = {"select 'name'=a.name,'definition'=convert(varchar(254),b.text),",
                   "a.crdate,'owner'={ownerof:a.uid}", "from sysobjects a,syscomments b",
                   "where a.id = b.id and a.type = 'R' and b.colid = 1",
                   "and " + CreatedRuleSql("SYB", "a"), "{owner}"},
         .ownerPrefix = "and {ownerof:a.uid} = '",
         .ownerQuery = {"select distinct {ownerof:a.uid}", "from sysobjects a,syscomments b",
                        "where a.id = b.id and a.type = 'R' and b.colid = 1",
                        "and " + CreatedRuleSql("SYB", "a"), "order by 1"},
         .extras = kDbList,
         .columns = {.owner = 4}},
        {.lister = "ShowRules",
         .listKind = "Rules",
         .countWord = "Rules",
         .inDatabase = true,
         .query = {"select 'name'=a.name,'definition'=convert(varchar(254),b.text),",
                   "a.crdate,'owner'={ownerof:a.uid}", "from sysobjects a,syscomments b",
                   "where a.id = b.id and a.type = 'R' and b.colid = 1", "{owner}"},
         .ownerPrefix = "and {ownerof:a.uid} = '",
         .ownerQuery = {"select distinct {ownerof:a.uid}", "from sysobjects a", "where a.type = 'R'",
                        "order by 1"},
         .extras = kDbList,
         .columns = {.owner = 4}},
        {.lister = "ShowSegments",
         .listKind = "Segments",
         .countWord = "Segments",
         .inDatabase = true,
         .query = {"select name,segment,status from syssegments"},
         .orderBy = "order by 1"},
        {.lister = "ShowSysTables",
         .kind = "SYB",
         .minVersion = 126,
         .listKind = "SysTables",
         .countWord = "System Tables",
         .inDatabase = true,
         .query = {"select distinct 'name'=o.name,'owner'={ownerof:o.uid},"
                   "'rowcount'=row_count(db_id(db_name()),o.id)",
                   sysTablesFrom, "where o.type = 'S' and o.id = i.id and i.indid in (0,1)"},
         .orderBy = "order by 1",
         .extras = kDbList | kSysTableItems | kTblOpenItem,
         .tableTypeMark = "S"},
        {.lister = "ShowSysTables",
         .kind = "SYB",
         .listKind = "SysTables",
         .countWord = "System Tables",
         .inDatabase = true,
         .query = {"select distinct 'name'=o.name,'owner'={ownerof:o.uid},"
                   "'rowcount'=rowcnt(i.doampg)",
                   sysTablesFrom, "where o.type = 'S' and o.id = i.id and i.indid in (0,1)"},
         .orderBy = "order by 1",
         .extras = kDbList | kSysTableItems | kTblOpenItem,
         .tableTypeMark = "S"},
        {.lister = "ShowSysTables",
         .listKind = "SysTables",
         .countWord = "System Tables",
         .inDatabase = true,
         .query = {"select distinct 'name'=o.name,'owner'={ownerof:o.uid}", sysTablesFrom,
                   "where o.type = 'S' and o.id = i.id and i.indid in (0,1)"},
         .orderBy = "order by 1",
         .extras = kDbList | kSysTableItems | kTblOpenItem,
         .tableTypeMark = "S"},

        // ---- triggers, users, messages, datatypes, views
        // A second trigger of an action keeps its state elsewhere from 16.0; a version not known reads
        // the form every version takes.
        AseTriggerList(1, 159, 159),
        AseTriggerList(0, kMax, 160),
        // The state is the server's: a disabled trigger shows DISABLED, so Enable/Disable can enable.
        TriggerList(
            "", 0, kMax, {"select * from tempdb..kvotemp1"},
            {{"select 'name'=o2.name,'owner'={ownerof:o2.uid},",
              "'deptable'=o1.name,o2.crdate,'status'=convert(char(30),case when "
              "OBJECTPROPERTY(o2.id,'ExecIsTriggerDisabled') = 1 then 'DISABLED' else 'ENABLED' end) "
              "into ",
              "tempdb..kvotemp1 ", "from sysobjects o1,sysobjects o2",
              "where o2.type = 'TR' and o1.id = o2.parent_obj", "{owner}"}}),
        {.lister = "ShowUsers",
         .kind = "SYB",
         .listKind = "Users",
         .countWord = "Users",
         .inDatabase = true,
         .query = {"select 'user'=du.name,'group'=g.name,'login'=dl.name",
                   "from sysusers du, master..syslogins dl,sysusers g",
                   "where du.suid *= dl.suid and du.uid != 0 ", "and du.gid *= g.uid and du.uid <= 16383"},
         .orderBy = "order by 1",
         .extras = kDbList | kMapUserItem},
        {.lister = "ShowUsers",
         .kind = "SQL",
         .minVersion = 20050,
         .listKind = "Users",
         .countWord = "Users",
         .inDatabase = true,
         // One row per user, its roles in one cell: a row per membership counted a user once per role
         // and had Drop send sp_dropuser as often.
         .query = {"select u.name,",
                   "'role'=stuff((select ',' + r.name from sys.database_role_members m, "
                   "sys.database_principals r",
                   "where m.member_principal_id = u.principal_id and r.principal_id = m.role_principal_id",
                   "order by r.name for xml path(''), type).value('.','nvarchar(max)'),1,1,''),",
                   "l.name as login", "from sys.database_principals u ",
                   "left join sys.server_principals l on u.sid = l.sid  ", "where u.type <> 'R' "},
         .orderBy = "order by 1",
         .extras = kDbList | kMapUserItem},
        {.lister = "ShowUsers",
         .kind = "SQL",
         .minVersion = 20001,
         .listKind = "Users",
         .countWord = "Users",
         .inDatabase = true,
         .query = {"select 'user'=du.name,", "'login'=dl.name,du.createdate ",
                   "from master..syslogins dl left outer join sysusers du on du.sid = dl.sid ",
                   "and du.uid < 16383 and du.uid > 0"},
         .orderBy = "order by 1",
         .extras = kDbList | kMapUserItem},
        {.lister = "ShowUsers",
         .kind = "SQL",
         .listKind = "Users",
         .countWord = "Users",
         .inDatabase = true,
         .query = {"select 'user'=du.name,", "'login'=dl.name,du.createdate ",
                   "from master..syslogins dl,sysusers du where du.sid *= dl.sid ",
                   "and du.uid < 16383 and du.uid > 0"},
         .orderBy = "order by 1",
         .extras = kDbList | kMapUserItem},
        {.lister = "ShowUserMessages",
         .kind = "SYB",
         .listKind = "UserMessages",
         .countWord = "User Messages",
         .inDatabase = true,
         .query = {"select error,'User'=user_name(uid),description from sysusermessages", "{owner}"},
         .ownerPrefix = "where user_name(uid) ='",
         .orderBy = "order by error  ",
         .ownerQuery = {"select distinct user_name(uid) from sysusermessages", "order by 1"},
         .extras = kDbList},
        {.lister = "ShowUserMessages",
         .listKind = "UserMessages",
         .countWord = "User Messages",
         .inDatabase = true,
         // The server's user-defined messages (above 50000) in the connection's language, whole.
         .query = {"select error,'Msg'=description from master..sysmessages",
                   "where error > 50000 and msglangid = (select msglangid from master..syslanguages where "
                   "langid = @@langid)"},
         .orderBy = "order by error  ",
         .extras = kDbList},
        {.lister = "ShowUserDatatypes",
         .kind = "SYB",
         .listKind = "UserDatatypes",
         .countWord = "User Datatypes",
         .inDatabase = true,
         .query = {"select 'name'=b.name,'datatype'=dv.name,b.length,b.prec,"
                   "b.scale,b.allownulls,",
                   "'owner'={ownerof:b.uid}", ",'Default'=object_name(b.tdefault)",
                   "from systypes b, master..spt_values dv", "where b.usertype > 100  and dv.low = b.type ",
                   "and dv.type = 'J' ", "{owner}"},
         .ownerPrefix = "and {ownerof:b.uid} = '",
         .orderBy = "order by b.name",
         .ownerQuery = userDatatypeOwners,
         .extras = kDbList},
        {.lister = "ShowUserDatatypes",
         .kind = "SQL",
         .listKind = "UserDatatypes",
         .countWord = "User Datatypes",
         .inDatabase = true,
         .query = {"select 'name'=b.name,'datatype'=dv.name,b.length,b.prec,"
                   "b.scale,b.allownulls,",
                   "'owner'={ownerof:b.uid}", "from systypes b, master..spt_values dv",
                   "where b.usertype > 100  and dv.low = b.type ", "and dv.type = 'J' ", "{owner}"},
         .ownerPrefix = "and {ownerof:b.uid} = '",
         .orderBy = "order by b.name",
         .ownerQuery = userDatatypeOwners,
         .extras = kDbList},
        {.lister = "ShowViews",
         .listKind = "Views",
         .countWord = "Views",
         .inDatabase = true,
         .query = {"select 'name'=name,'owner'={ownerof:uid},crdate", "from sysobjects ",
                   "where type = 'V' ", "{owner}"},
         .ownerPrefix = "and {ownerof:uid} = '",
         .orderBy = "order by name",
         .ownerQuery = {"select distinct {ownerof:uid}", "from sysobjects", "where type = 'V'",
                        "order by 1"},
         .extras = kDbList | kTblOpenItem},
    };
}

// ---- ASE and SQL Server server folders

Lines AseDeviceFill(int version) {
    const bool after125 = version > 125;
    Lines l = {"create table tempdb..kvotemp1",
               "(devname " + WholeNameType("SYB") + " null,phyname varchar(80) null,",
               "sizeMB int null,vdevno int null, dbname " + WholeNameType("SYB") +
                   " null, mirrorname varchar(60) null, dsync char(10) null )",
               "create table tempdb..kvotemp2",
               "(udevname " + WholeNameType("SYB") + " null,usize int )",
               "insert tempdb..kvotemp1",
               "select distinct 'devname'=d.name,'phyname'=convert(char(60),d.phyname),"};
    if (version < 120)
        l.push_back("'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216, '',d.mirrorname,''");
    else if (!after125)
        l.push_back(
            "'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216, '',d.mirrorname,convert(char(10),"
            "d.status&16384) ");
    else
        l.push_back(
            "'size'=((d.high-d.low)+1)/512,'vdevno'=d.vdevno, '',d.mirrorname,convert(char(10),"
            "d.status&16384)");
    Lines rest = {
        "from master..sysdevices d",
        "where d.cntrltype = 0 ",
        "update tempdb..kvotemp1  set dsync = 'ON'  ",
        "from tempdb..kvotemp1 t, master..sysdevices d ",
        "where (d.status&16384 = 16384 or (d.name='master' or (d.name='master_companion' and @@cmpstate "
        "in (4,12))))",
        "and d.cntrltype = 0 and t.devname = d.name ",
        "update tempdb..kvotemp1 set dsync = 'OFF' where dsync != 'ON' ",
        "update tempdb..kvotemp1"};
    l.insert(l.end(), rest.begin(), rest.end());
    if (after125) {
        l.insert(
            l.end(),
            {"set dbname = b.name",
             "from tempdb..kvotemp1 t1,master..sysdevices d, master..sysusages du,master..sysdatabases b",
             "where t1.devname = d.name ", "and d.vdevno = du.vdevno and du.dbid = b.dbid"});
    } else {
        l.insert(l.end(), {"set dbname = db_name(du.dbid)",
                           "from tempdb..kvotemp1 t1,master..sysdevices d, master..sysusages du",
                           "where t1.devname = d.name and du.vstart between d.low and d.high"});
    }
    l.insert(l.end(),
             {"insert tempdb..kvotemp2", "select d.name,sum(u.size)/" + AsePagesPerMegabyteSql(version),
              "from master..sysdevices d,master..sysusages u", "where d.cntrltype = 0 ",
              after125 ? "and u.vdevno = d.vdevno" : "and u.vstart between d.low and d.high",
              "group by d.name"});
    return l;
}

FolderList AseDevices(int minVersion, int maxVersion) {
    return {.lister = "ShowDatadevices",
            .kind = "SYB",
            .minVersion = minVersion,
            .maxVersion = maxVersion,
            .listKind = "DatabaseDevices",
            .countWord = "Data Devices",
            .query = {"select t1.*,'FreeMB'=t1.sizeMB-isnull(t2.usize,0) from tempdb..kvotemp1 t1, "
                      "tempdb..kvotemp2 t2",
                      "where t1.devname *= t2.udevname "},
            .orderBy = "order by 1",
            .gridMenu = "ppdev",
            .workTables = {"kvotemp1", "kvotemp2", "kvotemp3"},
            .prepare = {AseDeviceFill(minVersion)}};
}

Lines DumpDeviceFill(bool ase) {
    Lines l = {"create table tempdb..kvotemp2 (name " + WholeNameType(ase ? "SYB" : "SQL") +
               ",phyname varchar(50), size int, type varchar(10))"};
    auto pair = [&l](const std::string& select, const std::string& where) {
        l.push_back("Insert tempdb..kvotemp2");
        l.push_back(select);
        l.push_back(where);
    };
    if (ase) {
        pair("select name,convert(char(50),phyname),0,'DISK' from master..sysdevices",
             "where cntrltype = 2");
        pair("select name,convert(char(50),phyname),(high-low)/32,'TAPE' from master..sysdevices",
             "where cntrltype >= 3");
        return l;
    }
    const std::string head = "select name,convert(char(50),phyname),";
    pair(head + "0,'DISK' from master..sysdevices", "where cntrltype = 2");
    pair(head + "(high-low)/32,'FLOOPY' from master..sysdevices", "where cntrltype in (3,4)");
    pair(head + "(high-low)/32,'TAPE' from master..sysdevices", "where cntrltype in (5)");
    pair(head + "(high-low)/32,'PIPE' from master..sysdevices", "where cntrltype in (6)");
    pair(head + "(high-low)/32,'VIRTUAL' from master..sysdevices", "where cntrltype in (7)");
    pair(head + "(high-low)/32,'UNKNOWN' from master..sysdevices", "where cntrltype > 7 ");
    return l;
}

FolderList DumpDevices(const char* kind, bool ase) {
    return {.lister = "ShowDumpDevices",
            .kind = kind,
            .listKind = "DumpDevices",
            .countWord = "Dump Devices",
            .query = {"select * from tempdb..kvotemp2"},
            .workTables = {"kvotemp2"},
            .prepare = {DumpDeviceFill(ase)}};
}

// `state`: the column Lock/Unlock reads the login's state from.
FolderList Logins(const char* kind, int minVersion, int maxVersion, int state, Lines query, Lines prepare) {
    FolderList s{.lister = "ShowLogins",
                 .kind = kind,
                 .minVersion = minVersion,
                 .maxVersion = maxVersion,
                 .listKind = "Logins",
                 .countWord = "Logins",
                 .query = std::move(query),
                 .orderBy = "order by 1",
                 .extras = kHideOraItems,
                 .gridMenu = "pplogin",
                 .objectKind = "Logins",
                 .columns = {.state = state}};
    if (!prepare.empty()) {
        s.workTables = {"temp_index"};
        s.prepare = {std::move(prepare)};
    }
    return s;
}

Lines AseLoginFill(const char* tail) {
    return {"select 'name'=name,fullname,suid,'defaultdb'=dbname,",
            "'createdate'=accdate,'passwdchange'=pwdate,", tail,
            "into tempdb..temp_index from master..syslogins",
            "update tempdb..temp_index set lstat = 'Locked' where status &2 = 2"};
}

FolderList Configuration(const char* kind, int minVersion, int maxVersion, Lines query, Lines prepare) {
    FolderList s{.lister = "ShowConfiguration",
                 .kind = kind,
                 .minVersion = minVersion,
                 .maxVersion = maxVersion,
                 .listKind = "Configuration",
                 .countWord = "Configuration Parameters",
                 .query = std::move(query)};
    if (!prepare.empty()) {
        s.workTables = {"kvotemp1"};
        s.prepare = {std::move(prepare)};
    }
    return s;
}

std::vector<FolderList> ServerLists() {
    const char* aseLoginsFrom125 =
        "select "
        "name,defaultdb,fullname,suid,'status'=lstat,createdate,passwdchange,totcpu,totio,'failedlogins'="
        "logincount";
    std::vector<FolderList> s = {
        AseDevices(0, 119),
        AseDevices(120, 124),
        // 12.5 counts usages in pages of its own size.
        AseDevices(125, 125),
        AseDevices(126, kMax),
        {.lister = "ShowDatadevices",
         .listKind = "DatabaseDevices",
         .countWord = "Data Devices",
         .query = {"select 'DevName'=d.name,'File'=convert(char(65),d.phyname),'Size_KB'=" +
                       SqlServerPagesToKb("d.size"),
                   "from master..sysdevices d", "where d.cntrltype = 0 "},
         .orderBy = "order by d.name",
         .gridMenu = "ppdev"},
        DumpDevices("SYB", true),
        DumpDevices("", false),
        Logins("SYB", 0, 124, 5,
               {"select name,defaultdb,fullname,suid,'status'=lstat,createdate,passwdchange,totcpu,totio ",
                "from tempdb..temp_index"},
               AseLoginFill("status,totcpu,totio,'lstat'='UnLocked'")),
        Logins("SYB", 125, 150, 5, {aseLoginsFrom125, "from tempdb..temp_index"},
               AseLoginFill("status,totcpu,totio,'lstat'='UnLocked',logincount")),
        Logins("SYB", 151, kMax, 5, {aseLoginsFrom125, "from tempdb..temp_index"},
               AseLoginFill("status,totcpu,totio,'lstat'='UnLocked',logincount,lastlogindate,lockdate")),
        // is_disabled from 2005, the status word on 2000, denylogin before.
        Logins("SQL", 20050, kMax, 4,
               {"select name,default_database_name,type_desc,is_disabled,create_date,modify_date",
                "from sys.server_principals", "where type in ('U','S')"},
               {}),
        Logins("SQL", 20000, 20049, 4,
               {"select name,loginname,defaultdb,'status'=lstat,createdate,totcpu,totio from "
                "tempdb..temp_index",
                " where name is not null "},
               {"select 'name'=name,'loginname'=loginname,", "'defaultdb'=dbname,'createdate'=accdate,",
                "status,totcpu,totio,'lstat'='UnLocked' into tempdb..temp_index from master..syslogins",
                "update tempdb..temp_index set lstat = 'Locked' where status = 2"}),
        Logins("SQL", 0, kMax, 7,
               {"select 'name'=name,'loginname'=loginname,",
                "'defaultdb'=dbname,'createdate'=accdate,totcpu,totio,denylogin from "
                "master..syslogins"},
               {}),
        {.lister = "ShowRoles",
         .kind = "SYB",
         .listKind = "Roles",
         .countWord = "Roles",
         .query = {"select name,logincount,pwdate,status from master..syssrvroles"},
         .orderBy = "order by 1"},
        Configuration(
            "SYB", 0, 124,
            {"select Parameter,defvalue,memory_used,config_value,run_value,dynamic from tempdb..kvotemp1"},
            {"select 'Parameter'=b.name,'defvalue'=convert(char(10),c.defvalue),"
             "'memory_used'=convert(char(10),c.memory_used),",
             "'config_value'=b.value,'run_value'=isnull(convert(char(60),c.value2),'0'),'dynamic'='No ',"
             "c.status into tempdb..kvotemp1",
             "from master..sysconfigures b, master..syscurconfigs c",
             "where b.config = c.config order by b.name",
             "update tempdb..kvotemp1 set dynamic='Yes' where status = 393"}),
        Configuration(
            "SYB", 125, kMax,
            {"select 'parameter'=b.name,'defvalue'=convert(char(10),c.defvalue),"
             "'memory_used'=convert(char(10),c.memory_used),",
             "'config_value'=b.value,'run_value'=isnull(convert(char(60),c.value2),'0'),'ctype'=c.type",
             "from master..sysconfigures b, master..syscurconfigs c",
             "where b.config = c.config and b.parent != 19 and b.config != 19", "and c.type is not NULL "},
            {}),
        Configuration(
            "SQL", 20001, kMax,
            {"select parameter,minimum,maximum,config_value,run_value,dynamic,advanced,description  from "
             "tempdb..kvotemp1",
             "order by 1"},
            {"select 'parameter'=name,minimum,maximum,",
             "value as config_value,value_in_use as "
             "run_value,is_dynamic,is_advanced,description,'dynamic'='No "
             "' ,'advanced'='No 'into tempdb..kvotemp1",
             "FROM sys.configurations ", "order by 1",
             "update tempdb..kvotemp1 set dynamic='Yes' where is_dynamic = 1",
             "update tempdb..kvotemp1 set advanced='Yes' where is_advanced = 1"}),
        Configuration(
            "SQL", 0, 20000,
            {"select parameter,minimum,maximum,config_value,run_value,dynamic from tempdb..kvotemp1",
             "order by 1"},
            {"select 'parameter'=name,'minimum'=dv.low,'maximum'=dv.high,",
             "'config_value'=b.value,'run_value'=isnull(convert(varchar(60),c.value),'0'),'dynamic'='No ',"
             "c.status into tempdb..kvotemp1",
             "from master..sysconfigures b, master..syscurconfigs c,master..spt_values dv",
             "where dv.type = 'C' ", " and dv.number = c.config", " and dv.number = b.config",
             "order by Parameter",
             "update tempdb..kvotemp1 set dynamic='Yes' where " + MssDynamicStatusTest("status")}),
    };
    return s;
}

std::vector<FolderList> AllLists() {
    std::vector<FolderList> all = OracleLists();
    for (auto&& part : {DatabaseLists(), ServerLists()})
        for (const FolderList& s : part) all.push_back(s);
    return all;
}

}  // namespace

const std::vector<FolderList>& FolderLists() {
    static const std::vector<FolderList> lists = AllLists();
    return lists;
}

const FolderList* FindFolderList(const std::string& lister, const std::string& typePrefix, int version) {
    for (const FolderList& s : FolderLists()) {
        if (lister != s.lister) continue;
        if (*s.kind && typePrefix != s.kind) continue;
        if (version < s.minVersion || version > s.maxVersion) continue;
        return &s;
    }
    return nullptr;
}
