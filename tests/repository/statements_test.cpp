// Every statement kind through the real binary: main paths, each message, and the mended faults.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "common/kvo/recordfile.h"
#include "repository/engine.h"
#include "tests/repository/kvofixture.h"

using Lines = std::vector<std::string>;

namespace {

// Records of a new non-job repository: first table slot, first column slot, first data row.
constexpr int kFirstTableSlot = 507;
constexpr int kFirstColumnSlot = 543;
constexpr int kFirstRow = 577;

std::string Dsn(const std::string& n, const std::string& pass = "123456") {
    return "insert into kvo_dsns values(\"s" + n + "\",\"d" + n + "\",\"sa\",\"" + pass +
           "\",\"DEV\",\"Y\",\"N\",\"\",\"SYBASE\",\"15\",\"h" + n + "\",\"5000\")";
}

std::string DsnRow(const std::string& n, const std::string& pass = "123456", const std::string& host = "") {
    return "1000~\"s" + n + "\"~\"d" + n + "\"~\"sa\"~\"" + pass +
           "\"~\"DEV\"~\"Y\"~\"N\"~\"\"~\"SYBASE\"~\"15\"~\"" + (host.empty() ? "h" + n : host) +
           "\"~\"5000\"";
}

struct Case {
    std::string statement;
    Lines out;
};

}  // namespace

class StatementTest : public KvoSqlTest {
  protected:
    // Runs each statement in a run of its own and compares the whole output file.
    void Expect(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            KvoAnswer a = Run({c.statement, "go"});
            EXPECT_EQ(a.out, c.out) << c.statement;
            EXPECT_TRUE(a.doneExists) << c.statement;
        }
    }
    // Runs statements that must change nothing and checks the file stayed as it was.
    void ExpectRefused(const std::vector<Case>& cases) {
        const std::string before = ReadFile("velmora.sdb");
        Expect(cases);
        EXPECT_TRUE(ReadFile("velmora.sdb") == before) << "a refused statement wrote the file";
    }
};

TEST_F(StatementTest, InstallerCreatesItsTablesInSlotOrder) {
    NewRepository();
    CreateKvoDsns();
    CreateTable("qj_bnr_ora", {"a\tchar(10)\tnull"});
    CreateTable("qj_bnr_sqlsyb",
                {"a\tchar(10)\tnull,", "n\tint\tnot null,", "d\tdouble\tnull,", "f\tFLOAT\tnull"});
    Lines r = Records();
    EXPECT_EQ(r[kFirstTableSlot], "1021000 kvo_dsns T 1");
    EXPECT_EQ(r[kFirstTableSlot + 1], "1021001 qj_bnr_ora T 1");
    EXPECT_EQ(r[kFirstTableSlot + 2], "1021002 qj_bnr_sqlsyb T 1");
    EXPECT_EQ(r[kFirstTableSlot + 3], "sysobjid1003");
    EXPECT_EQ(
        r[kFirstColumnSlot],
        "1031000 1 server char 30 1 2 dsn char 30 1 3 user char 30 1 4 pass char 200 1 5 envtype char 5 0 "
        "6 autoconn char 1 0 7 confirmact char 1 0 8 savehist char 2 0 9 srvrgrp char 10 0 "
        "10 version char 30 0 11 hostip char 253 0 12 port char 6 0 ");
    EXPECT_EQ(r[kFirstColumnSlot + 1], "1031001 1 a char 10 0 ");
    EXPECT_EQ(r[kFirstColumnSlot + 2],
              "1031002 1 a char 10 0 2 n int 19 1 3 d double 19 0 4 f FLOAT 19 0 ");
    EXPECT_EQ(r[kFirstColumnSlot + 3], "syscolid");
    EXPECT_EQ(r.size(), 577u) << "a create appends nothing";

    KvoAnswer a = Run({"create table x1 ( a int null )", "create table x2 ( a int null )", "go"});
    EXPECT_EQ(a.out, Lines{"Rows Affected: 2"});
    EXPECT_EQ(Records()[kFirstTableSlot + 4], "1021004 x2 T 1");
}

TEST_F(StatementTest, CreateMessages) {
    NewRepository();
    CreateTable("qj_bnr_ora", {"a char(10) null"});
    ExpectRefused({
        {"create x ( a int null )", {"-> syntax error", "Rows Affected: 0"}},
        {"create table ( a int null )", {"--> syntax error", "Rows Affected: 0"}},
        {"create table qj_bnr_ora ( a int null )", {"table already exists qj_bnr_ora", "Rows Affected: 0"}},
        {"create table t2 ( x int null, X char(5) null )", {"->duplicate column name X", "Rows Affected: 0"}},
        {"create table t2 a int null )", {"-> syntax error, no open parenthesis ", "Rows Affected: 0"}},
        {"create table t2 ( a int null", {"-> syntax error,, no closing parenthesis ", "Rows Affected: 0"}},
        {"create table t2 ( a char null )", {"->syntax error null", "Rows Affected: 0"}},
        {"create table t2 ( a char(x) null )", {"->syntax error char(x)", "Rows Affected: 0"}},
        {"create table t2 ( a varchar(10) null )", {"->Invalid datatype varchar(10)", "Rows Affected: 0"}},
        {"create table t2 ( a int )", {"->Invalid datatype ", "Rows Affected: 0"}},
        {"create table t2 ( a int nul )", {"->Invalid nulltype nul", "Rows Affected: 0"}},
        {"create table t2 ( a int null, )", {"--->Syntax Error check , ", "Rows Affected: 0"}},
    });
}

TEST_F(StatementTest, CreateRefusesWhatTheCatalogueCannotHold) {
    NewRepository();
    Lines batch;
    for (int i = 1; i <= 30; ++i)
        batch.push_back("create table tab" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                        " ( a int null )");
    batch.push_back("go");
    EXPECT_EQ(Run(batch).out, Lines{"Rows Affected: 30"});
    EXPECT_EQ(Records()[kFirstTableSlot + 29], "1021029 tab30 T 1");

    std::string wide = "create table wide (";
    for (int i = 0; i < 12; ++i) wide += " column_number_" + std::to_string(i) + " char(10) null,";
    wide.back() = ')';
    ExpectRefused({
        {"create table tab31 ( a int null )",
         {"-> no free table slot, table not created tab31", "Rows Affected: 0"}},
    });
    NewRepository("SYBASE", "other.sdb");
    std::filesystem::rename(Path("other.sdb"), Path("velmora.sdb"));
    ExpectRefused(
        {{wide, {"-> table structure exceeds record size, table not created wide", "Rows Affected: 0"}}});
}

TEST_F(StatementTest, DropMarksTableAndRows) {
    NewRepository();
    CreateKvoDsns();
    CreateTable("t", {"a char(5) null"});
    Run({"insert into t values(x)", "insert into t values(y)", "insert into t values(z)", "go"});
    KvoAnswer a = Run({"drop table t", "go"});
    EXPECT_EQ(a.out, Lines{"Rows Affected: 1"});
    Lines r = Records();
    EXPECT_EQ(r[kFirstTableSlot + 1], "10299");
    EXPECT_EQ(r[kFirstColumnSlot + 1], "10399");
    EXPECT_EQ(Lines(r.begin() + kFirstRow, r.end()), (Lines{"99", "99", "99"}));
    EXPECT_EQ(r[1], "1001,578,1001,579,1001,580,") << "index pairs stay";
    EXPECT_EQ(Run({"select * from t", "go"}).out, (Lines{"table not found t", "Rows Affected: 0"}));

    // Created again under the same name: a new id, the old rows are not seen.
    CreateTable("t", {"a char(5) null"});
    EXPECT_EQ(Records()[kFirstTableSlot + 2], "1021002 t T 1");
    EXPECT_EQ(Run({"select * from t", "go"}).out, (Lines{"a", "Rows Affected: 0"}));
}

