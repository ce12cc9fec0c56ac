// What the real kvosql leaves when it is stopped between the writes of one batch: a signal, a crash, a
// torn write or a power cut injected at each write in turn (VELMORA_TEST_KVO_STOP). Every table then
// reads whole, the batch in it whole or not at all, and the run that was not stopped is the control.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/process/process.h"
#include "tests/repository/kvofixture.h"
#include "tests/support/testpaths.h"

namespace {

using Lines = std::vector<std::string>;

std::string Dsn(int n) {
    const std::string s = std::to_string(n);
    return "insert into kvo_dsns values(\"s" + s + "\",\"d" + s + "\",\"sa\",\"pw" + s +
           "\",\"DEV\",\"Y\",\"N\",\"\",\"SYBASE\",\"15\",\"h" + s + "\",\"5000\")";
}

class StopTest : public KvoSqlTest {
  protected:
    // kvo_dsns with two rows, t with three, each made in a run of its own.
    void Fill() {
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateKvoDsns();
        CreateTable("t", {"a char(10) null,", "b int null"});
        ASSERT_EQ(Run({Dsn(1), Dsn(2), "go"}).out, Lines{"Rows Affected: 2"});
        ASSERT_EQ(Run({"insert into t values(\"r1\",1)", "insert into t values(\"r2\",2)",
                       "insert into t values(\"r3\",3)", "go"})
                      .out,
                  Lines{"Rows Affected: 3"});
        dsns_ = Run({"select * from kvo_dsns", "go"}).out;
        ASSERT_EQ(dsns_.size(), 4u);
    }

    // Runs the script with a stop at the `at`th write; true when the run was stopped there.
    bool RunStopped(const Lines& lines, long at, const std::string& how) {
        std::ofstream(Path("stop9.sql"), std::ios::binary | std::ios::trunc) << [&] {
            std::string t;
            for (const std::string& l : lines) t += l + "\r\n";
            return t;
        }();
        std::filesystem::remove(Path("stop9.sql.done"));
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/kvosql";
        launch.args = {"velmora.sdb,stop9.sql"};
        launch.workingDir = dir_;
        launch.env = {{"VELMORA_TEST_KVO_STOP", std::to_string(at) + ":" + how}};
        WaitOptions wait;
        wait.timeout = std::chrono::milliseconds(120000);
        const ProcessResult r = RunProcess(launch, wait);
        const bool done = std::filesystem::exists(Path("stop9.sql.done"));
        EXPECT_EQ(r.status.ok(), done) << r.status.message();
        return !done;
    }

    Lines dsns_;
};

const Lines kRowsBefore = {"a~b", "r1~1", "r2~2", "r3~3", "Rows Affected: 3"};
const Lines kRowsAfter = {"a~b", "r1~1", "r2~2", "r3~3", "r4~4", "r5~5", "r6~6", "Rows Affected: 6"};
const Lines kNotFound = {"table not found t", "Rows Affected: 0"};

}  // namespace

