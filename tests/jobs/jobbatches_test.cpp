// The job window's statements per tab and repository kind, the growth report and the list widths.
#include "jobs/jobbatches.h"

#include <gtest/gtest.h>

#include <map>

#include "jobs/brisajobparts.h"
#include "platform/text/keyindex.h"

using Lines = std::vector<std::string>;

TEST(JobBatches, InsertsSpreadOverTheirLines) {
    const std::vector<TabValue> host = {{"type", "Unix"},
                                        {"name", "h1"},
                                        {"login", "root"},
                                        {"host_pass", "pw"},
                                        {"created", "12/15/2026 07:00:00"}};
    EXPECT_EQ(InsertBatch("BRISABASE", "qj_hosts", host, {1}),
              (Lines{"insert into qj_hosts values (\"Unix\",",
                     "\"h1\",\"root\",\"pw\",\"12/15/2026 07:00:00\")"}));
    const std::vector<TabValue> notify = {
        {"jobid", "7", false}, {"toemail", "a@b"}, {"emailhost", "mx"},       {"subject", "O'Neil"},
        {"fromemail", "c@d"},  {"whenflag", "B"},  {"fattempts", "3", false}, {"created", "x"}};
    EXPECT_EQ(InsertBatch("SQLSERVER", "qj_notis", notify, {1, 4}),
              (Lines{"insert into qj_notis values (7,", "'a@b','mx','O''Neil',", "'c@d','B',3,'x')"}));
}

TEST(JobBatches, EachTabsInsertPerKind) {
    struct Case {
        std::string table;
        std::vector<TabValue> values;
        std::map<std::string, Lines> expected;  // per kind
    };
    const std::vector<Case> cases = {
        {"qj_hosts",
         {{"type", "Unix"}, {"name", "h1"}, {"login", "root"}, {"host_pass", "p'w"}, {"created", "c"}},
         {{"BRISABASE", {"insert into qj_hosts values (\"Unix\",", "\"h1\",\"root\",\"p'w\",\"c\")"}},
          {"SYBASE", {"insert into qj_hosts values (\"Unix\",", "\"h1\",\"root\",\"p'w\",\"c\")"}},
          {"SQLSERVER", {"insert into qj_hosts values ('Unix',", "'h1','root','p''w','c')"}},
          {"ORACLE", {"insert into qj_hosts values ('Unix',", "'h1','root','p''w','c')"}}}},
        {"qj_procs",
         {{"jobid", "3", false},
          {"server_type", "ORACLE"},
          {"dsn_name", "O1"},
          {"proctype", "EXPORT"},
          {"jobname", "full"},
          {"savehist", "Y"},
          {"status", "A"},
          {"param1", "f"},
          {"param2", "->o"},
          {"created", "c"},
          {"spare", "1", false},
          {"outfmt", ".htm"}},
         {{"BRISABASE",
           {"insert into qj_procs values (3,", "\"ORACLE\",\"O1\",\"EXPORT\",",
            "\"full\",\"Y\",\"A\",\"f\",", "\"->o\",\"c\",1,\".htm\")"}},
          {"ORACLE",
           {"insert into qj_procs values (3,", "'ORACLE','O1','EXPORT',", "'full','Y','A','f',",
            "'->o','c',1,'.htm')"}}}},
        {"qj_schs",
         {{"jobid", "3", false},
          {"poccurs", "D"},
          {"weekdays", "0 1 2 3 4 5 6"},
          {"sttime", "00:00:00"},
          {"endtime", "23:59:00"},
          {"frequency", "1", false},
          {"hourmin", "00:00:00"},
          {"ddmmyy", "*"},
          {"spare", "0", false},
          {"created", "c"}},
         {{"SYBASE",
           {"insert into qj_schs values (3,", "\"D\",\"0 1 2 3 4 5 6\",\"00:00:00\",",
            "\"23:59:00\",1,\"00:00:00\",\"*\",0,\"c\")"}},
          {"SQLSERVER",
           {"insert into qj_schs values (3,", "'D','0 1 2 3 4 5 6','00:00:00',",
            "'23:59:00',1,'00:00:00','*',0,'c')"}}}},
    };
    for (const Case& c : cases)
        for (const auto& [kind, lines] : c.expected)
            EXPECT_EQ(InsertBatch(kind, c.table, c.values), lines) << c.table << kind;
}

