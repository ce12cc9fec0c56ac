// The rebuild run on the stub driver as two ASE servers and the bcp stand-in: the statements each
// side gets, the bcp command lines, the golden dbshrink.log, the target's settings put back at
// every end, the datatype mismatch, the refusal of a target that is the source, a cancel (also one
// the server ignores) and one rebuild at a time.
#include "rebuild/rebuildrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "common/session/connectionstrings.h"
#include "common/transfer/odbctransfer.h"
#include "platform/files/files.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/crlf.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/rescue.h"
#include "tests/support/tempdir.h"
#include "tests/support/unreachedentry.h"
#include "tests/support/waitfor.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kLong = "customer_addresses_kept_for_the_audit_of_2026";  // 45 characters

// The source's index and object counts; a target that agrees with the source answers them alike.
std::string AgreeingCounts() {
    return R"(
  match prefix select 'I',count(*)
    columns CHAR(1) | INT
    row I | 2
  end
  match prefix select type,count(*)
    columns CHAR(2) | INT
    row P | 1
    row U | 3
  end
)";
}

// Each table's grants, constraints, triggers, common keys, disabled-trigger bits and disabled linked
// triggers, alike on both sides; `orders` the dbo.orders row's cells.
std::string TableParts(const std::string& orders = "2 | 1 | 1 | 0 | 0 | 0") {
    return R"(
  match regex ^select user_name\(o\.uid\),o\.name,\s+\(select count
    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT | INT
    row dbo | orders | )" +
           orders + R"(
    row fred | orders | 0 | 0 | 0 | 0 | 0 | 0
  end
)";
}

// The source: dbo.orders (identity, text), fred.orders (another owner, one name), a long name; a
// user datatype too many on the target at first; one procedure whose id the target has taken.
std::string Script(const std::string& extraTarget = "", const std::string& extraSource = "") {
    return R"(
server SRC
)" + extraSource +
           R"(
  match prefix select user_name(uid),name from sysobjects where type = 'S'
    columns VARCHAR(30) | VARCHAR(30)
    row dbo | sysusers
    row dbo | sysprotects
  end
  match prefix select count(1) from systypes
    columns INT
    row 2
  end
  match regex ^select count\(1\) from fred\.orders
    columns INT
    row 0
  end
  match prefix select count(1) from
    columns INT
    row 30
  end
  match prefix select user_name(uid),name,id,instrig,updtrig,deltrig,
    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT
    row dbo | )" +
           kLong + R"( | 48003173 | 0 | 0 | 0 | 0
    row dbo | orders | 16003059 | 0 | 0 | 16003059 | 0
    row fred | orders | 32003116 | 0 | 0 | 0 | 0
  end
  match prefix select user_name(uid),name from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255)
    row dbo | )" +
           kLong + R"(
    row dbo | orders
    row fred | orders
  end
  match regex t.name in \('text'
    columns VARCHAR(30) | VARCHAR(255)
    row dbo | orders
  end
  match regex c.status & 128 = 128
    columns VARCHAR(30) | VARCHAR(255)
    row dbo | orders
  end
  match prefix insert tempdb..kvo_temp2_rb1
    columns VARCHAR(255) | VARCHAR(300) | VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30)
    row )" +
           kLong + R"( | note\tvarchar(40) NULL) | default | dbo | 1 | 1 | 0 | Allpages
    row orders | id\tint Identity, | default | dbo | 1 | 2 | 0 | Datarows
    row orders | note\ttext NULL) | default | dbo | 2 | 3 | 0 | Datarows
    row orders | id\tint NOT NULL) | default | fred | 1 | 4 | 0 | Allpages
  end
  match prefix select sysstat2 & 2048
    columns INT
    row 0
  end
  match prefix select name from sysindexes where indid > 0
    columns VARCHAR(255)
    row ix_note
    row ix_orders
  end
)" + AgreeingCounts() +
           TableParts() + R"(
  match any
    rowcount 0
  end
end
server TGT
)" + extraTarget +
           R"(
  match regex a\.status & 8
    columns VARCHAR(255) | INT | INT | INT | VARCHAR(30)
    row id | 0 | 0 | 0 | int
  end
  match prefix select (select max(c.value)
    columns INT | INT | INT
    row 0 | 0 | 8
  end
  match prefix select count(1) from systypes
    columns INT
    row 2
  end
  match regex ^select count\(1\) from fred\.orders
    columns INT
    row 0
  end
  match prefix select count(1) from
    columns INT
    row 30
  end
  match regex ^select id,name  from sysobjects where type = 'U' and name = 'orders' and user_name\(uid\) = 'fred'
    columns INT | VARCHAR(255)
    row 912 | orders
  end
  match prefix select id,name  from sysobjects where type = 'U'
    columns INT | VARCHAR(255)
    row 16003059 | x
  end
  match prefix select id from sysobjects where type != 'S'
    columns INT
    row 16003059
    row 99
  end
  match exact select id from sysobjects_t_rb1 where id = 16003059
    columns INT
    row 16003059
  end
  match prefix select 'I',count(*)
    columns CHAR(1) | INT
    row I | 1
  end
  match prefix select name from sysindexes where indid > 0
    columns VARCHAR(255)
    row ix_orders
  end
  match prefix select type,count(*)
    columns CHAR(2) | INT
    row U | 3
  end
)" + TableParts() +
           R"(
  match any
    rowcount 0
  end
end
)";
}

class RecordingSink : public RebuildSink {
  public:
    void Pane(const std::string& line) override {
        pane.push_back(line);
        // The files as they stand while the run goes on: one that is rewritten whole gets a new inode.
        for (const std::string& path : watched) {
            struct stat st;
            if (::stat(path.c_str(), &st) == 0) inodes[path].insert(st.st_ino);
        }
    }
    void Phase(const std::string& text) override { phases.push_back(text); }
    void Current(const std::string& text) override { current.push_back(text); }
    void Progress(int position, int maximum) override { last = {position, maximum}; }
    Lines pane, phases, current;
    std::pair<int, int> last;
    Lines watched;
    std::map<std::string, std::set<ino_t>> inodes;
};

class RebuildRunTest : public ::testing::Test {
  protected:
    RebuildRequest Request() const {
        RebuildRequest r;
        r.sourceName = "syb1";
        r.sourceDatabase = "pubs2";
        r.targetName = "syb2";
        r.targetDatabase = "pubs3";
        r.sourceVersion = "150";
        r.source.connectionString = "Driver={Adaptive Server Enterprise};Server=SRC;UID=sa;PWD=" + ConnValue("s;3}cret");
        r.source.bcp = {"SRC", "sa", "s;3}cret"};
        r.source.host = "db1";
        r.source.port = "5000";
        r.target.connectionString =
            RebuildTargetConnectionString("SYB", "FreeTDS", "", "", {"TGT", "sb", "t;pw}", "TGT", "5000"});
        r.target.bcp = {"TGT", "sb", "t;pw}"};
        r.target.host = "TGT";
        r.target.port = "5000";
        r.bcpProgram = clientstandin::ToolPath("bcp");
        r.workDir = dir_.path();
        r.packetSize = 2048;
        r.workSuffix = "rb1";
        r.now = [] { return "12/15/2026 10:00:00"; };
        r.elapsed = [] { return "Time Elapsed: 0:0:4"; };
        return r;
    }
    // The hostile script's databases, its rows sent as INSERTs.
    RebuildRequest HostileRequest() const {
        RebuildRequest r = Request();
        r.sourceDatabase = "select";
        r.targetDatabase = "key";
        r.useBcp = false;
        // ASE's bcp reads no delimited name: FreeTDS's freebcp copies the catalogue of "key".
        r.bcpProgram = clientstandin::ToolPath("freebcp");
        return r;
    }
    Lines Target() const { return stub_.StatementsOf("TGT"); }
    Lines Source() const { return stub_.StatementsOf("SRC"); }

    TempDir dir_{"velmora-rebuild-"};
    odbcstub::StubFixture stub_{{"Adaptive Server Enterprise", "FreeTDS"}};
};

