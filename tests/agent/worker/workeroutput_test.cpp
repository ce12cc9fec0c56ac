// The worker's output scan, its error message and the result lines of the report and monitoring
// jobs, on outputs shaped as the clients write them.
#include "agent/worker/workeroutput.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "agent/worker/workercommand.h"
#include "platform/text/strings.h"

using Lines = std::vector<std::string>;

TEST(WorkerOutputTest, ErrorLinesAnywhereButNotInValues) {
    struct Case {
        std::string line;
        bool error;
    };
    const std::vector<Case> cases = {
        {"Msg 208, Level 16, State 1:", true},
        {"  Msg 2714, Level 16, State 6, Server SQL1, Line 1", true},
        {"Password: Msg 208, Level 16, State 1:", true},  // after bcp's prompt
        {"Msg 5701, Level 10, State 2:", false},          // a changed-database note
        {"ORA-01017: invalid username/password; logon denied", true},
        {"ERROR at line 1:", false},
        // The bulk tools' words are their verdict's (ToolJudge), never the script clients' errors.
        {"IMP-00015: following statement failed", false},
        {"EXP-00056: ORACLE error 1017 encountered", false},
        {"SP2-0640: Not connected", true},
        {"DB-LIBRARY error:", true},
        {"app-db-1~ORA-01555 seen~x", false},
        {"ORA-sample~1", false},
        {"~Msg 1, Level 16, State 1~", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWorkerErrorLine(c.line), c.error) << c.line;

    // An error on the twelfth line fails the job like one on the first.
    Lines raw(11, "~row~1~");
    raw.push_back("Msg 229, Level 14, State 5:");
    const WorkerScan scan = ScanWorkerLines(raw, "SYB");
    EXPECT_EQ(scan.errors, Lines{"Msg 229, Level 14, State 5:"});
}

TEST(WorkerOutputTest, KeepsDataRowsOnly) {
    const Lines ase = {" ~name~id~ ",
                       "~----~--~",
                       "~O'Brien \"^\"~-1~",
                       "~a~",
                       "~ (3 rows affected)~",
                       "(3 rows affected)",
                       "",
                       "   ",
                       "~x rows affected here~1~",
                       "~tail"};
    EXPECT_EQ(ScanWorkerLines(ase, "SYB125").kept,
              (Lines{"name~id", "O'Brien \"^\"~-1", "a", " (3 rows affected)", "x rows affected here~1",
                     "tail"}));
    const Lines mss = {"-5~x",    "---~---", "(1 row affected)", "3 rows selected.", "no rows selected",
                       "~framed~"};
    EXPECT_EQ(ScanWorkerLines(mss, "SQL").kept, (Lines{"-5~x", "~framed~"}));
    EXPECT_EQ(agentworker::RowFields("x~"), (Lines{"x", ""}));
    EXPECT_EQ(agentworker::RowFields(" a ~ b"), (Lines{"a", "b"}));
}

TEST(WorkerOutputTest, HeadingsAClientLeftInAreDropped) {
    const Lines raw = {"~name~id~", "~----~--~", "~a~1~", "~--~2~", "", "(2 rows affected)"};
    EXPECT_EQ(ScanWorkerLines(raw, "SYB", true).kept, (Lines{"a~1", "--~2"}));
    EXPECT_EQ(ScanWorkerLines(raw, "SYB").kept, (Lines{"name~id", "a~1", "--~2"}));
}

TEST(WorkerOutputTest, ReducesTheErrorMessage) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[driver][server] ORA-01017: invalid username/password; logon denied",
         "ORA-01017:_invalid_username/password;_logon_denied"},
        {"ORA-12154", "_ORA-12154"},
        {"Msg 208, Level 16,  State 1:", "Msg_208,_Level_16,__State_1:"},
        {"[stub][ASE]Login failed.", "Login_failed."},
        // A bracket inside the server's text is no driver prefix.
        {"[FreeTDS][SQL Server]Invalid column name 'a]b'.", "Invalid_column_name_'a]b'."},
        {"Error = [Microsoft][ODBC Driver 17 for SQL Server]Invalid column name 'a]b'.",
         "Invalid_column_name_'a]b'."},
        {"ORA-00942: table or view \"X]Y\" does not exist", "ORA-00942:_table_or_view_\"X]Y\"_does_not_exist"},
    };
    for (const auto& [line, message] : cases) EXPECT_EQ(ReduceErrorMessage(line), message) << line;
}

