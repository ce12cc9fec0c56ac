// The job vocabulary as data: schedules, job types, statement text per repository kind, answer
// lines, the repository record and the password rule.
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

#include "common/jobs/jobtypes.h"
#include "common/jobs/repofiles.h"
#include "common/jobs/reposql.h"
#include "common/jobs/schedule.h"
#include "common/kvo/repotables.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

using Lines = std::vector<std::string>;

namespace {

DayTime T(int h, int m, int s = 0) { return h * 3600 + m * 60 + s; }

}  // namespace

TEST(Schedule, EncodesTheTabsChoices) {
    struct Case {
        const char* name;
        ScheduleInput in;
        std::vector<std::string> expected;
    };
    ScheduleInput daily;  // the tab as it is shown
    ScheduleInput weekly;
    weekly.occurrence = Occurrence::Weekly;
    weekly.days = {false, true, false, true, false, true, false};
    weekly.onceAt = true;
    weekly.onceTime = T(6, 30);
    ScheduleInput hours;
    hours.every = "2";
    hours.hours = true;
    hours.start = T(8, 0);
    hours.end = T(18, 0);
    ScheduleInput monthly;
    monthly.occurrence = Occurrence::Monthly;
    monthly.monthDay = "15";
    monthly.onceAt = true;
    monthly.onceTime = T(23, 59);
    ScheduleInput once;
    once.occurrence = Occurrence::Once;
    once.onceDate = {2027, 3, 4};
    once.onceAt = true;
    once.onceTime = T(0, 0);
    const std::vector<Case> cases = {
        {"daily", daily, {"D", "0 1 2 3 4 5 6", "00:00:00", "23:59:00", "1", "00:00:00", "*"}},
        {"weekly", weekly, {"W", "1 3 5", "06:30:00", "06:30:00", "99", "06:30:00", "*"}},
        {"hours", hours, {"D", "0 1 2 3 4 5 6", "08:00:00", "18:00:00", "120", "08:00:00", "*"}},
        {"monthly", monthly, {"M", "0 1 2 3 4 5 6", "23:59:00", "23:59:00", "99", "23:59:00", "15"}},
        // The date is month first whatever the workbench's short date format.
        {"once", once, {"O", "0 1 2 3 4 5 6", "00:00:00", "00:00:00", "99", "00:00:00", "03/04/2027"}},
    };
    for (const Case& c : cases) {
        ScheduleValues v;
        ASSERT_TRUE(EncodeSchedule(c.in, v).ok()) << c.name;
        EXPECT_EQ(v.Columns(), c.expected) << c.name;
    }
}

TEST(Schedule, RefusesAnEveryOutsideTheUpDownsRange) {
    // 99 minutes would be stored as the single-run mark.
    for (const auto& [every, hoursUnit] : std::vector<std::pair<std::string, bool>>{{"99", false},
                                                                                    {"60", false},
                                                                                    {"0", false},
                                                                                    {"24", true},
                                                                                    {"x", true},
                                                                                    {"", false},
                                                                                    {"1.5", false}}) {
        ScheduleInput in;
        in.every = every;
        in.hours = hoursUnit;
        ScheduleValues v;
        v.frequency = "kept";
        const Status s = EncodeSchedule(in, v);
        EXPECT_FALSE(s.ok()) << every;
        EXPECT_NE(s.message().find("Every"), std::string::npos);
        EXPECT_EQ(v.frequency, "kept");
    }
    ScheduleInput in;
    in.every = "59";
    ScheduleValues v;
    EXPECT_TRUE(EncodeSchedule(in, v).ok());
    in.every = "23";
    in.hours = true;
    EXPECT_TRUE(EncodeSchedule(in, v).ok());
    EXPECT_EQ(v.frequency, "1380");
}

