// The history statements per repository kind, and the hand-off texts, exactly.
#include "agent/scheduler/history.h"

#include <gtest/gtest.h>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/dispatched.h"
#include "agent/scheduler/handoff.h"
#include "common/jobs/jobrepository.h"
#include "common/jobs/reposql.h"
#include "common/session/connectionstrings.h"
#include "common/session/drivers.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

using Lines = std::vector<std::string>;

TEST(AgentHistory, RunRowPerKind) {
    HistoryRun run{"",         "7",     "BLOCKED_PROCESSES",       "05/15/2024", "09:59:01",
                   "10:00:01", "Error", "it's \"bad\" ~ -P secret"};
    struct Case {
        const char* kind;
        Lines expected;
    } cases[] = {
        {"BRISABASE",
         {"insert into qj_hists",
          "values (7,\"05/15/2024\",\"09:59:01\",\"10:00:01\",\"Error\",\"it's 'bad'   -P ********\")"}},
        {"SYBASE",
         {"insert into qj_hists",
          "values (7,\"20240515 09:59:01\",\"09:59:01\",\"10:00:01\",\"Error\","
          "\"it's \"\"bad\"\" ~ -P ********\")"}},
        {"SQLSERVER",
         {"insert into qj_hists",
          "values (7,'20240515 09:59:01','09:59:01','10:00:01','Error','it''s \"bad\" ~ -P ********')"}},
        {"ORACLE",
         {"insert into qj_hists",
          "values (7,to_date('05/15/2024 09:59:01','MM/DD/YYYY HH24:MI:SS'),'09:59:01','10:00:01','Error',"
          "'it''s \"bad\" ~ -P ********')",
          "/"}},
    };
    for (const Case& c : cases) {
        run.kind = c.kind;
        EXPECT_EQ(RunHistoryBatch(run), c.expected) << c.kind;
    }
    // The file engine refuses a value that starts or ends with a single quote once trimmed.
    EXPECT_EQ(HistoryValue("BRISABASE", " 'x' \"y\" ", 150), "\" `x' 'y` \"");
    // Values are cut to their column.
    EXPECT_EQ(HistoryValue("SQLSERVER", std::string(200, 'm'), 150).size(), 152u);
}

// A file repository keeps each history row in one record with its check value: a long message is
// cut to what the row has room for, so the engine never refuses the run's history.
TEST(AgentHistory, AFileRepositorysRowsFitTheirRecord) {
    HistoryRun run{"BRISABASE",          "123456789",         std::string(20, 'T'), "05/15/2024",
                   std::string(20, 's'), std::string(20, 'e'), std::string(20, 'E'), std::string(300, 'm')};
    const Lines batch = RunHistoryBatch(run);
    ASSERT_EQ(batch.size(), 2u);
    const std::string values = batch[1].substr(8, batch[1].size() - 9);
    // The row as stored: the table's id, then each value after a "~" (the commas between them).
    EXPECT_EQ(4 + 1 + values.size(), 246u) << values;
    const std::vector<Lines> details = DetailHistoryBatches(run, {std::string(300, 'r')});
    ASSERT_EQ(details.size(), 1u);
    const std::string& insert = details[0][0];
    const size_t open = insert.find("values (") + 8;
    EXPECT_EQ(4 + 1 + insert.size() - open - 1, 246u) << insert;
    // A server repository takes the column's width.
    run.kind = "SQLSERVER";
    EXPECT_NE(RunHistoryBatch(run)[1].find(std::string(150, 'm')), std::string::npos);
}