// A failed job says why: a server message's number and its text, not the header of level and state.
TEST(WorkerOutputTest, AFailedJobSaysWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Msg 8009, Level 16, State 1: Server 'SYB1', Line 2: Error encountered by Backup Server.",
         "Msg_8009:_Error_encountered_by_Backup_Server."},
        {"Msg 3201, Level 16, State 1, Server MSS1, Line 1 Cannot open backup device '/b/p.bak'.",
         "Msg_3201:_Cannot_open_backup_device_'/b/p.bak'."},
        {"Msg 2812, Level 16, State 5: Server 'SYB1', Procedure 'p', Line 3: Stored procedure 'x' not found.",
         "Msg_2812:_Stored_procedure_'x'_not_found."},
        {"Msg 208, Level 16, State 1:", "Msg_208,_Level_16,_State_1:"},
        {"ORA-01017: invalid username/password; logon denied", "ORA-01017:_invalid_username/password;_logon_denied"},
    };
    for (const auto& [message, job] : cases) EXPECT_EQ(JobErrorMessage(message), job) << message;
    const WorkerScan scan = ScanWorkerLines(
        {"~a~", "Msg 8009, Level 16, State 1:", "Server 'SYB1', Line 2:", "Error encountered by Backup Server.", ""},
        "SYB");
    ASSERT_EQ(scan.messages.size(), 1u);
    EXPECT_EQ(JobErrorMessage(scan.messages[0]), "Msg_8009:_Error_encountered_by_Backup_Server.");
}

// A dump or load the Backup Server failed: the job's message is its reason line, under the server's
// message number; its notes (severity 1) are no reason.
TEST(WorkerOutputTest, ADumpOrLoadSaysTheBackupServersReason) {
    const std::string header =
        "Msg 8009, Level 16, State 1: Server 'SYB1', Line 1: Error encountered by Backup Server.  Please refer to "
        "Backup Server messages for details.";
    const Lines lines = {
        "Backup Server session id is: 9.",
        "Backup Server: 4.41.1.1: Database pubs2: 10240 kilobytes DUMPED.",
        "Backup Server: 4.141.2.40: [11] The 'open' call failed for database/archive device while working on stripe "
        "device '/d/x.dmp' with error number 2 (No such file or directory).",
    };
    EXPECT_EQ(DumpLoadErrorMessage(header, lines),
              "Msg_8009:_Backup_Server:_4.141.2.40:_[11]_The_'open'_call_failed_for_database/archive_device_while_"
              "working_on_stripe_device_'/d/x.dmp'_with_error_number_2_(No_such_file_or_directory).");
    EXPECT_EQ(DumpLoadErrorMessage(header, {lines[0], lines[1]}),
              "Msg_8009:_Error_encountered_by_Backup_Server.__Please_refer_to_Backup_Server_messages_for_details.");
    EXPECT_EQ(DumpLoadErrorMessage("Msg 4305, Level 16, State 1: Server 'SYB1', Line 1: Specified file is out of "
                                   "sequence.",
                                   {}),
              "Msg_4305:_Specified_file_is_out_of_sequence.");
}

namespace {

WorkerJob Job(const std::string& type, const std::string& format, Lines saved = {},
              const std::string& kind = "", const std::string& serverType = "SYB") {
    WorkerJob job;
    job.serverType = serverType;
    job.server = "select";
    job.jobType = type;
    job.outFormat = format;
    job.kind = kind;
    job.saved = std::move(saved);
    return job;
}

Lines Build(const WorkerJob& job, const Lines& kept, Lines* log = nullptr) {
    ReportBuilder report(job);
    for (const std::string& line : kept) report.AddLine(line);
    Lines logLines;
    report.Finish(logLines, "05/15/2024 10:00:00");
    if (log) *log = logLines;
    return report.Lines();
}

}  // namespace

