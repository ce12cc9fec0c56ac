// Oracle user and tablespace scripts from dictionary answers.
#include "agent/worker/schemascripts.h"

#include <gtest/gtest.h>

#include <algorithm>

using Lines = std::vector<std::string>;

namespace {

// Answers by a text the statement holds; other statements get no rows.
CatalogQuery Dictionary(std::vector<std::pair<std::string, CatalogRows>> answers,
                        std::vector<std::string>* asked = nullptr) {
    return [answers, asked](const std::string& sql, CatalogRows& rows, std::string& error) {
        if (asked) asked->push_back(sql);
        (void)error;
        for (const auto& [text, answer] : answers)
            if (sql.find(text) != std::string::npos) {
                rows = answer;
                return true;
            }
        return true;
    };
}

}  // namespace

TEST(SchemaScriptsTest, Users) {
    std::vector<std::string> asked;
    const CatalogScript script = BuildSchemaScript(
        Dictionary(
            {{"from dba_users\norder by 1",
              {{"O'Hara", "EXPIRED & LOCKED", "USERS", "TEMP", "DEFAULT", "", ""},
               {"SCOTT", "OPEN", "USERS", "TEMP", "DEFAULT", "F894844C34402B67", ""},
               {"SYS", "OPEN", "SYSTEM", "TEMP", "DEFAULT", "8A8F025737A9097A", ""},
               {"SYSTEM", "OPEN", "SYSTEM", "TEMP", "DEFAULT", "2D594E86F93B17A1", ""}}},
             {"dba_ts_quotas\nwhere username = 'SCOTT'", {{"USERS", "-1"}, {"", "5"}, {"X", "1000"}}},
             {"dba_role_privs\nwhere grantee = 'SCOTT'",
              {{"ROLE", "CONNECT", "NO", "YES"}, {"PRIVILEGE", "UNLIMITED TABLESPACE", "YES", "NO"}}}},
            &asked),
        "MARBLEOX", 92);
    ASSERT_TRUE(script.ok);
    EXPECT_EQ(
        script.lines,
        (Lines{// No hash in the dictionary (11g on): the placeholder to replace, never "BY VALUES ''".
               "CREATE USER \"O'Hara\" IDENTIFIED BY MARBLEOX ", "DEFAULT TABLESPACE USERS",
               "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT LOCK", "PASSWORD EXPIRE", "/",
               "CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67' ", "DEFAULT TABLESPACE USERS",
               "TEMPORARY TABLESPACE TEMP", "QUOTA UNLIMITED ON USERS",
               // 1000 bytes: in kilobytes, not cut to "0M".
               "QUOTA 0K ON X", "PROFILE DEFAULT", "ACCOUNT UNLOCK", "/", "GRANT CONNECT TO SCOTT", "/",
               "GRANT UNLIMITED TABLESPACE TO SCOTT WITH ADMIN OPTION", "/"}));
    // SYS and SYSTEM are not asked about; no statement carries sqlplus's ";".
    for (const std::string& sql : asked) {
        EXPECT_EQ(sql.find("'SYS"), std::string::npos) << sql;
        EXPECT_EQ(sql.find(';'), std::string::npos) << sql;
    }

    // A read that fails ends the script there, naming the statement.
    const CatalogScript failed = BuildSchemaScript(
        [](const std::string& sql, CatalogRows& rows, std::string& error) {
            if (sql.find("from dba_users") != std::string::npos) {
                rows = {{"A", "OPEN", "U", "T", "P", "h", ""}, {"B", "OPEN", "U", "T", "P", "h", ""}};
                return true;
            }
            error = "ORA-00942: table or view does not exist";
            return false;
        },
        "MARBLEOX", 92);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.lines.empty());
    EXPECT_NE(failed.statement.find("from dba_ts_quotas\nwhere username = 'A'"), std::string::npos)
        << failed.statement;
}

