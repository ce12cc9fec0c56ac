// The dashboard on the stub driver playing an ASE server: every panel and display from one refresh,
// the Blocked alarm from data rows only, a zoom, a slow answer with a tick and clicks on the way, and
// a close during a refresh.
#include "monitoring/dashboard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QXYSeries>
#include <fstream>

#include "common/odbc/gridrun.h"
#include "mainwindow/modulekinds.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using adminwindow::Server;

std::string Script(const std::string& pause = "") {
    return R"(
match prefix select 'login'=
  )" + pause + R"(
  columns login VARCHAR(30) | counts INT
  row sa | 12
  row probe | 3
end
match prefix select c.value2
  columns value2 INT
  row 40
end
match prefix select count(*) from master..sysprocesses where suid > 0
  columns countp INT
  row 31
end
match prefix select p.spid,p.blocked
  info 01000 0 [Stub]Deadlock check done.
  info 01000 0 [Stub]Second notice.
  columns spid SMALLINT | blocked SMALLINT
end
match prefix select 'cpu_busy'
  columns name VARCHAR(10) | value INT
  row cpu_busy | 200
  row cpu_idle | 800
  row io_busy | 10
end
match prefix select 'packet_received'
  columns name VARCHAR(20) | value INT
  row packet_errors | 0
  row packet_received | 5000
  row packet_sent | 6000
end
match prefix select 'Parameter'
  columns Parameter CHAR(30) | Run_Value CHAR(90)
  row max memory | 65536
  row procedure cache size | 8192
end
match any
  columns spid SMALLINT | status VARCHAR(12)
  row 11 | running
end
)";
}

class DashboardTest : public adminwindow::WindowFixture {
  protected:
    DashboardTest() : WindowFixture("velmora-dashboard-") {}
    void RegisterKinds() override { RegisterModuleKind(kDashboardKind, CreateDashboard); }
    TFTopMonS* Open() { return dynamic_cast<TFTopMonS*>(form_->OpenModuleWindow(kDashboardKind)); }
    static bool Refreshed(TFTopMonS* w) {
        return PumpUntil([w] { return !w->RunInProgress() && w->Label16->text() != "Last Refresh"; });
    }
};

TEST_F(DashboardTest, OneRefreshFillsPanelsAndDisplays) {
    StartSession(Server::Ase, Script());
    TFTopMonS* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Refreshed(w));  // the first refresh comes a second after opening
    const StringGrid& users = w->Grids[1]->Grid();
    EXPECT_EQ(users.Cells(1, 0), "login");
    EXPECT_EQ(users.Cells(1, 2), "probe");
    // Notices before the title line stay out: no blocked row, no alarm, titles from the columns.
    EXPECT_EQ(w->Grids[4]->Grid().Cells(1, 0), "spid");
    EXPECT_EQ(w->Grids[4]->Grid().Cells(1, 1), "");
    EXPECT_NE(w->Titles[4]->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(w->L3->text().toStdString(), "Configured: 40");
    EXPECT_EQ(w->L4->text().toStdString(), "Used: 31");
    EXPECT_EQ(w->LPCT4->text().toStdString(), "77%");
    EXPECT_NE(w->ProgressBar1->styleSheet().indexOf("red"), -1);
    // The first reading of the counters shows 0 and green bars.
    EXPECT_EQ(w->ResourceLabels[0]->text().toStdString(), "0%");
    // The network counters count from the server's start: the first reading only sets the base.
    EXPECT_EQ(w->Chart3->chart()->series().size(), 0);
    ASSERT_EQ(w->Chart1->chart()->series().size(), 3);
    EXPECT_EQ(w->Chart1->chart()->series()[2]->name().toStdString(), "unused");
    // A zoom refreshes at once and shows the panel enlarged.
    w->GridDblClick(1);
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(w->StringGridZ->Grid().Cells(1, 1), "sa");
    EXPECT_EQ(w->LabelZ->text().toStdString(), "          Top Users");
    w->StringGridZDblClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(w->ZoomPanel(), 0);
    adminwindow::KeepShot(*w, 1200, 700, "dashboard.png");
}