TEST(WorkerOutputTest, ReportsInFiveFormats) {
    const Lines rows = {"a~b<&>", "c~"};
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".htm"), rows),
              (Lines{"<HTML>",
                     "<HEAD>",
                     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">",
                     "<TITLE> Query Result </TITLE>",
                     "</HEAD>",
                     "<BODY>",
                     "<TABLE BORDER=1 CELLSPACING=2 CELLPADDING=0 >",
                     "<TR>",
                     "<TR>",
                     "<TD>a</TD>",
                     "<TD>b&lt;&amp;&gt;</TD>",
                     "",
                     "</TR>",
                     "<TR>",
                     "<TD>c</TD>",
                     "<TD></TD>",
                     "",
                     "</TR>",
                     "</TABLE>",
                     "</BODY>",
                     "</HTML>"}));
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".dlm"), rows), (Lines{"a;b<&>;", "c;;"}));
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".tab"), rows), (Lines{"a\tb<&>\t", "c\t\t"}));
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".xls"), rows), (Lines{"a\tb<&>\t", "c\t\t"}));
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".txt"), rows), (Lines{"a b<&> ", "c  "}));
    // A value holding the separator or a quote is quoted, as the workbench's result files write it.
    const Lines awkward = {"\"quoted\" remark~New York~a;b"};
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".tab"), awkward),
              (Lines{"\"\"\"quoted\"\" remark\"\tNew York\ta;b\t"}));
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".txt"), awkward),
              (Lines{"\"\"\"quoted\"\" remark\" \"New York\" a;b "}));
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".dlm"), awkward),
              (Lines{"\"\"\"quoted\"\" remark\";New York;\"a;b\";"}));
    // No rows: still a whole page.
    EXPECT_EQ(Build(Job("SQL_SCRIPT", ".htm"), {}).size(), 11u);
    // Other jobs never get the HTML frame.
    EXPECT_EQ(Build(Job("DATABASE_GROWTH", ".htm"), {"db~12.5~x"}), Lines{"db~12.5~x"});
    EXPECT_EQ(Build(Job("BLOCKED_PROCESSES", ".htm"), {"12~13~"}), Lines{"12;13;;"});
}

TEST(WorkerOutputTest, MonitoringFollowUp) {
    EXPECT_EQ(Build(Job("MAX_CONNECTIONS", "", {"40"}), {"41"}), Lines{"41"});
    EXPECT_EQ(Build(Job("MAX_CONNECTIONS", "", {"40"}), {"40"}), Lines{"(0 ROWS"});
    EXPECT_EQ(Build(Job("MAX_CONNECTIONS", "", {"none"}), {"3"}), Lines{"3"});
    EXPECT_THROW(Build(Job("MAX_CONNECTIONS", "", {"40"}), {"many"}), std::runtime_error);

    Lines log;
    EXPECT_EQ(Build(Job("CONFIGURATION_MON", ".htm", {"Max Memory;100;", "locks;5;"}),
                    {"max memory~100", "locks~6", "new one~1"}, &log),
              (Lines{"locks;6;", "new one;1;"}));
    EXPECT_EQ(log,
              (Lines{"-- configuration_mon adding locks;6;", "-- configuration_mon adding new one;1;"}));
    EXPECT_EQ(Build(Job("CONFIGURATION_MON", "", {}), {"a~1"}), Lines{"a;1;"});
    // Each setting against its latest known value, the history in run order: max memory 4096, then
    // 8192, then 4096 again is a change at every run; allow updates switched on a second time too.
    // An unchanged one is reported once.
    struct Run {
        Lines server;
        Lines reported;
    } runs[] = {
        {{"max memory~4096", "allow updates~0", "locks~5000"}, {"max memory;4096;", "allow updates;0;", "locks;5000;"}},
        {{"max memory~8192", "allow updates~1", "locks~5000"}, {"max memory;8192;", "allow updates;1;"}},
        {{"max memory~4096", "allow updates~0", "locks~5000"}, {"max memory;4096;", "allow updates;0;"}},
        {{"max memory~4096", "allow updates~1", "locks~5000"}, {"allow updates;1;"}},
        {{"max memory~4096", "allow updates~1", "locks~5000"}, {}},
    };
    Lines history;
    for (const Run& r : runs) {
        const Lines reported = Build(Job("CONFIGURATION_MON", "", history), r.server);
        EXPECT_EQ(reported, r.reported) << history.size();
        history.insert(history.end(), reported.begin(), reported.end());
    }
    // A value whole beyond what the history keeps of a line (150 characters, "~" and '"' as a file
    // repository stores them) is the same value at the next run; one changed within them is new.
    const std::string files = "control_files~/u01/oradata/ORCL/control01.ctl, \"/u02/oradata/ORCL/control02.ctl\"" +
                              std::string(80, 'x') + ", /u03/oradata/ORCL/control03.ctl";
    Lines stored = Build(Job("CONFIGURATION_MON", "", {}), {files});
    ASSERT_EQ(stored.size(), 1u);
    std::string kept = stored[0].substr(0, 150);
    for (char& c : kept) c = c == '"' ? '\'' : c;
    EXPECT_TRUE(Build(Job("CONFIGURATION_MON", "", {kept}), {files}).empty());
    std::string other = files;
    other[20] = 'X';
    EXPECT_EQ(Build(Job("CONFIGURATION_MON", "", {kept}), {other}).size(), 1u);

    EXPECT_EQ(Build(Job("IMPORT", "", {}, "IA"), {"12~345"}),
              (Lines{"alter system kill session '12,345';"}));
}

