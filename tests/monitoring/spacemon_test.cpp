// The database space monitor on the stub driver playing a SQL Server: databases with several data
// files and one offline, a lost link and its reconnect, the threshold rule, and a close and Cancel
// during a refresh the server holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "common/odbc/gridrun.h"
#include "mainwindow/modulekinds.h"
#include "monitoring/spacemon.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using Lines = std::vector<std::string>;
using adminwindow::Server;

std::string SqlScript(const std::string& finalAnswer) {
    return R"(
match prefix if object_id('tempdb..#space_log')
end
match prefix create table #space_log
  columns open CHAR(1) | dbid INT | crdate VARCHAR(30) | name CHAR(60)
  row Y | 5 | Jan  1 2026 | pubs
  row Y | 6 | Jan  2 2026 | offdb
  row N | 8 | Jan  3 2026 | restoring db
end
match regex insert #space_log select N'offdb'
  error 42000 942 [Stub]Database 'offdb' cannot be opened because it is offline.
end
match prefix insert #space_log
  rowcount 1
end
match prefix select t2.dbname
)" + finalAnswer +
           R"(
end
)";
}

const char* const kRows = R"(
  columns dbname VARCHAR(60) | dbid INT | crdate VARCHAR(30) | Size_MB INT | LogSize_MB INT | Used_MB INT | FullPct INT
  row pubs | 5 | Jan 1 2026 | 100 | 10 | 80 | 80
  row sales | 7 | Jan 1 2026 | 100 | 10 | 79 | 79
)";

class SpaceMonTest : public adminwindow::WindowFixture {
  protected:
    SpaceMonTest() : WindowFixture("velmora-spacemon-") {}
    void RegisterKinds() override { RegisterModuleKind(kHelpDBKind, CreateHelpDB); }
    TFHelpDB* Open() {
        auto* w = dynamic_cast<TFHelpDB*>(form_->OpenModuleWindow(kHelpDBKind));
        if (w) w->FormShow();
        return w;
    }
    static bool Idle(TFHelpDB* w) { return PumpUntil([w] { return !w->RunInProgress(); }); }
};

TEST_F(SpaceMonTest, OfflineDatabaseIsLeftOutAndTheRestShown) {
    StartSession(Server::SqlServer, SqlScript(kRows));
    TFHelpDB* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Idle(w));
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(0, 0), "Sr#");
    EXPECT_EQ(g.Cells(1, 1), "pubs");
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(w->Alert().first, 7);
    EXPECT_TRUE(w->Timer9->isActive());
    EXPECT_EQ(w->Timer9->interval(), 30000);
    // Each database is read on its own: the one that cannot be opened is named in the message and
    // the others are shown.
    const Lines inserts = adminwindow::Holding(stub_->Statements(), "insert #space_log");
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_NE(inserts[0].find("select N'pubs',5,'Jan  1 2026',f.pages,"), std::string::npos);
    EXPECT_EQ(inserts[0].find("offdb"), std::string::npos);
    EXPECT_NE(dialogs_.Last().text.find("offdb: its space could not be read"), std::string::npos);
    // One the server says cannot be opened now is not read, and named.
    EXPECT_NE(dialogs_.Last().text.find("restoring db: not read (offline, restoring"), std::string::npos);
    EXPECT_FALSE(SentHolding("restoring db"));
    // The work table is the connection's own; used pages against what the data files may hold.
    EXPECT_TRUE(SentHolding("from #space_log t2"));
    EXPECT_TRUE(SentHolding("'Full %'=convert(bigint,t2.usedsize)*100/nullif(t2.maxsize,0)"));
    adminwindow::KeepShot(*w, 900, 300, "spacemon.png");
}

TEST_F(SpaceMonTest, LostLinkIsReopenedAtTheNextRefresh) {
    StartSession(Server::SqlServer, SqlScript("  error 08S01 0 [Stub]Communication link failure"));
    TFHelpDB* w = Open();
    ASSERT_TRUE(Idle(w));
    EXPECT_NE(dialogs_.Last().text.find("Communication link failure"), std::string::npos);
    stub_->WriteScript(SqlScript(kRows));
    w->SBRefreshClick();
    ASSERT_TRUE(Idle(w));
    int connects = 0;
    for (const auto& e : stub_->Log()) connects += e.kind == "CONNECT";
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(w->SG1->Grid().Cells(1, 2), "sales");
}

