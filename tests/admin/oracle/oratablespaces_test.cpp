// The Tablespace page's statements as exact text: Add per kind (the temporary one without segment
// space management), dictionary storage, Alter below the marker, Drop, SetDefault, numbers checked,
// names quoted only when they must be, and the Replicate script of the shared scripter (relocated
// "/" and "\" names, " ," first, ";" last).
#include "admin/oracle/oratablespaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "schema/orausers.h"

namespace {

using Lines = std::vector<std::string>;

OraTablespaceValues Values(OraTsKind kind) {
    OraTablespaceValues v;
    v.kind = kind;
    v.name = "USERS2";
    v.files = {{"/u01/users2a.dbf", "100", "ON", "1024", "UNLIMITED"},
               {"  ", "", "", "", ""},
               {"/u01/users2b.dbf", "50", "OFF", "", ""}};
    v.extentManagement = "LOCAL";
    v.allocation = "AUTOALLOCATE";
    v.segmentSpace = "AUTO";
    return v;
}

TEST(OraTablespaces, AddPerKind) {
    struct Case {
        OraTablespaceValues v;
        Lines out;
    };
    OraTablespaceValues per = Values(OraTsKind::Permanent);
    per.logging = per.online = true;
    OraTablespaceValues temp = Values(OraTsKind::Temporary);
    temp.allocation = "UNIFORM";
    temp.uniformSizeKB = "1024";
    temp.segmentSpace = "MANUAL";
    OraTablespaceValues undo = Values(OraTsKind::Undo);
    OraTablespaceValues dict = Values(OraTsKind::Permanent);
    dict.name = "Mixed-1";
    dict.files.resize(1);
    dict.extentManagement = "DICTIONARY";
    dict.initialKB = "64";
    dict.nextKB = "64";
    dict.maxExtents = "100";
    dict.pctIncrease = "0";
    const std::vector<Case> cases = {
        {per,
         {"CREATE  TABLESPACE USERS2",
          "DATAFILE '/u01/users2a.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE UNLIMITED,",
          "'/u01/users2b.dbf' SIZE 50 M AUTOEXTEND OFF ", "EXTENT MANAGEMENT LOCAL AUTOALLOCATE", "LOGGING",
          "ONLINE", "SEGMENT SPACE MANAGEMENT AUTO", ";"}},
        {temp,
         {"CREATE TEMPORARY  TABLESPACE USERS2",
          "TEMPFILE '/u01/users2a.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE UNLIMITED,",
          "'/u01/users2b.dbf' SIZE 50 M AUTOEXTEND OFF ", "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K",
          ";"}},
        {undo,
         {"CREATE UNDO  TABLESPACE USERS2",
          "DATAFILE '/u01/users2a.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE UNLIMITED,",
          "'/u01/users2b.dbf' SIZE 50 M AUTOEXTEND OFF ", ";"}},
        {dict,
         {"CREATE  TABLESPACE \"Mixed-1\"",
          "DATAFILE '/u01/users2a.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE UNLIMITED",
          "EXTENT MANAGEMENT DICTIONARY", "DEFAULT STORAGE ( INITIAL 64K", "                  NEXT    64K",
          "                  MAXEXTENTS 100", "                  PCTINCREASE 0)",
          "SEGMENT SPACE MANAGEMENT AUTO", ";"}},
    };
    for (const Case& c : cases) {
        std::string problem;
        EXPECT_EQ(OraTablespaceAdd(c.v, problem), c.out);
        EXPECT_EQ(problem, "");
    }
}

TEST(OraTablespaces, NumbersAndLimitsAreChecked) {
    OraTablespaceValues v = Values(OraTsKind::Permanent);
    std::string problem;
    v.files[0].sizeMB = "100;drop";
    EXPECT_EQ(OraTablespaceAdd(v, problem), Lines{});
    EXPECT_EQ(problem, "'100;drop' is not a valid integer value");
    v = Values(OraTsKind::Permanent);
    v.allocation = "UNIFORM";
    v.uniformSizeKB = "";
    EXPECT_EQ(OraTablespaceAdd(v, problem), Lines{});
    EXPECT_EQ(problem, "'' is not a valid integer value");
    // Sizes of nothing or less stop naming their box; a percentage may be 0.
    struct Range {
        std::function<void(OraTablespaceValues&)> set;
        std::string problem;
    };
    const std::vector<Range> ranges = {
        {[](OraTablespaceValues& t) { t.files[0].sizeMB = "0"; }, "SizeMB must be from 1 to 2147483647"},
        {[](OraTablespaceValues& t) { t.files[0].nextKB = "-1"; }, "NextKB must be from 1 to 2147483647"},
        {[](OraTablespaceValues& t) { t.files[0].maxSize = "-5M"; },
         "MaxSize must be from 1 to 2147483647"},
        {[](OraTablespaceValues& t) {
             t.extentManagement = "DICTIONARY";
             t.maxExtents = "0";
         },
         "MaxExtents must be from 1 to 2147483647"},
        {[](OraTablespaceValues& t) {
             t.extentManagement = "DICTIONARY";
             t.pctIncrease = "-1";
         },
         "PctIncrease must be from 0 to 2147483647"},
    };
    for (const Range& r : ranges) {
        v = Values(OraTsKind::Permanent);
        v.files[0].autoExtend = "ON";
        v.initialKB = v.nextKB = v.maxExtents = "10";
        v.pctIncrease = "0";
        r.set(v);
        EXPECT_EQ(OraTablespaceAdd(v, problem), Lines{}) << r.problem;
        EXPECT_EQ(problem, r.problem);
    }
    // A loaded file's limit is the grid's megabytes; a typed one keeps its unit.
    v = Values(OraTsKind::Permanent);
    v.files[0].maxSize = "2048";
    EXPECT_EQ(OraTablespaceAdd(v, problem)[1],
              "DATAFILE '/u01/users2a.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE 2048M,");
    v.files[0].maxSize = "4g";
    EXPECT_EQ(OraTablespaceAdd(v, problem)[1],
              "DATAFILE '/u01/users2a.dbf' SIZE 100 M AUTOEXTEND ON NEXT 1024 K MAXSIZE 4G,");
    v.files[0].file = "/u01/o'brien.dbf";
    EXPECT_EQ(OraTablespaceAdd(v, problem)[1].substr(0, 30), "DATAFILE '/u01/o''brien.dbf' S");
}

TEST(OraTablespaces, AlterDropAndSetDefault) {
    OraTablespaceValues v = Values(OraTsKind::Permanent);
    v.files = {{"/u01/a.dbf", "10", "NO", "", ""},
               {"/u01/b.dbf", "10", "NO", "", ""},
               {"ALTER", "", "", "", ""},
               {"/u01/c.dbf", "20", "ON", "512", "UNLIMITED"},
               {"/u01/d.dbf", "30", "OFF", "", ""}};
    std::string problem;
    EXPECT_EQ(OraTablespaceAlter(v, problem),
              (Lines{"ALTER TABLESPACE USERS2",
                     "ADD DATAFILE '/u01/c.dbf' SIZE 20 M AUTOEXTEND ON NEXT 512 K MAXSIZE UNLIMITED,",
                     "'/u01/d.dbf' SIZE 30 M AUTOEXTEND OFF ", ";"}));
    v.files.resize(3);
    EXPECT_EQ(OraTablespaceAlter(v, problem), Lines{});
    v.files[2].file = "x";
    EXPECT_EQ(OraTablespaceAlter(v, problem), Lines{});

    v.contents = v.datafiles = v.cascade = false;
    EXPECT_EQ(OraTablespaceDrop(v), (Lines{"drop  tablespace USERS2", ";"}));
    v.contents = v.datafiles = v.cascade = true;
    v.name = "temp 2";
    EXPECT_EQ(OraTablespaceDrop(v), (Lines{"drop  tablespace \"temp 2\"", "INCLUDING CONTENTS ",
                                           "AND DATAFILES ", "CASCADE CONSTRAINTS ", ";"}));
    EXPECT_EQ(OraTablespaceSetDefault("TEMP2"),
              (Lines{"ALTER DATABASE DEFAULT TEMPORARY TABLESPACE TEMP2;"}));
}

TEST(OraTablespaces, QueriesAndLoadedValues) {
    const Lines list = OraTablespaceListSql("TEMPORARY");
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list[5], "and t.CONTENTS = 'TEMPORARY'");
    EXPECT_EQ(list[10], "from dba_tablespaces t, dba_data_files d");
    EXPECT_EQ(list[14], ";");
    EXPECT_EQ(
        OraTablespaceNamesSql(OraTsKind::Undo),
        (Lines{"select tablespace_name from dba_tablespaces where CONTENTS = 'UNDO'", "order by 1; "}));
    const Lines load = OraTablespaceLoadSql("O'X", 81, true);
    EXPECT_EQ(load[1], "'unknown',t.logging");
    EXPECT_EQ(load[5], "'0',t.status");
    EXPECT_EQ(load[6], ",nvl(f.maxblocks,0),4194302");
    EXPECT_EQ(load[7], "from dba_temp_files f, dba_tablespaces t");
    EXPECT_EQ(load[9], "and t.TABLESPACE_NAME = 'O''X' order by 1;");
    EXPECT_EQ(OraTablespaceLoadSql("USERS", 102, false)[5], "(t.block_size*f.increment_by),t.status");
    EXPECT_EQ(OraTablespaceLoadSql("USERS", 102, false)[6],
              ",nvl(f.maxblocks,0),decode(t.bigfile,'YES',4294967293,4194302)");
    // Unlimited by its blocks, whatever the block size: 40000 MB on 16 KB blocks is a limit, the
    // unlimited smallfile of 8 KB blocks (32767.98 MB) is none, nor a bigfile's.
    EXPECT_EQ(OraLoadedMaxSize("32767.984375", "4194302", "4194302"), "UNLIMITED");
    EXPECT_EQ(OraLoadedMaxSize("40000", "2560000", "4194302"), "40000");
    EXPECT_EQ(OraLoadedMaxSize("65535.96875", "4194302", "4194302"), "UNLIMITED");
    EXPECT_EQ(OraLoadedMaxSize("33554431.98", "4294967293", "4294967293"), "UNLIMITED");
    EXPECT_EQ(OraLoadedMaxSize("100000", "12800000", "4294967293"), "100000");
    EXPECT_EQ(OraLoadedMaxSize("32766.99", "", ""), "32766.99");
    EXPECT_EQ(OraProposedLocation("/u01/oradata/users01.dbf"), "/u01/oradata");
    EXPECT_EQ(OraProposedLocation("users01.dbf"), "");
}

