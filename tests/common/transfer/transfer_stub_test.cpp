// The transfer runner and the row copy against the stub driver playing source and target: exact
// batches, rows whole, errors that stay reported, a failing fifth INSERT sent again row by row by
// both senders, failed files numbered past the last run's, a lost target and cancels.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/transfer/odbctransfer.h"
#include "common/transfer/rowtransfer.h"
#include "platform/files/files.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/waitfor.h"

using odbcstub::StubFixture;

namespace {

const char* const kDup =
    "[Sybase][ODBC Driver][Adaptive Server Enterprise]Attempt to insert duplicate key row";

// The target's catalogue answer for dbo.t1 (id, name), which every copy reads before any row, and
// the setting the array sender gives an ASE connection first.
const char* const kT1Columns = R"(
match prefix select convert(varchar(255),a.name)
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30)
  row id | 0 | 0 | 0 | int
  row name | 8 | 0 | 0 | varchar
end
match exact set string_rtruncation on
end
)";

TEST(RunOdbcTransferTest, RowsOfEveryResultTrimmedWithNullKept) {
    StubFixture stub;
    stub.WriteScript(std::string(R"(
match prefix select a
  columns a VARCHAR(10) | b VARCHAR(10) | c VARCHAR(10)
  row \sx\s\s | \N | NULL
  columns d VARCHAR(9000)
  row )") + std::string(9000, 'v') +
                     R"(
end
)");
    OdbcTransferContext main(TransferCaller::RebuildMain);
    const TransferRunResult r =
        main.Run(stub.ConnectionString("UID=sa;PWD=secret"), {"select a", "go"}, 10);
    EXPECT_EQ(r.errorFlag, 0);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0], (OdbcRow{" x", std::nullopt, "NULL"}));
    EXPECT_EQ(r.rows[1][0]->size(), 9000u);
    EXPECT_EQ(stub.Statements(), (std::vector<std::string>{"select a\r\n"}));
    ASSERT_EQ(r.traceLines.size(), 2u);
    EXPECT_EQ(r.traceLines[0], stub.ConnectionString("UID=sa;PWD=********"));
}

TEST(RunOdbcTransferTest, AnUnreadableValueFailsItsRowWithTheColumnNamed) {
    StubFixture stub;
    stub.WriteScript(R"(
match any
  columns id INTEGER | amount INTEGER | note VARCHAR(10)
  row 1 | \X | a
  row 2 | 3 | b
end
)");
    OdbcTransferContext main(TransferCaller::RebuildMain);
    const TransferRunResult r = main.Run(stub.ConnectionString(), {"select 1"}, 10);
    EXPECT_EQ(r.errorFlag, 1);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], (OdbcRow{"2", "3", "b"}));
    ASSERT_EQ(r.errorLines.size(), 1u);
    EXPECT_NE(r.errorLines[0].find("Error: row 1 not read: column amount: "), std::string::npos)
        << r.errorLines[0];
}

struct ErrorCase {
    const char* name;
    TransferCaller caller;
    const char* answer;
    int flag;
    std::vector<std::string> lines;
    size_t rows;
};

const ErrorCase kErrors[] = {
    {"EarlyErrorStaysWhenResultsFollow",
     TransferCaller::RebuildMain,
     "rowcount 1\nerror 42000 102 [Sybase][ODBC Driver][Adaptive Server Enterprise]Incorrect syntax near "
     "'x'.\n"
     "columns a INTEGER\nrow 1",
     1,
     {"Error:- > Incorrect syntax near 'x'.", "Error:- > bad\r\n"},
     1},
    {"ContextChangeIsPassedOver",
     TransferCaller::RebuildMain,
     "error 01000 5701 [Sybase]Changed database context to 'x'.",
     0,
     {},
     0},
    {"AddedIsAnErrorForTheCopyRun",
     TransferCaller::RebuildCopy,
     "error 42000 1 [Stub]Column added.",
     1,
     {"Error: 21 > Column added.", "Error: 22 > bad\r\n",
      "Error: 23 > DRIVER={Adaptive Server Enterprise};PWD=********"},
     0},
    {"LostConnection",
     TransferCaller::RebuildMain,
     "error 08S01 0 [Stub]Communication link failure",
     1,
     {"Error:- > Communication link failure", "Error:- > bad\r\n"},
     0},
    {"EtlReportsEveryError",
     TransferCaller::Etl,
     "error 42000 1 [Stub]one\nerror 42000 2 [Stub]two",
     1,
     {"E:2 > one", "E:2 > two"},
     0},
};

class RunOdbcTransferErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunOdbcTransferErrorTest, Lines) {
    const ErrorCase& c = GetParam();
    StubFixture stub;
    stub.WriteScript(std::string("match any\n") + c.answer + "\nend\n");
    OdbcTransferContext context(c.caller);
    const TransferRunResult r = context.Run(stub.ConnectionString("PWD=pw"), {"bad"}, 10);
    EXPECT_EQ(r.errorFlag, c.flag);
    EXPECT_EQ(r.errorLines, c.lines);
    EXPECT_EQ(r.rows.size(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOdbcTransferErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TransferTableShape T1();

// dbo.t1 copied within the stub's one server, failed rows saved in `dir`.
TransferReport CopyT1(const StubFixture& stub, const TempDir& dir) {
    TransferOptions options;
    options.failedFolder = dir.path();
    const std::string conn = stub.ConnectionString();
    return TransferRows(conn, "select * from dbo.t1", T1(), "SYB", conn, options);
}

std::vector<std::string> FirstFailedAnswer(const TempDir& dir) {
    std::vector<std::string> err;
    EXPECT_TRUE(ReadTextLines(dir.path() + "/t1.Failed.1.err", err).ok());
    return err;
}

// Refused statements on objects whose names hold the words of the servers' notices: each is an error
// for every caller, while the notice beside it (a change of context, by its class and number) is not.
TEST(RunOdbcTransferTest, ErrorsAreKnownByClassAndNumberNeverByTheirWords) {
    const std::string ase = "[Sybase][ODBC Driver][Adaptive Server Enterprise]";
    const std::vector<std::string> refusals = {
        "user_context not found. Specify owner.objectname or use sp_help to check whether the object "
        "exists (sp_help may produce lots of output).",
        "There is already an object named 'warning_log' in the database.",
        "Stored procedure 'dbcc_history' not found.",
        "The column id in table column. does not allow null values.",
        "Invalid object name 'rows_being_added.'.",
    };
    const std::vector<std::pair<TransferCaller, std::string>> callers = {
        {TransferCaller::RebuildMain, "Error:- > "},
        {TransferCaller::RebuildCopy, "Error: 21 > "},
        {TransferCaller::Migration, "Error: 2 > "},
        {TransferCaller::Etl, "E:2 > "},
    };
    for (const std::string& refusal : refusals) {
        StubFixture stub;
        stub.WriteScript("match any\n  error 01000 5701 " + ase +
                         "Changed database context to 'pubs2'.\n  error 42S02 208 " + ase + refusal +
                         "\nend\n");
        for (const auto& [caller, prefix] : callers) {
            OdbcTransferContext context(caller);
            const TransferRunResult r =
                context.Run(stub.ConnectionString("PWD=pw"), {"create table x"}, 10);
            EXPECT_EQ(r.errorFlag, 1) << refusal;
            EXPECT_EQ(r.lastError, refusal);
            ASSERT_FALSE(r.errorLines.empty()) << refusal;
            EXPECT_EQ(r.errorLines.front(), prefix + refusal);
            for (const std::string& line : r.errorLines)
                EXPECT_EQ(line.find("Changed database context"), std::string::npos) << line;
        }
    }
    // The row copy's own judgement of a batch: every row refused, each saved with the error alone.
    StubFixture stub;
    stub.WriteScript(std::string(kT1Columns) + R"(
match exact select * from dbo.t1
  columns id INTEGER | name VARCHAR(40)
  row 1 | a
  row 2 | b
end
match prefix if @@trancount
end
match any
  error 01000 5701 [Sybase]Changed database context to 'pubs2'.
  error 42S02 208 [Sybase]user_context not found.
end
)");
    TempDir dir("velmora-rowcopy-");
    const TransferReport r = CopyT1(stub, dir);
    EXPECT_EQ(r.targetRows, 0);
    EXPECT_EQ(r.failedRows, 2);
    EXPECT_EQ(FirstFailedAnswer(dir), (std::vector<std::string>{"user_context not found."}));
}

TEST(RunOdbcTransferTest, ARefusedTargetReportsEachRecordAndSendsNothing) {
    StubFixture stub;
    stub.WriteScript(R"(
connect
  refuse PWD=wrong
  error 28000 4002 [Sybase][ODBC Driver][Adaptive Server Enterprise]Login failed.
end
)");
    OdbcTransferContext main(TransferCaller::RebuildMain);
    const TransferRunResult r = main.Run(stub.ConnectionString("UID=sa;PWD=wrong"), {"select 1"}, 10);
    EXPECT_EQ(r.errorFlag, 1);
    EXPECT_EQ(r.errorLines, (std::vector<std::string>{"Error: > Login failed."}));
    EXPECT_EQ(r.lastError, "Login failed.");
    EXPECT_TRUE(stub.Statements().empty());
    EXPECT_EQ(r.traceLines.back(), "Error: > Login failed.");
}

// Seven rows, the fifth of which the target refuses.
std::string CopyScript(bool arrays) {
    std::string s = std::string(kT1Columns) + R"(
match exact select * from dbo.t1
  columns id INTEGER | name VARCHAR(40)
  row 1 | O'Brien
  row 2 | \N
  row 3 | NULL
  row 4 | a~b^c
  row 5 | five
  row 6 | six
  row 7 | seven
end
)";
    if (arrays) {
        s +=
            std::string("match prefix insert into dbo.t1 (id,name) values (?,?)\n  failrow 5 23000 2601 ") +
            kDup + "\n  rowcount 1\nend\n";
    } else {
        s += std::string("match regex begin tran xx\n  error 23000 2601 ") + kDup +
             "\nend\nmatch prefix if @@trancount\nend\nmatch regex 'five'\n  error 23000 2601 " + kDup +
             "\nend\nmatch regex insert into\n  rowcount 1\nend\n";
    }
    return s;
}

TransferTableShape T1() {
    TransferTableShape t;
    t.owner = "dbo";
    t.table = "t1";
    t.columns = {"id", "name"};
    t.classes = {"NUMBER", "STRING"};
    return t;
}

// dbo.people (id, name): the table the character tests copy into.
TransferTableShape People() {
    TransferTableShape t = T1();
    t.table = "people";
    return t;
}

class RowCopyStubTest : public ::testing::TestWithParam<TransferSender> {};

TEST_P(RowCopyStubTest, FifthInsertFailsIsRolledBackAndSentAloneWithoutDuplicates) {
    const bool arrays = GetParam() == TransferSender::ParameterArrays;
    StubFixture stub;
    stub.WriteScript(CopyScript(arrays));
    TempDir dir("velmora-rowcopy-");
    TransferOptions options;
    options.sender = GetParam();
    options.failedFolder = dir.path();
    std::vector<TransferLine> seen;
    TransferCallbacks callbacks;
    callbacks.line = [&](const TransferLine& l) { seen.push_back(l); };
    const std::string conn = stub.ConnectionString("UID=sa;PWD=pw");
    TransferReport r =
        TransferRows(conn, "select * from dbo.t1", T1(), "SYB", conn, options, nullptr, callbacks);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.sourceRows, 7);
    EXPECT_EQ(r.targetRows, 6);
    EXPECT_EQ(r.failedRows, 1);
    EXPECT_EQ(r.failedFiles, (std::vector<std::string>{"t1.Failed.1"}));
    std::vector<std::string> file;
    ASSERT_TRUE(ReadTextLines(dir.path() + "/t1.Failed.1", file).ok());
    EXPECT_EQ(file, (std::vector<std::string>{"insert into dbo.t1 (id,name) values (", "5,'five')"}));
    std::vector<std::string> err;
    ASSERT_TRUE(ReadTextLines(dir.path() + "/t1.Failed.1.err", err).ok());
    EXPECT_EQ(err, (std::vector<std::string>{"Attempt to insert duplicate key row"}));
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, "Failed SQL Saved to File: t1.Failed.1");
    EXPECT_TRUE(seen[0].red);
    EXPECT_EQ(seen.back().text, "rows migrated successfully... 6");