bool Has(const Lines& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST_F(RebuildRunTest, AWholeRunMatchesItsLog) {
    stub_.WriteScript(Script());
    clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
    RecordingSink sink;
    sink.watched = {dir_ / "dbshrink.log", dir_ / "bcp"};
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed);
    EXPECT_TRUE(out.message.empty()) << out.message;
    // The comparison finds an index and a procedure missing on the target: the run failed.
    const Lines failures = {"Verification: the target is 2 objects and 0 rows short of the source",
                            "Verification: indexes: source 2, target 1; missing: ix_note",
                            "Verification: objects of kind P: source 1, target none"};
    EXPECT_EQ(out.failures, failures);
    // The log and the trace grow by what is added: neither is written anew after each step.
    for (const std::string& path : sink.watched) EXPECT_EQ(sink.inodes[path].size(), 1u) << path;
    const Lines golden = {
        "======================Process Start:12/15/2026 10:00:00",
        "Source: syb1.pubs2",
        "Target: syb2.pubs3",
        "Moving System Objects: 12/15/2026 10:00:00",
        "Moving User Objects: 12/15/2026 10:00:00",
        "Moving Data: 12/15/2026 10:00:00",
        "    dbo." + kLong + "--->Rows: 30  12/15/2026 10:00:00",
        "    dbo.orders--->Rows: 30  12/15/2026 10:00:00",
        "    fred.orders--->Rows: 0  12/15/2026 10:00:00",
        "Moving Indexes: 12/15/2026 10:00:00",
        "=============Verifing Objects Count",
        "               Source         Target",
        "Missing Indexes",
        "ix_note",
        "    I              2             1 *****",
        "    P              1               *****",
        "    U              3             3",
        "=============Verifing RowCount",
        "dbo." + kLong + "            30            30",
        "dbo.orders                                 30            30",
        "fred.orders                                 0             0",
        "=============Verifing Grants, Constraints and Triggers",
        " ",
        "======================Process Failed:12/15/2026 10:00:00",
        "Failures: 3",
        "Error: " + failures[0],
        "Error: " + failures[1],
        "Error: " + failures[2],
        "Time Elapsed: 0:0:4",
    };
    EXPECT_EQ(out.pane, golden);
    EXPECT_EQ(sink.pane, golden);
    std::string log;
    ASSERT_TRUE(ReadFileText(dir_ / "dbshrink.log", log).ok());
    EXPECT_EQ(log, Crlf(golden));
    EXPECT_EQ(std::filesystem::status(dir_ / "dbshrink.log").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(sink.phases.back(), "Process Failed");

    const Lines target = Target();
    ASSERT_FALSE(target.empty());
    // Settings: read first, switched on, and put back last.
    EXPECT_EQ(target.front().rfind("select (select max(c.value)", 0), 0u) << target.front();
    EXPECT_TRUE(Has(target, Crlf({"use master", "exec sp_configure 'allow updates',1",
                                  "exec sp_dboption 'pubs3','select into/bulkcopy',true",
                                  "exec sp_dboption 'pubs3','trunc log on chkpt',true", "use pubs3",
                                  "checkpoint "})));
    EXPECT_EQ(target.back(), Crlf({"use master", "exec sp_configure 'allow updates',0",
                                   "exec sp_dboption 'pubs3','select into/bulkcopy',false",
                                   "exec sp_dboption 'pubs3','trunc log on chkpt',true", "use pubs3",
                                   "checkpoint "}));
    // Two owners' tables of one name: each created in its own frame and pointed at its own id.
    EXPECT_TRUE(Has(target, Crlf({"setuser 'fred'", "CREATE TABLE fred.orders", "(", "\tid  int  NOT NULL", ")",
                                  "LOCK Allpages"})))
        << Crlf(target);
    // The copied rows naming a source table are set apart before any table is made: its copied
    // constraint rows go, every copied grant and dependency is parked under its negative id.
    EXPECT_TRUE(Has(target, Crlf(ParkCopiedRowsSql({"48003173", "16003059", "32003116"})))) << Crlf(target);
    // The grants and dependencies of fred.orders (source id 32003116) name its new table (912), never
    // the other way round; nothing of them is deleted.
    EXPECT_TRUE(Has(target, Crlf(TableIdRemapSql("32003116", "912"))));
    for (const std::string& s : target) {
        EXPECT_EQ(s.find("where id = 912"), std::string::npos) << s;
        EXPECT_EQ(s.find("delete from sysprotects where id = "), std::string::npos) << s;
    }
    // A procedure whose id the target's table holds moves on by 5000, its parked rows with it.
    EXPECT_TRUE(
        Has(target, Crlf({"update sysobjects_t_rb1 set id = 16008059 where id = 16003059",
                          "update syscolumns_t_rb1 set id = 16008059 where id = 16003059",
                          "update syscomments_t_rb1 set id = 16008059 where id = 16003059",
                          "update pubs3..sysprotects set id = -16008059 where id = -16003059",
                          "update pubs3..sysdepends set id = -16008059 where id = -16003059",
                          "update pubs3..sysdepends set depid = -16008059 where depid = -16003059"})));
    // dbo.orders' delete trigger was that procedure's id: the trigger names the new table, the table
    // its renumbered trigger; then what is still parked gets its own id back.
    EXPECT_TRUE(
        Has(target,
            Crlf({"update sysobjects_t_rb1 set deltrig = -deltrig where type = 'TR' and deltrig > 0",
                  "update sysobjects_t_rb1 set deltrig = 16003059 where type = 'TR' and deltrig = "
                  "-48003173",
                  "update sysobjects_t_rb1 set deltrig = 16003059 where type = 'TR' and deltrig = "
                  "-16003059",
                  "update sysobjects_t_rb1 set deltrig = 912 where type = 'TR' and deltrig = -32003116"})))
        << Crlf(target);
    EXPECT_TRUE(Has(target, Crlf(TableTriggersSql("16003059", "0", "0", "16008059"))));
    EXPECT_TRUE(Has(target, Crlf(UnparkSql())));
    EXPECT_TRUE(Has(target, Crlf({"delete from systypes"})));
    EXPECT_TRUE(Has(target, Crlf({"delete from sysprotects"})));
    // The work tables of this run only, dropped by their exact names.
    const Lines source = Source();
    EXPECT_TRUE(Has(source, Crlf(DropShrinkTempTable("tempdb..kvo_temp1_rb1"))) ||
                std::any_of(source.begin(), source.end(),
                            [](const std::string& s) { return s.find("kvo_temp1_rb1") != std::string::npos &&
                                                              s.find("like") == std::string::npos &&
                                                              s.rfind("if", 0) == 0; }));
    for (const std::string& s : source) EXPECT_EQ(s.find("like 'kvo"), std::string::npos) << s;
    // The catalogue views of this run only, made and dropped by their own names on both sides; a
    // user's view named sysobjects_v2 is never touched.
    for (const char* view : {"sysobjects_v2", "syscolumns_v2", "syscomments_v2"}) {
        const std::string own = std::string(view) + "_rb1";
        EXPECT_TRUE(std::any_of(source.begin(), source.end(), [&](const std::string& s) {
            return s.rfind("CREATE VIEW " + own + " as ", 0) == 0;
        })) << own;
        for (const Lines& side : {source, target}) {
            const std::string drop = "drop view " + own + "\r\n";
            const bool dropped = std::any_of(side.begin(), side.end(), [&](const std::string& s) {
                return s.find(drop) != std::string::npos;
            });
            EXPECT_TRUE(dropped) << own;
            for (const std::string& s : side) {
                for (size_t at = s.find(view); at != std::string::npos; at = s.find(view, at + 1))
                    EXPECT_EQ(s.compare(at, own.size(), own), 0) << s;
            }
        }
    }

    // bcp: the password on standard input, never in argv; the staged rows loaded row by row.
    const auto runs = clients.Log();
    ASSERT_FALSE(runs.empty());
    for (const auto& run : runs) {
        EXPECT_EQ(run.passwordFrom, "stdin");
        for (const std::string& a : run.args) EXPECT_EQ(a.find("3}cret"), std::string::npos) << a;
    }
    const Lines stagedIn = {"pubs3..sysobjects",
                            "in",
                            "sysobjects_t_rb1.bcp",
                            "-Usb",
                            "-STGT",
                            "-X",
                            "-n",
                            "-b",
                            "1",
                            "-e",
                            "sysobjects_t_rb1.bcp.in.err"};
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const auto& r) { return r.args == stagedIn; }));
    const Lines ordersIn = {
        "pubs3.dbo.orders", "in", "orders.bcp", "-Usb", "-STGT", "-X", "-n", "-T",
        "2147483647",       "-E", "-A",         "2048", "-b",    "30", "-e", "orders.bcp.in.err"};
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](const auto& r) { return r.args == ordersIn; }));
    Lines trace;
    ASSERT_TRUE(ReadTextLines(dir_ / "bcp", trace).ok());
    for (const std::string& l : trace) EXPECT_EQ(l.find("3}cret"), std::string::npos) << l;
}