OdbcRow Row(std::initializer_list<const char*> cells) {
    OdbcRow r;
    for (const char* c : cells) r.push_back(c ? OdbcValue(c) : OdbcValue());
    return r;
}

TEST(OraTablespaces, ReplicateScript) {
    OraTablespaceCopy copy;
    copy.location = "/u09/new";
    copy.separatorFirst = true;
    copy.closingSemicolon = true;
    // Fields of OraTablespaceFilesSql: sizes in bytes.
    const std::vector<OdbcRow> files = {
        Row({"USERS", "ONLINE", "LOGGING", "LOCAL", "SYSTEM", "65536", "0", "1", "0", "0", "PERMANENT",
             "/u01/oradata/users01.dbf", "104857600", "YES", "P", "0", "AUTO", "1310720", "4"}),
        Row({"USERS", "ONLINE", "LOGGING", "LOCAL", "SYSTEM", "65536", "0", "1", "0", "0", "PERMANENT",
             "C:\\oradata\\users02.dbf", "52428800", "NO", "P", "0", "AUTO", "0", "5"}),
        Row({"USERS", "ONLINE", "LOGGING", "LOCAL", "SYSTEM", "65536", "0", "1", "0", "0", "PERMANENT",
             "/u02/users03.dbf", "1572864", "YES", "P", "2097152", "AUTO", "8192", "6"}),
    };
    EXPECT_EQ(
        OraTablespaceLines(copy, files),
        (Lines{"CREATE  TABLESPACE USERS",
               " DATAFILE '/u09/new/users01.dbf' SIZE 100M AUTOEXTEND  ON  NEXT 1280K MAXSIZE  UNLIMITED  ",
               " ,     '/u09/new\\users02.dbf' SIZE 50M AUTOEXTEND  OFF  ",
               " ,     '/u09/new/users03.dbf' SIZE 1536K AUTOEXTEND  ON  NEXT 8K MAXSIZE 2M ",
               "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "LOGGING", "ONLINE",
               "SEGMENT SPACE MANAGEMENT AUTO", ";"}));
    const std::vector<OdbcRow> temp = {
        Row({"TEMP", "ONLINE", "NOLOGGING", "LOCAL", "UNIFORM", "1048576", "1048576", "1", "0", "0",
             "TEMPORARY", "/u01/temp01.dbf", "20971520", "NO", "T", "0", "MANUAL", "0", "1"})};
    EXPECT_EQ(OraTablespaceLines(copy, temp),
              (Lines{"CREATE TEMPORARY  TABLESPACE TEMP",
                     " TEMPFILE '/u09/new/temp01.dbf' SIZE 20M AUTOEXTEND  OFF  ",
                     "EXTENT MANAGEMENT LOCAL UNIFORM SIZE 1024K", ";"}));
    // A bigfile tablespace is made one, and a block size other than the database's is kept.
    const std::vector<OdbcRow> big = {
        Row({"ARCH", "ONLINE", "LOGGING", "LOCAL", "SYSTEM", "65536", "0", "1", "0", "0", "PERMANENT",
             "/u01/arch01.dbf", "34359738368", "YES", "P", "0", "AUTO", "8388608", "7", "YES", "16384", "8192"})};
    EXPECT_EQ(OraTablespaceLines(copy, big),
              (Lines{"CREATE BIGFILE  TABLESPACE ARCH",
                     " DATAFILE '/u09/new/arch01.dbf' SIZE 32768M AUTOEXTEND  ON  NEXT 8192K MAXSIZE  UNLIMITED  ",
                     "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "BLOCKSIZE 16K", "LOGGING", "ONLINE",
                     "SEGMENT SPACE MANAGEMENT AUTO", ";"}));
    // The read names both from 10g, the block sizes alone on 9i, the database's before.
    const auto Join = [](const Lines& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    };
    EXPECT_NE(Join(OraTablespaceFilesSql("ARCH", 190)).find("t.bigfile,t.block_size,(select s.block_size"),
              std::string::npos);
    EXPECT_NE(Join(OraTablespaceFilesSql("ARCH", 92)).find("'NO',t.block_size,"), std::string::npos);
    EXPECT_NE(Join(OraTablespaceFilesSql("ARCH", 81)).find("'NO',(select to_number(p.value)"),
              std::string::npos);
}