    if (!arrays) {
        const std::vector<std::string> sent = stub.Statements();
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ(
            sent[2],
            "set quoted_identifier off\r\nset string_rtruncation on\r\ndeclare @sts int\r\n"
            "select @sts = 0\r\nbegin tran xx\r\n"
            "insert into dbo.t1 (id,name) values (\r\n1,'O''Brien') if @@error != 0 select @sts = 1\r\n"
            "insert into dbo.t1 (id,name) values (\r\n2,NULL) if @@error != 0 select @sts = 1\r\n"
            "insert into dbo.t1 (id,name) values (\r\n3,'NULL') if @@error != 0 select @sts = 1\r\n"
            "insert into dbo.t1 (id,name) values (\r\n4,'a~b^c') if @@error != 0 select @sts = 1\r\n"
            "insert into dbo.t1 (id,name) values (\r\n5,'five') if @@error != 0 select @sts = 1\r\n"
            "insert into dbo.t1 (id,name) values (\r\n6,'six') if @@error != 0 select @sts = 1\r\n"
            "insert into dbo.t1 (id,name) values (\r\n7,'seven') if @@error != 0 select @sts = 1\r\n"
            "if (@sts=0) \r\n    commit tran xx \r\nelse \r\n    rollback tran xx \r\n");
        // The column read, the select, the batch, its rollback guard, the seven single rows.
        EXPECT_EQ(sent.size(), 1u + 1u + 1u + 1u + 7u);
    } else {
        std::vector<std::string> kinds;
        for (const auto& e : stub.Log()) {
            if (e.kind == "COMMIT" || e.kind == "ROLLBACK") kinds.push_back(e.kind);
        }
        // The failed set rolled back, nothing committed by hand: the single rows went in autocommit.
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.front(), "ROLLBACK");
        EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "COMMIT"), 0);
        EXPECT_EQ(stub.ParameterRows().size(), 14u);
    }

    // A second run numbers its files past the first run's.
    stub.ClearLog();
    r = TransferRows(conn, "select * from dbo.t1", T1(), "SYB", conn, options);
    EXPECT_EQ(r.failedFiles, (std::vector<std::string>{"t1.Failed.2"}));
}