// The last phase's counts decide the run: every count the report marks " *****" fails it, and the
// summary says how much is short and names what differs; a target that agrees ends complete.
TEST_F(RebuildRunTest, TheComparisonDecidesTheVerdict) {
    const std::string agreeing = AgreeingCounts();
    struct Case {
        std::string name, extraTarget;
        Lines failures;
    };
    const std::vector<Case> cases = {
        {"agrees", agreeing, {}},
        {"a table a row short",
         agreeing + R"(
  match regex ^select count\(1\) from dbo\.orders
    columns INT
    row 29
  end
)",
         {"Verification: the target is 0 objects and 1 rows short of the source",
          "Verification: table dbo.orders: source 30 rows, target 29"}},
        {"a table missing",
         agreeing + R"(
  match regex ^select count\(1\) from dbo\.orders
    error 42S02 208 [Stub]dbo.orders not found
  end
)",
         {"Verification: the target is 0 objects and 30 rows short of the source",
          "Verification: table dbo.orders: source 30 rows, target none"}},
        // A table without its grants or its trigger is no copy of it, whatever its rows.
        {"a table without its grants and trigger",
         agreeing + R"(
  match regex ^select user_name\(o\.uid\),o\.name,\s+\(select count
    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT | INT
    row dbo | orders | 0 | 1 | 0 | 0 | 0 | 0
    row fred | orders | 0 | 0 | 0 | 0 | 0 | 0
  end
)",
         {"Verification: the target is 0 objects and 0 rows short of the source",
          "Verification: dbo.orders grants: source 2, target 0",
          "Verification: dbo.orders triggers: source 1, target 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub_.WriteScript(Script(c.extraTarget));
        clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
        RecordingSink sink;
        const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
        EXPECT_TRUE(out.completed);
        Lines verdict;
        for (const std::string& f : out.failures)
            if (f.rfind("Verification: ", 0) == 0) verdict.push_back(f);
        EXPECT_EQ(verdict, c.failures);
        const bool clean = out.failures.empty();
        EXPECT_EQ(sink.phases.back(), clean ? "Process Complete" : "Process Failed");
        const std::string end = clean ? "======================Process Complete:" : "======================Process Failed:";
        EXPECT_TRUE(std::any_of(out.pane.begin(), out.pane.end(),
                                [&](const std::string& l) { return l.rfind(end, 0) == 0; }));
        for (const std::string& f : c.failures) EXPECT_TRUE(Has(out.pane, "Error: " + f)) << f;
    }
}

TEST_F(RebuildRunTest, DataTypesMismatchEndsTheRunAndPutsTheSettingsBack) {
    stub_.WriteScript(Script(R"(
  match prefix select count(1) from systypes
    columns INT
    row 1
  end
)",
                             R"(
  match prefix select t.name, user_name(t.uid)
    columns VARCHAR(255) | VARCHAR(30) | VARCHAR(30) | INT | INT | INT | INT | VARCHAR(30) | INT | INT
    row o'money | dbo | numeric | 9 | 12 | 2 | 0 | \N | 1 | 2
    row theirs | fred | int | 4 | \N | \N | 1 | \N | 1 | 2
  end
)"));
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    EXPECT_FALSE(out.completed);
    EXPECT_EQ(out.message, "DataTypes Mismatch source 2 target 1");
    EXPECT_EQ(out.pane.back(), "DataTypes Mismatch source 2 target 1");
    const Lines target = Target();
    EXPECT_NE(target.back().find("exec sp_configure 'allow updates',0"), std::string::npos) << target.back();
    // dbo's datatypes are copied: dropped when there, added with their precision and scale.
    EXPECT_TRUE(Has(target, Crlf({"IF EXISTS (select * from systypes Where name = 'o''money')", "Begin",
                                  "exec sp_droptype 'o''money'", "End",
                                  "exec sp_addtype 'o''money','numeric(12,2)','NOT NULL'"})))
        << Crlf(target);
    for (const std::string& s : target) EXPECT_EQ(s.find("theirs"), std::string::npos);
    for (const std::string& s : Target()) EXPECT_EQ(s.find("CREATE TABLE"), std::string::npos);
}