TEST(JobBatches, EditSetsOnlyWhatChanged) {
    // Job 7 whose name and output format changed, on the file repository.
    const std::vector<TabValue> values = {{"server_type", "SYBASE"}, {"dsn_name", "S1"}, {"jobname", "n"},
                                          {"savehist", "Y"},         {"status", "A"},    {"param1", "ALL"},
                                          {"param2", "->ALL"},       {"outfmt", ".xls"}};
    const Lines kept = {"7", "SYBASE", "S1", "AUDITING", "old", "Y", "A", "ALL", "->ALL", "x", "1", ".htm"};
    const Lines set = ChangedAssignments("BRISABASE", values, {2, 3, 5, 6, 7, 8, 9, 12}, kept);
    EXPECT_EQ(UpdateBatch("qj_procs", set, {"where jobid=7"}),
              (Lines{"update qj_procs", "set jobname=\"n\",", "outfmt=\".xls\"", "where jobid=7"}));
    EXPECT_EQ(UpdateBatch("qj_procs",
                          ChangedAssignments("BRISABASE", values, {2, 3, 5, 6, 7, 8, 9, 12},
                                             {"7", "SYBASE", "S1", "AUDITING", "n", "Y", "A", "ALL",
                                              "->ALL", "x", "1", ".xls"}),
                          {"where jobid=7"}),
              Lines{"update qj_procs"});
    // A host's password alone, found by the kept type, name and login.
    const Lines host = ChangedAssignments(
        "SQLSERVER", {{"type", "Unix"}, {"name", "h1"}, {"login", "root"}, {"host_pass", "new"}},
        {1, 2, 3, 4}, {"Unix", "h1", "root", "old"});
    EXPECT_EQ(UpdateBatch("qj_hosts", host, HostEditConditions("SQLSERVER", "Unix", "h1", "root")),
              (Lines{"update qj_hosts", "set host_pass='new'", "where type='Unix'", "and name='h1'",
                     "and login='root'"}));
    EXPECT_EQ(HostDeleteBatch("BRISABASE", "Unix", "h1", "root"),
              (Lines{"delete from qj_hosts", "where type =\"Unix\"", "and name   =\"h1\"",
                     "and login  =\"root\""}));
}

TEST(JobBatches, ChecksValuesFirst) {
    EXPECT_TRUE(
        CheckTabValues("BRISABASE", "qj_procs", {{"jobname", "a, b"}, {"fattempts", "3", false}}).ok());
    const Status quote =
        CheckTabValues("BRISABASE", "qj_procs", {{"jobname", "a\"b", true, true, "JobName"}});
    EXPECT_FALSE(quote.ok());
    EXPECT_NE(quote.message().find("JobName"), std::string::npos);
    EXPECT_FALSE(CheckTabValues("ORACLE", "qj_notis", {{"fattempts", "3 or 1=1", false}}).ok());
    EXPECT_TRUE(CheckTabValues("ORACLE", "qj_notis", {{"subject", "it's"}}).ok());
    // A value wider than its column is refused before it goes (ASE would cut it): today's width, or
    // the narrower one a repository made before kept.
    EXPECT_TRUE(CheckTabValues("SYBASE", "qj_procs", {{"jobname", std::string(30, 'j')}}).ok());
    const Status wide =
        CheckTabValues("SYBASE", "qj_procs", {{"jobname", std::string(31, 'j'), true, true, "JobName"}});
    EXPECT_EQ(wide.message(),
              "JobName: 31 characters, where the job repository's column qj_procs.jobname holds 30; "
              "nothing was written");
    const std::vector<TabValue> password = {{"host_pass", "#" + std::string(60, '1')}};
    EXPECT_TRUE(CheckTabValues("SYBASE", "qj_hosts", password).ok());
    EXPECT_FALSE(CheckTabValues("SYBASE", "qj_hosts", password, {{"qj_hosts.host_pass", 40}}).ok());
}

// The file repository keeps a row in one record with its check value: a host of every value at its
// column's width makes a row of 252 characters, refused before it goes; a server repository takes it.
TEST(JobBatches, AFileRepositoryRowMustFitItsRecord) {
    const auto host = [](size_t nameLength) {
        return std::vector<TabValue>{{"type", std::string(10, 't')},
                                     {"name", std::string(nameLength, 'n')},
                                     {"login", std::string(30, 'l')},
                                     {"host_pass", "#" + std::string(132, '1')},
                                     {"created", "12/17/2026 10:00:00 "}};
    };
    const Status wide = CheckTabValues("BRISABASE", "qj_hosts", host(40));
    EXPECT_EQ(wide.message(),
              "These values make a row of 252 characters, where the job repository keeps at most 246 in a "
              "row of qj_hosts: shorten one of them; nothing was written");
    EXPECT_TRUE(CheckTabValues("BRISABASE", "qj_hosts", host(34)).ok());
    EXPECT_TRUE(CheckTabValues("SYBASE", "qj_hosts", host(40)).ok());
    // An edit names only what it changes: the engine judges the row it makes.
    EXPECT_TRUE(CheckTabValues("BRISABASE", "qj_hosts", {{"name", std::string(40, 'n')}}).ok());
}