// An encrypted tablespace is recreated encrypted with its algorithm, in every form (the explorer's,
// the schema window's, the copy to another server): in clear its data would lie unprotected, unsaid.
TEST(OraTablespaces, EncryptedTablespaceStaysEncrypted) {
    const std::vector<OdbcRow> secure = {
        Row({"SECURE",    "ONLINE", "LOGGING",    "LOCAL", "SYSTEM",    "65536",
             "0",         "1",      "2147483645", "0",     "PERMANENT", "/u01/secure01.dbf",
             "157286400", "NO",     "P",          "0",     "AUTO",      "0",
             "8",         "NO",     "8192",       "8192",  "YES",       "AES256"})};
    const Lines local = {"CREATE  TABLESPACE SECURE",
                         "DATAFILE '/u01/secure01.dbf' SIZE 150M AUTOEXTEND  OFF  ",
                         "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ",
                         "ENCRYPTION USING 'AES256'",
                         "DEFAULT STORAGE(ENCRYPT)",
                         "LOGGING",
                         "ONLINE",
                         "SEGMENT SPACE MANAGEMENT AUTO"};
    EXPECT_EQ(OraTablespaceLines(DdlForm::Explorer, secure), local);
    OraTablespaceCopy copy;
    copy.location = "/u09";
    const Lines copied = OraTablespaceLines(copy, secure);
    EXPECT_EQ(Lines(copied.begin() + 2, copied.end()), Lines(local.begin() + 2, local.end()));
    // A dictionary-managed one keeps its storage, encrypted.
    const std::vector<OdbcRow> old = {
        Row({"OLDTS", "ONLINE",    "LOGGING",        "DICTIONARY", "USER", "65536", "131072", "1",      "0",
             "0",     "PERMANENT", "/u01/old01.dbf", "10485760",   "NO",   "P",     "0",      "MANUAL", "0",
             "9",     "NO",        "8192",           "8192",       "YES",  "AES128"})};
    const Lines lines = OraTablespaceLines(DdlForm::Schema, old);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ENCRYPTION USING 'AES128'"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DEFAULT STORAGE ( ENCRYPT INITIAL 64K"), lines.end());
    // Read from 11g on, where tablespaces are encrypted.
    const auto Join = [](const Lines& l) {
        std::string text;
        for (const std::string& line : l) text += line + "\n";
        return text;
    };
    EXPECT_NE(Join(OraTablespaceFilesSql("SECURE", 112)).find(",t.encrypted,(select e.encryptionalg"),
              std::string::npos);
    EXPECT_EQ(Join(OraTablespaceFilesSql("SECURE", 102)).find("encrypt"), std::string::npos);
}