TEST_F(RebuildRunTest, UnreadSettingsChangeNothing) {
    stub_.WriteScript(Script(R"(
  match prefix select (select max(c.value)
    error 42000 208 [Stub]master..syscurconfigs not found
  end
)"));
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    EXPECT_FALSE(out.completed);
    EXPECT_EQ(out.message, "The target's settings could not be read: nothing was changed.");
    EXPECT_EQ(Target().size(), 1u);
    EXPECT_TRUE(Source().empty());
}

TEST_F(RebuildRunTest, WithoutBcpRowsGoAsInsertBatches) {
    stub_.WriteScript(Script(R"(
  match regex a\.status & 8
    columns VARCHAR(255) | INT | INT | INT | VARCHAR(30)
    row id | 0 | 0 | 128 | int
    row note | 8 | 0 | 0 | varchar
  end
)",
                             R"(
  match prefix select 'colname'=
    columns VARCHAR(255) | CHAR(30) | INT | INT
    row id | int | 1 | 1
    row note | varchar | 2 | 0
  end
  match prefix select * from
    columns INT | VARCHAR(40)
    row 1 | O'Brien
    row 2 | \N
    row 3 | NULL
  end
)"));
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    RebuildRequest r = Request();
    r.useBcp = false;
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed);
    auto at = std::find(out.pane.begin(), out.pane.end(), "========== Result ============orders");
    ASSERT_NE(at, out.pane.end());
    EXPECT_EQ(Lines(at + 1, at + 4), (Lines{"Source Rows: 3", "Target Rows: 3", "Failed Rows: 0"}));
    // fred.orders has no rows and is passed over; no user table goes through bcp.
    EXPECT_EQ(std::count(out.pane.begin(), out.pane.end(), "========== Result ============orders"), 1);
    for (const auto& run : clients.Log())
        for (const std::string& a : run.args) EXPECT_EQ(a.find(".dbo.orders"), std::string::npos) << a;
    const Lines target = Target();
    const auto batch = std::find_if(target.begin(), target.end(), [](const std::string& t) {
        return t.find("'O''Brien'") != std::string::npos && t.find("into dbo.orders") != std::string::npos;
    });
    ASSERT_NE(batch, target.end());
    EXPECT_NE(batch->find("(id,note)"), std::string::npos) << *batch;
    EXPECT_NE(batch->find("NULL"), std::string::npos) << *batch;
    EXPECT_NE(batch->find("'NULL'"), std::string::npos) << *batch;
    // The table's delete trigger is linked once its rows are in: INSERTs would fire it.
    const auto link =
        std::find(target.begin(), target.end(), Crlf(TableTriggersSql("16003059", "0", "0", "16008059", 0)));
    ASSERT_NE(link, target.end()) << Crlf(target);
    EXPECT_GT(link, batch);
}

// dbo.orders keeps a rule bound to qty and a disabled delete trigger. The rebuild binds the rule in
// the table's owner's frame and copies the trigger's disabled bit with its link; the last phase
// compares each column's rule and default and the trigger bits, so a target that lost the binding,
// or fires the trigger, fails the run instead of ending "Process Complete".
TEST_F(RebuildRunTest, ABoundRuleAndADisabledTriggerComeBackOrTheRunFails) {
    const std::string source = R"(
  match prefix select user_name(uid),name,id,instrig,updtrig,deltrig,
    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT
    row dbo | orders | 16003059 | 0 | 0 | 16003059 | 2097152
    row fred | orders | 32003116 | 0 | 0 | 0 | 0
  end
  match regex 'rule'=r\.name[\s\S]*object_id\('dbo\.orders'\)
    columns VARCHAR(255) | VARCHAR(255) | VARCHAR(30)
    row qty | r_qty | dbo
  end
  match regex ^select user_name\(o\.uid\),o\.name,c\.name
    columns VARCHAR(30) | VARCHAR(255) | VARCHAR(255) | VARCHAR(255) | VARCHAR(255)
    row dbo | orders | qty | r_qty | 
  end
)" + TableParts("2 | 1 | 1 | 0 | 2097152 | 0");
    const std::string kept = R"(
  match regex ^select user_name\(o\.uid\),o\.name,c\.name
    columns VARCHAR(30) | VARCHAR(255) | VARCHAR(255) | VARCHAR(255) | VARCHAR(255)
    row dbo | orders | qty | r_qty | 
  end
)" + TableParts("2 | 1 | 1 | 0 | 2097152 | 0");
    struct Case {
        std::string name, target;
        Lines failures;
    } cases[] = {
        {"kept", kept, {}},
        {"the binding and the trigger's state lost", "",
         {"Verification: the target is 0 objects and 0 rows short of the source",
          "Verification: dbo.orders disabled triggers: source 2097152, target 0",
          "Verification: dbo.orders.qty rule: source r_qty, target none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub_.WriteScript(Script(AgreeingCounts() + c.target, source));
        clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
        RecordingSink sink;
        const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
        EXPECT_TRUE(out.completed);
        const Lines target = Target();
        EXPECT_TRUE(Has(target, Crlf({"exec sp_bindrule 'dbo.r_qty','dbo.orders.qty'"}))) << Crlf(target);
        EXPECT_TRUE(Has(target, Crlf(TableTriggersSql("16003059", "0", "0", "16008059", 2097152))));
        EXPECT_EQ(TableTriggersSql("16003059", "0", "0", "16008059", 2097152),
                  Lines{"update sysobjects set instrig = 0, updtrig = 0, deltrig = 16008059, sysstat2 = "
                        "(sysstat2 & ~7340032) | 2097152 where id = 16003059"});
        Lines verdict;
        for (const std::string& f : out.failures)
            if (f.rfind("Verification: ", 0) == 0) verdict.push_back(f);
        EXPECT_EQ(verdict, c.failures);
        EXPECT_EQ(sink.phases.back(), c.failures.empty() ? "Process Complete" : "Process Failed");
    }
}

// ASE 16: dbo.orders has two insert triggers, tr_ins1 (its first, named by the table's instrig) and
// tr_ins2, a second one the DBA disabled, linked to the table only by a sysconstraints row (order 2,
// status 0x100 insert | 0x400 disabled); fred.orders has one update trigger made with order 1, which
// only such a row links. The copied constraint rows of the source's tables go before any table is
// made, those rows with them: the rebuild links each trigger to its new table again, by its id as the
// target holds it (tr_ins2's id was taken by a table of the target: it moved on by 5000), with its
// order and state as they were, in the same batch as the table's first triggers; rows sent as
// INSERTs go in before it, so no trigger fires on them. The last phase compares the disabled linked
// triggers too. On ASE 15.7 no row links a trigger: nothing of it is read or written.
TEST_F(RebuildRunTest, ASecondTriggerOfAnActionStaysLinkedAndDisabledOnAse16) {
    const std::string source = R"(
  match prefix select user_name(uid),name,id,instrig,updtrig,deltrig,
    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT
    row dbo | )" + kLong + R"( | 48003173 | 0 | 0 | 0 | 0
    row dbo | orders | 16001059 | 16010059 | 0 | 0 | 0
    row fred | orders | 32003116 | 0 | 0 | 0 | 0
  end
  match regex ^select user_name\(o\.uid\),o\.name,c\.constrid
    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT
    row dbo | orders | 16003059 | 2 | 1280 | 0 | 0
    row fred | orders | 32009116 | 1 | 512 | 0 | \N
  end
  match prefix select 'colname'=
    columns VARCHAR(255) | CHAR(30) | INT | INT
    row id | int | 1 | 1
  end
  match prefix select * from
    columns INT
    row 1
    row 2
  end
)" + TableParts("2 | 2 | 2 | 0 | 0 | 1");
    const std::string insertColumns = R"(
  match regex a\.status & 8
    columns VARCHAR(255) | INT | INT | INT | VARCHAR(30)
    row id | 0 | 0 | 0 | int
  end
)";
    const Lines orders = {
        "update sysobjects set instrig = 16010059, updtrig = 0, deltrig = 0, sysstat2 = (sysstat2 & "
        "~7340032) | 0 "
        "where id = 16003059",
        "insert into sysconstraints (colid,constrid,tableid,error,status,spare2) values "
        "(2,16008059,16003059,0,1280,0)"};
    const Lines fred = {
        "update sysobjects set instrig = 0, updtrig = 0, deltrig = 0, sysstat2 = (sysstat2 & ~7340032) | 0 "
        "where id = 912",
        "insert into sysconstraints (colid,constrid,tableid,error,status,spare2) values "
        "(1,32009116,912,0,512,NULL)"};
    const std::string linkRead =
        Crlf({"select user_name(o.uid),o.name,c.constrid,c.colid,c.status,c.error,c.spare2",
              "from sysobjects o, sysconstraints c, sysobjects tr",
              "where o.type = 'U' and c.tableid = o.id and tr.id = c.constrid and tr.type = 'TR'",
              "order by 1,2,4"});
    struct Case {
        std::string name, version;
        bool bcp;
        std::string target;
        Lines failures;
    } cases[] = {
        {"16, kept", "160", true, TableParts("2 | 2 | 2 | 0 | 0 | 1"), {}},
        {"16, rows as INSERTs", "160", false, insertColumns + TableParts("2 | 2 | 2 | 0 | 0 | 1"), {}},
        {"16, the link's state lost",
         "160",
         true,
         TableParts("2 | 2 | 2 | 0 | 0 | 0"),
         {"Verification: the target is 0 objects and 0 rows short of the source",
          "Verification: dbo.orders disabled linked triggers: source 1, target 0"}},
        {"15.7", "157", true, TableParts("2 | 2 | 2 | 0 | 0 | 1"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stub_.WriteScript(Script(AgreeingCounts() + c.target, source));
        stub_.ClearLog();
        clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
        RebuildRequest r = Request();
        r.sourceVersion = c.version;
        r.targetVersion = c.version;
        r.useBcp = c.bcp;
        RecordingSink sink;
        const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
        EXPECT_TRUE(out.completed);
        const Lines target = Target(), sourceSent = Source();
        const bool ase16 = c.version == "160";
        EXPECT_EQ(Has(sourceSent, linkRead), ase16) << Crlf(sourceSent);
        const auto at = std::find(target.begin(), target.end(), Crlf(ase16 ? orders : Lines{orders[0]}));
        EXPECT_NE(at, target.end()) << Crlf(target);
        EXPECT_EQ(Has(target, Crlf(fred)), ase16) << Crlf(target);
        if (!ase16)
            for (const std::string& s : target)
                EXPECT_EQ(s.find("into sysconstraints"), std::string::npos) << s;
        if (!c.bcp) {
            const auto rows = std::find_if(target.begin(), target.end(), [](const std::string& t) {
                return t.find("into dbo.orders") != std::string::npos;
            });
            ASSERT_NE(rows, target.end());
            EXPECT_GT(at, rows);
        }
        // The copied constraint rows still go before any table is made.
        EXPECT_TRUE(Has(target, Crlf(ParkCopiedRowsSql({"48003173", "16001059", "32003116"}))));
        Lines verdict;
        for (const std::string& f : out.failures)
            if (f.rfind("Verification: ", 0) == 0) verdict.push_back(f);
        EXPECT_EQ(verdict, c.failures);
        EXPECT_EQ(sink.phases.back(), c.failures.empty() ? "Process Complete" : "Process Failed");
    }
}

TEST(RebuildRefusalTest, EmptyBoxesAndTheSourceItself) {
    struct Case {
        std::string sourceDb, target, targetDb, targetHost, targetPort, targetServer, want;
    };
    const std::vector<Case> cases = {
        {"", "syb2", "pubs3", "db2", "5000", "SYB2", "Empty "},
        {"pubs2", "", "pubs3", "db2", "5000", "SYB2", "Select Target DataSource "},
        {"pubs2", "syb2", " ", "db2", "5000", "SYB2", "Empty "},
        {"pubs2", "syb2", "PUBS2", "DB1", "5000", "OTHER",
         "The target is the source database itself: choose another target database."},
        {"pubs2", "syb1b", "pubs2", "db9", "5000", "syb1",
         "The target is the source database itself: choose another target database."},
        {"pubs2", "syb2", "pubs2", "db1", "5001", "SYB2", ""},
        {"pubs2", "syb2", "pubs3", "db1", "5000", "SYB1", ""},
    };
    for (const Case& c : cases) {
        RebuildRequest r;
        r.sourceDatabase = c.sourceDb;
        r.targetName = c.target;
        r.targetDatabase = c.targetDb;
        r.source.host = "db1";
        r.source.port = "5000";
        r.target.host = c.targetHost;
        r.target.port = c.targetPort;
        EXPECT_EQ(RebuildRefusal(r, "SYB1", c.targetServer), c.want) << c.targetDb << " " << c.targetHost;
    }
}

TEST_F(RebuildRunTest, TheSourceItselfIsRefusedBeforeAnyServerIsAsked) {
    stub_.WriteScript(Script());
    RebuildRequest r = Request();
    r.targetDatabase = "pubs2";
    r.target.bcp.server = "SRC";
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_EQ(out.message, "The target is the source database itself: choose another target database.");
    EXPECT_TRUE(stub_.Statements().empty());
}

TEST_F(RebuildRunTest, ACancelEndsTheRunAndPutsTheSettingsBack) {
    struct Case {
        std::string name, rule;
    };
    const std::string gate = dir_ / "gate";
    const std::vector<Case> cases = {
        {"sleep", "  match prefix select count(1) from systypes\n    sleep 60000\n  end\n"},
        {"hold", "  match prefix select count(1) from systypes\n    hold " + gate + "\n  end\n"},
    };
    for (const Case& c : cases) {
        stub_.WriteScript(Script("", c.rule));
        stub_.ClearLog();
        clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
        RecordingSink sink;
        OdbcCancel cancel;
        std::atomic<bool> stop{false};
        std::thread stopper([&] {
            for (int i = 0; i < 2000 && Source().empty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int i = 0; i < 2000; ++i) {
                const Lines s = Source();
                if (!s.empty() && s.back().rfind("select count(1) from systypes", 0) == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            stop = true;
            cancel.Cancel();
            if (c.name == "hold") WriteFileAtomic(gate, "");
        });
        const RebuildOutcome out = RunRebuild(Request(), sink, &cancel, &stop);
        stopper.join();
        EXPECT_FALSE(out.completed) << c.name;
        EXPECT_TRUE(out.cancelled) << c.name;
        EXPECT_EQ(out.pane.back(), "Process Cancelled") << c.name;
        const Lines target = Target();
        ASSERT_FALSE(target.empty()) << c.name;
        EXPECT_NE(target.back().find("exec sp_configure 'allow updates',0"), std::string::npos) << c.name;
        for (const std::string& s : target) EXPECT_EQ(s.find("CREATE TABLE"), std::string::npos) << c.name;
        std::filesystem::remove(gate);
    }
}

TEST_F(RebuildRunTest, AHangingBcpIsStoppedAndTheSettingsComeBack) {
    stub_.WriteScript(Script());
    // The gate opens only should the stop not end the client: the test then fails, not hangs.
    clientstandin::StandinFixture clients("[bcp]\nhang stubborn until release\n");
    RecordingSink sink;
    OdbcCancel cancel;
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        // Once the copy's client runs, however slow the steps before it.
        WaitFor([&] { return !clients.Log().empty(); }, std::chrono::minutes(2));
        stop = true;
        cancel.Cancel();
    });
    Rescue rescue([&] { std::ofstream(clients.Path("release")) << ""; }, std::chrono::minutes(3));
    const RebuildOutcome out = RunRebuild(Request(), sink, &cancel, &stop);
    EXPECT_TRUE(rescue.Done()) << "the stop did not end the client";
    stopper.join();
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.completed);
    EXPECT_EQ(clients.Log().size(), 1u);
    EXPECT_NE(Target().back().find("exec sp_configure 'allow updates',0"), std::string::npos);
}