TEST(Schedule, ReadsStoredRowsBack) {
    struct Case {
        Lines row;
        bool hours;
        std::string every;
        bool onceAt;
    };
    const std::vector<Case> cases = {
        {{"1", "D", "0 1 2 3 4 5 6", "12:00:00 AM", "11:59:00 PM", "59", "12:00:00 AM", "*"},
         false,
         "59",
         false},
        {{"1", "D", "0 1 2 3 4 5 6", "00:00:00", "23:59:00", "60", "00:00:00", "*"}, true, "1", false},
        {{"1", "D", "0 1 2 3 4 5 6", "00:00:00", "23:59:00", "90", "00:00:00", "*"}, true, "1", false},
        {{"1", "D", "0 1 2 3 4 5 6", "08:00:00", "18:00:00", "120", "08:00:00", "*"}, true, "2", false},
        {{"1", "W", "1 3 5", "06:30:00", "06:30:00", "99", "06:30:00", "*"}, true, "1", true},
    };
    for (const Case& c : cases) {
        ScheduleInput in;
        ASSERT_TRUE(ReadScheduleRow(c.row, in).ok()) << c.row[5];
        EXPECT_EQ(in.hours, c.hours) << c.row[5];
        EXPECT_EQ(in.every, c.every) << c.row[5];
        EXPECT_EQ(in.onceAt, c.onceAt) << c.row[5];
    }
    // A weekly row saved again unchanged changes no column.
    ScheduleInput weekly;
    ASSERT_TRUE(ReadScheduleRow(cases[4].row, weekly).ok());
    ScheduleValues again;
    ASSERT_TRUE(EncodeSchedule(weekly, again).ok());
    EXPECT_EQ(again.Columns(), Lines(cases[4].row.begin() + 1, cases[4].row.end()));

    ScheduleInput bad;
    EXPECT_FALSE(
        ReadScheduleRow({"1", "D", "x", "00:00:00", "23:59:00", "abc", "00:00:00", "*"}, bad).ok());
    EXPECT_FALSE(
        ReadScheduleRow({"1", "O", "x", "00:00:00", "00:00:00", "99", "00:00:00", "31/12/2026"}, bad).ok());
}

TEST(Schedule, OnceDateRoundTrip) {
    ScheduleInput once;
    once.occurrence = Occurrence::Once;
    once.onceAt = true;
    once.onceDate = {2028, 2, 29};
    ScheduleValues v;
    ASSERT_TRUE(EncodeSchedule(once, v).ok());
    EXPECT_EQ(v.ddmmyy, "02/29/2028");
    Lines row = {"4"};
    for (const std::string& c : v.Columns()) row.push_back(c);
    ScheduleInput back;
    ASSERT_TRUE(ReadScheduleRow(row, back).ok());
    EXPECT_EQ(back.occurrence, Occurrence::Once);
    EXPECT_EQ(back.onceDate, (OnceDate{2028, 2, 29}));
    EXPECT_FALSE(ReadOnceDate("02/29/2027"));
    EXPECT_FALSE(ReadOnceDate("13/01/2027"));
    EXPECT_FALSE(ReadOnceDate("1/2/27"));
}