INSTANTIATE_TEST_SUITE_P(Senders, RowCopyStubTest,
                         ::testing::Values(TransferSender::TextBatches, TransferSender::ParameterArrays),
                         [](const auto& info) {
                             return info.param == TransferSender::TextBatches ? "Text" : "Arrays";
                         });

// Columns the target fills itself (here row versions) are neither named nor sent, by either sender;
// the rest keep their values, whatever order the target holds its columns in.
TEST_P(RowCopyStubTest, ServerFilledColumnsAreNotNamedAndTheirValuesNotSent) {
    const bool arrays = GetParam() == TransferSender::ParameterArrays;
    StubFixture stub;
    stub.WriteScript(R"(
match prefix select convert(varchar(255),a.name)
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30)
  row name | 8 | 0 | 0 | varchar
  row total | 8 | 0 | 0 | timestamp
  row id | 0 | 0 | 0 | int
  row gen | 8 | 0 | 0 | timestamp
end
match exact select * from dbo.t1
  columns gen INTEGER | id INTEGER | total INTEGER | name VARCHAR(40)
  row 9 | 1 | 7 | Ann
end
match any
  rowcount 1
end
)");
    TransferTableShape t;
    t.owner = "dbo";
    t.table = "t1";
    t.columns = {"gen", "id", "total", "name"};
    t.classes = {"NUMBER", "NUMBER", "NUMBER", "STRING"};
    TransferOptions options;
    options.sender = GetParam();
    const std::string conn = stub.ConnectionString("UID=sa;PWD=pw");
    const TransferReport r = TransferRows(conn, "select * from dbo.t1", t, "SYB", conn, options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 1);
    const std::vector<std::string> sent = stub.Statements();
    ASSERT_GE(sent.size(), 3u);
    if (arrays) {
        // A text too long for its ASE column fails its row: the setting comes before the INSERT.
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ(sent[1], "set string_rtruncation on\r\n");
        EXPECT_EQ(sent[3], "insert into dbo.t1 (id,name) values (?,?)");
        EXPECT_EQ(stub.ParameterRows(), (std::vector<std::string>{"1 | Ann"}));
    } else {
        EXPECT_NE(sent[2].find("insert into dbo.t1 (id,name) values (\r\n1,'Ann')"), std::string::npos)
            << sent[2];
    }
}