TEST(AgentHistory, ReportedLines) {
    HistoryRun run{"BRISABASE", "5", "BLOCKED_PROCESSES", "05/15/2024", "s", "e", "Successful", ""};
    const Lines report = {"a", "b", "c", "(3 rows affected)"};
    EXPECT_EQ(
        DetailHistoryBatches(run, report),
        (std::vector<Lines>{{"insert into qj_hist_details values (5,\"BLOCKED_PROCESSES\",\"05/15/2024\","
                             "\"s\",\"e\",\"a\")"},
                            {"insert into qj_hist_details values (5,\"BLOCKED_PROCESSES\",\"05/15/2024\","
                             "\"s\",\"e\",\"b\")"},
                            {"insert into qj_hist_details values (5,\"BLOCKED_PROCESSES\",\"05/15/2024\","
                             "\"s\",\"e\",\"c\")"}}));
    // Only the client's count line is no row, and only the report's own whole line says the run found
    // nothing: a reported row holding those words is kept, the others with it.
    const Lines worded = {"joe;update tickets set affected = 1 where id = 7;",
                          "2 rows selected by joe",
                          "there were no rows",
                          "(0 rows) in queue;",
                          "no rows selected",
                          "(1 row affected)"};
    const std::vector<std::vector<std::string>> kept = DetailHistoryBatches(run, worded);
    ASSERT_EQ(kept.size(), 4u);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NE(kept[i][0].find(",\"" + worded[i] + "\")"), std::string::npos) << kept[i][0];
    EXPECT_TRUE(DetailHistoryBatches(run, {"a", kNothingToRecord}).empty());
    EXPECT_TRUE(DetailHistoryBatches(run, {"a", " (0 rows "}).empty());
    run.kind = "ORACLE";
    EXPECT_EQ(DetailHistoryBatches(run, {"a"}),
              (std::vector<Lines>{
                  {"insert into qj_hist_details values (5,'BLOCKED_PROCESSES',to_date('05/15/2024 "
                   "00:00:00','MM/DD/YYYY HH24:MI:SS'),'s','e','a')",
                   "/"}}));
    // The counter takes the eight columns of its table on every kind, the run's start and end among
    // them, the count bare.
    run.jobType = "MAX_CONNECTIONS";
    run.kind = "BRISABASE";
    EXPECT_EQ(
        DetailHistoryBatches(run, {" 42 ", "(1 row affected)"}),
        (std::vector<Lines>{
            {"insert into qj_counter values (5,\"MAX_CONNECTIONS\",\"05/15/2024\",\"s\",\"e\",42,0,0)"}}));
    run.kind = "SQLSERVER";
    EXPECT_EQ(DetailHistoryBatches(run, {"42", "x; drop table t"}),
              (std::vector<Lines>{
                  {"insert into qj_counter values (5,'MAX_CONNECTIONS','20240515 00:00:00','s','e',"
                   "42,0,0)"}}));
}

// A server row holds the day and time its run started, whenever it is written: a row that waited
// past midnight for the repository is still filed under its run's day.
TEST(AgentHistory, AServerRowHoldsItsRunsOwnDateAndTime) {
    struct Case {
        const char* kind;
        const char* date;
        const char* start;
        const char* expected;
    } cases[] = {
        {"SQLSERVER", "12/31/2024", "23:59:58", "'20241231 23:59:58'"},
        {"SYBASE", "12/31/2024", "23:59:58", "\"20241231 23:59:58\""},
        {"ORACLE", "12/31/2024", "23:59:58", "to_date('12/31/2024 23:59:58','MM/DD/YYYY HH24:MI:SS')"},
        {"SQLSERVER", "01/02/2025", "9:05:00 PM", "'20250102 21:05:00'"},
        // A date that does not read (none is written so) leaves the day to the server's clock.
        {"SQLSERVER", "", "09:59:01", "getdate()"},
        {"ORACLE", "13/45/2024", "09:59:01", "sysdate"},
        {"BRISABASE", "12/31/2024", "23:59:58", "\"12/31/2024\""},
    };
    for (const Case& c : cases) {
        HistoryRun run{c.kind, "7", "SQL_SCRIPT", c.date, c.start, "00:00:03", "Successful", ""};
        EXPECT_EQ(HistoryDate(run), c.expected) << c.kind << " " << c.date << " " << c.start;
    }
}