// The resource gauges show how the interval since the last refresh was spent: a server busy for
// the whole interval after weeks of uptime reads 100% busy; after a restart (the counters fell) the
// gauges keep what they showed until the next interval.
TEST_F(DashboardTest, ResourceGaugesShowTheIntervalsShare) {
    auto counters = [](const std::string& busy, const std::string& idle, const std::string& io) {
        std::string script = Script();
        const std::string from = "  row cpu_busy | 200\n  row cpu_idle | 800\n  row io_busy | 10\n";
        const size_t at = script.find(from);
        return script.replace(
            at, from.size(),
            "  row cpu_busy | " + busy + "\n  row cpu_idle | " + idle + "\n  row io_busy | " + io + "\n");
    };
    // Weeks of uptime: the counters are large, the interval small.
    StartSession(Server::Ase, counters("1500000000", "2000000000", "300000000"));
    TFTopMonS* w = Open();
    ASSERT_TRUE(Refreshed(w));
    w->Timer1->stop();
    auto refresh = [&](const std::string& script) {
        stub_->WriteScript(script);
        w->SBRefreshClick();
        return PumpUntil([w] { return !w->RunInProgress(); });
    };
    auto shown = [w] {
        std::vector<std::string> out;
        for (QLabel* l : w->ResourceLabels) out.push_back(l->text().toStdString());
        return out;
    };
    struct Step {
        std::string busy, idle, io;
        std::vector<std::string> labels;
    };
    const std::vector<Step> steps = {
        {"1500000600", "2000000000", "300000000", {"100%", "0%", "0%"}},  // busy the whole interval
        {"1500000900", "2000000200", "300000100", {"50%", "33%", "16%"}},
        {"40", "60", "0", {"50%", "33%", "16%"}},  // restarted: nothing to measure, the gauges stay
        {"70", "120", "10", {"30%", "60%", "10%"}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(refresh(counters(step.busy, step.idle, step.io))) << step.busy;
        EXPECT_EQ(shown(), step.labels) << step.busy;
    }
    EXPECT_NE(w->ResourceBars[0]->styleSheet().indexOf("rgb(0,128,0)"), -1);
    EXPECT_EQ(w->ResourceBars[1]->value(), 60);
}

// The network chart shows what each interval added, never the totals since the server started; a
// restart (a counter that fell) sets a new base and the chart keeps what it showed.
TEST_F(DashboardTest, NetworkChartShowsEachIntervalsGrowth) {
    auto counters = [](const std::string& received, const std::string& sent) {
        std::string script = Script();
        const std::string from = "  row packet_received | 5000\n  row packet_sent | 6000\n";
        return script.replace(script.find(from), from.size(),
                              "  row packet_received | " + received + "\n  row packet_sent | " + sent + "\n");
    };
    StartSession(Server::Ase, counters("900000000", "800000000"));
    TFTopMonS* w = Open();
    ASSERT_TRUE(Refreshed(w));
    w->Timer1->stop();
    auto points = [w] {
        std::vector<std::pair<std::string, double>> out;
        for (QAbstractSeries* s : w->Chart3->chart()->series()) {
            auto* xy = static_cast<QXYSeries*>(s);
            out.push_back({s->name().toStdString(), xy->count() ? xy->at(0).y() : -1});
        }
        return out;
    };
    EXPECT_TRUE(points().empty());
    struct Step {
        std::string received, sent;
        std::vector<std::pair<std::string, double>> shown;
    };
    const std::vector<Step> steps = {
        {"900000600", "800000050", {{"packet_errors", 0}, {"packet_received", 600}, {"packet_sent", 50}}},
        {"900000700", "800000050", {{"packet_errors", 0}, {"packet_received", 100}, {"packet_sent", 0}}},
        {"40", "60", {{"packet_errors", 0}, {"packet_received", 100}, {"packet_sent", 0}}},  // restarted
        {"70", "61", {{"packet_errors", 0}, {"packet_received", 30}, {"packet_sent", 1}}},
    };
    for (const Step& step : steps) {
        stub_->WriteScript(counters(step.received, step.sent));
        w->SBRefreshClick();
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
        EXPECT_EQ(points(), step.shown) << step.received;
    }
}

// A Cancel ends the refresh and the timer runs on, unless the user turned it off (a rate of 0).
TEST_F(DashboardTest, CancelledRefreshKeepsTheTimer) {
    for (const char* rate : {"60", "0"}) {
        stub_.reset();
        StartSession(Server::Ase, Script("sleep 30000"));
        TFTopMonS* w = Open();
        w->ERefRate->setText(rate);
        w->Timer1->stop();
        w->SBRefreshClick();
        ASSERT_TRUE(PumpUntil([this] { return SentStartingWith("select 'login'="); })) << rate;
        w->SBCancelClick();
        ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); })) << rate;
        EXPECT_EQ(w->Label16->text().toStdString(), "Cancelled") << rate;
        EXPECT_EQ(w->Timer1->isActive(), std::string(rate) != "0") << rate;
        if (w->Timer1->isActive()) {
            EXPECT_EQ(w->Timer1->interval(), 60000);
        }
        w->Timer1->stop();
        w->parentWidget()->close();
        ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(10)));
    }
}