TEST(RebuildSlotTest, OneRebuildAtATime) {
    RebuildSlot first = RebuildSlot::TryTake();
    ASSERT_TRUE(first);
    EXPECT_FALSE(RebuildSlot::TryTake());
    {
        RebuildSlot moved(std::move(first));
        EXPECT_FALSE(RebuildSlot::TryTake());
    }
    EXPECT_TRUE(RebuildSlot::TryTake());
}

TEST(GoBatchesTest, SetuserIsCarriedIntoEachBatch) {
    EXPECT_EQ(GoBatches({"setuser 'fred'", "go", "create default d1 as 0", "go", "exec sp_bindefault d1,'t.c'",
                         "go", "setuser", "go", "create rule r as @x > 0", "GO"}),
              (std::vector<Lines>{{"setuser 'fred'", "create default d1 as 0"},
                                  {"setuser 'fred'", "exec sp_bindefault d1,'t.c'"},
                                  {"create rule r as @x > 0"}}));
    EXPECT_TRUE(GoBatches({"go", "", "go"}).empty());
}

// Each batch runs on a connection of its own: the setting goes into every batch after it, until off.
TEST(GoBatchesTest, QuotedIdentifierIsCarriedIntoEachBatch) {
    EXPECT_EQ(
        GoBatches({"set quoted_identifier on", "go", "setuser 'fred'", "go", "create table \"a b\" (c int)",
                   "go", "create index i on \"a b\"(c)", "go", "set quoted_identifier off", "go", "setuser",
                   "go", "create default d as \"x\"", "go"}),
        (std::vector<Lines>{{"set quoted_identifier on", "setuser 'fred'", "create table \"a b\" (c int)"},
                            {"set quoted_identifier on", "setuser 'fred'", "create index i on \"a b\"(c)"},
                            {"create default d as \"x\""}}));
}

TEST(CountLinesTest, PaddedAndMarked) {
    EXPECT_EQ(ObjectCountLine("U", "3", "3"), "    U              3             3");
    EXPECT_EQ(ObjectCountLine("P", "1", ""), "    P              1               *****");
    EXPECT_EQ(RowCountLine("dbo.t", "10", "9"),
              "dbo.t                                      10             9 *****");
    EXPECT_EQ(RowCountLine("dbo.t", "123456789012", "123456789012"),
              "dbo.t                            123456789012  123456789012");
}

const char* const kRefused = "[Sybase][ODBC Driver][Adaptive Server Enterprise]SELECT permission denied";

// Source database "select", target "key"; the owner "user" holds a table "order" with the columns
// "key" and "select", and dbo a table of 255 characters whose rows the source refuses to read. The
// target refuses to count user.order.
std::string HostileScript(const std::string& extraTarget = "") {
    return R"(
server SRC
  match exact select count(1) from [user].[order]
    columns INT
    row 4
  end
  match prefix select count(1) from dbo.)" +
           hostile::kTable255 + R"(
    columns INT
    row 2
  end
  match prefix select count(1) from
    columns INT
    row 1
  end
  match prefix select user_name(uid),name,id from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255) | INT
    row user | order | 16003059
    row dbo | )" +
           hostile::kTable255 + R"( | 48003173
  end
  match prefix select user_name(uid),name from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255)
    row user | order
    row dbo | )" +
           hostile::kTable255 + R"(
  end
  match prefix insert tempdb..kvo_temp2_rb1
    columns VARCHAR(255) | VARCHAR(300) | VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30)
    row order | key\tint NOT NULL, | default | user | 1 | 1 | 0 | Datarows
    row order | select\tvarchar(40) NULL) | default | user | 2 | 2 | 0 | Datarows
    row )" +
           hostile::kTable255 + R"( | key\tint NOT NULL, | default | dbo | 1 | 3 | 0 | Allpages
    row )" +
           hostile::kTable255 + R"( | select\tvarchar(40) NULL) | default | dbo | 2 | 4 | 0 | Allpages
  end
  match prefix select 'colname'=
    columns VARCHAR(255) | CHAR(30) | INT | INT
    row key | int | 1 | 0
    row select | varchar | 2 | 0
  end
  match prefix select * from dbo.)" +
           hostile::kTable255 + R"(
    error 42000 229 )" +
           kRefused + R"( on object )" + hostile::kTable255 + R"(
  end
  match prefix select * from [user].[order]
    columns INT | VARCHAR(40)
    row 1 | it's ^ here\nand there
    row 2 | \N
    row 3 | NULL
    row 4 | say "NULL"\r\n
  end
  match prefix select sysstat2 & 2048
    columns INT
    row 0
  end
  match prefix select type,count(*)
    columns CHAR(2) | INT
    row U | 2
  end
  match any
    rowcount 0
  end
end
server TGT
)" + extraTarget +
           R"(
  match regex a\.status & 8
    columns VARCHAR(255) | INT | INT | INT | VARCHAR(30)
    row key | 0 | 0 | 0 | int
    row select | 8 | 0 | 0 | varchar
  end
  match prefix select (select max(c.value)
    columns INT | INT | INT
    row 0 | 0 | 8
  end
  match exact select count(1) from [user].[order]
    error 42000 229 )" +
           kRefused + R"( on object order
  end
  match prefix select count(1) from
    columns INT
    row 1
  end
  match prefix select type,count(*)
    columns CHAR(2) | INT
    row U | 2
  end
  match any
    rowcount 0
  end
