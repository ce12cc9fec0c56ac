// The main window's query runner against the stub driver: a cancel ends a statement whether the
// server answers it or not, and the user-interface thread keeps running meanwhile.
#include "mainwindow/pumpingrunner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process/workers.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/rescue.h"
#include "tests/support/waitfor.h"

namespace {

using namespace std::chrono_literals;

TEST(PumpingQueryRunnerTest, ACancelEndsTheWaitWhetherTheServerAnswersItOrNot) {
    EnsureQtApp();
    struct Case {
        const char* what;
        bool held;  // the server ignores the cancel
        bool cancel;
        int status;
        std::string lastLine;  // how the last message line begins
    } cases[] = {
        {"ignored cancel", true, true, 1,
         "Error:now: Error-2 Cancelled: the server did not answer the cancel"},
        {"answered cancel", false, true, 1, "Error:now: Error-2 "},
        {"no cancel", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        odbcstub::StubFixture stub;
        const std::string gate = stub.dir() + "/gate";
        stub.WriteScript(c.held     ? "match any\n  hold " + gate + "\n  columns n INT\n  row 1\nend\n"
                         : c.cancel ? "match any\n  sleep 3600000\n  columns n INT\n  row 1\nend\n"
                                    : "match any\n  columns n INT\n  row 1\nend\n");
        std::atomic<bool> cancel{false};
        int pumps = 0;
        int waits = 0;
        PumpingQueryRunner runner(
            [&] {
                ++pumps;
                QCoreApplication::processEvents();
            },
            [&](bool begins) { waits += begins ? 1 : -1; }, &cancel, 300ms);
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&] { cancel = c.cancel; });
        press.start(200);
        MainQueryResult r;
        {
            // A wait for the server that ignores the cancel would wait for this gate.
            Rescue rescue([&] { std::ofstream(gate) << "go"; });
            r = runner.RunQuery(stub.ConnectionString(), "select n", 30, "now");
            EXPECT_TRUE(rescue.Done()) << "the wait outlasted the server's hold";
        }
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(waits, 0);
        if (c.cancel) EXPECT_GT(pumps, 0);
        if (c.lastLine.empty()) {
            EXPECT_EQ(r.lines, StringList{"1"});
        } else {
            ASSERT_FALSE(r.messageLines.empty());
            EXPECT_EQ(r.messageLines.back().rfind(c.lastLine, 0), 0u) << r.messageLines.back();
            // Given up only when the server ignored the cancel.
            EXPECT_EQ(r.messageLines.back().find("did not answer") != std::string::npos, c.held);
        }
        if (c.cancel) {
            EXPECT_TRUE(WaitFor([&] {
                for (const odbcstub::LogEntry& e : stub.Log())
                    if (e.kind == "CANCEL") return true;
                return false;
            }, 60s));
        }
        // The given-up worker ends once the server lets it go, holding nothing of the runner's.
        std::ofstream(gate).put('x');
        EXPECT_TRUE(WaitForWorkerThreads(60s));
    }
}

}  // namespace