// A server that refuses the login: one attempt for the whole refresh, its error shown once, the
// panels stay as they were and no time is claimed for the refresh that did not come.
TEST_F(DashboardTest, ARefusedLoginIsOneAttemptAndKeepsWhatThePanelsShow) {
    StartSession(Server::Ase, Script());
    TFTopMonS* w = Open();
    ASSERT_TRUE(Refreshed(w));
    w->Timer1->stop();
    const QString lastGood = w->Label16->text();
    stub_->WriteScript("connect\n  refuse\n  error 08001 0 [Stub]Server is not answering.\nend\n" + Script());
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBRefreshClick();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    w->Timer1->stop();
    int connects = 0;
    for (const odbcstub::LogEntry& e : stub_->Log()) connects += e.kind == "CONNECT";
    EXPECT_EQ(connects, 1);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(dialogs_.Messages()[0], "Connection Error: Server is not answering.");
    EXPECT_EQ(w->Grids[1]->Grid().Cells(1, 2), "probe");
    EXPECT_EQ(w->L3->text().toStdString(), "Configured: 40");
    EXPECT_NE(w->Label16->text(), lastGood);
    EXPECT_EQ(w->Label16->text().toStdString(), "Refresh failed");
    // The next tick of the same outage adds no box, and the schedule goes on.
    w->Timer1Timer();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    EXPECT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_TRUE(w->Timer1->isActive());
    w->Timer1->stop();
}

// Every panel keeps a width it can be read at: side by side on a wide window, scrolled on a small one.
TEST_F(DashboardTest, PanelsKeepAReadableWidth) {
    StartSession(Server::Ase, Script());
    TFTopMonS w("Dashboard9");
    w.Timer1->stop();
    for (const QSize size : {QSize(1600, 1000), QSize(800, 600)}) {
        w.resize(size);
        w.show();
        QApplication::processEvents();
        std::vector<QWidget*> panels = {w.Panel11, w.Panel12, w.Chart3, w.Chart1};
        for (int n = 1; n <= 6; ++n) panels.push_back(w.Grids[n]);
        for (QWidget* p : panels) {
            EXPECT_TRUE(p->isVisible()) << p->objectName().toStdString();
            EXPECT_GE(p->width(), p->minimumWidth()) << p->objectName().toStdString();
            EXPECT_GE(p->width(), 200) << p->objectName().toStdString() << " at " << size.width();
        }
        // What does not fit scrolls.
        const QScrollArea* scroll = w.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, size.width() < 1000) << size.width();
    }
}

TEST_F(DashboardTest, BadRateKeepsTheIntervalAndSaysSoOnce) {
    StartSession(Server::Ase, Script());
    TFTopMonS* w = Open();
    w->ERefRate->setText("15");
    EXPECT_EQ(w->RefreshSeconds(), 15);
    w->ERefRate->setText("1x");
    w->ERefRate->setText("1xy");
    EXPECT_EQ(w->RefreshSeconds(), 15);
    int told = 0;
    for (const auto& d : dialogs_.Asked()) told += d.text.find("is no refresh rate") != std::string::npos;
    EXPECT_EQ(told, 1);
    w->ERefRate->setText("0");
    EXPECT_FALSE(w->Timer1->isActive());
}

// While a slow answer is awaited a tick starts nothing; clicks run one refresh afterwards; a close
// takes the window once the held statement returns.
TEST_F(DashboardTest, SlowRefreshTickClickAndClose) {
    const std::string release = dir_.path() + "/go";
    StartSession(Server::Ase, Script("hold " + release));
    TFTopMonS* w = Open();
    QPointer<TFTopMonS> alive(w);
    w->Timer1->stop();
    w->SBRefreshClick();
    ASSERT_TRUE(PumpUntil([this] { return SentStartingWith("select 'login'="); }));
    w->Timer1Timer();
    w->SBRefreshClick();
    w->SBRefreshClick();
    EXPECT_FALSE(w->Timer1->isActive());
    std::ofstream(release) << "go";
    ASSERT_TRUE(PumpUntil([this] { return adminwindow::Holding(stub_->Statements(), "select 'login'=").size() == 2; }));
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress(); }));
    QApplication::processEvents();
    EXPECT_EQ(adminwindow::Holding(stub_->Statements(), "select 'login'=").size(), 2u);
    // A close during the next refresh (held again) takes the window once the statement returns.
    std::remove(release.c_str());
    w->SBRefreshClick();
    ASSERT_TRUE(PumpUntil([this] { return adminwindow::Holding(stub_->Statements(), "select 'login'=").size() == 3; }));
    dialogs_.Answer(DialogAnswer::Yes());
    w->parentWidget()->close();
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(alive);
    std::ofstream(release) << "go";
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    ASSERT_TRUE(OdbcGridRun::WaitForAllWorkers(std::chrono::seconds(10)));
}

}  // namespace