TEST(JobBatches, HistoryStatementsPerKind) {
    EXPECT_EQ(HistoryJobListBatch("BRISABASE", HistoryView::Job, "", ""),
              (Lines{"select * from qj_hists", "where 1=1"}));
    EXPECT_EQ(HistoryJobListBatch("SYBASE", HistoryView::Detailed, "12/15/2026", "DATABASE_GROWTH"),
              (Lines{"select * from qj_hist_details", "where convert(char(10),rundate,101) = '12/15/2026'",
                     "and proctype=\"DATABASE_GROWTH\""}));
    EXPECT_EQ(HistoryJobListBatch("ORACLE", HistoryView::Detailed, "", "AUDITING"),
              (Lines{"select * from qj_hist_details", "where 1=1", "and proctype ='AUDITING'"}));
    EXPECT_EQ(
        HistoryRowsBatch("BRISABASE", HistoryView::Detailed, "4", "12/15/2026"),
        (Lines{"select distinct * from qj_hist_details where jobid=4", "and rundate =\"12/15/2026\""}));
    EXPECT_EQ(HistoryDeleteBatch("ORACLE", HistoryView::Email, "4", "12/15/2026"),
              (Lines{"delete from qj_hist_emails", "where jobid=4",
                     "and to_char(to_date(rundate),'mm/dd/yyyy') ='12/15/2026'"}));
    EXPECT_EQ(HistoryDeleteBatch("BRISABASE", HistoryView::Job, "4", ""),
              (Lines{"delete from qj_hists", "where jobid=4"}));
    EXPECT_EQ(HistoryTypesBatch("SQLSERVER")[1],
              "where proctype in ('AUDITING','BLOCKED_PROCESSES','LONG_RUNNING_TRANS','DBSPACE_FULL',"
              "'DATABASE_GROWTH','CONFIGURATION_MON','MAX_CONNECTIONS','ERROR_LOG','ALERT_LOG')");
}

TEST(JobBatches, GrowthReport) {
    auto line = [](const std::string& name, const std::string& size, const std::string& free) {
        return Lines{"4", "DATABASE_GROWTH", "12/15/2026", "1", "2", name, size, free, "50"};
    };
    struct Step {
        Lines fields;
        std::string cell;
        bool error;
    };
    const std::vector<Step> steps = {
        {{"4", "DATABASE_GROWTH", "d", "1", "2", "TABLESPACE_NAME", "SIZE", "FREE", "FULL_PCT"}, "", false},
        {line("A", "1000", "200"), "", false},
        {line("A", "1000", "150"), "25", false},
        {line("A", "1000", "100"), "50", false},
        {line("A", "1000", "300"), "-50", false},
        {line("B", "10", "0"), "", false},
        {line("B", "10", "5"), "0", false},
        {line("A", "2000", "300"), "", false},  // a changed size empties the baseline
        {line("A", "2000", "150"), "", false},
        {line("A", "2000", "75"), "50", false},
        {line("C", "x", "1"), "", false},
        {line("C", "x", "1"), "", true},
        {line("C", "x", "1"), "", true},
    };
    GrowthBaseline baseline;
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string error;
        EXPECT_EQ(GrowthCell(baseline, steps[i].fields, error), steps[i].cell) << i;
        EXPECT_EQ(!error.empty(), steps[i].error) << i << error;
    }
}

TEST(JobBatches, ListWidths) {
    EXPECT_EQ(ProcColumnWidth(10, 8), 78);
    EXPECT_EQ(ListColumnWidth(12, 9, 48), 106);
    EXPECT_EQ(ListColumnWidth(5, 9, 48), 48);
}