// A listed session is killed only while its number still belongs to the login, host and start
// listed: a number another login took since is left alone, with a line, and the load goes on.
Lines CheckedKill(const std::string& spid, const std::string& loginSql, const std::string& host,
                  const std::string& started, const std::string& startedSql, const std::string& n = "") {
    return {"if exists (select 1 from master..sysprocesses where spid = " + spid,
            "and " + loginSql,
            "and isnull(rtrim(hostname),'') = " + n + "'" + host + "'",
            "and " + startedSql + " = '" + started + "')",
            "  kill " + spid,
            "else",
            "  print 'Session " + spid + " is no longer the one confirmed: not killed'",
            "go"};
}

TEST(WorkerOutputTest, KillPassesTakeListedSessionsOnly) {
    const std::string ase15 = "isnull(convert(varchar(30),loggedindatetime,109),'')";
    const std::string sql = "convert(varchar(23),login_time,121)";
    struct Case {
        std::string kind, serverType;
        int version;
        std::string line;
        Lines statements;
    } cases[] = {
        {"LD", "SYB", 157, "52~sa~h1~Jan  1 2026 10:00:00:000AM",
         CheckedKill("52", "isnull(suser_name(suid),'') = 'sa'", "h1", "Jan  1 2026 10:00:00:000AM",
                     ase15)},
        {"LD", "SYB", 125, "52~o'neil~h1~3342",
         CheckedKill("52", "isnull(suser_name(suid),'') = 'o''neil'", "h1", "3342",
                     "convert(varchar(12),kpid)")},
        {"LD", "SQL", 20050, "51~joe~~2026-01-01 10:00:00.000",
         CheckedKill("51", "isnull(rtrim(loginame),'') = N'joe'", "", "2026-01-01 10:00:00.000", sql, "N")},
        {"LD", "SYB", 157, "52", {}},
        {"LD", "SYB", 157, "Changed database context to 'master'.", {}},
        {"LD", "SYB", 157, "52 ; shutdown~sa~h1~1", {}},
        {"LD", "SYB", 157, "-3~sa~h1~1", {}},
        {"IA", "ORA", 0, "12~345", {"alter system kill session '12,345';"}},
        {"IA", "ORA", 0, "12~0", {"alter system kill session '12,0';"}},
        {"IA", "ORA", 0, "12~3' ; drop user x", {}},
        {"IA", "ORA", 0, "12", {}},
    };
    for (const Case& c : cases) {
        Lines log;
        WorkerJob job = Job(c.kind == "LD" ? "LOAD_DATABASE" : "IMPORT", "", {}, c.kind, c.serverType);
        job.version = c.version;
        EXPECT_EQ(Build(job, {c.line}, &log), c.statements) << c.line;
        const Lines refused = {"-- no session to kill in: " + StringReplace(c.line, "~", " ", ReplaceAll)};
        EXPECT_EQ(log, c.statements.empty() ? refused : Lines{}) << c.line;
    }
}