end
)";
}

TEST_F(RebuildRunTest, ReservedWordsLongNamesAwkwardValuesAndRefusedReads) {
    stub_.WriteScript(HostileScript());
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    RebuildRequest r = HostileRequest();
    r.elapsed = [] { return "Time Elapsed: 0:0:1"; };
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed) << out.message;
    const Lines target = Target(), source = Source();
    const std::string note = " if @@error != 0 select @sts = 1";

    // The target database by its reserved name: a literal to sp_dboption, an identifier to "use",
    // delimited for freebcp, which reads the password it is told to take from standard input.
    EXPECT_TRUE(Has(target, Crlf(PrepareTargetSql("key", 0))));
    const auto runs = clients.Log();
    const Lines stagedIn = {"[key]..sysobjects",
                            "in",
                            "sysobjects_t_rb1.bcp",
                            "-Usb",
                            "-STGT",
                            "-n",
                            "-P",
                            "-",
                            "-b",
                            "1",
                            "-e",
                            "sysobjects_t_rb1.bcp.in.err"};
    EXPECT_TRUE(
        std::any_of(runs.begin(), runs.end(), [&](const auto& run) { return run.args == stagedIn; }));
    for (const auto& run : runs) {
        EXPECT_EQ(run.tool, "freebcp");
        EXPECT_EQ(run.passwordFrom, "stdin");
    }
    EXPECT_EQ(target.back(), Crlf(RestoreTargetSql("key", {false, false, true}, 0)));
    // Owner, table and columns quoted where reserved; the long name whole.
    EXPECT_TRUE(Has(target, Crlf({"setuser 'user'", "CREATE TABLE [user].[order]", "(",
                                  "\t[key]     int          NOT NULL,", "\t[select]  varchar(40)  NULL",
                                  ")", "LOCK Datarows"})));
    EXPECT_TRUE(Has(
        target, Crlf({"CREATE TABLE dbo." + hostile::kTable255, "(", "\t[key]     int          NOT NULL,",
                      "\t[select]  varchar(40)  NULL", ")", "LOCK Allpages"})));
    EXPECT_TRUE(Has(target, "select id,name  from sysobjects where type = 'U' and name = '" +
                                hostile::kTable255 + "' and user_name(uid) = 'dbo'\r\n"));
    // The values as they are: a quote doubled, "^" and line breaks kept, NULL beside 'NULL'.
    EXPECT_TRUE(Has(
        target,
        Crlf({"set quoted_identifier off", "set string_rtruncation on", "setuser 'user'",
              "declare @sts int", "select @sts = 0", "begin tran xx",
              "insert into [user].[order] ([key],[select]) values (", "1,'it''s ^ here\nand there')" + note,
              "insert into [user].[order] ([key],[select]) values (", "2,NULL)" + note,
              "insert into [user].[order] ([key],[select]) values (", "3,'NULL')" + note,
              "insert into [user].[order] ([key],[select]) values (", "4,'say \"NULL\"\r\n')" + note,
              "if (@sts=0) ", "    commit tran xx ", "else ", "    rollback tran xx ", "setuser"})))
        << Crlf(target);
    EXPECT_TRUE(Has(source, "select * from [user].[order]"));
    EXPECT_TRUE(Has(source, "select * from dbo." + hostile::kTable255));
    EXPECT_TRUE(Has(source, Crlf({"select count(1) from dbo." + hostile::kTable255})));
    for (const std::string& s : target)
        EXPECT_EQ(s.find("insert into dbo.orders_archive"), std::string::npos);

    // The counts: the refused source read copies nothing and says so; the refused target count
    // leaves its figure blank and marked.
    auto at = [&](const std::string& line) { return std::find(out.pane.begin(), out.pane.end(), line); };
    auto result = at("========== Result ============order");
    ASSERT_NE(result, out.pane.end());
    EXPECT_EQ(Lines(result + 1, result + 4), (Lines{"Source Rows: 4", "Target Rows: 4", "Failed Rows: 0"}));
    EXPECT_NE(at("    user.order--->Rows: 4  12/15/2026 10:00:00"), out.pane.end());
    result = at("========== Result ============" + hostile::kTable255);
    ASSERT_NE(result, out.pane.end());
    EXPECT_EQ(*(result - 1), "Error: dbo." + hostile::kTable255 +
                                 ": the source rows could not be read: SELECT permission denied on object " +
                                 hostile::kTable255);
    EXPECT_EQ(Lines(result + 1, result + 4), (Lines{"Source Rows: 0", "Target Rows: 0", "Failed Rows: 0"}));
    const auto counts = at("=============Verifing RowCount");
    ASSERT_NE(counts, out.pane.end());
    const Lines after(counts + 1, out.pane.end());
    auto userOrder = std::find(after.begin(), after.end(), RowCountLine("user.order", "4", ""));
    ASSERT_NE(userOrder, after.end());
    EXPECT_EQ(*userOrder, "user.order                                  4               *****");
    EXPECT_EQ(*(userOrder + 1), RowCountLine("dbo." + hostile::kTable255, "2", "1"));
    EXPECT_TRUE(std::any_of(after.begin(), userOrder, [](const std::string& l) {
        return l.find("permission denied on object order") != std::string::npos;
    })) << "the refused count is reported";
    std::string log;
    ASSERT_TRUE(ReadFileText(dir_ / "dbshrink.log", log).ok());
    EXPECT_EQ(log, Crlf(out.pane));
}

// Every statement names its objects as the server it goes to reads them: a 12.5 target gets double
// quotes with quoted_identifier on at the head of the same batch (each batch is a connection of its
// own), while the 15.0 source keeps brackets; and the other way round.
TEST_F(RebuildRunTest, EachServerGetsTheNamesItsVersionReads) {
    stub_.WriteScript(HostileScript());
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    RebuildRequest r = HostileRequest();
    r.targetVersion = "125";
    RecordingSink sink;
    RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed) << out.message;
    Lines target = Target(), source = Source();
    EXPECT_TRUE(Has(
        target, Crlf({"set quoted_identifier on", "use master", "exec sp_configure 'allow updates',1",
                      "exec sp_dboption 'key','select into/bulkcopy',true",
                      "exec sp_dboption 'key','trunc log on chkpt',true", "use \"key\"", "checkpoint "})));
    EXPECT_TRUE(
        Has(target, Crlf({"set quoted_identifier on", "setuser 'user'", "CREATE TABLE \"user\".\"order\"",
                          "(", "\t\"key\"     int          NOT NULL,", "\t\"select\"  varchar(40)  NULL",
                          ")", "LOCK Datarows"})))
        << Crlf(target);
    EXPECT_TRUE(Has(target, Crlf({"set quoted_identifier on", "select count(1) from \"user\".\"order\""})));
    EXPECT_TRUE(std::any_of(target.begin(), target.end(), [](const std::string& s) {
        return s.rfind(
                   "set quoted_identifier on\r\nset string_rtruncation on\r\nsetuser 'user'\r\n"
                   "declare @sts int",
                   0) == 0 &&
               s.find("insert into \"user\".\"order\" (\"key\",\"select\") values (") != std::string::npos;
    })) << Crlf(target);
    for (const std::string& s : target) EXPECT_EQ(s.find("[user]"), std::string::npos) << s;
    EXPECT_TRUE(Has(source, "select * from [user].[order]"));
    EXPECT_TRUE(Has(source, Crlf({"select count(1) from [user].[order]"})));

    stub_.ClearLog();
    r.sourceVersion = "125";
    r.targetVersion = "157";
    out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed) << out.message;
    target = Target();
    source = Source();
    EXPECT_TRUE(Has(source, "set quoted_identifier on\r\nselect * from \"user\".\"order\""));
    EXPECT_TRUE(Has(source, Crlf({"set quoted_identifier on", "select count(1) from \"user\".\"order\""})));
    EXPECT_TRUE(Has(target, Crlf({"setuser 'user'", "CREATE TABLE [user].[order]", "(",
                                  "\t[key]     int          NOT NULL,", "\t[select]  varchar(40)  NULL",
                                  ")", "LOCK Datarows"})));
    for (const std::string& s : target) EXPECT_EQ(s.find("\"user\""), std::string::npos) << s;
}