// A blip: the server's link fails the first two refreshes, then it is back. Watching goes on
// through it: the status line says the refresh failed and claims no time, one box tells the outage,
// and the next tick shows the figures (and with them the Full % alert).
TEST_F(SpaceMonTest, WatchingGoesOnThroughAFailedRefresh) {
    StartSession(Server::SqlServer, SqlScript("  error 08S01 0 [Stub]Communication link failure"));
    TFHelpDB* w = Open();
    for (int tick = 0; tick < 2; ++tick) {
        if (tick > 0) w->Timer9Timer();
        ASSERT_TRUE(Idle(w));
        EXPECT_EQ(w->Label5->text().toStdString(), "Refresh failed") << tick;
        EXPECT_TRUE(w->Timer9->isActive()) << tick;
        EXPECT_EQ(w->Alert().first, 0) << tick;
    }
    int linkBoxes = 0;
    for (const std::string& m : dialogs_.Messages()) linkBoxes += m.find("Communication link failure") != std::string::npos;
    EXPECT_EQ(linkBoxes, 1);
    stub_->WriteScript(SqlScript(kRows));
    w->Timer9Timer();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(w->SG1->Grid().Cells(1, 2), "sales");
    EXPECT_EQ(w->Alert().first, 7);
    EXPECT_EQ(w->Label5->text().toStdString().rfind("Last Refresh: ", 0), 0u);
    EXPECT_TRUE(w->Timer9->isActive());
}

// An Oracle tablespace without a free extent is listed at 100 % and offered in the scope list.
TEST_F(SpaceMonTest, AFullOracleTablespaceIsListedAndOffered) {
    StartSession(Server::Oracle, R"(
match prefix SELECT tablespace_name FROM dba_tablespaces
  columns TABLESPACE_NAME VARCHAR(30)
  row SYSTEM
  row USERS
end
match regex FROM dba_data_files
  columns TABLESPACE_NAME VARCHAR(30) | SIZE_MB NUMERIC(10) | FREE_MB NUMERIC(10) | FULL_PCT NUMERIC(10) | MAX_MB NUMERIC(10)
  row SYSTEM | 800 | 120 | 85 | 800
  row USERS | 100 | 0 | 100 | 100
  row SCRATCH | \N | \N | \N | \N
end
)");
    TFHelpDB* w = Open();
    ASSERT_TRUE(Idle(w));
    const StringGrid& g = w->SG1->Grid();
    ASSERT_EQ(g.RowCount(), 4);
    EXPECT_EQ(Trim(g.Cells(1, 2)), "USERS");
    EXPECT_EQ(w->Alert().first, 4);
    EXPECT_TRUE(OverThreshold(g.Cells(4, 2), w->Threshold()));
    // A tablespace whose figures the server does not know shows them as NULL and raises no alert,
    // even with the threshold at 0.
    EXPECT_EQ(Trim(g.Cells(4, 3)), "NULL");
    w->EFull->setText("0");
    EXPECT_TRUE(OverThreshold(g.Cells(4, 2), w->Threshold()));
    EXPECT_FALSE(OverThreshold(g.Cells(4, 3), w->Threshold()));
    w->CBSelectDropDown();
    ASSERT_TRUE(PumpUntil([w] { return w->CBSelect->count() == 3; }));
    EXPECT_GE(w->CBSelect->findText("USERS"), 0);
}

// A refresh given up (its statement ignores the cancel) keeps the connection it runs on; the next
// refresh opens its own rather than send its batches beside it.
TEST_F(SpaceMonTest, TheRefreshAfterOneGivenUpHasAConnectionOfItsOwn) {
    SetRunGiveUpGrace(std::chrono::milliseconds(300));
    const std::string gate = dir_.path() + "/gate";
    StartSession(Server::SqlServer, SqlScript("  hold " + gate + "\n" + std::string(kRows)));
    TFHelpDB* w = Open();
    QPointer<TFHelpDB> alive(w);
    auto finals = [this] { return adminwindow::Holding(stub_->Statements(), "select t2.dbname").size(); };
    auto connects = [this] {
        int n = 0;
        for (const auto& e : stub_->Log()) n += e.kind == "CONNECT";
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return finals() == 1; }));
    w->SBCancelClick();
    ASSERT_TRUE(Idle(w));
    EXPECT_EQ(w->Label5->text().toStdString(), "Cancelled");
    EXPECT_EQ(connects(), 1);
    stub_->WriteScript(SqlScript(kRows));
    w->SBRefreshClick();
    const bool second = PumpUntil([&] { return finals() == 2 && !w->RunInProgress(); });
    std::ofstream(gate) << "go";
    ASSERT_TRUE(second);
    EXPECT_EQ(connects(), 2);
    EXPECT_EQ(Trim(w->SG1->Grid().Cells(1, 2)), "sales");
    w->Timer9->stop();
    w->parentWidget()->close();
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(60)));
    SetRunGiveUpGrace(kRunGiveUpGrace);
}