TEST(WorkerOutputTest, ConfigurationAndDiskInitScripts) {
    EXPECT_EQ(Build(Job("CONFIGURATION", "", {}, "", "SYB"), {"max online engines~2", "o'x~0"}),
              (Lines{"-- Configuration script for server : select", "-- ",
                     "-- Run Date : 05/15/2024 10:00:00", "use master", "go", "-- ",
                     "sp_configure 'max online engines',2", "go", "sp_configure 'o''x',0", "go"}));
    EXPECT_THROW(Build(Job("CONFIGURATION", "", {}, "", "SYB"), {"x~1;drop"}), std::runtime_error);
    const Lines mss = Build(Job("CONFIGURATION", "", {}, "", "SQL"), {"a~0~1", "b~1~1", "c~4~0", "d~9~1"});
    EXPECT_EQ(Lines(mss.begin() + 6, mss.end()),
              (Lines{"sp_configure 'a','0'", "reconfigure with override", "go", "sp_configure 'b','1'",
                     "reconfigure with override", "go", "sp_configure 'show advanced option', '1'",
                     "reconfigure with override", "go", "sp_configure 'c','4'", "reconfigure with override",
                     "go", "sp_configure 'd','9'", "reconfigure with override", "go"}));
    // The server's settings, never a session's (which the script's end takes back), each as the
    // change dialog writes it for its kind of change.
    EXPECT_EQ(
        Build(Job("CONFIGURATION", ".htm", {}, "", "ORA"),
              {"optimizer_mode~ALL_ROWS~TRUE~IMMEDIATE", "audit_file_dest~/u01/admin/adump~FALSE~DEFERRED",
               "sort_area_size~65536~TRUE~DEFERRED", "sga_target~64M~FALSE~IMMEDIATE",
               "processes~150~FALSE~FALSE", "resource_limit~true~FALSE~IMMEDIATE",
               "nls_date_format~DD-MON-RR'~TRUE~FALSE", "_fix_control~5909305:ON~FALSE~IMMEDIATE"}),
        (Lines{"-- Configuration script for server : select", "-- ", "-- Run Date : 05/15/2024 10:00:00",
               "-- ", "alter system set optimizer_mode='ALL_ROWS' ;",
               "alter system set audit_file_dest='/u01/admin/adump' deferred ;",
               "alter system set sort_area_size=65536 deferred ;", "alter system set sga_target=64M ;",
               "alter system set processes=150 scope=spfile ;", "alter system set resource_limit=TRUE ;",
               "alter system set nls_date_format='DD-MON-RR''' scope=spfile ;",
               "alter system set \"_fix_control\"='5909305:ON' ;"}));
    EXPECT_EQ(Build(Job("DISKINIT", "", {}, "", "SYB"),
                    {"data1~/dev/raw1~3~51200~NULL", "log'1~/d/l~4~1024~/m/l"}),
              (Lines{"-- DiskInit script for server : select",
                     "-- ",
                     "-- Run Date : 05/15/2024 10:00:00",
                     "use master",
                     "go",
                     "disk init",
                     "name     = 'data1',",
                     "physname = '/dev/raw1',",
                     "vdevno   = 3,",
                     "size     = 51200",
                     "go",
                     "disk init",
                     "name     = 'log''1',",
                     "physname = '/d/l',",
                     "vdevno   = 4,",
                     "size     = 1024",
                     "go",
                     "disk mirror",
                     "name   = 'log''1',",
                     "mirror = '/m/l'",
                     "go"}));
    EXPECT_EQ(Build(Job("DISKINIT", "", {}, "", "SYB"), {}).size(), 5u);
    EXPECT_THROW(Build(Job("DISKINIT", "", {}, "", "SYB"), {"d~p~3~x"}), std::runtime_error);
}

TEST(WorkerOutputTest, DropsBcpsPasswordPromptOnly) {
    const std::vector<std::pair<Lines, Lines>> cases = {
        {{"Password: Starting copy...", "2 rows copied."}, {"Starting copy...", "2 rows copied."}},
        {{"Password:", "Msg 208, Level 16, State 1:"}, {"Msg 208, Level 16, State 1:"}},
        {{"Starting copy...", "Password: x"}, {"Starting copy...", "Password: x"}},
        {{}, {}},
    };
    for (const auto& [console, expected] : cases) EXPECT_EQ(WithoutPasswordPrompt(console), expected);
}