// The values of a source (id, first_name, last_name) go into a target (id, last_name, first_name)
// by name; a source column the target lacks, or a target column that takes no NULL and that no
// source column names, stops the copy before anything else is sent (the read of the rows, the setup
// that would empty the table).
TEST(RowCopyStubTest, PairsByNameAndRefusesBeforeAnyRowMoves) {
    const std::string source = R"(
match exact select * from dbo.people
  columns id INTEGER | first_name VARCHAR(40) | last_name VARCHAR(40)
  row 1 | Ada | Lovelace
end
match any
  rowcount 1
end
)";
    auto targetColumns = [](const std::string& rows) {
        return "match prefix select convert(varchar(255),a.name)\n"
               "  columns name VARCHAR(255) | nulls INTEGER | def INTEGER | ident INTEGER | type "
               "VARCHAR(30)\n" +
               rows + "end\n";
    };
    TransferTableShape t;
    t.owner = "dbo";
    t.table = "people";
    t.columns = {"id", "first_name", "last_name"};
    t.classes = {"NUMBER", "STRING", "STRING"};
    TransferOptions options;
    options.setupBatches = {{"truncate table dbo.people"}};
    {
        StubFixture stub;
        stub.WriteScript(targetColumns("  row id | 0 | 0 | 0 | int\n  row LAST_NAME | 8 | 0 | 0 | varchar\n"
                                       "  row first_name | 8 | 0 | 0 | varchar\n") +
                         source);
        const std::string conn = stub.ConnectionString();
        const TransferReport r = TransferRows(conn, "select * from dbo.people", t, "SYB", conn, options);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        const std::vector<std::string> sent = stub.Statements();
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_NE(sent[3].find(
                      "insert into dbo.people (id,first_name,LAST_NAME) values (\r\n1,'Ada','Lovelace')"),
                  std::string::npos)
            << sent[3];
    }
    struct Refusal {
        const char* rows;
        const char* message;
    };
    const Refusal refusals[] = {
        {"  row id | 0 | 0 | 0 | int\n  row surname | 8 | 0 | 0 | varchar\n  row first_name | 8 | 0 | 0 | "
         "varchar\n",
         "Error: The target table dbo.people has no column named last_name."},
        {"  row id | 0 | 0 | 0 | int\n  row last_name | 8 | 0 | 0 | varchar\n  row first_name | 8 | 0 | 0 "
         "| varchar\n"
         "  row born | 0 | 0 | 0 | datetime\n",
         "Error: The column born of dbo.people takes no NULL and has no default, and no column of its name "
         "comes."},
        {"  row id | 0 | 0 | 0 | int\n  row last_name | 8 | 0 | 0 | varchar\n  row First_Name | 8 | 0 | 0 "
         "| varchar\n"
         "  row FIRST_NAME | 8 | 0 | 0 | varchar\n",
         "Error: The target table dbo.people has 2 columns named first_name apart from case: which one is "
         "meant "
         "is not known."},
    };
    for (const Refusal& refusal : refusals) {
        StubFixture stub;
        stub.WriteScript(targetColumns(refusal.rows) + source);
        const std::string conn = stub.ConnectionString();
        const TransferReport r = TransferRows(conn, "select * from dbo.people", t, "SYB", conn, options);
        EXPECT_EQ(r.status.message(), refusal.message);
        EXPECT_EQ(r.sourceRows, 0);
        EXPECT_FALSE(r.setupRan);
        EXPECT_EQ(stub.Statements().size(), 1u) << "only the column read";
    }
    // A default, an identity or a row version needs no source column.
    StubFixture stub;
    stub.WriteScript(
        targetColumns("  row id | 0 | 0 | 0 | int\n  row last_name | 8 | 0 | 0 | varchar\n"
                      "  row first_name | 8 | 0 | 0 | varchar\n  row born | 0 | 77 | 0 | datetime\n"
                      "  row seq | 0 | 0 | 128 | numeric\n  row ts | 0 | 0 | 0 | timestamp\n") +
        source);
    const std::string conn = stub.ConnectionString();
    EXPECT_TRUE(TransferRows(conn, "select * from dbo.people", t, "SYB", conn, options).status.ok());
}

// A Unicode source column (a wide one, as SQL Server's nvarchar is described) into a column of a code
// page (SQL Server's varchar) is refused before any row moves, by both senders: the server would
// store '?' for each character its code page lacks and count the row. Into a column whose character
// set is not read (ASE's varchar), a value beyond ASCII fails its row alone, its column named.
TEST_P(RowCopyStubTest, UnicodeIntoACodePageIsRefusedBeforeAnyRowMoves) {
    const std::string source =
        "match exact select id, name from dbo.people\n"
        "  columns id INTEGER | name nvarchar:WVARCHAR(50)\n"
        "  row 1 | Ada\n"
        "  row 2 | \xCE\xA9mega\n"
        "end\n"
        "match any\n"
        "  rowcount 1\n"
        "end\n";
    const TransferTableShape t = People();
    TempDir dir("velmora-unicode-");
    TransferOptions options;
    options.sender = GetParam();
    options.failedFolder = dir.path();
    options.setupBatches = {{"truncate table dbo.people"}};
    {
        StubFixture stub;
        stub.WriteScript(R"(
match regex from syscolumns a,systypes t,sysobjects c
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | comp INT | len INT | prec INT | sc INT
  row id | 0 | 0 | 0 | int | 0 | 4 | 10 | 0
  row name | 8 | 0 | 0 | varchar | 0 | 50 | 0 | 0
end
)" + source);
        const std::string conn = stub.ConnectionString("UID=sa;PWD=pw");
        const TransferReport r = TransferRows(conn, "select id, name from dbo.people", t, "SQL", conn, options);
        EXPECT_EQ(r.status.message(),
                  "Error: The target table dbo.people would not keep every value as it left: the column name "
                  "(from name): the source's nvarchar(50) holds characters varchar(50) may not keep.");
        EXPECT_TRUE(r.refused);
        EXPECT_FALSE(r.setupRan);
        EXPECT_EQ(r.targetRows, 0);
        for (const std::string& sent : stub.Statements())
            EXPECT_EQ(sent.find("insert"), std::string::npos) << sent;
    }
    StubFixture stub;
    stub.WriteScript(R"(
match regex from syscolumns a,systypes t,sysobjects c
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | len INT | prec INT | sc INT
  row id | 0 | 0 | 0 | int | 4 | 10 | 0
  row name | 8 | 0 | 0 | varchar | 50 | 0 | 0
end
)" + source);
    const std::string conn = stub.ConnectionString("UID=sa;PWD=pw");
    const TransferReport r = TransferRows(conn, "select id, name from dbo.people", t, "SYB", conn, options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 1);
    EXPECT_EQ(r.failedRows, 1);
    ASSERT_EQ(r.failedFiles.size(), 1u);
    std::vector<std::string> answer;
    ASSERT_TRUE(ReadTextLines(dir.path() + "/" + r.failedFiles[0] + ".err", answer).ok());
    EXPECT_EQ(answer, (std::vector<std::string>{
                          "Error: the row cannot be written: column name: the value '\xCE\xA9mega' holds "
                          "characters beyond ASCII, which varchar(50) may not keep: the server's character "
                          "set is not known"}));
}