// A report's rows go in order: the rows the repository holds with the run's start and end (padded by a
// server, or beside another run's of the day), beyond those held before its first write, are its first
// ones, and the rows from there on are written again.
TEST(AgentHistory, AReportsRowsAreCountedByTheRunsStartAndEnd) {
    const Lines report = {"spid 1 blocked", "spid 2 ~ \"x\"", "spid 2 ~ \"x\"", "spid 3 blocked",
                          "(4 rows affected)"};
    struct Case {
        const char* kind;
        const char* select;
        Lines answer;  // header first
        int stored;
        std::vector<Lines> rest;
    } cases[] = {
        {"BRISABASE",
         "select jobid,runstart,runend,resultstr from qj_hist_details where rundate=\"05/15/2024\"",
         {"jobid~runstart~runend~resultstr", "5~09:59:01~10:00:04~spid 1 blocked",
          "5~09:59:01~10:00:04~spid 2   'x`", "5~09:58:01~09:58:04~spid 3 blocked",
          "6~09:59:01~10:00:04~spid 9", "Rows Affected: 4"},
         2,
         {{"insert into qj_hist_details values (5,\"BLOCKED_PROCESSES\",\"05/15/2024\",\"09:59:01\","
           "\"10:00:04\",\"spid 2   'x`\")"},
          {"insert into qj_hist_details values (5,\"BLOCKED_PROCESSES\",\"05/15/2024\",\"09:59:01\","
           "\"10:00:04\",\"spid 3 blocked\")"}}},
        // A server pads char columns and keeps "~" in a value.
        {"SQLSERVER",
         "select jobid,runstart,runend,resultstr from qj_hist_details where "
         "convert(char(10),rundate,101) = '05/15/2024'",
         {"jobid~runstart~runend~resultstr", "5~09:59:01  ~10:00:04  ~spid 1 blocked   ",
          "5~09:58:01~09:58:04~spid 2 ~ \"x\"", "5~09:59:01~10:00:04~spid 2 ~ \"x\""},
         2,
         {{"insert into qj_hist_details values (5,'BLOCKED_PROCESSES','20240515 "
           "09:59:01','09:59:01','10:00:04',"
           "'spid 2 ~ \"x\"')\r\ninsert into qj_hist_details values (5,'BLOCKED_PROCESSES','20240515 "
           "09:59:01',"
           "'09:59:01','10:00:04','spid 3 blocked')"}}},
        {"ORACLE",
         "select jobid,runstart,runend,resultstr from qj_hist_details where "
         "to_char(to_date(rundate),'mm/dd/yyyy') ='05/15/2024'",
         {"JOBID~RUNSTART~RUNEND~RESULTSTR", "5~09:59:01~10:00:04~spid 1 blocked",
          "5~09:59:01~10:00:04~spid 2 ~ \"x\"", "5~09:59:01~10:00:04~spid 2 ~ \"x\"",
          "5~09:59:01~10:00:04~spid 3 blocked"},
         4,
         {}},
    };
    for (const Case& c : cases) {
        HistoryRun run{c.kind,     "5",        "BLOCKED_PROCESSES", "05/15/2024",
                       "09:59:01", "10:00:04", "Successful",        ""};
        EXPECT_EQ(DetailRowsSql(run), c.select) << c.kind;
        EXPECT_EQ(DetailRowCount(run, report), 4u) << c.kind;
        EXPECT_EQ(StoredDetailCount(run, c.answer), c.stored) << c.kind;
        std::vector<Lines> rest = DetailHistoryBatches(run, report, c.stored);
        // A server's batch compared as the text it is sent as.
        if (!FileRepo(c.kind))
            for (Lines& batch : rest) batch = {ServerBatchText(batch)};
        EXPECT_EQ(rest, c.rest) << c.kind;
        EXPECT_EQ(DetailHistoryBatches(run, report, 0), DetailHistoryBatches(run, report)) << c.kind;
    }
    // The counter's rows are the run's by its start and end too.
    HistoryRun counter{"BRISABASE", "6",        "MAX_CONNECTIONS", "05/15/2024",
                       "09:59:01",  "10:00:04", "Successful",      ""};
    EXPECT_EQ(DetailRowsSql(counter),
              "select jobid,runstart,runend,col1 from qj_counter where rundate=\"05/15/2024\"");
    EXPECT_EQ(StoredDetailCount(counter, {"h", "6~09:59:01~10:00:04~42"}), 1);
    EXPECT_EQ(StoredDetailCount(counter, {"h", "6~09:58:01~09:58:04~42", "7~09:59:01~10:00:04~42"}), 0);
}