// An ASE before 15.0 takes names of 30 characters: the long table is refused whole, by the server,
// and never sent under a cut name that could be another table's.
TEST_F(RebuildRunTest, ATargetOfShortNamesRefusesTheLongTableWhole) {
    const std::string tooLong =
        "[Sybase][ODBC Driver][Adaptive Server Enterprise]The identifier that starts with '" +
        hostile::kTable255.substr(0, 30) + "' is too long. Maximum length is 30.";
    stub_.WriteScript(HostileScript(
        "  match prefix CREATE TABLE dbo.orders_archive_\n    error 42000 103 " + tooLong + "\n  end\n"));
    clientstandin::StandinFixture clients("[bcp]\n| 1 rows copied.\n");
    RebuildRequest r = HostileRequest();
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_TRUE(std::any_of(out.pane.begin(), out.pane.end(), [](const std::string& l) {
        return l.find("is too long. Maximum length is 30.") != std::string::npos;
    }));
    for (const Lines& side : {Target(), Source()}) {
        for (const std::string& s : side) {
            if (s.find("orders_archive_") == std::string::npos) continue;
            EXPECT_NE(s.find(hostile::kTable255), std::string::npos) << s;
        }
    }
}

const Lines kSystemTables = {"sysusers",        "sysroles",      "sysalternates", "systypes",
                             "sysattributes",   "syscomments",   "sysprotects",   "sysconstraints",
                             "sysdepends",      "sysreferences", "sysobjects",    "syscolumns",
                             "sysusermessages", "sysjars",       "sysxtypes",     "systhresholds"};

size_t SystemIndex(const std::string& table) {
    return static_cast<size_t>(std::find(kSystemTables.begin(), kSystemTables.end(), table) -
                               kSystemTables.begin());
}

// What bcp copies a system table out of: the table, or this run's view of its procedure, view and
// trigger rows.
std::string SystemSource(const std::string& table) {
    const bool staged = table == "sysobjects" || table == "syscolumns" || table == "syscomments";
    return "pubs2.dbo." + table + (staged ? "_v2_rb1" : "");
}

// A catalogue is emptied only once its rows are out, and a system table that cannot be copied (out
// refused, or cancelled while it is copied) stops the run before anything is built on it.
TEST_F(RebuildRunTest, TheSystemPhaseStopsWhereACatalogueCannotBeCopied) {
    for (const bool cancelled : {false, true}) {
        for (const std::string& table : kSystemTables) {
            SCOPED_TRACE(table + (cancelled ? " cancelled" : " refused"));
            stub_.WriteScript(Script());
            stub_.ClearLog();
            const std::string out = SystemSource(table) + " out";
            clientstandin::StandinFixture clients(
                "[bcp]\nmatch " + out + "\n" +
                (cancelled ? std::string("hang\n")
                           : "! Msg 229, Level 14, State 1:\n! SELECT permission denied on object " +
                                 table + "\nexit 1\nnooutput\n") +
                "[bcp]\n| 30 rows copied.\n");
            RecordingSink sink;
            OdbcCancel cancel;
            std::atomic<bool> stop{false};
            std::thread stopper([&] {
                if (!cancelled) return;
                WaitFor(
                    [&] {
                        for (const auto& run : clients.Log())
                            if (!run.args.empty() && run.args[0] == SystemSource(table)) return true;
                        return false;
                    },
                    std::chrono::seconds(60));
                stop = true;
                cancel.Cancel();
            });
            const RebuildOutcome result = RunRebuild(Request(), sink, &cancel, &stop);
            stopper.join();
            EXPECT_FALSE(result.completed);
            EXPECT_EQ(result.cancelled, cancelled);
            const size_t at = SystemIndex(table);
            const Lines target = Target();
            EXPECT_EQ(Has(target, Crlf({"delete from systypes"})), at > SystemIndex("systypes"));
            EXPECT_EQ(Has(target, Crlf({"delete from sysprotects"})), at > SystemIndex("sysprotects"));
            for (const std::string& t : target) EXPECT_EQ(t.find("CREATE TABLE"), std::string::npos);
            ASSERT_FALSE(target.empty());
            EXPECT_NE(target.back().find("exec sp_configure 'allow updates',0"), std::string::npos);
            for (const auto& run : clients.Log()) {
                ASSERT_FALSE(run.args.empty());
                for (size_t later = at + 1; later < kSystemTables.size(); ++later)
                    EXPECT_NE(run.args[0], SystemSource(kSystemTables[later])) << "copied after the stop";
                EXPECT_NE(run.args[0], "pubs3.dbo." + table) << "loaded without its rows";
            }
            for (const std::string& line : result.pane)
                EXPECT_EQ(line.rfind("======================Process Complete:", 0), std::string::npos);
            if (cancelled) {
                EXPECT_EQ(result.pane.back(), "Process Cancelled");
            } else {
                const std::string stopped =
                    "The system table " + table + " could not be copied: the run stopped.";
                EXPECT_EQ(result.message, stopped);
                EXPECT_TRUE(Has(result.pane, "Error: bcp-out*** " + SystemSource(table) +
                                                 ": bcp out failed (exit code 1), nothing loaded"));
                EXPECT_TRUE(Has(result.pane, "Error: " + stopped));
                EXPECT_TRUE(Has(result.pane, "======================Process Failed:12/15/2026 10:00:00"));
                EXPECT_EQ(sink.phases.back(), "Process Failed");
            }
        }
    }
}

// A load bcp refuses (a login it cannot make, with nothing in its -e file) is reported with its
// console's lines and counted; the run goes on to the end and lists it instead of completing.
TEST_F(RebuildRunTest, AFailedLoadIsReportedAndTheRunEndsListingIt) {
    stub_.WriteScript(Script(AgreeingCounts()));
    clientstandin::StandinFixture clients(
        "[bcp]\nmatch pubs3.dbo.orders in\npassword another\n[bcp]\n| 30 rows copied.\n");
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed);
    const std::string failed = "bcp-in *** pubs3.dbo.orders: bcp in failed (exit code 1)";
    auto line = std::find(out.pane.begin(), out.pane.end(), "Error: " + failed);
    ASSERT_NE(line, out.pane.end());
    EXPECT_TRUE(std::any_of(line + 1, line + 4,
                            [](const std::string& l) { return l == "Error: bcp-in *** LOGIN FAILED."; }));
    EXPECT_EQ(out.failures, Lines{failed});
    const Lines end(out.pane.end() - 5, out.pane.end());
    EXPECT_EQ(end, (Lines{" ", "======================Process Failed:12/15/2026 10:00:00", "Failures: 1",
                          "Error: " + failed, "Time Elapsed: 0:0:4"}));
    for (const std::string& l : out.pane) EXPECT_EQ(l.find("Process Complete"), std::string::npos) << l;
    EXPECT_EQ(sink.phases.back(), "Process Failed");
}

// The staging loads are judged as every client run is: a bcp that exits 0 after the server refused
// its batch (Msg 1105) fails the run with the server's words.
TEST_F(RebuildRunTest, AStagingLoadTheServerRefusedFailsTheRun) {
    stub_.WriteScript(Script(AgreeingCounts()));
    clientstandin::StandinFixture clients(
        "[bcp]\nmatch tempdb..sysobjects_t_rb1 in\nmsg 1105 17 2 Can't allocate space in tempdb.\n"
        "[bcp]\n| 30 rows copied.\n");
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.failures, Lines{"tempdb..sysobjects_t_rb1: bcp in failed"});
    EXPECT_TRUE(Has(out.pane, "Error: bcp-in *** tempdb..sysobjects_t_rb1: bcp in reported errors"));
    EXPECT_TRUE(Has(out.pane, "Error: bcp-in *** Can't allocate space in tempdb."));
    EXPECT_EQ(sink.phases.back(), "Process Failed");
}

// A staging load whose bcp never reached the target (FreeTDS's msgno 20009, no server message) names
// the server and the address its entry gives, in the pane and in the run's list of failures.
TEST_F(RebuildRunTest, AStagingLoadThatReachesNoServerNamesItAndItsAddress) {
    const UnreachedAseEntries entries({"TGT"});
    stub_.WriteScript(Script(AgreeingCounts()));
    clientstandin::StandinFixture clients(
        "[bcp]\nmatch tempdb..sysobjects_t_rb1 in\n| Msg 20009, Level 9\n"
        "| Unable to connect: Adaptive Server is unavailable or does not exist (TGT)\nexit 1\n"
        "[bcp]\n| 30 rows copied.\n");
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    const std::string named = entries.Named("TGT") + ": tempdb..sysobjects_t_rb1: bcp in";
    EXPECT_EQ(out.failures, Lines{named + " failed"});
    EXPECT_TRUE(Has(out.pane, "Error: bcp-in *** " + named + " failed (exit code 1)"));
    EXPECT_TRUE(Has(out.pane, "Error: " + named + " failed"));
    EXPECT_EQ(sink.phases.back(), "Process Failed");
}