// An undo tablespace made to keep its unexpired undo even when work needs the room is recreated so
// in every form: without the guarantee, flashback and long queries lose what it was there to keep.
TEST(OraTablespaces, UndoKeepsItsRetentionGuarantee) {
    const auto Undo = [](const char* retention) {
        return std::vector<OdbcRow>{
            Row({"UNDOTBS2",   "ONLINE", "LOGGING", "LOCAL", "SYSTEM", "65536",
                 "0",          "1",      "32765",   "0",     "UNDO",   "/u01/undotbs02.dbf",
                 "1073741824", "NO",     "P",       "0",     "MANUAL", "0",
                 "3",          "NO",     "8192",    "8192",  "NO",     "",
                 retention})};
    };
    const Lines head = {"CREATE UNDO TABLESPACE UNDOTBS2",
                        "DATAFILE '/u01/undotbs02.dbf' SIZE 1024M AUTOEXTEND  OFF  ",
                        "EXTENT MANAGEMENT LOCAL AUTOALLOCATE "};
    const auto With = [&](std::initializer_list<std::string> tail) {
        Lines lines = head;
        lines.insert(lines.end(), tail);
        return lines;
    };
    EXPECT_EQ(OraTablespaceLines(DdlForm::Explorer, Undo("GUARANTEE")), With({"RETENTION GUARANTEE"}));
    // The default needs no clause; before 10g the read gives none.
    EXPECT_EQ(OraTablespaceLines(DdlForm::Explorer, Undo("NOGUARANTEE")), head);
    EXPECT_EQ(OraTablespaceLines(DdlForm::Explorer, Undo("NOT APPLY")), head);
    const Lines schema = OraTablespaceLines(DdlForm::Schema, Undo("GUARANTEE"));
    EXPECT_EQ(Lines(schema.begin() + 2, schema.end()),
              (Lines{"EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "RETENTION GUARANTEE"}));
    OraTablespaceCopy copy;
    copy.location = "/u09";
    copy.separatorFirst = true;
    copy.closingSemicolon = true;
    EXPECT_EQ(OraTablespaceLines(copy, Undo("GUARANTEE")),
              (Lines{"CREATE UNDO TABLESPACE UNDOTBS2",
                     " DATAFILE '/u09/undotbs02.dbf' SIZE 1024M AUTOEXTEND  OFF  ",
                     "EXTENT MANAGEMENT LOCAL AUTOALLOCATE ", "RETENTION GUARANTEE", ";"}));
}

// The read names only what the release's dictionary has, each cell in its place whatever the
// release: 8i has no block size of a tablespace nor segment space management (ORA-00904 on either),
// the guarantee and bigfiles came with 10g, encryption with 11g.
TEST(OraTablespaces, EachReleaseReadsItsOwnDictionary) {
    const auto Join = [](const Lines& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    };
    struct Case {
        int version;
        std::vector<std::string> has, lacks;
    };
    const std::vector<Case> cases = {
        {81,
         {"nvl(d.maxbytes,0),null,((select to_number(p.value) from v$parameter p where p.name = "
          "'db_block_size')*d.increment_by)",
          ",'NO',null,'NOT APPLY'"},
         {"t.block_size", "segment_space_management", "t.bigfile", "t.encrypted", "t.retention"}},
        {92,
         {"nvl(d.maxbytes,0),t.segment_space_management,(t.block_size*d.increment_by)",
          "'NO',t.block_size,(select s.block_size", ",'NO',null,'NOT APPLY'"},
         {"t.bigfile", "t.encrypted", "t.retention", "v$parameter"}},
        {102, {"t.bigfile,t.block_size", ",'NO',null,t.retention"}, {"t.encrypted"}},
        {190,
         {"t.bigfile,t.block_size", ",t.encrypted,(select e.encryptionalg",
          "t.tablespace_name),t.retention"},
         {"v$parameter"}},
    };
    for (const Case& c : cases) {
        const std::string sql = Join(OraTablespaceFilesSql("UNDOTBS2", c.version));
        for (const std::string& part : c.has)
            EXPECT_NE(sql.find(part), std::string::npos) << c.version << ": " << part;
        for (const std::string& part : c.lacks)
            EXPECT_EQ(sql.find(part), std::string::npos) << c.version << ": " << part;
    }
    // An 8i tablespace has no segment clause to write; its block size is the database's, so an
    // unlimited file stays UNLIMITED and no BLOCKSIZE is written.
    const std::vector<OdbcRow> old = {
        Row({"USERS",    "ONLINE", "LOGGING", "DICTIONARY",  "USER",      "65536",
             "65536",    "1",      "505",     "50",          "PERMANENT", "/u01/users01.dbf",
             "52428800", "YES",    "P",       "34359721984", "",          "8192",
             "4",        "NO",     "8192",    "8192",        "NO",        "",
             "NOT APPLY"})};
    EXPECT_EQ(OraTablespaceLines(DdlForm::Explorer, old),
              (Lines{"CREATE  TABLESPACE USERS",
                     "DATAFILE '/u01/users01.dbf' SIZE 50M AUTOEXTEND  ON  NEXT 8K MAXSIZE  UNLIMITED  ",
                     "EXTENT MANAGEMENT DICTIONARY", "DEFAULT STORAGE ( INITIAL 64K",
                     "                  NEXT 64K", "                  MINEXTENTS 1",
                     "                  MAXEXTENTS 505", "                  PCTINCREASE 50 )", "PERMANENT",
                     "LOGGING", "ONLINE"}));
}

}  // namespace