TEST(JobBatches, AnswersShownAreMaskedAndCountedChanges) {
    const std::vector<std::string> secrets = {"pw", "", "pw2x", "Rows"};
    const struct {
        std::vector<std::string> answer, shown;
        bool changed;
    } cases[] = {
        {{"Column value exceeds limit for host_pass->pw2xpw", "Rows Affected: 0"},
         {"Column value exceeds limit for host_pass->****************", "Rows Affected: 0"},
         false},
        {{"1000~\"Unix\"~\"h\"~\"r\"~\"pw\"", "Rows Affected: 1"}, {"Rows Affected: 1"}, true},
        {{"Rows Affected: 2"}, {"Rows Affected: 2"}, true},
        {{"Incorrect syntax near 'pw'."}, {"Incorrect syntax near '********'."}, false},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskedAnswer(c.answer, secrets), c.shown) << ::testing::PrintToString(c.answer);
        EXPECT_EQ(AnswerChangedRows(c.answer), c.changed) << ::testing::PrintToString(c.answer);
    }
}

// A stored report line's fields apart on every repository kind: a server's at "~", the file
// repository's at the tab the agent writes there, and a row it stored with blanks before read from
// the right; DATABASE_GROWTH's titles stand over the line's own columns.
TEST(JobBatches, DetailRowsKeepTheReportLinesFields) {
    const std::string head = "jobid~proctype~rundate~runstart~runend~resultstr";
    struct Case {
        const char* kind;
        std::string line;
        std::vector<std::string> fields;  // after the run's five
    } cases[] = {
        {"SQLSERVER", "4~DATABASE_GROWTH~12/15/2026~1~2~pubs~100~20~80", {"pubs", "100", "20", "80"}},
        {"ORACLE", "4~DATABASE_GROWTH~12/15/2026~1~2~USERS~100~20~80~4000", {"USERS", "100", "20", "80", "4000"}},
        {"BRISABASE", "4~DATABASE_GROWTH~12/15/2026~1~2~my db\t100\t20\t80\tNULL",
         {"my db", "100", "20", "80", "NULL"}},
        {"BRISABASE", "4~DATABASE_GROWTH~12/15/2026~1~2~my db 100 20 80", {"my db", "100", "20", "80"}},
        {"BRISABASE", "4~DATABASE_GROWTH~12/15/2026~1~2~USERS  100  20  80  4000", {"USERS", "100", "20", "80", "4000"}},
    };
    for (const Case& c : cases) {
        const auto rows = DetailGridRows(c.kind, {head, c.line}, true);
        ASSERT_EQ(rows.size(), 2u) << c.line;
        std::vector<std::string> expected = {"4", "DATABASE_GROWTH", "12/15/2026", "1", "2"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(rows[1], expected) << c.kind << " " << c.line;
        std::vector<std::string> titles = {"jobid", "proctype", "rundate", "runstart", "runend", "Name", "DataSize",
                                           "Free", "%Full"};
        if (c.fields.size() == 5) titles.push_back("Max");
        EXPECT_EQ(rows[0], titles) << c.line;
    }
    // Another job's line: its fields apart, its title as stored.
    const auto other = DetailGridRows("BRISABASE", {head, "5~DBSPACE_FULL~12/15/2026~1~2~pubs\t100\t5\t95"}, false);
    EXPECT_EQ(other[0].back(), "resultstr");
    EXPECT_EQ(other[1].size(), 9u);
}

// The History tab's Job ID list from a day's rows, a row per run: each id once, in the order met,
// as the list was; and 4x the rows and jobs cost at most about 5x the comparisons (a search of the
// list so far for each row costs sixteen times).
TEST(JobBatches, HistoryJobIdsAreTakenOnceThroughASet) {
    auto ids = [](int jobs, Lines& out) {
        Lines rows;
        // Twenty runs a job, the jobs interleaved as a day's runs are.
        for (int run = 0; run < 20; ++run)
            for (int j = jobs; j >= 1; --j) {
                rows.push_back(std::to_string(j) + "~12/15/2026~07:00:00~07:01:00~Done~run " +
                               std::to_string(run));
            }
        const long long before = KeyComparisons();
        out = brisajob::DistinctFirstFields(rows);
        return KeyComparisons() - before;
    };
    Lines small, large;
    const long long few = ids(1250, small), many = ids(5000, large);
    EXPECT_LE(many, few * 5) << few << " comparisons for 25,000 rows, " << many << " for 100,000";
    ASSERT_EQ(large.size(), 5000u);
    for (size_t i = 0; i < large.size(); ++i) ASSERT_EQ(large[i], std::to_string(5000 - i));
    EXPECT_EQ(brisajob::Distinct({"SQL_SCRIPT", "DUMP", "SQL_SCRIPT", "", "DUMP", ""}),
              (Lines{"SQL_SCRIPT", "DUMP", ""}));
}