TEST(SchemaScriptsTest, Tablespaces) {
    // The schema window's read (OraTablespaceFilesSql): name, status, logging, management, allocation,
    // initial, next, min, max, pct, contents, file, bytes, autoextend, kind, max bytes, segment space,
    // increment bytes, file id, bigfile, block size, the database's block size.
    const CatalogRows users = {
        {"USERS",     "ONLINE", "LOGGING",    "LOCAL",       "UNIFORM",   "1048576",
         "1048576",   "1",      "2147483645", "0",           "PERMANENT", "/u/users01.dbf",
         "104865792", "YES",    "P",          "34359721984", "AUTO",      "1048576",
         "4",         "NO",     "8192",       "8192"},
        {"USERS",      "ONLINE",  "LOGGING",   "LOCAL",      "UNIFORM",  "1048576", "1048576", "1",
         "2147483645", "0",       "PERMANENT", "/u/o'x.dbf", "10485760", "YES",     "P",       "2148007936",
         "AUTO",       "1048576", "5",         "NO",         "8192",     "8192"}};
    const CatalogRows undo = {
        {"UNDOTBS1",  "ONLINE", "LOGGING",    "LOCAL",       "SYSTEM", "65536",
         "0",         "1",      "2147483645", "0",           "UNDO",   "/u/undotbs01.dbf",
         "209715200", "YES",    "P",          "34359721984", "MANUAL", "5242880",
         "2",         "NO",     "8192",       "8192"}};
    const CatalogRows temp = {{"TEMP",     "ONLINE", "NOLOGGING", "LOCAL", "UNIFORM",   "1048576",
                               "1048576",  "1",      "0",         "0",     "TEMPORARY", "/u/temp01.dbf",
                               "20971520", "NO",     "T",         "0",     "MANUAL",    "0",
                               "1",        "NO",     "8192",      "8192"}};
    const CatalogRows big = {{"ARCH",       "ONLINE",   "LOGGING",   "LOCAL",
                              "SYSTEM",     "65536",    "0",         "1",
                              "2147483645", "0",        "PERMANENT", "/u/arch01.dbf",
                              "1073741824", "YES",      "P",         "70368744144896",
                              "AUTO",       "16777216", "6",         "YES",
                              "16384",      "8192"}};
    // Cells 22 to 24: not encrypted, and an undo tablespace that keeps its unexpired undo.
    CatalogRows guarded = undo;
    guarded[0][0] = "UNDOTBS2";
    guarded[0][11] = "/u/undotbs02.dbf";
    guarded[0].insert(guarded[0].end(), {"NO", "", "GUARANTEE"});
    std::vector<std::string> asked;
    const CatalogScript script =
        BuildTablespaceScript({"USERS", "UNDOTBS1", "UNDOTBS2", "TEMP", "ARCH", "EMPTY"},
                              Dictionary({{"= 'USERS'", users},
                                          {"= 'UNDOTBS1'", undo},
                                          {"= 'UNDOTBS2'", guarded},
                                          {"= 'TEMP'", temp},
                                          {"= 'ARCH'", big}},
                                         &asked),
                              190);
    ASSERT_TRUE(script.ok);
    EXPECT_EQ(
        script.lines,
        (Lines{// Whole sizes; the largest file the block size allows is UNLIMITED; a locally
               // managed tablespace takes no DEFAULT STORAGE (ORA-25143).
               "CREATE  TABLESPACE USERS",
               "DATAFILE '/u/users01.dbf' SIZE 102408K AUTOEXTEND  ON  NEXT 1024K MAXSIZE  UNLIMITED  ,",
               "     '/u/o''x.dbf' SIZE 10240K AUTOEXTEND  ON  NEXT 1024K MAXSIZE 2097664K ",
               "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K", "LOGGING", "ONLINE", "PERMANENT",
               "SEGMENT SPACE MANAGEMENT AUTO", "/",
               // An undo tablespace is one, and takes no segment clause.
               "CREATE UNDO TABLESPACE UNDOTBS1",
               "DATAFILE '/u/undotbs01.dbf' SIZE 204800K AUTOEXTEND  ON  NEXT 5120K MAXSIZE  UNLIMITED  ",
               "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "/",
               // One made to keep its unexpired undo keeps it.
               "CREATE UNDO TABLESPACE UNDOTBS2",
               "DATAFILE '/u/undotbs02.dbf' SIZE 204800K AUTOEXTEND  ON  NEXT 5120K MAXSIZE  UNLIMITED  ",
               "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "RETENTION GUARANTEE", "/",
               // Nor does a temporary one.
               "CREATE TEMPORARY  TABLESPACE TEMP",
               "TEMPFILE '/u/temp01.dbf' SIZE 20480K AUTOEXTEND  OFF  ",
               "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K", "/",
               // A bigfile with its own block size stays both (ORA-01144).
               "CREATE BIGFILE  TABLESPACE ARCH",
               "DATAFILE '/u/arch01.dbf' SIZE 1048576K AUTOEXTEND  ON  NEXT 16384K MAXSIZE  UNLIMITED  ",
               "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "BLOCKSIZE 16K", "LOGGING", "ONLINE",
               "SEGMENT SPACE MANAGEMENT AUTO", "/"}));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), TablespaceDetailSql("USERS", 190));
    EXPECT_NE(asked.front().find(",t.retention"), std::string::npos);
    for (const std::string& sql : asked) EXPECT_EQ(sql.find(';'), std::string::npos);
    // Before 10g there is no bigfile to read.
    EXPECT_NE(TablespaceDetailSql("USERS", 92).find("'NO',t.block_size"), std::string::npos);
}

TEST(SchemaScriptsTest, FileList) {
    std::vector<std::string> asked;
    const CatalogScript list = BuildFileList(
        {"controlfile~/u/control01.ctl~0", "datafile~/u/system01.dbf~500.25", "tempfile~/u/temp01.dbf~20"},
        Dictionary({{"from v$log ", {{"1", "12.5"}, {"2", "12.5"}, {"3", "50"}}},
                    {"group# = 1", {{"/u/redo1a.log"}, {"/u/redo1b.log"}}},
                    {"group# = 2", {{"/u/redo2a.log"}}}},
                   &asked));
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.lines,
              (Lines{"controlfile\t/u/control01.ctl\t0 MB", "datafile\t/u/system01.dbf\t500.25 MB",
                     "tempfile\t/u/temp01.dbf\t20 MB", "logfile \t/u/redo1a.log\t12.5 MB",
                     "logfile \t/u/redo1b.log\t12.5 MB", "logfile \t/u/redo2a.log\t12.5 MB"}));
    EXPECT_EQ(asked.size(), 4u);
    for (const std::string& sql : asked) EXPECT_EQ(sql.find(';'), std::string::npos);
}