// The batches go in one engine run on the file repository, one by one to a server; a refusal among
// them, or an answer with fewer counts than batches, is the failure.
TEST(AgentHistory, BatchesOfOneChangeShareAnEngineRun) {
    std::vector<Lines> sent;
    Lines answer;
    RepoRunFn run = [&](const Lines& batch, bool) {
        sent.push_back(batch);
        RepoAnswer a;
        a.lines = answer;
        return a;
    };
    const std::vector<Lines> batches = {{"insert a"}, {"insert b"}, {"insert c"}};
    answer = {"Rows Affected: 1", "Rows Affected: 1", "Rows Affected: 1"};
    EXPECT_TRUE(RunRepoChanges(run, "BRISABASE", batches).ok());
    EXPECT_EQ(sent, (std::vector<Lines>{{"insert a", "go", "insert b", "go", "insert c"}}));
    answer = {"Rows Affected: 1", "Column value exceeds limit for x->b", "Rows Affected: 0",
              "Rows Affected: 1"};
    EXPECT_EQ(RunRepoChanges(run, "BRISABASE", batches).message(), "Column value exceeds limit for x->b");
    answer = {"Rows Affected: 1", "Rows Affected: 1"};
    EXPECT_EQ(RunRepoChanges(run, "BRISABASE", batches).message(),
              "The repository answered 2 of 3 batches");
    // A warning of the engine refuses nothing: it goes to the log.
    Lines warned;
    const std::string warning = "-> warning: the index of the repository has room for about 2700 more rows "
                                "and cannot grow: its index record 6 cannot be read";
    answer = {"Rows Affected: 1", warning, "Rows Affected: 1", "Rows Affected: 1"};
    EXPECT_TRUE(RunRepoChanges(run, "BRISABASE", batches, [&](const std::string& l) { warned.push_back(l); }).ok());
    answer = {warning, "Rows Affected: 1"};
    EXPECT_TRUE(RunRepoChange(run, "BRISABASE", {"insert a"}, [&](const std::string& l) { warned.push_back(l); }).ok());
    EXPECT_EQ(warned, (Lines{warning, warning}));
    sent.clear();
    answer = {"Rows Affected: 1"};
    EXPECT_TRUE(RunRepoChanges(run, "SQLSERVER", batches).ok());
    EXPECT_EQ(sent, (std::vector<Lines>{{"insert a"}, {"insert b"}, {"insert c"}}));
    EXPECT_TRUE(RunRepoChanges(run, "BRISABASE", {}).ok());
    // An Oracle repository takes each statement at its "/" line; one inside a value is the value's.
    sent.clear();
    EXPECT_TRUE(
        RunRepoChange(run, "ORACLE", {"insert into h values ('a", "/", "b')", "/", "commit", " / "}).ok());
    EXPECT_EQ(sent, (std::vector<Lines>{{"insert into h values ('a", "/", "b')"}, {"commit"}}));
}