// A figure at or above the threshold is marked; a NULL figure (a tablespace whose size the server
// does not know) is no figure and never alerts, not even against a threshold of 0.
TEST(SpaceThreshold, AtOrAboveIsMarked) {
    const struct {
        const char* cell;
        std::optional<int> threshold;
        bool over;
    } cases[] = {
        {"80", 80, true},     {"  95", 80, true},  {"79", 80, false},
        {"0", 0, true},       {"NULL", 80, false}, {"NULL", 0, false},
        {" null ", 0, false}, {"", 0, false},      {"80", std::nullopt, false},
        {"80.5", 80, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OverThreshold(c.cell, c.threshold), c.over)
            << "'" << c.cell << "' " << (c.threshold ? *c.threshold : -1);
}

TEST_F(SpaceMonTest, CancelAndCloseDuringARefresh) {
    for (int way = 0; way < 2; ++way) {
        const std::string release = dir_.path() + "/space" + std::to_string(way);
        stub_.reset();
        StartSession(Server::SqlServer, SqlScript(way == 0 ? "  sleep 30000\n" + std::string(kRows)
                                                           : "  hold " + release + "\n" + kRows));
        TFHelpDB* w = Open();
        QPointer<TFHelpDB> alive(w);
        ASSERT_TRUE(PumpUntil([this] { return SentHolding("select t2.dbname"); }));
        // A tick and a click during the refresh start none.
        w->Timer9Timer();
        EXPECT_EQ(adminwindow::Holding(stub_->Statements(), "select t2.dbname").size(), 1u);
        if (way == 0) {
            w->SBCancelClick();
            ASSERT_TRUE(Idle(w));
            EXPECT_EQ(w->Label5->text().toStdString(), "Cancelled");
            w->parentWidget()->close();
        } else {
            dialogs_.Answer(DialogAnswer::Yes());
            w->parentWidget()->close();
            PumpUntil([] { return false; }, std::chrono::milliseconds(200));
            EXPECT_TRUE(alive);
            std::ofstream(release) << "go";
        }
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); })) << way;
        EXPECT_EQ(form_->ModuleWindowCount(), 0);
        ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(10)));
    }
}

// A Cancel ends the refresh, and the automatic refresh goes on: after a first refresh that filled
// the grid, and after one that found no row too. The window keeps its connection, which keeps the
// script it connected with: after a first refresh that found no row the next one is held by a gate
// file taken away in between (a held statement ignores the cancel and is given up after the grace).
TEST_F(SpaceMonTest, CancelledRefreshKeepsTheAutomaticRefresh) {
    SetRunGiveUpGrace(std::chrono::milliseconds(300));
    for (const bool emptyFirst : {false, true}) {
        stub_.reset();
        const std::string gate = dir_.path() + "/answer";
        std::ofstream(gate) << "go";
        StartSession(Server::SqlServer,
                     SqlScript(emptyFirst ? "  hold " + gate + "\n  columns dbname VARCHAR(60)\n"
                                          : "  sleep 30000\n" + std::string(kRows)));
        TFHelpDB* w = Open();
        QPointer<TFHelpDB> alive(w);
        auto sent = [this] { return adminwindow::Holding(stub_->Statements(), "select t2.dbname").size(); };
        size_t before = 0;
        if (emptyFirst) {
            // The first refresh has run and found no row.
            ASSERT_TRUE(PumpUntil([&] { return sent() > 0 && !w->RunInProgress(); }));
            ASSERT_TRUE(w->Timer9->isActive());
            before = sent();
            std::filesystem::remove(gate);
            w->SBRefreshClick();
        }
        ASSERT_TRUE(PumpUntil([&] { return sent() > before; }));
        ASSERT_TRUE(w->RunInProgress()) << emptyFirst;
        w->SBCancelClick();
        ASSERT_TRUE(Idle(w));
        std::ofstream(gate) << "go";
        EXPECT_EQ(w->Label5->text().toStdString(), "Cancelled");
        EXPECT_TRUE(w->Timer9->isActive()) << emptyFirst;
        EXPECT_EQ(w->Timer9->interval(), 30000);
        w->Timer9->stop();
        w->parentWidget()->close();
        ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(60)));
    }
    SetRunGiveUpGrace(kRunGiveUpGrace);
}

}  // namespace