// A damaged index that names the header, a catalogue record, another table's row or a record past
// the end: drop writes only the table's own rows and says what it left; delete and update, which
// would go by a part of the table, are refused and write nothing.
TEST_F(StatementTest, ADamagedIndexNeverLetsAWriteLeaveTheTable) {
    const std::string refused = "-> error: damaged index of t: record 1 is not a row of t";
    struct Case {
        std::string statement;
        Lines out;
    } cases[] = {
        {"drop table t",
         {"Damaged index: record 1 is not a row of t, left unchanged",
          "Damaged index: record 508 is not a row of t, left unchanged",
          "Damaged index: record 578 is not a row of t, left unchanged",
          "Damaged index: record 99999 is not a row of t, left unchanged", "Rows Affected: 1"}},
        {"delete from t", {refused, "Rows Affected: 0"}},
        {"update t set a = \"y\"", {refused, "Rows Affected: 0"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateKvoDsns();
        CreateTable("t", {"a char(5) null"});
        Run({Dsn("1"), "insert into t values(x)", "go"});
        Lines before = Records();
        ASSERT_EQ(before[1], "1000,578,1001,579,");
        // Pairs of t naming the header, a catalogue record, kvo_dsns' row and no record.
        WriteRecord(1, "1000,578,1001,579,1001,1,1001,508,1001,578,1001,99999,");
        before = Records();
        KvoAnswer a = Run({c.statement, "go"});
        EXPECT_EQ(a.out, c.out) << c.statement;
        const Lines after = Records();
        ASSERT_EQ(after.size(), before.size());
        const bool drop = c.statement == "drop table t";
        for (size_t r = 0; r < after.size(); ++r) {
            if (drop && (r == kFirstRow + 1 || r == kFirstTableSlot + 1 || r == kFirstColumnSlot + 1))
                continue;
            EXPECT_EQ(after[r], before[r]) << c.statement << " record " << r + 1;
        }
        if (drop) EXPECT_EQ(after[kFirstRow + 1], "99");
    }
}

TEST_F(StatementTest, DropFindsTablesByTheirNamesOnly) {
    NewRepository();
    CreateKvoDsns();
    CreateTable("qj_bnr_ora", {"a char(5) null"});
    CreateTable("qj_bnr_sqlsyb", {"a char(5) null"});
    // "port" is a column of kvo_dsns, not a table: kvo_dsns must survive.
    // "port" is a column of kvo_dsns, "dsns" and "qj_bnr" parts of table names: every table survives.
    ExpectRefused({
        {"drop table port", {"table not found port", "Rows Affected: 0"}},
        {"drop table dsns", {"table not found dsns", "Rows Affected: 0"}},
        {"drop table qj_bnr", {"table not found qj_bnr", "Rows Affected: 0"}},
        {"delete from dsns", {"table not found dsns", "Rows Affected: 0"}},
        {"select * from bnr_ora", {"table not found bnr_ora", "Rows Affected: 0"}},
        {"update kvo set port = \"1\"", {"table not found kvo", "Rows Affected: 0"}},
        {"insert into qj_bnr values(\"x\")", {"table not found qj_bnr", "Rows Affected: 0"}},
        {"drop table a, b", {"-> syntax error a, b", "Rows Affected: 0"}},
        {"drop x", {"table not found ", "Rows Affected: 0"}},
        {"drop table kvo where a like b% or a = 1",
         {"table not found kvo where a like b% or a = 1", "Rows Affected: 0"}},
    });
    // A name that a table's name holds is a table of its own.
    CreateTable("dsn", {"a char(5) null"});
    EXPECT_EQ(Records()[kFirstTableSlot + 3], "1021003 dsn T 1");
    // An exact name wins over a later table whose name holds it.
    CreateTable("job", {"a char(5) null"});
    CreateTable("job_hist", {"a char(5) null"});
    EXPECT_EQ(Run({"drop table job", "go"}).out, Lines{"Rows Affected: 1"});
    Lines r = Records();
    EXPECT_EQ(r[kFirstTableSlot + 4], "10299");
    EXPECT_EQ(r[kFirstTableSlot + 5], "1021005 job_hist T 1");
}

TEST_F(StatementTest, InsertStoresTheRowAndItsIndexPair) {
    NewRepository();
    CreateKvoDsns();
    KvoAnswer a = Run({Dsn("1"), "go"});
    EXPECT_EQ(a.out, Lines{"Rows Affected: 1"});
    Lines r = Records();
    ASSERT_EQ(r.size(), 578u);
    EXPECT_EQ(r[kFirstRow], DsnRow("1"));
    EXPECT_EQ(r[1], "1000,578,");

    CreateTable("t", {"a char(5) not null,", "n int null,", "d double null"});
    Run({"insert into t values(ab, -12, \"\")", "insert into t values(\"a b\",2147483647,1.5)", "go"});
    r = Records();
    EXPECT_EQ(r[kFirstRow + 1], "1001~\"ab\"~-12~");
    EXPECT_EQ(r[kFirstRow + 2], "1001~\"a b\"~2147483647~1.5");
    EXPECT_EQ(r[1], "1000,578,1001,579,1001,580,");
}

TEST_F(StatementTest, InsertMessages) {
    NewRepository();
    CreateTable("t", {"a char(5) not null,", "n int null,", "v char(10) null"});
    ExpectRefused({
        {"insert t values(\"a\",1,\"b\")", {"-> syntax error", "Rows Affected: 0"}},
        {"insert into t", {"--> syntax error", "Rows Affected: 0"}},
        {"insert into nope values(1)", {"table not found nope", "Rows Affected: 0"}},
        {"insert into t vals(1)", {"--> syntax error, missing values", "Rows Affected: 0"}},
        {"insert into t values 1,2,3", {"--> syntax error, open parenthesis missing", "Rows Affected: 0"}},
        {"insert into t values(\"a\",1,\"b\"",
         {"-> syntax error,, no closing parenthesis ", "Rows Affected: 0"}},
        {"insert into t values(\"abcdef\",1,\"b\")",
         {"Column value exceeds limit for a->abcdef", "Rows Affected: 0"}},
        {"insert into t values('ab',1,\"b\")",
         {"char column value must be enclosed within double quotes a->'ab'", "Rows Affected: 0"}},
        {"insert into t values(ab,12345678901234567890,\"b\")",
         {"Column value exceeds limit for n-->12345678901234567890", "Rows Affected: 0"}},
        {"insert into t values(ab,x1,\"b\")", {"invalid int value n-->x1", "Rows Affected: 0"}},
        {"insert into t values(ab,2147483648,\"b\")",
         {"invalid int value n-->2147483648", "Rows Affected: 0"}},
        {"insert into t values(ab,,\"b\")", {"invalid int value n-->", "Rows Affected: 0"}},
        {"insert into t values(,1,\"b\")",
         {"Column does not accept null values for a-->", "Rows Affected: 0"}},
        {"insert into t values(\"ab\",1)",
         {"number of columns mismatch table, source 3,2", "Rows Affected: 0"}},
        {"insert into t values(\"abcdef\",1)",
         {"Column value exceeds limit for a->abcdef", "Rows Affected: 0"}},
        {"insert into t values()", {"number of columns mismatch table, source 3,0", "Rows Affected: 0"}},
        {"insert into t values(ab c,1,\"b\")",
         {"number of columns mismatch table, source 3,4", "Rows Affected: 0"}},
        {"insert into t values(ab,1,\"x~y\")",
         {"Column value holds the separator ~ for v-->x~y", "Rows Affected: 0"}},
    });
}

TEST_F(StatementTest, InsertRefusesARowLongerThanItsRecord) {
    NewRepository();
    CreateKvoDsns();
    // Every column at its full width: 255 characters with the id, separators and quotes.
    std::string insert = "insert into kvo_dsns values(";
    for (int width : {30, 30, 30, 60, 5, 1, 1, 2, 10, 10, 30, 6})
        insert += "\"" + std::string(width, 'w') + "\",";
    insert.back() = ')';
    ExpectRefused({{insert, {"Row exceeds record size 246 for kvo_dsns-->255", "Rows Affected: 0"}}});
}

// A record keeps its check value behind its text, so a row is at most 246 characters: one of 247 to
// 252, which a record once held without a check value, is refused by insert and update alike.
TEST_F(StatementTest, EveryRowKeepsItsCheckValue) {
    NewRepository();
    CreateTable("t", {"n int null,", "a char(250) null"});
    // "1000~1~" and the quotes take 9 characters.
    const auto insert = [](size_t length) { return "insert into t values(1,\"" + std::string(length, 'v') + "\")"; };
    ASSERT_EQ(Run({insert(237), "go"}).out, Lines{"Rows Affected: 1"});
    for (size_t length : {238u, 240u, 243u}) {
        SCOPED_TRACE(length);
        ExpectRefused({
            {insert(length),
             {"Row exceeds record size 246 for t-->" + std::to_string(length + 9), "Rows Affected: 0"}},
            {"update t set a = \"" + std::string(length, 'u') + "\" where n = 1",
             {"Row exceeds record size 246 for t-->" + std::to_string(length + 9), "Rows Affected: 0"}},
        });
    }
    // The longest row reads by its check value: one changed byte of it is said.
    const int last = static_cast<int>(Records().size()) - 1;
    std::string bytes = RecordBytes(last);
    bytes[200] = 'w';
    WriteRecordBytes(last, bytes);
    EXPECT_EQ(Run({"select n from t", "go"}).out,
              (Lines{"-> error: damaged row of t: record " + std::to_string(last + 1) + " cannot be read",
                     "Rows Affected: 0"}));
}

// The types row is read by its check value as every other record: one changed byte in it, wherever,
// is said with its record, never "Invalid datatype".
TEST_F(StatementTest, AChangedByteInTheTypesRowIsSaidWithItsRecord) {
    for (const size_t at : {1u, 2u, 6u, 20u}) {
        SCOPED_TRACE(at);
        NewRepository();
        const std::vector<std::string> records = Records();
        const auto row = std::find(records.begin(), records.end(), "105~char~int~double~float");
        ASSERT_NE(row, records.end());
        const int r = static_cast<int>(row - records.begin());
        std::string bytes = RecordBytes(r);
        bytes[at] = bytes[at] == 'w' ? 'v' : 'w';
        WriteRecordBytes(r, bytes);
        EXPECT_EQ(Run({"create table t (a char(10) null)", "go"}).out,
                  (Lines{"-> error: damaged row of systypes: record " + std::to_string(r + 1) + " cannot be read",
                         "Rows Affected: 0"}));
        EXPECT_TRUE(std::filesystem::remove(Path("velmora.sdb")));
    }
    NewRepository();
    EXPECT_EQ(Run({"create table t (a char(10) null)", "go"}).out, (Lines{"Rows Affected: 1"}));
}

// One changed byte in a marker the catalogue is read up to, or in the header record (the job
// repository's server, login and password): every statement says so before it reads or writes, a
// where-less delete deletes nothing, and an index rebuild never seals the changed header afresh.
TEST_F(StatementTest, ACatalogueOrHeaderThatDoesNotReadWholeIsSaidByEveryStatement) {
    struct Case {
        const char* what;
        bool header;
        std::string said;
    } cases[] = {
        {"the column end marker", false, ""},
        {"the header", true, "-> error: damaged header, record 1 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateKvoDsns();
        CreateTable("t", {"a char(5) null"});
        ASSERT_EQ(Run({Dsn("1"), Dsn("2"), "go"}).out, Lines{"Rows Affected: 2"});
        const Lines records = Records();
        const int marker = static_cast<int>(std::find(records.begin(), records.end(), "syscolend") - records.begin());
        const int record = c.header ? 0 : marker;
        std::string bytes = RecordBytes(record);
        bytes[c.header ? 3 : 6] ^= 0x01;
        WriteRecordBytes(record, bytes);
        // A marker not found counts as the record after the last.
        const std::string said = c.header ? c.said
                                          : "-> error: damaged catalogue, record " +
                                                std::to_string(records.size() + 1) + " cannot be read";
        ExpectRefused({
            {"select * from kvo_dsns", {said, "Rows Affected: 0"}},
            {"select count(*) from kvo_dsns", {said, "Rows Affected: 0"}},
            {"delete from kvo_dsns", {said, "Rows Affected: 0"}},
            {"update kvo_dsns set port = \"1\" where dsn = \"d1\"", {said, "Rows Affected: 0"}},
            {"insert into t values(x)", {said, "Rows Affected: 0"}},
            {"drop table t", {said, "Rows Affected: 0"}},
            {"create table t2 ( a char(5) null )", {said, "Rows Affected: 0"}},
            {"repo", {said, "Rows Affected: 0"}},
        });
    }
    // A changed header in a file whose index is full: the insert that would rebuild the index, and
    // with it write the header again, is refused, and the header stays said.
    std::filesystem::remove(Path("velmora.sdb"));
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    long next = 1000000;
    for (int r = 1; r <= 500; ++r) WriteRecord(r, PairsOf(gone, next, 240));
    std::string header = RecordBytes(0);
    header[2] = 'Q';  // "~SYBASE" now "~QYBASE"
    WriteRecordBytes(0, header);
    const Lines refused = {cases[1].said, "Rows Affected: 0"};
    EXPECT_EQ(Run({"insert into t values(x)", "go"}).out, refused);
    EXPECT_EQ(Run({"repo", "go"}).out, refused);
    EXPECT_EQ(Records()[1].rfind(std::to_string(gone) + ",", 0), 0u) << "the index was not rebuilt";
}

// Inserted and deleted rows leave their index pairs behind; the insert that finds the index full
// has it rebuilt without them, in its order, and goes on.
TEST_F(StatementTest, AFullIndexIsRebuiltWithoutTheDeletedRowsPairs) {
    NewRepository();
    CreateTable("keep", {"a char(5) null"});
    CreateTable("t", {"a char(5) null,", "n int null"});
    Run({"insert into keep values(k1)", "insert into keep values(k2)", "go"});
    for (int round = 0; round < 25; ++round) {
        Lines batch;
        for (int i = 0; i < 500; ++i) batch.push_back("insert into t values(x," + std::to_string(i) + ")");
        batch.push_back("go");
        ASSERT_EQ(Run(batch).out, Lines{"Rows Affected: 500"}) << "round " << round;
        ASSERT_EQ(Run({"delete from t", "go"}).out.back(), "Rows Affected: 500") << "round " << round;
    }
    EXPECT_EQ(Run({"insert into t values(last,1)", "insert into keep values(k3)", "go"}).out,
              Lines{"Rows Affected: 2"});
    EXPECT_EQ(Run({"select a from t", "go"}).out, (Lines{"a", "last", "Rows Affected: 1"}));
    EXPECT_EQ(Run({"select a from keep", "go"}).out, (Lines{"a", "k1", "k2", "k3", "Rows Affected: 3"}));
    struct stat st {};
    ASSERT_EQ(stat(Path("velmora.sdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(Path("velmora.sdb.reorganise")));
    const Lines r = Records();
    EXPECT_EQ(r[501], "idxend");
    EXPECT_EQ(r[1].rfind("1000,578,1000,579,1001,", 0), 0u) << r[1];
}

// An index full of pairs that name rows grows: the insert that finds it full has it rewritten twice
// its size, the records behind it moved and every pair with them; each row still reads.
TEST_F(StatementTest, AnIndexFullOfRowsGrows) {
    NewRepository();
    CreateTable("t", {"a char(8) null,", "n int null"});
    Lines batch;
    for (int i = 0; i < 15000; ++i) batch.push_back("insert into t values(r" + std::to_string(i) + "," +
                                                     std::to_string(i) + ")");
    batch.push_back("go");
    ASSERT_EQ(Run(batch).out, Lines{"Rows Affected: 15000"});
    Lines r = Records();
    ASSERT_EQ(r.size(), 577u + 500u + 15000u) << "the index of 500 records grew to 1000";
    EXPECT_EQ(r[1001], "idxend");
    EXPECT_EQ(r[1074], "datarows");
    EXPECT_EQ(r[1], "1000,1078,1000,1079,1000,1080,1000,1081,1000,1082,1000,1083,1000,1084,1000,1085,1000,1086,"
                    "1000,1087,1000,1088,1000,1089,1000,1090,1000,1091,1000,1092,1000,1093,1000,1094,1000,1095,"
                    "1000,1096,1000,1097,1000,1098,1000,1099,1000,1100,1000,1101,")
        << "each pair names the record it named, moved by 500; room left for the check value";
    EXPECT_EQ(r[1077], "1000~\"r0\"~0");
    EXPECT_EQ(Run({"select count(*) from t", "go"}).out, (Lines{"a~n", "15000"}));
    EXPECT_EQ(Run({"select a from t where n = 14999 or n = 0", "go"}).out,
              (Lines{"a", "r0", "r14999", "Rows Affected: 2"}));
    EXPECT_EQ(Run({"insert into t values(last,-1)", "go"}).out, Lines{"Rows Affected: 1"});
    EXPECT_EQ(Run({"select a from t where n = -1", "go"}).out, (Lines{"a", "last", "Rows Affected: 1"}));
}

// The pairs of tables that no longer exist are reclaimed too.
TEST_F(StatementTest, AFullIndexOfDroppedTablesIsReclaimed) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    long next = 1000000;
    for (int r = 1; r <= 500; ++r) WriteRecord(r, PairsOf(gone, next, 248));
    EXPECT_EQ(Run({"insert into t values(x)", "go"}).out, Lines{"Rows Affected: 1"});
    const Lines r = Records();
    EXPECT_EQ(r[1], "1000,578,");
    EXPECT_EQ(r[2], "idx");
    EXPECT_EQ(Run({"select * from t", "go"}).out, (Lines{"a", "x", "Rows Affected: 1"}));
}

// The agent's run of 20 reported lines, each a batch of its own, reads the file's structure (header,
// index end, catalogue, the index records around the last one in use, found by halving), never the
// table's rows: ten times the rows cost a block or two of the grown index more, not ten times the
// records.
TEST_F(StatementTest, AnInsertRunReadsNoneOfItsTablesRows) {
    std::vector<long> reads;
    for (const int rows : {3000, 30000}) {
        SCOPED_TRACE(rows);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateTable("h", {"jobid int not null,", "line char(40) null"});
        Lines batch;
        for (int i = 0; i < rows; ++i)
            batch.push_back("insert into h values(" + std::to_string(i % 7) + ",\"reported line " +
                            std::to_string(i) + "\")");
        batch.push_back("go");
        ASSERT_EQ(Run(batch).out, Lines{"Rows Affected: " + std::to_string(rows)});
        std::string script;
        for (int i = 0; i < 20; ++i) script += "insert into h values(9,\"new line " + std::to_string(i) + "\")\ngo\n";
        kvo::RecordFile file;
        ASSERT_TRUE(file.Open(Path("velmora.sdb")).ok());
        kvo::Engine engine(file);
        engine.parse_sql(script);
        EXPECT_EQ(engine.MData(), Lines(20, "Rows Affected: 1"));
        reads.push_back(file.RecordsRead());
        file.Close();
        EXPECT_EQ(Run({"select count(*) from h where jobid = 9", "go"}).out, (Lines{"jobid~line", "20"}));
    }
    EXPECT_LT(reads[1], 30000 / 10) << "the table's rows are not read";
    EXPECT_LE(reads[1] - reads[0], 3L * kvo::RecordBlock::kRecords);
}

// A repository cut short by two records: the select says so instead of answering the short list, and
// an insert, into that table or another, is refused: its record number is one an old pair names, and
// an index rebuilt without those pairs would answer the short table as whole.
TEST_F(StatementTest, ARepositoryCutShortIsReported) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    CreateTable("u", {"a char(5) null"});
    Run({"insert into u values(u1)", "insert into t values(r1)", "insert into t values(r2)",
         "insert into t values(r3)", "insert into t values(r4)", "go"});
    std::filesystem::resize_file(Path("velmora.sdb"), FileSize("velmora.sdb") - 2 * 254);
    const std::string damaged =
        "-> error: damaged index of t: record 581 is past the end of the file (580 records)";
    ExpectRefused({
        {"select * from t", {damaged, "Rows Affected: 0"}},
        {"insert into t values(r5)", {damaged, "Rows Affected: 0"}},
        {"insert into u values(u2)", {damaged, "Rows Affected: 0"}},
        {"delete from t where a = \"r1\"", {damaged, "Rows Affected: 0"}},
        {"select * from t", {damaged, "Rows Affected: 0"}},
    });
    EXPECT_EQ(Records()[1], "1001,578,1000,579,1000,580,1000,581,1000,582,");
    // The table the cut left whole is still served.
    EXPECT_EQ(Run({"select * from u", "go"}).out, (Lines{"a", "u1", "Rows Affected: 1"}));
}

// An index record that does not read (zeroed, or a NUL or a line break written into its pairs) has
// lost the pairs it held. A table with a row that no readable pair names answers with an error naming
// it and refuses the writes that go by its rows; an insert, which reads none of them, goes in, never
// into that record; a table that lost nothing is served and written.
TEST_F(StatementTest, AnIndexRecordThatDoesNotReadIsSaidNeverReadAsLess) {
    struct Case {
        const char* what;
        int at;  // the byte of index record 2 overwritten; -1: every byte
        char byte;
    } cases[] = {
        {"zeroed", -1, '\0'},
        {"a NUL inside a pair", 1 + 5, '\0'},
        {"a NUL between two pairs", 1 + 9 * 3, '\0'},
        {"a line break between two pairs", 1 + 9 * 3, '\n'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateTable("t", {"a char(5) null,", "n int null"});
        CreateTable("u", {"a char(5) null"});
        Lines batch;
        for (int i = 0; i < 60; ++i) batch.push_back("insert into t values(x," + std::to_string(i) + ")");
        batch.insert(batch.end(), {"insert into u values(u1)", "insert into u values(u2)", "go"});
        ASSERT_EQ(Run(batch).out, Lines{"Rows Affected: 62"});
        // Index record 2 holds the pairs of t's first 28 rows, record 4 those of u.
        ASSERT_EQ(Records()[1].substr(0, 18), "1000,578,1000,579,");
        std::string bytes = RecordBytes(1);
        if (c.at < 0)
            bytes.assign(bytes.size(), c.byte);
        else
            bytes[static_cast<size_t>(c.at)] = c.byte;
        WriteRecordBytes(1, bytes);
        const std::string damaged = "-> error: damaged index of t: index record 2 cannot be read";
        ExpectRefused({
            {"select * from t", {damaged, "Rows Affected: 0"}},
            {"select count(*) from t", {damaged, "0"}},
            {"update t set a = \"z\" where n = 59", {damaged, "Rows Affected: 0"}},
            {"delete from t where n = 1", {damaged, "Rows Affected: 0"}},
        });
        Expect({
            {"insert into t values(y,1)", {"Rows Affected: 1"}},
            {"select count(*) from t", {damaged, "0"}},
        });
        EXPECT_EQ(Run({"insert into u values(u3)", "go"}).out, Lines{"Rows Affected: 1"});
        EXPECT_EQ(Run({"select a from u", "go"}).out, (Lines{"a", "u1", "u2", "u3", "Rows Affected: 3"}));
        EXPECT_EQ(RecordBytes(1), bytes) << "the damaged record was written";
    }
}

// A full index is rebuilt only from records that all read: the rows the others name would be gone.
TEST_F(StatementTest, AFullIndexWithARecordThatDoesNotReadIsNotRebuilt) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    long next = 1000000;
    for (int r = 1; r <= 500; ++r) WriteRecord(r, PairsOf(gone, next, 248));
    WriteRecordBytes(7, std::string(kvo::PageSize, '\0'));
    const std::string why = "-> error: damaged index: index record 8 cannot be read, so the index is not rebuilt";
    ExpectRefused({{"insert into t values(x)", {"Database must be reoraganised...", why, "Rows Affected: 0"}}});
    // One try a run: the inserts after the first are refused without another rebuild.
    const std::string before = ReadFile("velmora.sdb");
    KvoAnswer a = Run({"insert into t values(x)", "insert into t values(y)", "insert into t values(z)", "go"},
                      "velmora.sdb", "kvo9.sql", {"-d"});
    EXPECT_EQ(a.out, (Lines{"Database must be reoraganised...", why, "Database must be reoraganised...", why,
                            "Database must be reoraganised...", why, "Rows Affected: 0"}));
    const std::string trace = ReadFile("kvo9.sql.trace9");
    size_t tries = 0;
    for (size_t at = trace.find("-- the index is full"); at != std::string::npos;
         at = trace.find("-- the index is full", at + 1))
        ++tries;
    EXPECT_EQ(tries, 1u) << trace;
    EXPECT_TRUE(ReadFile("velmora.sdb") == before);
}

// An index with a quarter of its room left that could not be rebuilt when it is full (one of its
// records does not read): each "repo" request (the job window opening the repository) reads the whole
// index and warns, long before the last row. An insert run reads only the index records it writes:
// it says the damage it meets, not one elsewhere in the index.
TEST_F(StatementTest, AnIndexNearlyFullThatCannotGrowIsWarnedOf) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    long next = 1000000;
    for (int r = 1; r < 380; ++r) WriteRecord(r, PairsOf(gone, next, 248));
    WriteRecord(380, PairsOf(gone, next, 200));
    EXPECT_EQ(Run({"insert into t values(x)", "go"}).out, Lines{"Rows Affected: 1"})
        << "the index can be rebuilt: no warning";
    EXPECT_EQ(Run({"repo", "go"}).out.size(), 2u) << "no warning";
    WriteRecordBytes(5, std::string(kvo::PageSize, '\0'));
    const std::string warning = "-> warning: the index of the repository has room for about ";
    const std::string why = " more rows and cannot grow: its index record 6 cannot be read";
    KvoAnswer a = Run({"repo", "go"});
    ASSERT_EQ(a.out.size(), 3u) << ::testing::PrintToString(a.out);
    EXPECT_EQ(a.out[0], "~SYBASE~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00");
    EXPECT_TRUE(a.out[1].rfind(warning, 0) == 0 && a.out[1].ends_with(why)) << a.out[1];
    EXPECT_EQ(a.out[2], "Rows Affected: 0");
    EXPECT_EQ(Run({"insert into t values(y)", "go", "insert into t values(z)", "go"}).out,
              (Lines{"Rows Affected: 1", "Rows Affected: 1"}));
    EXPECT_EQ(Run({"select a from t", "go"}).out, (Lines{"a", "x", "y", "z", "Rows Affected: 3"}));
}

// One byte changed in the file, as damage leaves it: a digit of an index pair, a NUL, a line break or a
// digit of a value in a row. The record's check value says it; in records an earlier engine wrote,
// which carry none, the index's pairs (a record two of them name) and the row's shape (fewer values
// than columns, a char value without its closing quote) say it. Every statement that reads the
// table's rows answers the damage and writes nothing; an insert reads none of them and goes in, and
// they say the same after it.
TEST_F(StatementTest, AnyChangedRecordIsSaidByEveryReaderOfItsTable) {
    struct Case {
        const char* what;
        bool old;    // the records rewritten first as an earlier engine wrote them, without check values
        int record;  // 0-based
        size_t at;   // the byte within the record's text
        char now;
        std::string said;
    } cases[] = {
        {"a digit of a pair", false, 1, 7, '9', "-> error: damaged index of t: index record 2 cannot be read"},
        {"a NUL in a row", false, kFirstRow + 1, 5, '\0', "-> error: damaged row of t: record 579 cannot be read"},
        {"a line break in a row", false, kFirstRow + 1, 5, '\n',
         "-> error: damaged row of t: record 579 cannot be read"},
        {"a digit of a value", false, kFirstRow + 1, 6, '7', "-> error: damaged row of t: record 579 cannot be read"},
        {"an old pair's digit", true, 1, 7, '9', "-> error: damaged index of t: record 579 is named by two pairs"},
        {"a NUL in an old row's separator", true, kFirstRow + 1, 7, '\0',
         "-> error: damaged row of t: record 579 holds 1 of its 2 values"},
        {"a NUL in an old row's char value", true, kFirstRow + 1, 9, '\0',
         "-> error: damaged row of t: record 579 holds a value cut short"},
        {"a line break in an old row", true, kFirstRow + 1, 5, '\n',
         "-> error: damaged row of t: record 579 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateTable("t", {"n int null,", "a char(8) null"});
        ASSERT_EQ(Run({"insert into t values(11,r1)", "insert into t values(22,r2)", "insert into t values(33,r3)",
                       "go"})
                      .out,
                  Lines{"Rows Affected: 3"});
        ASSERT_EQ(Records()[kFirstRow + 1], "1000~22~\"r2\"");
        if (c.old) {
            for (const int r : {1, kFirstRow, kFirstRow + 1, kFirstRow + 2}) WriteRecord(r, Records()[static_cast<size_t>(r)]);
            ASSERT_EQ(Run({"select count(*) from t", "go"}).out, (Lines{"n~a", "3"})) << "old records read";
        }
        std::string bytes = RecordBytes(c.record);
        bytes[1 + c.at] = c.now;
        WriteRecordBytes(c.record, bytes);
        ExpectRefused({
            {"select * from t", {c.said, "Rows Affected: 0"}},
            {"select count(*) from t", {c.said, "0"}},
            {"update t set a = \"x\" where n = 22", {c.said, "Rows Affected: 0"}},
            {"delete from t where n = 22", {c.said, "Rows Affected: 0"}},
        });
        Expect({
            {"insert into t values(44,r4)", {"Rows Affected: 1"}},
            {"select * from t", {c.said, "Rows Affected: 0"}},
        });
    }
}

// A table over several blocks of the file is read whole by a count, in whatever order its index names
// its rows: every row counted once, and one changed byte of a row said wherever it lies, before an
// insert as after it.
TEST_F(StatementTest, ATableOverManyBlocksIsCheckedWholeInAnyOrder) {
    struct Case {
        const char* what;
        bool reordered;  // the table's first and last index records swapped: its last rows named first
        int changed;     // the row (from 0) a byte of whose value is changed; -1 none
    } cases[] = {
        {"as written", false, -1},
        {"named out of order", true, -1},
        {"a row of the last block", false, 1250},
        {"a row named first, out of order", true, 1290},
        {"a row named after the order turned back", true, 700},
        {"a row of the first block, out of order", true, 3},
    };
    constexpr int kRows = 1300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateTable("t", {"n int null,", "a char(8) null"});
        Lines batch;
        for (int i = 0; i < kRows; ++i)
            batch.push_back("insert into t values(" + std::to_string(i) + ",r" + std::to_string(i) + ")");
        batch.push_back("go");
        ASSERT_EQ(Run(batch).out, Lines{"Rows Affected: 1300"});
        const Lines r = Records();
        int last = 1;
        while (r[static_cast<size_t>(last) + 1] != "idx") ++last;
        ASSERT_GT(last, 40);
        if (c.reordered) {
            const std::string first = RecordBytes(1);
            WriteRecordBytes(1, RecordBytes(last));
            WriteRecordBytes(last, first);
        }
        if (c.changed < 0) {
            Expect({
                {"select count(*) from t", {"n~a", "1300"}},
                {"select count(*) from t where n >= 1000", {"n~a", "300"}},
                {"insert into t values(1300,r1300)", {"Rows Affected: 1"}},
                {"select count(*) from t", {"n~a", "1301"}},
            });
            continue;
        }
        const int record = kFirstRow + c.changed;
        std::string bytes = RecordBytes(record);
        ASSERT_EQ(bytes.substr(1, 5), "1000~");
        bytes[1 + 5] = bytes[1 + 5] == '7' ? '8' : '7';
        WriteRecordBytes(record, bytes);
        const std::string said =
            "-> error: damaged row of t: record " + std::to_string(record + 1) + " cannot be read";
        ExpectRefused({
            {"select count(*) from t", {said, "0"}},
            {"select count(*) from t where n >= 1000", {said, "0"}},
        });
        Expect({
            {"insert into t values(1300,r1300)", {"Rows Affected: 1"}},
            {"select count(*) from t where n >= 1000", {said, "0"}},
        });
    }
}

// A damaged byte in the catalogue is reported as such, never as a missing table that a create would
// then make again, empty, beside the old rows; the tables whose own records read are served. A table
// entry that does not read may hold any name: no create goes in while it is there. Columns that do
// not read are said of their table by name.
TEST_F(StatementTest, ADamagedCatalogueIsReportedNotReadAsAMissingTable) {
    struct Case {
        int record;  // 0-based
        std::string text;
        bool named;  // the damage is said of kvo_dsns by name
    } cases[] = {
        {kFirstTableSlot, "1021x00 kvo_dsns T 1", false},
        {kFirstTableSlot, "1021001 kvo_dsns T 1", false},
        {kFirstTableSlot, "1021000 kvo_dsns T 2", false},
        {kFirstTableSlot, "1021000 kvo", false},
        {kFirstTableSlot, "1021000 kvo\x01dsns T 1", false},
        {kFirstColumnSlot, "1031000 1 server chax 30 1 2 dsn char 30 1 3 user char 30 1 4 pass char 60 1 ",
         true},
        {kFirstColumnSlot, "1031000 1 server char 30 1 3 dsn char 30 1", true},
        {kFirstColumnSlot, "syscolix", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateKvoDsns();
        CreateTable("t", {"a char(5) null"});
        Run({Dsn("1"), "go"});
        Run({"insert into t values(x)", "go"});
        WriteRecord(c.record, c.text);
        const std::string damaged = c.named ? "-> error: damaged catalogue, table kvo_dsns: record " +
                                                  std::to_string(c.record + 1) + " cannot be read"
                                            : "-> error: damaged catalogue, record " +
                                                  std::to_string(c.record + 1) + " cannot be read";
        ExpectRefused({
            {"select * from kvo_dsns", {damaged, "Rows Affected: 0"}},
            {"insert into kvo_dsns values(\"x\")", {damaged, "Rows Affected: 0"}},
            {"delete from kvo_dsns", {damaged, "Rows Affected: 0"}},
            {"drop table kvo_dsns", {damaged, "Rows Affected: 0"}},
            {"create table kvo_dsns ( a char(5) null )", {damaged, "Rows Affected: 0"}},
        });
        if (!c.named)
            ExpectRefused({{"create table other ( a char(5) null )", {damaged, "Rows Affected: 0"}}});
        // The table whose own records read is served, read and written.
        Expect({
            {"select * from t", {"a", "x", "Rows Affected: 1"}},
            {"insert into t values(y)", {"Rows Affected: 1"}},
            {"update t set a = \"z\" where a = \"y\"", {"1001~\"y\"", "Rows Affected: 1"}},
            {"select * from t", {"a", "x", "z", "Rows Affected: 2"}},
        });
        if (c.named) {
            Expect({{"create table other ( a char(5) null )", {"Rows Affected: 1"}},
                    {"select * from other", {"a", "Rows Affected: 0"}}});
        }
        ExpectRefused({{"select * from kvo_dsns", {damaged, "Rows Affected: 0"}}});
    }
    // Damage in the catalogue's frame: no table is served, none is created.
    std::filesystem::remove(Path("velmora.sdb"));
    NewRepository();
    CreateKvoDsns();
    Run({Dsn("1"), "go"});
    WriteRecord(kFirstTableSlot - 1, "105 syst\x01pes");
    ExpectRefused({
        {"select pass from kvo_dsns", {"-> error: damaged catalogue, record 507 cannot be read", "Rows Affected: 0"}},
        {"create table t2 ( a char(5) null )",
         {"-> error: damaged catalogue, record 507 cannot be read", "Rows Affected: 0"}},
    });
}

// What an earlier engine stopped between the writes of a create or a drop left: the table entry
// without its column record, or a dropped entry whose column record stands. The other tables are
// served, the create is finished in its own slot when it is made again, and the drop stays done.
TEST_F(StatementTest, WhatAStoppedCreateOrDropLeftIsFinished) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    Run({"insert into t values(x)", "go"});
    // A create of u stopped after its table record; a drop of d stopped after its table record.
    CreateTable("d", {"b int null"});
    const Lines records = Records();
    const int dColumns = kFirstColumnSlot + 1;
    ASSERT_EQ(records[static_cast<size_t>(dColumns)], "1031001 1 b int 19 0 ");
    WriteRecord(kFirstTableSlot + 1, "10299");
    WriteRecord(kFirstTableSlot + 2, "1021002 u T 1");
    Expect({
        {"select * from t", {"a", "x", "Rows Affected: 1"}},
        {"select * from u", {"table not found u", "Rows Affected: 0"}},
        {"select * from d", {"table not found d", "Rows Affected: 0"}},
        {"create table v ( c int null )", {"Rows Affected: 1"}},
        {"create table u ( x int null, y char(30) null )", {"Rows Affected: 1"}},
        {"insert into u values(1,\"one\")", {"Rows Affected: 1"}},
        {"select * from u", {"x~y", "1~one", "Rows Affected: 1"}},
        {"select * from v", {"c", "Rows Affected: 0"}},
    });
    const Lines after = Records();
    EXPECT_EQ(after[kFirstTableSlot + 2], "1021002 u T 1");
    EXPECT_EQ(after[kFirstTableSlot + 3], "1021003 v T 1");
}

// An index record's pairs read only as a table id and a record number of up to ten digits each,
// every number closed by a comma, eight characters looked at together where the record has them.
TEST_F(StatementTest, IndexPairsReadOnlyInTheirForm) {
    struct Case {
        std::string pairs;  // index record 2, as an earlier engine wrote it
        bool reads;
    } cases[] = {
        {"1000,578,", true},          {"01000,0000578,", true},    {"1000,0000000578,", true},
        {"1000,00000000578,", false}, {"1000,2147483648,", false}, {"1000,578", false},
        {"1000,57a,", false},         {"1000,,578,", false},       {"1000,578,1000,", false},
        {",1000,578,", false},        {"1000;578,", false},
    };
    const std::string damaged = "-> error: damaged index of t: index record 2 cannot be read";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairs);
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateTable("t", {"a char(5) null"});
        ASSERT_EQ(Run({"insert into t values(x)", "go"}).out, Lines{"Rows Affected: 1"});
        ASSERT_EQ(Records()[1], "1000,578,");
        WriteRecord(1, c.pairs);
        const Lines expected =
            c.reads ? Lines{"a", "x", "Rows Affected: 1"} : Lines{damaged, "Rows Affected: 0"};
        EXPECT_EQ(Run({"select * from t", "go"}).out, expected);
    }
}

TEST_F(StatementTest, IndexRecordsKeepTheirNul) {
    NewRepository();
    CreateTable("t", {"a char(5) null"});
    const int gone = DroppedTable();
    // 244 characters: four pairs of 13 and sixteen of 12.
    long seven = 1000000, six = 100000;
    const std::string text = PairsOf(gone, seven, 52) + PairsOf(gone, six, 192);
    ASSERT_EQ(text.size(), 244u);
    WriteRecord(1, text);
    Run({"insert into t values(x)", "go"});
    Lines r = Records();
    EXPECT_EQ(r[1], text) << "253 characters would leave no NUL";
    EXPECT_EQ(r[2], "1000,578,");
    EXPECT_EQ(Run({"select * from t", "go"}).out, (Lines{"a", "x", "Rows Affected: 1"}));

    // A record of 253 characters written by an earlier engine (no NUL) still reads.
    WriteRecord(1, "1000,578," + text);
    WriteRecord(2, "idx");
    EXPECT_EQ(Run({"select * from t", "go"}).out, (Lines{"a", "x", "Rows Affected: 1"}));
}

TEST_F(StatementTest, Select) {
    NewRepository();
    CreateTable("s", {"a char(5) null,", "n int null,", "v char(5) null"});
    CreateTable("s2", {"b char(5) null"});
    Run({"insert into s values(ab1,1,x)", "insert into s values(ab2,2,x)", "insert into s values(cd3,10,y)",
         "insert into s values(AB1,9,x)", "go", "insert into s2 values(z)", "go"});
    Expect({
        {"select * from s", {"a~n~v", "ab1~1~x", "ab2~2~x", "cd3~10~y", "AB1~9~x", "Rows Affected: 4"}},
        {"select a,n from s where a=\"ab1\"", {"a~n", "ab1~1", "Rows Affected: 1"}},
        {"select distinct v from s", {"v", "x", "y", "Rows Affected: 2"}},
        {"select distinct a from s where v = \"x\"", {"a", "ab1", "ab2", "AB1", "Rows Affected: 3"}},
        {"select count(*) from s where v = \"x\"", {"a~n~v", "3"}},
        {"select count(distinct v) from s", {"v", "2"}},
        {"select *, a from s where n = 2", {"a~n~v~a", "ab2~2~x~ab2", "Rows Affected: 1"}},
        {"select * from s, s2",
         {"a~n~v", "ab1~1~x", "ab2~2~x", "cd3~10~y", "AB1~9~x", "b", "z", "Rows Affected: 5"}},
        {"select * from s, s2 where n = 1", {"Invalid column in where clause, s2->n", "Rows Affected: 0"}},
        {"select * from s, s2 where 1 = 1", {"a~n~v", "ab1~1~x", "ab2~2~x", "cd3~10~y", "AB1~9~x", "b", "z", "Rows Affected: 5"}},
        {"select a from s where a like \"ab%\"", {"a", "ab1", "ab2", "Rows Affected: 2"}},
        {"select a from s where n >= 9", {"a", "cd3", "AB1", "Rows Affected: 2"}},
        {"select a from s where n in (1, 10)", {"a", "ab1", "cd3", "Rows Affected: 2"}},
        {"select a from s where n between 1 and 2", {"a", "ab1", "ab2", "Rows Affected: 2"}},
        {"select a from s where n = 1 AND v = \"y\"", {"a", "Rows Affected: 0"}},
        {"select a from s where n = 1 or n = 2", {"a", "ab1", "ab2", "Rows Affected: 2"}},
        {"select a from s where v = \"x\" and n > 1", {"a", "ab2", "AB1", "Rows Affected: 2"}},
        {"select a from s where n < 2 and v = \"x\"", {"a", "ab1", "Rows Affected: 1"}},
        {"select a from s where n != 1 and v = \"x\"", {"a", "ab2", "AB1", "Rows Affected: 2"}},
    });
}

// double and float columns take only what their conditions can compare: a finite number, or nothing.
TEST_F(StatementTest, NumberColumnsTakeOnlyFiniteNumbers) {
    NewRepository();
    CreateTable("m", {"k int null,", "d double null,", "f FLOAT null"});
    Run({"insert into m values(1, 1.5, -2e3)", "insert into m values(2, , 0.25)", "go"});
    ExpectRefused({
        {"insert into m values(3, abc, 1)", {"invalid double value d-->abc", "Rows Affected: 0"}},
        {"insert into m values(3, 1e999, 1)", {"invalid double value d-->1e999", "Rows Affected: 0"}},
        {"insert into m values(3, 1, inf)", {"invalid float value f-->inf", "Rows Affected: 0"}},
        {"insert into m values(3, nan, 1)", {"invalid double value d-->nan", "Rows Affected: 0"}},
        {"insert into m values(3, \"1,5\", 1)", {"invalid double value d-->1,5", "Rows Affected: 0"}},
        {"update m set d = abc where k = 1", {"invalid double value d-->abc", "Rows Affected: 0"}},
        {"update m set f = \"1e999\" where k = 1", {"invalid float value f-->1e999", "Rows Affected: 0"}},
    });
    Expect({
        {"update m set d = 2.5e1 where k = 2", {"1000~2~~0.25", "Rows Affected: 1"}},
        {"select k from m where d > 2 and f < 1", {"k", "2", "Rows Affected: 1"}},
    });
}

// The or, in and like of a clause are the clause's own words, in any case; the same words inside a
// quoted value are data.
TEST_F(StatementTest, OrInAndLikeAreReadFromTheClauseNotTheValues) {
    NewRepository();
    CreateTable("j", {"a char(40) null,", "n int null"});
    Run({"insert into j values(\"nightly\", 1)", "insert into j values(\"weekly\", 2)", "go"});
    Expect({
        {"update j set a = \"runs in the night or later\" where n = 1",
         {"1000~\"nightly\"~1", "Rows Affected: 1"}},
        {"select n from j where a = \"runs in the night or later\"", {"n", "1", "Rows Affected: 1"}},
        {"select n from j where a like \"% in %\" and n = 1", {"n", "1", "Rows Affected: 1"}},
        {"delete from j where a = \"like or in\"", {"Rows Affected: 0"}},
        {"select n from j where a like \"w%\" OR n = 1",
         {"or and like combination is not supported...", "Rows Affected: 0"}},
        {"delete from j where n in (1, 2) Or n = 3",
         {"or and in combination is not supported...", "Rows Affected: 0"}},
    });
    // Six runs of "%" against a 200-character value that almost matches: answered, in rows.
    CreateTable("w", {"a char(205) null"});
    Run({"insert into w values(\"" + std::string(200, 'a') + "\")",
         "insert into w values(\"" + std::string(199, 'a') + "b\")", "go"});
    EXPECT_EQ(Run({"select count(*) from w where a like \"%a%a%a%a%a%a%b\"", "go"}).out, (Lines{"a", "1"}));
}

TEST_F(StatementTest, SelectMessages) {
    NewRepository();
    CreateTable("s", {"a char(5) null,", "n int null"});
    Run({"insert into s values(ab1,1)", "go"});
    ExpectRefused({
        {"select a s", {"-> syntax error near from ", "Rows Affected: 0"}},
        {"select account from s", {"-> syntax error near count ", "Rows Affected: 0"}},
        {"select distinct* from s", {"-> syntax error near distinct ", "Rows Affected: 0"}},
        {"select a n from s", {"syntax error in select list a n", "Rows Affected: 0"}},
        {"select * from s s2", {"syntax error in table list s s2", "Rows Affected: 0"}},
        {"select * from s where", {"-> syntax error, where without a condition", "Rows Affected: 0"}},
        {"select a,n from s where a=ab1", {"invalid char column value in condition s->a->ab1", "Rows Affected: 0"}},
        {"select a from s where nothere = 1", {"Invalid column in where clause, s->nothere", "Rows Affected: 0"}},
        {"select a from s where a like \"ab%", {"-> syntax error, unclosed quote \"ab%", "Rows Affected: 0"}},
        {"select * from nope", {"table not found nope", "Rows Affected: 0"}},
        {"select x from s", {"Invalid column, s->x", "Rows Affected: 0"}},
        {"select * from s where n = abc",
         {"invalid int column value in condition s->n->abc", "Rows Affected: 0"}},
        {"select * from s where a like abc", {"syntax error in like abc", "Rows Affected: 0"}},
        {"select * from a,b,c,d", {"exceeds max table limit 3", "Rows Affected: 0"}},
        {"select * from s where n in (1,2) and a like x%",
         {"or and like combination is not supported...", "Rows Affected: 0"}},
        {"select * from s where n = 1 or n in (1,2)",
         {"or and in combination is not supported...", "Rows Affected: 0"}},
        {"select * from s where n between 1", {"-> syntax error in where clause 1", "Rows Affected: 0"}},
        {"select * from s where a = (x)", {"-> syntax error in where clause ( x )", "Rows Affected: 0"}},
    });
}

class UpdateTest : public StatementTest {
  protected:
    void SetUp() override {
        StatementTest::SetUp();
        NewRepository();
        CreateKvoDsns();
        CreateTable("t", {"a char(5) null,", "n int null"});
        Run({Dsn("1"), Dsn("2"), Dsn("3"), "go", "insert into t values(abc,1)", "go"});
    }
};

TEST_F(UpdateTest, RewritesTheSelectedRows) {
    KvoAnswer a =
        Run({"update kvo_dsns", "set pass = \"999\"", "where dsn = \"d2\" and server = \"s2\"", "go"});
    EXPECT_EQ(a.out, (Lines{DsnRow("2"), "Rows Affected: 1"}));
    Lines r = Records();
    EXPECT_EQ(r[kFirstRow], DsnRow("1"));
    EXPECT_EQ(r[kFirstRow + 1], DsnRow("2", "999"));
    EXPECT_EQ(r[kFirstRow + 2], DsnRow("3"));

    // Several assignments; the later one to the same column wins.
    a = Run({"update kvo_dsns set pass = \"1\", PASS = \"2\" where dsn = \"d1\"", "go"});
    EXPECT_EQ(a.out, (Lines{DsnRow("1"), "Rows Affected: 1"}));
    EXPECT_EQ(Records()[kFirstRow], DsnRow("1", "2"));

    // No where clause: every row.
    a = Run({"update t set n = 7", "go"});
    EXPECT_EQ(a.out, (Lines{"1001~\"abc\"~1", "Rows Affected: 1"}));
    EXPECT_EQ(Records().back(), "1001~\"abc\"~7");

    // A bare word is a char value as in an insert, stored whole; NULL is the empty value.
    a = Run({"update t set a = abcde where n = 7", "go"});
    EXPECT_EQ(a.out, (Lines{"1001~\"abc\"~7", "Rows Affected: 1"}));
    EXPECT_EQ(Records().back(), "1001~\"abcde\"~7");
    EXPECT_EQ(Run({"select a from t", "go"}).out, (Lines{"a", "abcde", "Rows Affected: 1"}));
    EXPECT_EQ(Run({"update t set a = null, n = NULL", "go"}).out, (Lines{"1001~\"abcde\"~7", "Rows Affected: 1"}));
    EXPECT_EQ(Records().back(), "1001~\"\"~");

    // No row selected: nothing written, nothing listed.
    const std::string before = ReadFile("velmora.sdb");
    EXPECT_EQ(Run({"update kvo_dsns set pass = \"0\" where dsn = \"d9\"", "go"}).out,
              Lines{"Rows Affected: 0"});
    EXPECT_TRUE(ReadFile("velmora.sdb") == before);
}

TEST_F(UpdateTest, CellsPastTheColumnsAreKeptAsStored) {
    WriteRecord(kFirstRow + 3, "1001~\"abc\"~1~\"left over\"");
    EXPECT_EQ(Run({"update t set n = 2 where a = \"abc\"", "go"}).out,
              (Lines{"1001~\"abc\"~1~\"left over\"", "Rows Affected: 1"}));
    EXPECT_EQ(Records().back(), "1001~\"abc\"~2~\"left over\"");
}

TEST_F(UpdateTest, CommasAndWhereInsideQuotedValues) {
    KvoAnswer a = Run({"update kvo_dsns set hostip = \"a,b\", port = \"1\" where dsn = \"d2\"", "go"});
    EXPECT_EQ(a.out, (Lines{DsnRow("2"), "Rows Affected: 1"}));
    Lines r = Records();
    EXPECT_EQ(r[kFirstRow], DsnRow("1"));
    EXPECT_EQ(
        r[kFirstRow + 1],
        "1000~\"s2\"~\"d2\"~\"sa\"~\"123456\"~\"DEV\"~\"Y\"~\"N\"~\"\"~\"SYBASE\"~\"15\"~\"a,b\"~\"1\"");
    EXPECT_EQ(r[kFirstRow + 2], DsnRow("3"));

    a = Run({"update kvo_dsns set hostip = \"somewhere x\" where dsn = \"d1\"", "go"});
    EXPECT_EQ(a.out, (Lines{DsnRow("1"), "Rows Affected: 1"}));
    EXPECT_EQ(Records()[kFirstRow], DsnRow("1", "123456", "somewhere x"));
    EXPECT_EQ(Records()[kFirstRow + 2], DsnRow("3"));

    // Under a where clause an empty last value is stored empty, as an insert stores it; the clause
    // still holds.
    a = Run({"update kvo_dsns set hostip = where dsn = \"d3\"", "go"});
    EXPECT_EQ(a.out, (Lines{DsnRow("3"), "Rows Affected: 1"}));
    EXPECT_EQ(Records()[kFirstRow + 2],
              "1000~\"s3\"~\"d3\"~\"sa\"~\"123456\"~\"DEV\"~\"Y\"~\"N\"~\"\"~\"SYBASE\"~\"15\"~\"\"~\"5000\"");
}

TEST_F(UpdateTest, Messages) {
    // Every column at its full width: 255 characters.
    std::string wide = "update kvo_dsns set ";
    const std::pair<const char*, int> widths[] = {
        {"server", 30},  {"dsn", 30},     {"user", 30},    {"pass", 60},   {"envtype", 5},
        {"savehist", 2}, {"srvrgrp", 10}, {"version", 10}, {"hostip", 30}, {"port", 6}};
    for (const auto& [column, width] : widths)
        wide += std::string(column) + " = \"" + std::string(width, 'w') + "\", ";
    wide.resize(wide.size() - 2);
    wide += " where dsn = \"d1\"";
    ExpectRefused({
        {"update kvo_dsns set port = \"1\" where dsn = \"d1\" AND server = \"s9\"", {"Rows Affected: 0"}},
        {"update kvo_dsns set port = \"1\" where dsn = \"d1\" ANDserver = \"s9\"",
         {"-> syntax error in where clause ANDserver = \"s9\"", "Rows Affected: 0"}},
        {"update kvo_dsns,t set n = 1 where n = 1",
         {"syntax error in table list kvo_dsns,t", "Rows Affected: 0"}},
        {"update kvo_dsns set hostip = \"a~b\" where dsn = \"d1\"",
         {"Column value holds the separator ~ for hostip-->a~b", "Rows Affected: 0"}},
        {"update kvo_dsns set version = \"123456789012345678901234567890X\" where dsn = \"d1\"",
         {"Column value exceeds limit for version->123456789012345678901234567890X", "Rows Affected: 0"}},
        {"update kvo_dsns set server = \"\" where dsn = \"d1\"",
         {"Column does not accept null values for server-->", "Rows Affected: 0"}},
        {"update t set nothere = 1 where n = 1", {"Invalid column, t->nothere", "Rows Affected: 0"}},
        {"update t set a = \"x\" where n = 1 and nothere = 1",
         {"Invalid column in where clause, t->nothere", "Rows Affected: 0"}},
        {"update t set a = \"z\" wher n = 1",
         {"-> syntax error in set clause a = \"z\" wher n = 1", "Rows Affected: 0"}},
        {"update t set a = \"x\ny\" where n = 1",
         {"Column value holds a line break for a", "Rows Affected: 0"}},
        {wide, {"Row exceeds record size 246 for kvo_dsns-->255", "Rows Affected: 0"}},
        {"update kvo_dsns set port = \"1\" where dsn = d1",
         {"invalid char column value in condition kvo_dsns->dsn->d1", "Rows Affected: 0"}},
        {"update t set a = \"x\" where n = x",
         {"invalid int column value in condition t->n->x", "Rows Affected: 0"}},
        {"update kvo_dsns", {"-> syntax error missing table name kvo_dsns", "Rows Affected: 0"}},
        {"update kvo_dsns put a = 1", {"-> syntax error in set clause put a = 1", "Rows Affected: 0"}},
        {"update kvo_dsns set port", {"-> syntax error in set clause port", "Rows Affected: 0"}},
        // A bare closing "where" is an empty clause, as in select and delete, not part of the value.
        {"update kvo_dsns set port = \"1\" where",
         {"-> syntax error, where without a condition", "Rows Affected: 0"}},
        {"update kvo_dsns set port = \"1, pass = 2",
         {"-> syntax error, unclosed quote \"1, pass = 2", "Rows Affected: 0"}},
        {"update nope set a = 1", {"table not found nope", "Rows Affected: 0"}},
        {"update kvo_dsns set port = 1 where dsn like \"d% or dsn = \"d1\"",
         {"-> syntax error, unclosed quote \"", "Rows Affected: 0"}},
        {"update kvo_dsns set port = \"1\" where dsn = \"d1\" and server like \"x%",
         {"-> syntax error, unclosed quote \"x%", "Rows Affected: 0"}},
    });
}

TEST_F(StatementTest, Delete) {
    NewRepository();
    CreateKvoDsns();
    CreateTable("t", {"a char(5) null,", "n int null"});
    Run({Dsn("1"), Dsn("2"), Dsn("1"), "go", "insert into t values(abc,1)", "go"});
    const long size = FileSize("velmora.sdb");
    ExpectRefused({
        {"delete from kvo_dsns where dsn = \"d1\" AND server = \"s9\"", {"Rows Affected: 0"}},
        {"delete from kvo_dsns where dsn", {"-> syntax error in where clause dsn", "Rows Affected: 0"}},
        {"delete from kvo_dsns,t where n = 1",
         {"syntax error in table list kvo_dsns,t", "Rows Affected: 0"}},
        {"delete kvo_dsns", {"-> syntax error near from ", "Rows Affected: 0"}},
        {"delete from nope", {"table not found nope", "Rows Affected: 0"}},
        {"delete from t where n = x", {"invalid int column value in condition t->n->x", "Rows Affected: 0"}},
        {"delete from t where a = abc", {"invalid char column value in condition t->a->abc", "Rows Affected: 0"}},
        {"delete from kvo_dsns where dsn = \"d1\" and hostip like \"x%\"", {"Rows Affected: 0"}},
    });
    // Both stored copies of the same row are marked and counted.
    KvoAnswer a = Run({"delete from kvo_dsns where dsn = \"d1\"", "go"});
    EXPECT_EQ(a.out, (Lines{DsnRow("1"), DsnRow("1"), "Rows Affected: 2"}));
    Lines r = Records();
    EXPECT_EQ(r[kFirstRow], "99");
    EXPECT_EQ(r[kFirstRow + 1], DsnRow("2"));
    EXPECT_EQ(r[kFirstRow + 2], "99");
    EXPECT_EQ(FileSize("velmora.sdb"), size);
    EXPECT_EQ(Run({"delete from kvo_dsns where dsn = \"d1\"", "go"}).out, Lines{"Rows Affected: 0"});
    EXPECT_EQ(Run({"delete from t", "go"}).out, (Lines{"1001~\"abc\"~1", "Rows Affected: 1"}));
    Run({"insert into t values(new,2)", "go"});
    EXPECT_EQ(FileSize("velmora.sdb"), size + 254) << "a deleted record is never reused";
}

// The job front end reaches every row with "where 1=1" and narrows it with "and" lines.
TEST_F(StatementTest, WhereOneEqualsOneHoldsForEveryRow) {
    NewRepository();
    CreateTable("qj_hosts", {"hosttype char(10) null,", "hostname char(30) null,", "status char(10) null"});
    Run({"insert into qj_hosts values(\"ASE\",\"h1\",\"up\")",
         "insert into qj_hosts values(\"ORA\",\"h2\",\"up\")", "go"});
    auto row = [](const std::string& type, const std::string& host, const std::string& status) {
        return "1000~\"" + type + "\"~\"" + host + "\"~\"" + status + "\"";
    };
    Expect({
        {"select hostname from qj_hosts where 1=1", {"hostname", "h1", "h2", "Rows Affected: 2"}},
        {"select hostname from qj_hosts where 1 = 1", {"hostname", "h1", "h2", "Rows Affected: 2"}},
        {"select hostname from qj_hosts where 1 = 1 and hostname=\"h2\"",
         {"hostname", "h2", "Rows Affected: 1"}},
        {"select hostname from qj_hosts where hostname = \"h1\" and 1=1",
         {"hostname", "h1", "Rows Affected: 1"}},
        {"update qj_hosts set status = \"down\" where 1=1",
         {row("ASE", "h1", "up"), row("ORA", "h2", "up"), "Rows Affected: 2"}},
        {"update qj_hosts set status = \"up\" where 1 = 1 and hostname=\"h2\"",
         {row("ORA", "h2", "down"), "Rows Affected: 1"}},
        {"select status from qj_hosts where 1=1", {"status", "down", "up", "Rows Affected: 2"}},
        {"delete from qj_hosts where 1 = 1 and hostname=\"h1\"",
         {row("ASE", "h1", "down"), "Rows Affected: 1"}},
    });
    // As the front end writes it: the condition on a line of its own.
    EXPECT_EQ(Run({"delete from qj_hosts", "where 1=1", "go"}).out,
              (Lines{row("ORA", "h2", "up"), "Rows Affected: 1"}));
    EXPECT_EQ(Run({"select * from qj_hosts where 1=1", "go"}).out,
              (Lines{"hosttype~hostname~status", "Rows Affected: 0"}));
}