TEST_F(StopTest, ABatchStoppedAtAnyWriteReadsWholeOrNotAtAll) {
    struct Statement {
        const char* what;
        Lines script;
        // What t, and u, read before the batch and after it.
        Lines tBefore, tAfter;
        bool makesU;
    } statements[] = {
        {"create table",
         {"create table u (x int null, y char(30) null)", "go"},
         kRowsBefore,
         kRowsBefore,
         true},
        {"drop table", {"drop table t", "go"}, kRowsBefore, kNotFound, false},
        {"an insert of three rows",
         {"insert into t values(\"r4\",4)", "insert into t values(\"r5\",5)",
          "insert into t values(\"r6\",6)", "go"},
         kRowsBefore,
         kRowsAfter,
         false},
    };
    const char* const hows[] = {"term", "kill", "abort", "torn", "power"};
    const Lines uMade = {"x~y", "Rows Affected: 0"};
    const Lines uMissing = {"table not found u", "Rows Affected: 0"};
    for (const Statement& st : statements) {
        for (const char* how : hows) {
            long stops = 0;
            for (long at = 1;; ++at) {
                SCOPED_TRACE(std::string(st.what) + ", " + how + " at write " + std::to_string(at));
                Fill();
                const bool stopped = RunStopped(st.script, at, how);
                // Read by runs that are not stopped: the batch is there whole or not at all.
                const Lines t = Run({"select * from t", "go"}).out;
                const Lines u = Run({"select * from u", "go"}).out;
                const bool after = st.makesU ? u == uMade : t == st.tAfter && t != st.tBefore;
                if (after) {
                    EXPECT_EQ(t, st.tAfter);
                } else {
                    EXPECT_EQ(t, st.tBefore);
                }
                EXPECT_EQ(u, st.makesU && after ? uMade : uMissing);
                EXPECT_EQ(Run({"select * from kvo_dsns", "go"}).out, dsns_);
                EXPECT_FALSE(std::filesystem::exists(Path("velmora.sdb.journal")));
                // The catalogue takes another table, and the batch again when it is not there.
                EXPECT_EQ(Run({"create table v (a int null)", "go"}).out, Lines{"Rows Affected: 1"});
                if (st.makesU && !after) {
                    EXPECT_EQ(Run(st.script).out, Lines{"Rows Affected: 1"});
                }
                if (!stopped) {
                    EXPECT_TRUE(after) << "the run that was not stopped";
                    break;
                }
                ++stops;
                ASSERT_LT(at, 50) << "a run that is never done";
            }
            EXPECT_GE(stops, 2) << st.what << ", " << how;
        }
    }
}

// A run stopped while it finishes the journal a stopped run left finishes it at the next open.
TEST_F(StopTest, AStopWhileTheJournalIsFinishedIsFinishedLater) {
    for (long at = 1; at <= 3; ++at) {
        SCOPED_TRACE("the finishing run stopped at write " + std::to_string(at));
        Fill();
        // The rows written behind the end, the journal marked done, the index record torn.
        ASSERT_TRUE(RunStopped({"insert into t values(\"r4\",4)", "insert into t values(\"r5\",5)",
                                "insert into t values(\"r6\",6)", "go"},
                               4, "torn"));
        ASSERT_TRUE(std::filesystem::exists(Path("velmora.sdb.journal")));
        RunStopped({"select * from t", "go"}, at, "power");
        EXPECT_EQ(Run({"select * from t", "go"}).out, kRowsAfter);
        EXPECT_EQ(Run({"select * from kvo_dsns", "go"}).out, dsns_);
        EXPECT_FALSE(std::filesystem::exists(Path("velmora.sdb.journal")));
    }
}

// A journal that does not read whole (cut, a changed byte, another file's) is dropped: nothing was
// written in place for it.
TEST_F(StopTest, AJournalThatDoesNotReadWholeIsDropped) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
    } cases[] = {
        {"cut inside its batch", [](std::string& j) { j.resize(j.size() - 5); }},
        {"a changed byte", [](std::string& j) { j[j.size() / 2] ^= 0x20; }},
        {"another file's", [](std::string& j) { j[16] ^= 0x01; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill();
        // Stopped before it wrote in place: the journal holds the whole batch, marked done.
        const Lines insert = {"insert into t values(\"r4\",4)", "insert into t values(\"r5\",5)",
                              "insert into t values(\"r6\",6)", "go"};
        ASSERT_TRUE(RunStopped(insert, 4, "kill"));
        std::string journal = ReadFile("velmora.sdb.journal");
        ASSERT_GT(journal.size(), 3u * 254);
        c.change(journal);
        std::ofstream(Path("velmora.sdb.journal"), std::ios::binary | std::ios::trunc) << journal;
        EXPECT_EQ(Run({"select * from t", "go"}).out, kRowsBefore);
        EXPECT_FALSE(std::filesystem::exists(Path("velmora.sdb.journal")));
        EXPECT_EQ(Run(insert).out, Lines{"Rows Affected: 3"});
        EXPECT_EQ(Run({"select * from t", "go"}).out, kRowsAfter);
    }
}