// A narrow source's text (as ASE's varchar or the SQLite driver's text is described) is judged by its
// characters against the code page the target's collation reports, by both senders: a character
// the code page lacks fails its row naming the column, where the server would store '?' and count
// the row; the rows it keeps go in.
TEST_P(RowCopyStubTest, ANarrowSourcesTextIsJudgedByTheTargetsCodePage) {
    TempDir dir("velmora-codepage-");
    const TransferTableShape t = People();
    TransferOptions options;
    options.sender = GetParam();
    options.failedFolder = dir.path();
    StubFixture stub;
    stub.WriteScript(R"(
match regex from syscolumns a,systypes t,sysobjects c
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | comp INT | len INT | prec INT | sc INT | cp INT
  row id | 0 | 0 | 0 | int | 0 | 4 | 10 | 0 |
  row name | 8 | 0 | 0 | varchar | 0 | 50 | 0 | 0 | 1252
end
match exact select id, name from dbo.people
  columns id INTEGER | name VARCHAR(50)
  row 1 | Ada
  row 2 | )" "\xC5\x81ukasz" R"(
  row 3 | )" "\xC3\x89mile" R"(
end
match any
  rowcount 1
end
)");
    const std::string conn = stub.ConnectionString("UID=sa;PWD=pw");
    const TransferReport r = TransferRows(conn, "select id, name from dbo.people", t, "SQL", conn, options);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 2);
    EXPECT_EQ(r.failedRows, 1);
    ASSERT_EQ(r.failedFiles.size(), 1u);
    std::vector<std::string> answer;
    ASSERT_TRUE(ReadTextLines(dir.path() + "/" + r.failedFiles[0] + ".err", answer).ok());
    EXPECT_EQ(answer, (std::vector<std::string>{
                          "Error: the row cannot be written: column name: the value '\xC5\x81ukasz' holds "
                          "'\xC5\x81' (character 1), which varchar(50) of the character set 1252 does not keep"}));
    for (const std::string& sent : stub.Statements())
        EXPECT_EQ(sent.find("\xC5\x81ukasz"), std::string::npos) << sent;
}