TEST(AgentHandOff, LinesVersionsAndOutputs) {
    EXPECT_EQ(JobVersion("12.5.1"), "125");
    EXPECT_EQ(JobVersion("9.2.0.1"), "92");
    EXPECT_EQ(JobVersion("15.0"), "150");
    EXPECT_EQ(JobVersion("11"), "110");
    EXPECT_EQ(JobVersion(""), "0");
    CurrentJob job;
    job.slot = 2;
    job.jobId = "12";
    job.server = "ora1";
    job.login = "scott";
    job.password = "tiger,x y";
    job.serverType = "ORA";
    job.param1 = "ALL";
    job.jobType = "AUDITING";
    job.version = "92";
    EXPECT_EQ(JobLine(job), "2,12,ora1,scott,****,ORA,ALL,,,AUDITING,,92,N");
    const Lines p = JobParameterLines(job);
    ASSERT_EQ(p.size(), 15u);
    EXPECT_EQ(p[5], "tiger,x y");
    EXPECT_EQ(p[11], "12.sql8");  // Oracle: the script the preparation wrote
    job.jobType = "SQL_SCRIPT";
    EXPECT_EQ(JobParameterLines(job)[11], "ALL");
    EXPECT_EQ(JobOutputFileName(job), "");
    job.jobType = "AUDITING";
    EXPECT_EQ(JobOutputFileName(job), "12.out8");
    AgentDataSource source{{"s", "A;B", "u}x"}};
    EXPECT_EQ(JobConnectionString(source, "p=w"), "DSN={A;B};UID={u}}x};PWD={p=w}");
    // Plain values as they are: a braced DSN is no DSN to some drivers.
    EXPECT_EQ(JobConnectionString(AgentDataSource{{"s", "PG1", "velmora"}}, "pw"), "DSN=PG1;UID=velmora;PWD=pw");
    // A data source registered in the workbench: reached as the workbench reaches it, through the
    // kind's driver at the registered address, with its login flags.
    const DriverChoice drivers{"Adaptive Server Enterprise", "ODBC Driver 17 for SQL Server", "Oracle in XE"};
    struct Case {
        std::vector<std::string> row;
        std::string connection;
    } cases[] = {
        {{"SYB1", "syb1", "sa", "x", "P", "N", "N", "N", "SYBASE", "15.7", "h1", "5000"},
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h1;Port=5000;Uid=sa;Pwd={p;w}"},
        {{"MSS1", "mss1", "dba", "x", "P", "N", "N", "LY", "SQLSERVER", "2019", "h2", "1433"},
         "Driver={ODBC Driver 17 for SQL Server};TDS_Version=7.4;Server=h2\\MSS1;trusted_connection=yes"},
        {{"ORA1", "ora1", "scott", "x", "D", "N", "N", "N", "ORACLE", "19", "h3", "1521"}, ""},
    };
    for (const Case& c : cases) {
        ConnectionInput in;
        in.typeCode = c.row[8].substr(0, 3);
        in.driver = in.typeCode == "SQL" ? drivers.mss : in.typeCode == "ORA" ? drivers.ora : drivers.ase;
        in.loginFlags = c.row[7];
        in.server = c.row[0];
        in.host = c.row[10];
        in.port = c.row[11];
        in.login = c.row[2];
        in.password = "p;w";
        const std::string session = BuildConnectionString(in);
        const std::string job = JobConnectionString(AgentDataSource{c.row}, "p;w", drivers);
        EXPECT_EQ(job, session) << c.row[8];
        EXPECT_EQ(job.find("DSN="), std::string::npos) << job;
        if (!c.connection.empty()) EXPECT_EQ(job, c.connection);
    }
    FinishedJobRecord r = MakeFinishedRecord(job, "Error", "a, b", "10:35:12 AM");
    EXPECT_EQ(r.message, "a, b");
    EXPECT_EQ(r.endTime, "10:35:12 AM");
}

// A job reaches its data source's server where the client entry that velmora.env names says it is
// now, not where the registration found it; an entry taken out fails the job with the reason.
TEST(AgentHistory, AJobConnectsWhereTheClientEntrySaysNow) {
    TempDir dir("velmora-job-entry-");
    const std::string sqlIni = dir.path() + "/sql.ini";
    ASSERT_TRUE(WriteTextLines(dir.path() + "/velmora.env", {sqlIni, "", "", "", dir.path() + "/sql.ms", ""}).ok());
    ASSERT_TRUE(WriteTextLines(sqlIni, {"[SYB1]", "MASTER=TCP,newhost,5100", "QUERY=TCP,newhost,5100"}).ok());
    const AgentDataSource source{
        {"SYB1", "syb1", "sa", "x", "DEV", "Y", "N", "NN", "SYBASE", "15.7", "oldhost", "5000"}};
    std::string problem;
    const std::optional<std::string> now = JobConnectionStringNow(dir.path(), source, "pw", problem);
    ASSERT_TRUE(now) << problem;
    EXPECT_NE(now->find(";Server=newhost;Port=5100;"), std::string::npos) << *now;
    ASSERT_TRUE(WriteTextLines(sqlIni, {"[SYB2]", "QUERY=TCP,other,5000"}).ok());
    EXPECT_FALSE(JobConnectionStringNow(dir.path(), source, "pw", problem));
    EXPECT_EQ(problem, "Server entry missing for SYB1 in " + sqlIni);
}

// Only the ASE driver is installed: a job of a SQL Server data source logs in nowhere (a blank driver
// would hand its password to the ASE driver) and fails naming the setting.
TEST(AgentHistory, AJobOfAKindWithoutItsDriverLogsInNowhere) {
    const DriverChoice drivers{"Adaptive Server Enterprise", "", ""};
    TempDir dir("velmora-job-driver-");
    const AgentDataSource source{
        {"MS1", "ms1", "sa", "x", "DEV", "Y", "N", "NN", "SQLSERVER", "2019", "mshost", "1433"}};
    std::string problem;
    EXPECT_FALSE(JobConnectionStringNow(dir.path(), source, "pw", drivers, problem));
    EXPECT_EQ(problem, MissingDriverText("MssDriver"));
    EXPECT_EQ(JobConnectionString(source, "pw", drivers), "");
    const AgentDataSource ase{{"SYB1", "syb1", "sa", "x", "DEV", "Y", "N", "NN", "SYBASE", "16.0", "h", "5000"}};
    EXPECT_TRUE(JobConnectionStringNow(dir.path(), ase, "pw", drivers, problem)) << problem;
}

// A failure to reach a job's server names the address tried: the entry's now, the registered one
// where the entry is gone, none for an ODBC data source.
TEST(AgentHistory, AJobsServerAddressIsWhereItsEntrySaysNow) {
    TempDir dir("velmora-job-address-");
    const std::string sqlIni = dir.path() + "/sql.ini";
    ASSERT_TRUE(WriteTextLines(dir.path() + "/velmora.env", {sqlIni, "", "", "", dir.path() + "/sql.ms", ""}).ok());
    ASSERT_TRUE(WriteTextLines(sqlIni, {"[SYB1]", "MASTER=TCP,newhost,5100", "QUERY=TCP,newhost,5100"}).ok());
    const AgentDataSource source{
        {"SYB1", "syb1", "sa", "x", "DEV", "Y", "N", "NN", "SYBASE", "15.7", "oldhost", "5000"}};
    EXPECT_EQ(JobServerAddressNow(dir.path(), source), "newhost:5100");
    ASSERT_TRUE(WriteTextLines(sqlIni, {"[SYB2]", "QUERY=TCP,other,5000"}).ok());
    EXPECT_EQ(JobServerAddressNow(dir.path(), source), "oldhost:5000");
    EXPECT_EQ(JobServerAddressNow(dir.path(), AgentDataSource{{"", "ASE1", "sa"}}), "");
}

TEST(AgentHistory, OracleBatchesRunStatementByStatement) {
    std::vector<Lines> sent;
    RepoRunFn run = [&](const Lines& batch, bool) {
        sent.push_back(batch);
        RepoAnswer a;
        a.lines = {"Rows Affected: 1"};
        return a;
    };
    HistoryRun r{"ORACLE", "5", "AUDITING", "", "s", "e", "Successful", ""};
    std::vector<std::vector<std::string>> details = DetailHistoryBatches(r, {"a", "b"});
    ASSERT_EQ(details.size(), 1u);
    ASSERT_TRUE(RunRepoChange(run, "ORACLE", details[0]).ok());
    EXPECT_EQ(sent, (std::vector<Lines>{
                        {"insert into qj_hist_details values (5,'AUDITING',sysdate,'s','e','a')"},
                        {"insert into qj_hist_details values (5,'AUDITING',sysdate,'s','e','b')"}}));
    // The file engine's refusal is its own line instead of a count: a failure.
    RepoRunFn refused = [](const Lines&, bool) {
        RepoAnswer a;
        a.lines = {"number of columns mismatch table, source 8,7"};
        return a;
    };
    EXPECT_EQ(RunRepoChange(refused, "BRISABASE", {"insert into qj_counter values (1)"}).message(),
              "number of columns mismatch table, source 8,7");
}

TEST(AgentHistory, PendingRowsKeepEveryCharacterAndTheirCounts) {
    PendingHistory a;
    a.run = {"",
             "7",
             "BLOCKED_PROCESSES",
             "05/15/2024",
             "9:59:01 AM",
             "10:00:01 AM",
             "Error",
             "100% ~ done\r\nnext"};
    a.report = {"spid 12 ~x", "", "%7E"};
    a.written = true;
    a.rowsBefore = 2;
    a.detailsBefore = 15;
    PendingHistory b;
    b.run = {"", "8", "", "05/15/2024", "", "", "Error", ""};
    Lines lines = PendingHistoryLines({a, b});
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_EQ(lines[1], "H~8~N~~05/15/2024~~~Error~");
    // Among the runs' lines, with the lines of an agent that kept no counts, and with damaged ones,
    // which are passed over.
    lines.insert(lines.begin(), "9~1715759941~E~Y~09:59:01~05/15/2024~");
    lines.push_back("H~9~R~SQL_SCRIPT~05/15/2024~s~e~Error~");
    lines.push_back("H~10~P~SQL_SCRIPT~05/15/2024~s~e~Error~");
    for (const char* damaged :
         {"H~x~P~a~b", "H~11~P1~a~b~c~d~e~f", "H~11~Px/2~a~b~c~d~e~f", "H~11~Q~a~b~c~d~e~f"})
        lines.push_back(damaged);
    const std::vector<PendingHistory> back = ReadPendingHistories(lines);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].run.message, a.run.message);
    EXPECT_EQ(back[0].run.start, a.run.start);
    EXPECT_EQ(back[0].report, a.report);
    EXPECT_TRUE(back[0].written);
    EXPECT_EQ(back[0].rowsBefore, 2);
    EXPECT_EQ(back[0].detailsBefore, 15);
    EXPECT_FALSE(back[1].written);
    EXPECT_FALSE(back[1].rowsBefore.has_value());
    EXPECT_TRUE(back[2].written && back[2].rowStored && !back[2].rowsBefore);
    EXPECT_TRUE(back[3].written && !back[3].rowStored && !back[3].rowsBefore);
    EXPECT_EQ(PendingHistoryLines({back[2], back[3]}),
              (Lines{"H~9~R~SQL_SCRIPT~05/15/2024~s~e~Error~", "H~10~P~SQL_SCRIPT~05/15/2024~s~e~Error~"}));
    EXPECT_EQ(ReadDispatchedRuns(lines).size(), 1u);

    // Counted by start, end and result as the insert wrote them, trimmed as servers pad.
    HistoryRun run = a.run;
    for (const char* kind : {"BRISABASE", "SQLSERVER"}) {
        run.kind = kind;
        EXPECT_EQ(
            StoredRowCount(run, {"jobid~runstart~runend~runstatus", "7~9:59:01 AM   ~10:00:01 AM~Error",
                                 "7~9:59:01 AM~10:00:01 AM~Error", "7~9:59:01 AM~10:00:02 AM~Error",
                                 "8~9:59:01 AM~10:00:01 AM~Error", "Rows Affected: 4"}),
            2)
            << kind;
    }
    run.kind = "BRISABASE";
    EXPECT_EQ(HistoryRowsSql(run),
              "select jobid,runstart,runend,runstatus from qj_hists where rundate=\"05/15/2024\"");
}