// Tables whose names hold the words of the servers' notices: the target refuses each one's CREATE
// TABLE, with a change of context among the records, and each refusal is reported and fails the run.
TEST_F(RebuildRunTest, RefusedStatementsOnObjectsNamedLikeNoticesAreReported) {
    const Lines names = {"user_context", "warning_log", "dbcc_history", "rows_being_added", "col_list"};
    std::string columns, refusals;
    int id = 1;
    for (const std::string& name : names) {
        columns += "    row " + name + " | id\tint NOT NULL) | default | dbo | 1 | " +
                   std::to_string(id++) + " | 0 | Datarows\n";
        const std::string why = name == "col_list"
                                    ? "The table col_list names no such column."
                                    : "There is already an object named '" + name + "' in the database.";
        refusals += "  match prefix CREATE TABLE dbo." + name +
                    "\n    error 01000 5701 [Sybase][ASE]Changed "
                    "database context to 'pubs3'.\n    error 42S01 2714 [Sybase][ASE]" +
                    why + "\n  end\n";
    }
    stub_.WriteScript(Script(refusals + AgreeingCounts(),
                             "  match prefix insert tempdb..kvo_temp2_rb1\n    columns VARCHAR(255) | "
                             "VARCHAR(300) | VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30)\n" +
                                 columns + "  end\n"));
    clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(Request(), sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed);
    Lines expected;
    for (const std::string& name : names) {
        const std::string why = name == "col_list"
                                    ? "The table col_list names no such column."
                                    : "There is already an object named '" + name + "' in the database.";
        EXPECT_TRUE(Has(out.pane, "Error:- > " + why)) << name;
        expected.push_back(why);
    }
    EXPECT_EQ(out.failures, expected);
    for (const std::string& l : out.pane) {
        EXPECT_EQ(l.find("Changed database context"), std::string::npos) << l;
        EXPECT_EQ(l.find("Process Complete"), std::string::npos) << l;
    }
}

// Without "Use BCP" the rows go as INSERTs into tables in name order, a child (items) before its
// parent (orders): their foreign key is added after the rows, with the indexes.
TEST_F(RebuildRunTest, ForeignKeysFollowTheRowsWhenTheyGoAsInserts) {
    const std::string source = R"(
  match prefix select user_name(uid),name,id from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255) | INT
    row dbo | items | 16003059
    row dbo | orders | 32003116
  end
  match prefix select user_name(uid),name from sysobjects where type = 'U'
    columns VARCHAR(30) | VARCHAR(255)
    row dbo | items
    row dbo | orders
  end
  match prefix insert tempdb..kvo_temp2_rb1
    columns VARCHAR(255) | VARCHAR(300) | VARCHAR(30) | VARCHAR(30) | INT | INT | INT | VARCHAR(30)
    row items | id\tint NOT NULL, | default | dbo | 1 | 1 | 0 | Datarows
    row items | order_id\tint NULL) | default | dbo | 2 | 2 | 0 | Datarows
    row orders | id\tint NOT NULL) | default | dbo | 1 | 3 | 0 | Datarows
  end
  match regex from sysconstraints\s+where tableid = object_id\('dbo\.items'\) and status &64
    columns VARCHAR(255) | CHAR(1)
    row fk_items_orders | F
  end
  match regex from sysreferences\s+where constrid = object_id\('dbo\.fk_items_orders'\)
    columns INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT
    row 2 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0
  end
  match regex from sysreferences r, sysobjects o\s+where r.constrid = object_id\('dbo\.fk_items_orders'\)
    columns VARCHAR(255) | VARCHAR(30) | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT | INT
    row orders | dbo | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0
  end
  match regex colid = 2\s+and id = object_id\('dbo\.items'\)
    columns VARCHAR(255)
    row order_id
  end
  match regex colid = 1\s+and id = object_id\('dbo\.orders'\)
    columns VARCHAR(255)
    row id
  end
  match prefix select 'colname'=
    columns VARCHAR(255) | CHAR(30) | INT | INT
    row id | int | 1 | 0
  end
  match prefix select * from dbo.items
    columns INT
    row 7
  end
  match prefix select * from dbo.orders
    columns INT
    row 9
  end
  match regex c.status & 128 = 128
    columns VARCHAR(30) | VARCHAR(255)
  end
)";
    stub_.WriteScript(Script("", source));
    clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
    RebuildRequest r = Request();
    r.useBcp = false;
    RecordingSink sink;
    const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
    EXPECT_TRUE(out.completed);
    const Lines target = Target();
    auto first = [&](const std::string& part) {
        return static_cast<size_t>(
            std::find_if(target.begin(), target.end(),
                         [&](const std::string& t) { return t.find(part) != std::string::npos; }) -
            target.begin());
    };
    const size_t key = first("FOREIGN KEY (order_id)");
    ASSERT_LT(key, target.size()) << Crlf(target);
    EXPECT_EQ(target[key], Crlf({"ALTER TABLE dbo.items", "ADD CONSTRAINT fk_items_orders",
                                 "FOREIGN KEY (order_id)", "REFERENCES dbo.orders(id)"}));
    const size_t items = first("insert into dbo.items"), orders = first("insert into dbo.orders");
    ASSERT_LT(items, target.size()) << Crlf(target);
    ASSERT_LT(orders, target.size()) << Crlf(target);
    EXPECT_LT(items, orders) << "tables are filled in name order";
    EXPECT_GT(key, orders) << "the key comes after the parent's rows";
    EXPECT_GT(key, first("CREATE TABLE dbo.orders"));
}

// A rebuild logs in once a side whatever it copies: one table or eleven, their rows as INSERTs,
// the same logins (38 and 45 for one table, 158 and 95 for eleven, before), every statement on them.
TEST_F(RebuildRunTest, OneLoginASideForOneTableOrEleven) {
    auto logins = [&](int tables) {
        std::string ids, names, columns;
        for (int i = 1; i <= tables; ++i) {
            const std::string t = (i < 10 ? "t0" : "t") + std::to_string(i);
            ids += "    row dbo | " + t + " | " + std::to_string(1000 + i) + " | 0 | 0 | 0 | 0\n";
            names += "    row dbo | " + t + "\n";
            columns += "    row " + t + " | id\\tint NOT NULL) | default | dbo | 1 | " + std::to_string(i) +
                       " | 0 | Datarows\n";
        }
        stub_.WriteScript(
            Script("",
                   "  match prefix select user_name(uid),name,id,instrig,updtrig,deltrig,\n"
                   "    columns VARCHAR(30) | VARCHAR(255) | INT | INT | INT | INT | INT\n" +
                       ids +
                       "  end\n"
                       "  match prefix select user_name(uid),name from sysobjects where "
                       "type = 'U'\n"
                       "    columns VARCHAR(30) | VARCHAR(255)\n" +
                       names +
                       "  end\n"
                       "  match prefix insert tempdb..kvo_temp2_rb1\n"
                       "    columns VARCHAR(255) | VARCHAR(300) | VARCHAR(30) | VARCHAR(30) | "
                       "INT | INT | INT | VARCHAR(30)\n" +
                       columns +
                       "  end\n"
                       "  match prefix select 'colname'=\n"
                       "    columns VARCHAR(255) | CHAR(30) | INT | INT\n"
                       "    row id | int | 1 | 0\n"
                       "  end\n"
                       "  match prefix select * from\n"
                       "    columns INT\n"
                       "    row 7\n"
                       "  end\n"));
        stub_.ClearLog();
        clientstandin::StandinFixture clients("[bcp]\n| 30 rows copied.\n");
        RebuildRequest r = Request();
        r.useBcp = false;
        RecordingSink sink;
        const RebuildOutcome out = RunRebuild(r, sink, nullptr, nullptr);
        EXPECT_EQ(std::count(out.pane.begin(), out.pane.end(), "Target Rows: 1"), tables);
        std::map<std::string, int> connects;
        for (const odbcstub::LogEntry& e : stub_.Log())
            if (e.kind == "CONNECT") ++connects[e.connection];
        return connects;
    };
    const std::map<std::string, int> one = logins(1);
    EXPECT_EQ(one, (std::map<std::string, int>{{"SRC", 1}, {"TGT", 1}}));
    EXPECT_EQ(logins(11), one);
}

}  // namespace
