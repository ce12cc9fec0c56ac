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
        {"SCOTT~OPEN~USERS~TEMP~DEFAULT~F894844C34402B67", "SCOTT~OPEN~USERS~TEMP~DEFAULT~x",
         "O'Hara~EXPIRED & LOCKED~USERS~TEMP~DEFAULT~", "OPS$JOE~OPEN~USERS~TEMP~DEFAULT~EXTERNAL"},
        Dictionary({{"dba_ts_quotas q\nwhere q.username = 'SCOTT'",
                     {{"USERS", "-1"}, {"TOOLS", "5368709120"}, {"", "5"}, {"X", "1000"}}},
                    {"dba_role_privs\nwhere grantee = 'SCOTT'",
                     {{"ROLE", "CONNECT", "NO", "YES"},
                      {"ROLE", "RESOURCE", "YES", "NO"},
                      {"PRIVILEGE", "UNLIMITED TABLESPACE", "YES", "NO"}}}},
                   &asked),
        "MARBLEOX");
    ASSERT_TRUE(script.ok);
    EXPECT_EQ(
        script.lines,
        (Lines{"CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67'", "DEFAULT TABLESPACE USERS",
               "TEMPORARY TABLESPACE TEMP", "QUOTA UNLIMITED ON USERS", "QUOTA 5120M ON TOOLS",
               // 1000 bytes: in kilobytes, not cut to "0M".
               "QUOTA 0K ON X", "PROFILE DEFAULT", "ACCOUNT UNLOCK", "/",
               // The admin option kept; RESOURCE not made a default role.
               "GRANT CONNECT TO SCOTT", "/", "GRANT RESOURCE TO SCOTT WITH ADMIN OPTION", "/",
               "ALTER USER SCOTT DEFAULT ROLE CONNECT", "/",
               "GRANT UNLIMITED TABLESPACE TO SCOTT WITH ADMIN OPTION", "/",
               // No hash in the dictionary (11g on): the placeholder to replace, never "BY VALUES ''".
               "CREATE USER \"O'Hara\" IDENTIFIED BY MARBLEOX", "DEFAULT TABLESPACE USERS",
               "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT",
               // Locked and expired as it is; one "/" (a second runs it again).
               "ACCOUNT LOCK", "PASSWORD EXPIRE", "/",
               // An OS login stays one.
               "CREATE USER OPS$JOE IDENTIFIED EXTERNALLY", "DEFAULT TABLESPACE USERS",
               "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT", "ACCOUNT UNLOCK", "/"}));
    EXPECT_NE(std::find(asked.begin(), asked.end(), QuotaSql("O'Hara")), asked.end());
    EXPECT_NE(QuotaSql("O'Hara").find("where q.username = 'O''Hara' order by 1"), std::string::npos);
    for (const std::string& sql : asked) EXPECT_EQ(sql.find(';'), std::string::npos);

    const CatalogScript failed = BuildSchemaScript(
        {"A~OPEN~U~T~P~h", "B~OPEN~U~T~P~h"}, [](const std::string&, CatalogRows&, std::string& error) {
            error = "ORA-00942: table or view does not exist";
            return false;
        },
        "MARBLEOX");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.lines.size(), 3u);
    EXPECT_EQ(failed.statement, QuotaSql("A"));
}

TEST(SchemaScriptsTest, Tablespaces) {
    // name, status, logging, management, allocation, initial, next, min, max, pct, contents, file, MB,
    // autoextend, increment, kind, max MB, segment space, increment bytes
    const CatalogRows users = {
        {"USERS", "ONLINE", "LOGGING", "LOCAL", "UNIFORM", "64", "1024", "1", "0", "0", "PERMANENT",
         "/u/users01.dbf", "100", "YES", "128", "P", "0", "AUTO", "1048576"},
        {"USERS", "ONLINE", "LOGGING", "LOCAL", "UNIFORM", "64", "1024", "1", "0", "0", "PERMANENT",
         "/u/users02.dbf", "50", "YES", "128", "P", "2048.5", "AUTO", "1048576"},
        {"USERS", "ONLINE", "LOGGING", "LOCAL", "UNIFORM", "64", "1024", "1", "0", "0", "PERMANENT",
         "/u/o'x.dbf", "10", "NO", "0", "P", "0", "AUTO", "0"}};
    const CatalogRows temp = {{"TEMP", "ONLINE", "NOLOGGING", "LOCAL", "UNIFORM", "1024", "1024", "1", "0",
                               "0", "TEMPORARY", "/u/temp01.dbf", "20", "NO", "0", "T", "0", "MANUAL",
                               "0"}};
    const CatalogScript script = BuildTablespaceScript({"USERS", "TEMP", "EMPTY"},
                                                       Dictionary({{"'USERS'", users}, {"'TEMP'", temp}}));
    ASSERT_TRUE(script.ok);
    EXPECT_EQ(
        script.lines,
        (Lines{"CREATE  TABLESPACE USERS",
               "DATAFILE '/u/users01.dbf' SIZE 100M AUTOEXTEND  ON  NEXT 1024K MAXSIZE  UNLIMITED ,",
               "     '/u/users02.dbf' SIZE 50M AUTOEXTEND  ON  NEXT 1024K MAXSIZE 2048.5M,",
               "     '/u/o''x.dbf' SIZE 10M AUTOEXTEND  OFF  ",
               "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K", "DEFAULT STORAGE ( INITIAL 64K",
               "                  NEXT 1024K", "                  MINEXTENTS 1",
               "                  PCTINCREASE 0 )", "PERMANENT", "LOGGING", "ONLINE",
               "SEGMENT SPACE MANAGEMENT AUTO", "/", "CREATE TEMPORARY  TABLESPACE TEMP",
               "TEMPFILE '/u/temp01.dbf' SIZE 20M AUTOEXTEND  OFF  ",
               "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K", "SEGMENT SPACE MANAGEMENT MANUAL", "/"}));
    EXPECT_EQ(TablespaceDetailSql("A").find(';'), std::string::npos);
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