// ASE's character columns keep the server's default character set, read with the target's columns:
// utf8 keeps every value, iso_1, cp850 and roman8 what their sets hold; a value with a character the
// set lacks fails its row alone, naming it, by both senders, and a set unknown here fails every value
// beyond ASCII, naming the set.
TEST_P(RowCopyStubTest, AseCharacterColumnsKeepTheServersCharacterSet) {
    const std::string mueller = "M\xC3\xBCller", omega = "\xCE\xA9mega",
                      euro =
                          "\xE2\x82\xAC"
                          "5";
    struct Case {
        std::string charset;
        std::vector<std::string> failed;  // the values whose rows fail, in order
        std::string why;                  // the first failure's reason
    };
    const Case cases[] = {
        {"utf8", {}, ""},
        {"iso_1",
         {omega, euro},
         "holds '\xCE\xA9' (character 1), which varchar(50) of the character set iso_1 does not keep"},
        {"cp850",
         {omega, euro},
         "holds '\xCE\xA9' (character 1), which varchar(50) of the character set cp850 does not keep"},
        {"roman8",
         {omega, euro},
         "holds '\xCE\xA9' (character 1), which varchar(50) of the character set roman8 does not keep"},
        {"tis_x",
         {mueller, omega, euro},
         "holds characters beyond ASCII, which varchar(50) may not keep: its character set tis_x is not "
         "known here"},
    };
    for (const Case& c : cases) {
        StubFixture stub;
        stub.WriteScript(R"(
match regex from syscolumns a,systypes t,sysobjects c
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | len INT | prec INT | sc INT | cs VARCHAR(30)
  row id | 0 | 0 | 0 | int | 4 | 10 | 0 | )" +
                         c.charset + R"(
  row name | 8 | 0 | 0 | varchar | 50 | 0 | 0 | )" +
                         c.charset + R"(
end
match exact select id, name from dbo.people
  columns id INTEGER | name VARCHAR(50)
  row 1 | Ada
  row 2 | )" + mueller + R"(
  row 3 | )" + omega + R"(
  row 4 | )" + euro + R"(
end
match any
  rowcount 1
end
)");
        const TransferTableShape t = People();
        TempDir dir("velmora-charset-");
        TransferOptions options;
        options.sender = GetParam();
        options.failedFolder = dir.path();
        const std::string conn = stub.ConnectionString("UID=sa;PWD=pw");
        const TransferReport r =
            TransferRows(conn, "select id, name from dbo.people", t, "SYB", conn, options);
        ASSERT_TRUE(r.status.ok()) << c.charset << ": " << r.status.message();
        EXPECT_EQ(r.targetRows, 4 - static_cast<long long>(c.failed.size())) << c.charset;
        EXPECT_EQ(r.failedRows, static_cast<long long>(c.failed.size())) << c.charset;
        std::string sent;
        for (const std::string& s : stub.Statements()) sent += s + "\n";
        for (const std::string& s : stub.ParameterRows()) sent += s + "\n";
        for (const std::string& value : {mueller, omega, euro}) {
            const bool failed = std::find(c.failed.begin(), c.failed.end(), value) != c.failed.end();
            EXPECT_EQ(sent.find(value) == std::string::npos, failed) << c.charset << " " << value;
        }
        if (c.failed.empty()) continue;
        ASSERT_FALSE(r.failedFiles.empty()) << c.charset;
        std::vector<std::string> answer;
        ASSERT_TRUE(ReadTextLines(dir.path() + "/" + r.failedFiles[0] + ".err", answer).ok());
        EXPECT_EQ(answer,
                  (std::vector<std::string>{"Error: the row cannot be written: column name: the value '" +
                                            c.failed[0] + "' " + c.why}))
            << c.charset;
    }
}

TEST(RowCopyStubTest, RowsThatCannotBeWrittenAreFailedRows) {
    StubFixture stub;
    stub.WriteScript(std::string(kT1Columns) + R"(
match exact select * from dbo.t1
  columns id VARCHAR(10) | name VARCHAR(40)
  row 1 | a
  row x1 | b
  row 3 | c
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-rowcopy-");
    const TransferReport r = CopyT1(stub, dir);
    EXPECT_EQ(r.targetRows, 2);
    EXPECT_EQ(r.failedRows, 1);
    EXPECT_EQ(FirstFailedAnswer(dir),
              (std::vector<std::string>{
                  "Error: the row cannot be written: column id: the value 'x1' is not a number"}));
}

// 250 source rows; every statement sent to the target gets `answer`.
std::string Rows250(const std::string& answer) {
    return std::string(kT1Columns) +
           "match exact select * from dbo.t1\n  columns id INTEGER | name VARCHAR(40)\n"
           "  generate 250 {n} | n{n}\nend\nmatch any\n  " +
           answer + "\nend\n";
}

TEST(RowCopyStubTest, ALostTargetStopsTheCopy) {
    StubFixture stub;
    stub.WriteScript(Rows250("error 08S01 0 [Stub]Communication link failure"));
    TempDir dir("velmora-rowcopy-");
    TransferOptions options;
    options.failedFolder = dir.path();
    const std::string conn = stub.ConnectionString();
    const TransferReport r = TransferRows(conn, "select * from dbo.t1", T1(), "SYB", conn, options);
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.status.message(), "Error: The target connection was lost: Communication link failure");
    EXPECT_EQ(r.targetRows, 0);
    EXPECT_TRUE(r.failedFiles.empty());
}

TEST(RowCopyStubTest, BatchesOfAHundredInOrder) {
    StubFixture stub;
    stub.WriteScript(Rows250("rowcount 1"));
    TransferOptions options;
    const std::string conn = stub.ConnectionString();
    const TransferReport r = TransferRows(conn, "select * from dbo.t1", T1(), "SYB", conn, options);
    EXPECT_EQ(r.sourceRows, 250);
    EXPECT_EQ(r.targetRows, 250);
    const auto sent = stub.Statements();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_NE(sent[2].find("values (\r\n1,'n1')"), std::string::npos);
    EXPECT_NE(sent[3].find("values (\r\n101,'n101')"), std::string::npos);
    EXPECT_NE(sent[4].find("values (\r\n250,'n250')"), std::string::npos);
    EXPECT_EQ(std::count(sent[4].begin(), sent[4].end(), '\n'), 5 + 50 * 2 + 4);
}