TEST(Schedule, ReadsBothTimeForms) {
    const std::vector<std::pair<std::string, std::optional<DayTime>>> cases = {
        {"00:00:00", T(0, 0)},      {"12:00:00 AM", T(0, 0)},   {"11:59:00 PM", T(23, 59)},
        {"12:30:00 PM", T(12, 30)}, {"1:05:09 am", T(1, 5, 9)}, {"23:59:59", T(23, 59, 59)},
        {"06:30", T(6, 30)},        {"24:00:00", std::nullopt}, {"13:00:00 PM", std::nullopt},
        {"ab:cd:ef", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ReadDayTime(text), expected) << text;
}

// The least time between two runs of a schedule: its frequency where its window holds two runs, else
// the days between its due days; none for one that runs once.
TEST(Schedule, TheLeastTimeBetweenTwoRuns) {
    const auto every = [](const std::string& n, bool hours, DayTime start, DayTime end) {
        ScheduleInput in;
        in.every = n;
        in.hours = hours;
        in.start = start;
        in.end = end;
        return in;
    };
    ScheduleInput once = every("1", false, 0, 0);
    once.onceAt = true;
    ScheduleInput weekly = once;
    weekly.occurrence = Occurrence::Weekly;
    weekly.days = {false, true, false, false, true, false, false};  // Monday and Thursday
    ScheduleInput oneDay = weekly;
    oneDay.days = {false, false, false, false, false, true, false};
    ScheduleInput single = once;
    single.occurrence = Occurrence::Once;
    ScheduleInput monthly = once;
    monthly.occurrence = Occurrence::Monthly;
    ScheduleInput onceDay = every("15", false, 0, 23 * 3600 + 59 * 60);
    onceDay.occurrence = Occurrence::Once;
    const struct Case {
        const char* name;
        ScheduleInput in;
        std::optional<int> gap;
    } cases[] = {
        {"every 15 minutes all day", every("15", false, 0, 23 * 3600 + 59 * 60), 15},
        {"every 2 hours", every("2", true, 8 * 3600, 18 * 3600), 120},
        {"every 15 minutes past midnight", every("15", false, 23 * 3600 + 50 * 60, 10 * 60), 15},
        {"a window too short for two", every("30", false, 10 * 3600, 10 * 3600 + 20 * 60), 24 * 60},
        {"once a day", once, 24 * 60},
        {"Monday and Thursday", weekly, 3 * 24 * 60},
        {"Friday only", oneDay, 7 * 24 * 60},
        {"monthly", monthly, 28 * 24 * 60},
        {"a single run", single, std::nullopt},
        {"every 15 minutes on one day", onceDay, 15},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortestRunGap(c.in), c.gap) << c.name;
}

TEST(JobTypes, CarryTheirPanels) {
    const Lines words = JobTypeWords();
    ASSERT_EQ(words.size(), 31u);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    const JobTypeInfo* blocked = FindJobType("blocked_processes");
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(blocked->showBox1);
    EXPECT_TRUE(blocked->showCaption1);
    EXPECT_EQ(blocked->caption1, "Duration");
    EXPECT_EQ(blocked->caption2, "(Minutes)");
    EXPECT_EQ(JobDefault2Text("/i/Data", *blocked, "S", ""), "10");
    const JobTypeInfo* space = FindJobType("DBSPACE_FULL");
    EXPECT_EQ(JobCaption1(*space, "ORACLE"), "Tablespace(s)");
    EXPECT_EQ(JobCaption1(*space, "SYBASE"), "Database(s)");
    const JobTypeInfo* alert = FindJobType("ALERT_LOG");
    EXPECT_EQ(JobDefault1Text(*alert, "ORACLE"), "ora-;shutdown;error");
    EXPECT_EQ(JobDefault1Text(*alert, "SQLSERVER"), "shutdown;enough;dopen;fail;corrupt");
    EXPECT_TRUE(alert->dots2);
    const JobTypeInfo* dump = FindJobType("DUMP_DATABASE");
    EXPECT_EQ(JobDefault2Text("/i/Data", *dump, "SYB01", "nightly"), "/i/Data/SYB01.nightly.dmp.log");
    EXPECT_EQ(JobDefault2Text("/i/Data", *dump, "SYB01", ""), "/i/Data/SYB01..dmp.log");
    EXPECT_EQ(DefinitionTable(*FindJobType("EXPORT")), "qj_bnr_ora");
    EXPECT_EQ(FindJobType("RESTORE_TRAN")->definitionKind, "LT");
    EXPECT_EQ(JobDefault2Text("/i/Data", *FindJobType("SCHEMA"), "ORA1", ""), "/i/Data/ORA1.sch");
    EXPECT_FALSE(FindJobType("MAX_CONNECTIONS")->panel);
    EXPECT_EQ(FindJobType("BCP")->outFormat, JobOutFormat::Direction);
    EXPECT_EQ(FindJobType("nonsense"), nullptr);
    EXPECT_TRUE(IsHostJob("FTP"));
    EXPECT_FALSE(IsHostJob("ftp"));
    // Oracle refuses a trailing ";" over ODBC (ORA-00911).
    EXPECT_EQ(JobParamListSql(JobParamList::PermanentSpaces, "ORACLE"),
              "select tablespace_name from dba_tablespaces\r\nwhere contents = 'PERMANENT' order by 1");
}

TEST(RepoSql, QuotesAndConditionsPerKind) {
    EXPECT_EQ(RepoText("BRISABASE", "a b"), "\"a b\"");
    EXPECT_EQ(RepoText("SYBASE", "say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(RepoText("SQLSERVER", "O'Brien"), "'O''Brien'");
    EXPECT_EQ(RepoText("ORACLE", "x"), "'x'");
    struct Case {
        std::string kind;
        DayConditionStyle style;
        std::string expected;
    };
    const std::string d = "12/15/2026";
    const std::vector<Case> cases = {
        {"BRISABASE", DayConditionStyle::JobList, "where rundate=\"12/15/2026\""},
        {"BRISABASE", DayConditionStyle::Rows, "and rundate =\"12/15/2026\""},
        {"BRISABASE", DayConditionStyle::Delete, "and rundate=\"12/15/2026\""},
        {"SQLSERVER", DayConditionStyle::JobList, "where convert(char(10),rundate,101) = '12/15/2026'"},
        {"SYBASE", DayConditionStyle::Rows, "and convert(char(10),rundate,101)='12/15/2026'"},
        {"SYBASE", DayConditionStyle::Delete, "and convert(char(10),rundate,101) = '12/15/2026'"},
        {"ORACLE", DayConditionStyle::JobList,
         "where to_char(to_date(rundate),'mm/dd/yyyy') ='12/15/2026'"},
        {"ORACLE", DayConditionStyle::Rows, "and to_char(to_date(rundate),'mm/dd/yyyy') ='12/15/2026'"},
    };
    for (const Case& c : cases) EXPECT_EQ(RepoDayCondition(c.kind, d, c.style), c.expected) << c.kind;
}

TEST(RepoSql, ChecksValuesBeforeTheyGoIn) {
    EXPECT_TRUE(CheckRepoValue("BRISABASE", "JobName", "a b, c").ok());
    for (const char* bad : {"a\"b", "a~b", "a\nb", "a\rb"})
        EXPECT_FALSE(CheckRepoValue("BRISABASE", "JobName", bad).ok()) << bad;
    EXPECT_TRUE(CheckRepoValue("SQLSERVER", "JobName", "it's \"x\"").ok());
    // Its answers part values at "~" too.
    for (const char* kind : {"SQLSERVER", "SYBASE", "ORACLE"})
        EXPECT_EQ(CheckRepoValue(kind, "Subject", "Nightly dump ~ pubs2").message(),
                  "Subject may not hold \"~\": the job repository parts its values with it")
            << kind;
    EXPECT_FALSE(CheckRepoValue("ORACLE", "JobName", "a\nb").ok());
    const Status blank = CheckRepoCondition("BRISABASE", "HostName", "web 1");
    EXPECT_FALSE(blank.ok());
    EXPECT_NE(blank.message().find("HostName"), std::string::npos);
    EXPECT_TRUE(CheckRepoCondition("SYBASE", "HostName", "web 1").ok());
    EXPECT_TRUE(CheckWholeNumber("JobID", "17").ok());
    for (const char* bad : {"", "1 or 1=1", "-1", "1.0", "1234567890"})
        EXPECT_FALSE(CheckWholeNumber("JobID", bad).ok()) << bad;
    EXPECT_TRUE(CheckHistoryDate("12/15/2026").ok());
    EXPECT_FALSE(CheckHistoryDate("15/12/2026").ok());
    EXPECT_FALSE(CheckHistoryDate("12/15/26").ok());
}

TEST(RepoSql, ReadsAnswerLines) {
    // The count line closes the answer; a value holding its words, or reading as one where it is
    // no last line, is a row; a server's answer closes with no count line.
    struct Case {
        const char* name;
        Lines answer, rows;
    };
    const std::vector<Case> cases = {
        {"words in values",
         {"jobid~name", "1~dump selected dbs", "2~Rows Affected: 3", "  ", "3~done", "Rows Affected: 3"},
         {"1~dump selected dbs", "2~Rows Affected: 3", "3~done"}},
        {"a value that reads as a count", {"name", "Rows Affected: 5", "SQL", "Rows Affected: 2"},
         {"Rows Affected: 5", "SQL"}},
        {"a server's answer", {"jobid~name", "1~a", "2 Affected"}, {"1~a", "2 Affected"}},
        {"no rows", {"jobid~name", "Rows Affected: 0"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(DataLines(c.answer), c.rows) << c.name;
    EXPECT_EQ(DataLines({"jobid~name", "1~\"a\"", "Rows Affected: 1"}, {false}), (Lines{"jobid~name", "1~\"a\""}));
    // The engine's update echoes the old row with the stored password before its count.
    EXPECT_EQ(WithoutEchoedRows({"1000~\"h1\"~\"root\"~\"secret\"~\"LINUX\"", "Rows Affected: 1"}),
              Lines{"Rows Affected: 1"});
    EXPECT_EQ(WithoutEchoedRows({"-> syntax error in where clause y\"", "Rows Affected: 0"}),
              (Lines{"-> syntax error in where clause y\"", "Rows Affected: 0"}));
    EXPECT_EQ(FailureWithoutEchoedRows("Error: kvosql did not finish within 60 s (qja9.sql); output: "
                                       "1000~\"h1\"~\"root\"~\"secret\"~\"LINUX\" | Rows Affected: 1"),
              "Error: kvosql did not finish within 60 s (qja9.sql); output: Rows Affected: 1");
    EXPECT_EQ(FailureWithoutEchoedRows("Velmora Client Not Found..."), "Velmora Client Not Found...");
    EXPECT_EQ(HighestJobId({"7", "12~x", "", "abc", "3"}), 12);
    EXPECT_EQ(HighestJobId({}), 0);
    EXPECT_EQ(JobIdStatement("BRISABASE", "qj_schs"), "select jobid from qj_schs ");
    EXPECT_EQ(JobIdStatement("ORACLE", "qj_procs"), "select max(jobid) from qj_procs ");
}

TEST(RepoFiles, RepositoryRecord) {
    RepoRecord r;
    ASSERT_TRUE(
        ReadRepoRecord({"0~SQLSERVER~jobdsn~jobdb~sa~pw~x~14/12/2026", "Rows Affected: 1", ""}, r).ok());
    EXPECT_EQ(r.line, "0~SQLSERVER~jobdsn~jobdb~sa~pw~x~14/12/2026");
    EXPECT_EQ(r.type, "SQLSERVER");
    EXPECT_EQ(r.alias, "jobdsn");
    EXPECT_EQ(r.database, "jobdb");
    EXPECT_EQ(r.user, "sa");
    EXPECT_EQ(r.password, "pw");
    const std::vector<Lines> refused = {{"Database <brisajob.sdb> is missing..."},
                                        {"0~BRISABASE~a~b"},
                                        {"0~MYSQL~a~b~c~d~e"},
                                        {"", "Rows Affected: 0"}};
    for (const Lines& answer : refused) {
        RepoRecord kept;
        kept.type = "kept";
        const Status s = ReadRepoRecord(answer, kept);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(kept.type, "kept");
    }
    RepoRecord missing;
    EXPECT_EQ(ReadRepoRecord({"Database <brisajob.sdb> is missing..."}, missing).message(),
              "Database <brisajob.sdb> is missing...");
    // A header of no known kind is shown without its password.
    EXPECT_EQ(ReadRepoRecord({"0~sqlserver~jobdsn~jobdb~sa~s3cret pw~x"}, missing).message(),
              "0~sqlserver~jobdsn~jobdb~sa~********~x");

    TempDir dir("jobfiles");
    ASSERT_TRUE(WriteRepoFile(dir.path(), r).ok());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "repo9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    RepoRecord back;
    ASSERT_TRUE(ReadRepoFile(dir.path(), back).ok());
    EXPECT_EQ(back.line, r.line);

    ASSERT_TRUE(WriteChangeSignal(dir.path()).ok());
    std::string signal;
    ASSERT_TRUE(ReadFileText(dir / "amd9.txt", signal).ok());
    EXPECT_EQ(signal, "changed\r\n");

    for (const char* key : {"7", "8", "7", "where 1=1", "WHERE 1=1"})
        ASSERT_TRUE(AppendUniqueLine(dir / "proc.txt", key).ok());
    Lines journal;
    ASSERT_TRUE(ReadTextLines(dir / "proc.txt", journal).ok());
    EXPECT_EQ(journal, (Lines{"7", "8", "where 1=1"}));
}

TEST(RepoFiles, DecodesJobPasswords) {
    EXPECT_EQ(DecodeJobPassword("dX03"), "a");
    EXPECT_EQ(DecodeJobPassword("03"), "");
    EXPECT_EQ(DecodeJobPassword("dXe05"), "_`");
    EXPECT_EQ(DecodeJobPassword("\x03x03"), "");  // a 0 byte adds nothing
    EXPECT_EQ(DecodeJobPassword("ab"), std::nullopt);
    EXPECT_EQ(DecodeJobPassword("1"), std::nullopt);
}

// A column a server repository made before holds narrower: its width read and widened in each
// kind's words, the column kept nullable.
TEST(JobTables, AServerColumnMadeNarrowerIsReadAndWidenedPerKind) {
    struct Case {
        const char* kind;
        const char* width;
        const char* widen;
    } cases[] = {
        {"SYBASE", "select col_length('qj_hosts','host_pass')",
         "alter table qj_hosts modify host_pass varchar(133) null"},
        {"SQLSERVER", "select col_length('qj_hosts','host_pass')",
         "alter table qj_hosts alter column host_pass varchar(133) null"},
        {"ORACLE",
         "select data_length from user_tab_columns where table_name = 'QJ_HOSTS' and column_name = "
         "'HOST_PASS'",
         "alter table qj_hosts modify (host_pass varchar2(133))"},
        {"BRISABASE", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServerColumnWidthSql(c.kind, "qj_hosts", "host_pass"), c.width) << c.kind;
        EXPECT_EQ(ServerWidenColumnSql(c.kind, "qj_hosts", "host_pass"), c.widen) << c.kind;
    }
    // Only a text column of a listed table.
    EXPECT_EQ(ServerWidenColumnSql("SQLSERVER", "qj_procs", "jobid"), "");
    EXPECT_EQ(ServerWidenColumnSql("SQLSERVER", "qj_hosts", "nothing"), "");
}

TEST(JobTables, AFullRowFitsARecord) {
    // The engine's record holds 252 characters: table id, "~" per column, quoted texts, numbers of
    // up to ten digits.
    ASSERT_EQ(JobRepositoryTableNames().size(), 8u);
    for (const std::string& table : JobRepositoryTableNames()) {
        size_t row = 4;
        for (const RepositoryColumn& c : RepositoryTableColumns(table))
            row += 1 + (c.type == RepositoryColumnType::Int ? 10 : c.width + 2);
        EXPECT_LE(row, 252u) << table;
        EXPECT_FALSE(RepositoryTableScript(table).empty()) << table;
    }
    EXPECT_EQ(ServerJobTableScript("ORACLE", "qj_hosts"),
              "create table qj_hosts (type varchar2(10) not null, name varchar2(40) not null, login "
              "varchar2(30) null, host_pass varchar2(133) null, created varchar2(20) null)");
    EXPECT_EQ(ServerJobTableScript("SQLSERVER", "qj_counter").substr(0, 60),
              "create table qj_counter (jobid int not null, proctype varcha");
    // Each job id once in the job table of every server kind; the other tables repeat ids.
    for (const char* kind : {"SYBASE", "SQLSERVER", "ORACLE"}) {
        const std::string procs = ServerJobTableScript(kind, "qj_procs");
        EXPECT_EQ(procs.substr(procs.size() - 17), ", unique (jobid))") << kind;
        EXPECT_EQ(ServerJobTableScript(kind, "qj_schs").find("unique"), std::string::npos) << kind;
    }
}