// A cancel the source honours, and one it ignores until it answers.
// A PostgreSQL source is read in a UTC session with its dates and times as the server's own text
// (its driver would give a zone's instant without its offset and a year before Christ as one after):
// the statements its connection receives, and a Cancel while it reads, also one the server ignores.
TEST(RowCopyStubTest, APostgresSourceIsReadInUtcWithItsTimesAsText) {
    for (const char* wait : {"", "sleep 20000", "hold"}) {
        SCOPED_TRACE(*wait ? wait : "no cancel");
        StubFixture stub;
        const std::string hold = stub.dir() + "/go";
        const std::string pause = std::string(wait) == "hold" ? "hold " + hold : wait;
        stub.WriteScript(R"(
dbms PostgreSQL
match prefix select convert(varchar(255),a.name)
  columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30)
  row id | 0 | 0 | 0 | int
  row name | 8 | 0 | 0 | varchar
  row seen | 8 | 0 | 0 | varchar
end
match prefix select * from (
  columns id INTEGER | name VARCHAR(40) | seen timestamptz:TIMESTAMP
end
match prefix select c1 as
  )" + pause + R"(
  columns id INTEGER | name VARCHAR(40) | seen text:VARCHAR(40)
  row 1 | a | 0044-03-15 08:00:10+00 BC
end
match any
  rowcount 1
end
)");
        TransferTableShape t;
        t.owner = "dbo";
        t.table = "t2";
        t.columns = {"id", "name", "seen"};
        t.classes = {"NUMBER", "STRING", "STRING"};
        OdbcCancel cancel;
        std::thread stopper([&] {
            if (!*wait) return;
            WaitFor([&] { return stub.StatementsOf("src").size() >= 4; }, std::chrono::seconds(20));
            cancel.Cancel();
            if (std::string(wait) == "hold") {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::ofstream(hold) << "go";
            }
        });
        const TransferReport r =
            TransferRows(stub.ConnectionString("Server=src"), "select id, name, seen from dbo.t2;", t, "SYB",
                         stub.ConnectionString("Server=dst"), TransferOptions{}, &cancel);
        stopper.join();
        EXPECT_EQ(stub.StatementsOf("src"),
                  (std::vector<std::string>{
                      "set datestyle to 'ISO'", "set time zone 'UTC'",
                      "select * from (select id, name, seen from dbo.t2\n) velmora_source limit 0",
                      "select c1 as \"id\",c2 as \"name\",c3::text as \"seen\" from (select id, name, seen "
                      "from dbo.t2\n) as velmora_source(c1,c2,c3)"}));
        const std::vector<std::string> sent = stub.StatementsOf("dst");
        if (*wait) {
            EXPECT_TRUE(r.cancelled);
            EXPECT_EQ(r.targetRows, 0);
            EXPECT_EQ(sent.size(), 1u) << "the target's columns alone";
            continue;
        }
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 1);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_NE(sent[1].find("insert into dbo.t2 (id,name,seen) values (\r\n1,'a','0044-03-15 08:00:10+00 BC')"),
                  std::string::npos)
            << sent[1];
    }
}

TEST(RowCopyStubTest, CancelDuringTheRead) {
    for (const bool ignored : {false, true}) {
        StubFixture stub;
        const std::string hold = stub.dir() + "/go";
        stub.WriteScript(
            std::string(kT1Columns) + "match exact select * from dbo.t1\n  " +
            (ignored ? "hold " + hold : std::string("sleep 20000")) +
            "\n  columns id INTEGER | name VARCHAR(40)\n  row 1 | a\nend\nmatch any\n  rowcount 1\nend\n");
        OdbcCancel cancel;
        const std::string conn = stub.ConnectionString();
        // Cancel once the source holds the read, however slow the machine.
        std::thread stopper([&] {
            WaitFor([&] { return stub.Statements().size() >= 2; }, std::chrono::seconds(20));
            cancel.Cancel();
            if (ignored) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::ofstream(hold) << "go";
            }
        });
        const TransferReport r =
            TransferRows(conn, "select * from dbo.t1", T1(), "SYB", conn, TransferOptions{}, &cancel);
        stopper.join();
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.status.ok());
        EXPECT_EQ(r.targetRows, 0);
        // The read was ended by the server's cancel, not by its answer coming in its own time.
        EXPECT_TRUE(WaitFor([&] {
            for (const odbcstub::LogEntry& e : stub.Log())
                if (e.kind == "CANCEL") return true;
            return false;
        }, std::chrono::seconds(60)));
        EXPECT_EQ(stub.Statements().size(), 2u) << "nothing sent after the cancel";
    }
}

}  // namespace
