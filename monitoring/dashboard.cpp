#include "monitoring/dashboard.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScatterSeries>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/modulewindow/messagerelay.h"
#include "common/session/clientlogin.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "monitoring/monitorsettings.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace monitoring;

namespace {

using Lines = std::vector<std::string>;

const char* const kPanelWords[] = {"", "Top25Users", "Top25DiskIO", "Top25CpuIO", "Blocked", "Running", "Locks"};

Lines WithoutGo(const Lines& lines) {
    Lines out;
    for (const std::string& l : lines)
        if (UpperCase(Trim(l)) != "GO") out.push_back(l);
    return out;
}

// The client's output as the panels read it: the heading underline goes.
Lines PanelLines(const MonitorRunResult& r) {
    Lines out;
    for (const std::string& l : r.lines)
        if (l.rfind("--", 0) != 0) out.push_back(l);
    return out;
}

bool AnySuspect(const Lines& lines) {
    for (size_t i = 1; i < lines.size(); ++i)
        for (const std::string& f : MonitorFields(lines[i]))
            if (Trim(f) == "SUSPECT") return true;
    return false;
}

}  // namespace

DashboardResult RefreshDashboard(const DashboardRequest& req, WorkerStop& stop) {
    DashboardResult out;
    const MonitorTarget& t = req.target;
    const MonitorServer& s = t.server;
    const bool rep = s.kind == "REP";
    out.rssd = req.rssd;
    auto note = [&](const MonitorRunResult& r) {
        out.errors.insert(out.errors.end(), r.errors.begin(), r.errors.end());
        if (r.cancelled) out.cancelled = true;
        if (r.connectionLost) out.unreachable = true;
    };
    // A server that refuses the login (or is gone) refuses the next query too: one try a refresh.
    auto going = [&] { return !stop.Requested() && !out.unreachable; };
    auto odbc = [&](const Lines& q) {
        MonitorRunResult r = RunMonitorOdbc(t.connectionString, t.loginTimeout, MonitorStatementText(q, s.kind), true,
                                            &stop.odbc, false);
        note(r);
        return r.lines;
    };
    auto client = [&](const Lines& q, bool onRssd) {
        const MonitorRunResult r = RunOnMonitoredServer(t, WithoutGo(q), true, onRssd ? &*out.rssd : nullptr, stop);
        note(r);
        return PanelLines(r);
    };
    if (rep && !out.rssd) {
        const MonitorRunResult answer = RunOnMonitoredServer(t, {kRssdNameCommand}, false, nullptr, stop);
        note(answer);
        if (answer.status == 0) {
            RssdLogin found = ReadRssdLogin(answer.lines, req.dataSrc, req.aseDriver, t.client ? t.client->server : "");
            if (found.ok) out.rssd = found;
            else out.errors.push_back(found.error);
        }
    }
    const std::string rssdDb = out.rssd ? out.rssd->database : "";
    GridFillOptions fill;
    fill.width = [](int chars) { return chars * 8 + 5; };
    fill.trailingBlankRow = rep;
    auto panel = [&](int n) {
        if (!req.checked[n] || !going()) return;
        DashboardPanel& p = out.panels[n];
        Lines lines;
        if (rep) {
            const Lines script = RepPanelScript(n, s, rssdDb);
            if (script.empty() || (n >= 5 && !out.rssd)) return;
            lines = client(script, n >= 5);
            if (n == 1 && !lines.empty()) p.red = lines.size() >= 2;
            if (n == 4 && !lines.empty()) p.red = AnySuspect(lines);
        } else {
            const Lines q = BuildPanelQuery(s, kPanelWords[n]);
            if (q.empty()) return;
            lines = odbc(q);
            // Data rows only: the server's notices are kept apart.
            if (n == 4) p.red = lines.size() >= 2;
        }
        // A panel the server could not be asked for keeps what it shows.
        if (out.unreachable) {
            p.red.reset();
            return;
        }
        p.run = true;
        p.fill = FillMonitorGrid(lines, fill);
    };
    auto value = [&](const Lines& lines, long long& v) {
        if (lines.size() < 2) return false;
        const NameValue nv = ReadNameValue(lines[1]);
        if (!nv.number) {
            out.errors.push_back("'" + Trim(lines[1]) + "' is not a valid integer value");
            return false;
        }
        v = nv.value;
        return true;
    };
    panel(1);
    if (req.checked[7] && going()) {
        const Lines cq = ConfiguredConnectionsQuery(s, rssdDb);
        long long configured = 0, used = 0;
        if (!cq.empty() && value(rep ? client(cq, true) : odbc(cq), configured)) {
            bool ok = true;
            if (rep) {
                const Lines who = client(UsedConnectionsQuery(s), false);
                used = who.size() > 1 ? static_cast<long long>(who.size() - 1) : 0;
            } else {
                ok = going() && value(odbc(UsedConnectionsQuery(s)), used);
            }
            if (ok) out.connections = MakeConnectionGauge(configured, used);
        }
    }
    for (int n = 2; n <= 6; ++n) panel(n);
    const bool counters = s.kind == "SYB" || s.kind == "SQL";
    if (req.checked[10] && counters && going()) {
        const Lines lines = odbc(ResourceQuery());
        for (size_t i = 1; i < lines.size(); ++i) out.resources.push_back(ReadNameValue(lines[i]));
    }
    if (req.checked[9] && counters && going()) {
        const Lines lines = odbc(NetworkQuery());
        if (lines.size() >= 2) {
            out.network.emplace();
            for (size_t i = 1; i < lines.size(); ++i) {
                const NameValue nv = ReadNameValue(lines[i]);
                if (nv.number) out.network->push_back({nv.name, nv.value});
            }
        }
    }
    const Lines mq = MemoryQuery(s);
    if (req.checked[8] && !mq.empty() && going()) {
        const Lines lines = odbc(mq);
        if (lines.size() >= 2) out.memory = MemoryPoints(s, lines);
    }
    if (stop.Requested()) out.cancelled = true;
    return out;
}

namespace {

QToolButton* FlatButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QLabel* WhiteLabel(const QString& text, QWidget* parent, const char* colour = "white") {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QString("color: %1").arg(colour));
    return l;
}

void PaintBar(QProgressBar* bar, bool red) {
    bar->setStyleSheet(red ? "QProgressBar::chunk { background: red; }"
                           : "QProgressBar::chunk { background: rgb(0,128,0); }");
}


}  // namespace

TFTopMonS::TFTopMonS(const std::string& key, QWidget* parent) : ModuleWindow(kDashboardKind, key, parent) {
    setObjectName("FTopMonS");
    setWindowTitle("Dashboard");
    server_ = {Session().TypeCode, StrToIntDef(Session().Version, 0)};
    const bool rep = server_.kind == "REP";
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Everything scrolls: on a small window no panel gets narrower than it can be read at.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("ScrollBox");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Refresh Rate", this));
    ERefRate = new QLineEdit("60", this);
    ERefRate->setObjectName("ERefRate");
    ERefRate->setMaximumWidth(40);
    top->addWidget(ERefRate);
    top->addWidget(new QLabel("Second", this));
    auto* group = new QGroupBox("Monitor", this);
    auto* boxes = new QHBoxLayout(group);
    boxes->setContentsMargins(4, 0, 4, 0);
    struct Box {
        int step;
        const char *rep, *other, *otherHint;
    };
    const Box order[] = {{1, "WhoIsDown", "Users", "Top Users"},     {2, "Sqm", "Disk I/O", "Disk I/O"},
                         {3, "Sqt", "Cpu I/O", "Cpu I/O"},           {4, "Health", "Blocked", "Blocked Processes"},
                         {5, "Partition", "Active", "Active Processes"}, {6, "Queue", "Locks", "Locks"},
                         {7, "Connections", "Connections", "Show Connection Health"},
                         {10, "Resources", "Resources", "Show Resource utilization"},
                         {9, "Network", "Network", "Show Network Health"},
                         {8, "Memory", "Memory", "Show Memory Health"}};
    for (const Box& b : order) {
        auto* c = new QCheckBox(rep ? b.rep : b.other, group);
        c->setObjectName(QString("CheckBox%1").arg(b.step));
        c->setToolTip(rep && b.step <= 6 ? b.rep : b.otherHint);
        c->setChecked(true);
        CheckBoxes[b.step] = c;
        boxes->addWidget(c);
    }
    top->addWidget(group);
    SBRefresh = FlatButton(this, "SBRefresh", "Refresh", "Refresh");
    SBHelp = FlatButton(this, "SBHelp", "Help", "Help");
    SBCancel = FlatButton(this, "SBCancel", "Close", "Close");
    for (QToolButton* b : {SBRefresh, SBHelp, SBCancel}) top->addWidget(b);
    Label15 = new QLabel("Last Refresh", this);
    Label15->hide();
    Label16 = new QLabel("Last Refresh", this);
    Label16->setObjectName("Label16");
    top->addWidget(Label15);
    top->addWidget(Label16);
    top->addStretch();
    bodyLayout->addLayout(top);

    const char* const repTitles[] = {"", "who_is_down", "sqm", "sqt", "health", "partition", "queue"};
    const char* const titles[] = {"", "Top Users", "Top Disk I/O", "Top Cpu I/O", "Blocked Processes",
                                  "Active Processes", "Locks"};
    const char* const fixedColours[] = {"", "olive", "teal", "grey", "aqua", "yellow", "#99b4d1"};
    constexpr int kGridPanelWidth = 220, kGaugeWidth = 260, kChartWidth = 320;
    auto makePanel = [&](int n, QWidget* parent) {
        auto* w = new QWidget(parent);
        w->setMinimumWidth(kGridPanelWidth);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        Titles[n] = new QLabel(QString(10, ' ') + (rep ? repTitles[n] : titles[n]), w);
        Titles[n]->setObjectName(QString("Label%1").arg(n));
        QFont f = Titles[n]->font();
        f.setBold(true);
        Titles[n]->setFont(f);
        Titles[n]->setAutoFillBackground(true);
        Grids[n] = new StringGridView(w);
        Grids[n]->setObjectName(QString("StringGrid%1").arg(n));
        Grids[n]->setToolTip("Press Double click to zoom  (+)");
        Grids[n]->Grid().SetColCount(2);
        Grids[n]->Grid().SetRowCount(2);
        Grids[n]->Grid().SetFixedRows(1);
        Grids[n]->horizontalHeader()->setStyleSheet(QString("background: %1").arg(fixedColours[n]));
        Grids[n]->SetRowSelect(true);
        v->addWidget(Titles[n]);
        v->addWidget(Grids[n], 1);
        connect(Grids[n], &StringGridView::DblClick, this, Guarded([this, n] { GridDblClick(n); }));
        return w;
    };
    auto* tSplit = new QSplitter(Qt::Horizontal, body);
    auto* mSplit = new QSplitter(Qt::Horizontal, body);
    tSplit->setChildrenCollapsible(false);
    mSplit->setChildrenCollapsible(false);
    PanelT = tSplit;
    PanelM = mSplit;
    for (int n = 1; n <= 3; ++n) tSplit->addWidget(makePanel(n, tSplit));
    for (int n = 4; n <= 6; ++n) mSplit->addWidget(makePanel(n, mSplit));
    bodyLayout->addWidget(PanelT, 1);
    bodyLayout->addWidget(PanelM, 1);
    PanelZ = new QWidget(body);
    auto* zl = new QVBoxLayout(PanelZ);
    zl->setContentsMargins(0, 0, 0, 0);
    LabelZ = new QLabel(PanelZ);
    LabelZ->setObjectName("LabelZ");
    QFont zf = LabelZ->font();
    zf.setBold(true);
    LabelZ->setFont(zf);
    LabelZ->setAutoFillBackground(true);
    StringGridZ = new StringGridView(PanelZ);
    StringGridZ->setObjectName("StringGridZ");
    StringGridZ->setToolTip("Press Double click to zoom  (-)");
    StringGridZ->Grid().SetFixedRows(1);
    zl->addWidget(LabelZ);
    zl->addWidget(StringGridZ, 1);
    PanelZ->hide();
    bodyLayout->addWidget(PanelZ, 2);
    connect(StringGridZ, &StringGridView::DblClick, this, Guarded([this] { StringGridZDblClick(); }));

    // The health strip: black panels, white text, yellow titles.
    auto* strip = new QSplitter(Qt::Horizontal, body);
    strip->setFixedHeight(158);
    strip->setChildrenCollapsible(false);
    auto blackPanel = [&](const char* name) {
        auto* p = new QWidget(strip);
        p->setObjectName(name);
        p->setAutoFillBackground(true);
        p->setStyleSheet(QString("QWidget#%1 { background: black; }").arg(name));
        strip->addWidget(p);
        return p;
    };
    Panel11 = blackPanel("Panel11");
    Panel11->setMinimumWidth(kGaugeWidth);
    auto* g1 = new QVBoxLayout(Panel11);
    g1->addWidget(WhiteLabel("Connection Health", Panel11, "yellow"));
    L3 = WhiteLabel("", Panel11);
    L4 = WhiteLabel("", Panel11);
    g1->addWidget(L3);
    g1->addWidget(L4);
    auto* row = new QHBoxLayout;
    row->addWidget(WhiteLabel("0", Panel11));
    ProgressBar1 = new QProgressBar(Panel11);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setFixedWidth(150);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    PaintBar(ProgressBar1, false);
    row->addWidget(ProgressBar1);
    row->addWidget(WhiteLabel("100%", Panel11));
    LPCT4 = WhiteLabel("", Panel11, "yellow");
    row->addWidget(LPCT4);
    g1->addLayout(row);
    g1->addStretch();
    Panel12 = blackPanel("Panel12");
    Panel12->setMinimumWidth(kGaugeWidth);
    auto* g2 = new QGridLayout(Panel12);
    g2->addWidget(WhiteLabel("Resource Health", Panel12, "yellow"), 0, 0, 1, 3);
    const char* const names[] = {"cpu busy", "cpu idle", "io busy"};
    for (int i = 0; i < 3; ++i) {
        g2->addWidget(WhiteLabel(names[i], Panel12), i + 1, 0);
        ResourceLabels[i] = WhiteLabel("", Panel12, "yellow");
        ResourceBars[i] = new QProgressBar(Panel12);
        ResourceBars[i]->setRange(0, 100);
        ResourceBars[i]->setValue(0);
        ResourceBars[i]->setTextVisible(false);
        PaintBar(ResourceBars[i], false);
        g2->addWidget(ResourceBars[i], i + 1, 1);
        g2->addWidget(ResourceLabels[i], i + 1, 2);
    }
    auto chartPanel = [&](const char* name, const char* title) {
        auto* view = new QChartView(strip);
        view->setObjectName(name);
        view->setMinimumWidth(kChartWidth);
        view->chart()->setBackgroundBrush(Qt::black);
        view->chart()->setTitle(title);
        view->chart()->setTitleBrush(Qt::yellow);
        view->chart()->legend()->setLabelColor(Qt::white);
        view->chart()->legend()->setAlignment(Qt::AlignRight);
        QFont small = view->chart()->legend()->font();
        small.setPointSize(7);
        view->chart()->legend()->setFont(small);
        view->chart()->setMargins(QMargins(2, 2, 2, 2));
        strip->addWidget(view);
        return view;
    };
    Chart3 = chartPanel("Chart3", "Network Health");
    Chart1 = chartPanel("Chart1", "Memory Health");
    Panel13 = Chart3;
    Panel14 = Chart1;
    // The charts take the room the gauges leave.
    strip->setStretchFactor(0, 1);
    strip->setStretchFactor(1, 1);
    strip->setStretchFactor(2, 2);
    strip->setStretchFactor(3, 2);
    bodyLayout->addWidget(strip);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // The panels share the screen as the form lays them out.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        tSplit->setMinimumHeight(std::max(80, r.height() / 3 - 150));
        mSplit->setMinimumHeight(std::max(80, r.height() / 3 - 150));
    }
    if (rep) {
        for (int n : {8, 9, 10}) CheckBoxes[n]->setEnabled(false);
        Panel12->hide();
        Panel13->hide();
        Panel14->hide();
    } else if (server_.kind == "ORA") {
        Panel12->hide();
        Panel13->hide();
        CheckBoxes[9]->setEnabled(false);
        CheckBoxes[10]->setEnabled(false);
    } else if (server_.kind == "SQL") {
        Panel14->hide();
        CheckBoxes[8]->setEnabled(false);
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    connect(SBRefresh, &QToolButton::clicked, this, Guarded([this] { SBRefreshClick(); }));
    connect(SBHelp, &QToolButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(SBCancel, &QToolButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(ERefRate, &QLineEdit::textChanged, this, Guarded([this] { ERefRateChange(); }));
    // The first refresh a second after opening.
    Timer1->start(1000);
}

TFTopMonS::~TFTopMonS() = default;

DashboardRequest TFTopMonS::Request() const {
    DashboardRequest r;
    r.target.server = server_;
    r.target.connectionString = Session().ConnStr;
    r.target.loginTimeout = FData ? FData->LoginTimeout : 0;
    if (FData) {
        r.target.client = SessionClientLogin(Session(), *FData);
        r.target.isql = FData->IsqlSlot;
        r.aseDriver = FData->AseDriverSlot;
    }
    if (FParams) r.dataSrc = FParams->MDataSrc;
    r.target.workDir = SessionInstallDir();
    // The key followed by "9", as the client's script; its output beside it.
    r.target.scriptFile = WindowKey() + "9";
    r.target.outputFile = WindowKey() + "9.out";
    for (int n = 1; n <= 10; ++n) r.checked[n] = CheckBoxes[n]->isChecked() && CheckBoxes[n]->isEnabled();
    r.rssd = rssd_;
    return r;
}

void TFTopMonS::StartTimer() {
    if (refreshSeconds_ > 0) Timer1->start(refreshSeconds_ * 1000);
    else Timer1->stop();
}

void TFTopMonS::ERefRateChange() {
    const std::string text = Trim(ERefRate->text().toStdString());
    if (text.empty()) return;
    if (text == "0") {
        refreshSeconds_ = 0;  // no automatic refresh
        Timer1->stop();
        return;
    }
    if (const auto n = ParseRefreshRate(text)) {
        refreshSeconds_ = *n;
        rateWarned_ = false;
        if (Timer1->isActive()) StartTimer();
        return;
    }
    if (!rateWarned_) {
        rateWarned_ = true;
        AppDialogs().ShowMessage("'" + text + "' is no refresh rate in seconds; every " + IntToStr(refreshSeconds_) +
                                 " s stays.");
    }
}

void TFTopMonS::Timer1Timer() {
    if (RunActive() || ClosePending()) return;
    SBRefreshClick();
}

void TFTopMonS::SBRefreshClick() {
    if (RunActive()) {
        refreshWaiting_ = true;
        return;
    }
    Timer1->stop();
    static const char* const kRepHints[] = {"",           "Show Down Threads",  "Show Sqm",
                                            "Show Sqt",   "Show Server Health", "Show Partition",
                                            "Show Queue "};
    for (int n = 1; n <= 6; ++n) {
        const bool on = CheckBoxes[n]->isChecked();
        if (on && server_.kind == "REP") CheckBoxes[n]->setToolTip(kRepHints[n]);
        Grids[n]->setEnabled(on);
        Titles[n]->setEnabled(on);
        if (!on) {
            StringGrid& g = Grids[n]->Grid();
            g.SetRowCount(2);
            for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, 1, "");
        }
    }
    const DashboardRequest req = Request();
    auto work = [req](WorkerStop& stop) { return RefreshDashboard(req, stop); };
    std::string refusal;
    if (!refresh_.Start(*this, "The refresh", work,
                        [this](RunOutcome<DashboardResult>&& o) { ShowResult(std::move(o)); }, &refusal))
        AppDialogs().ShowMessage(refusal);
}

void TFTopMonS::SetRed(QLabel* label, bool red) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, red ? QColor(255, 0, 0) : palette().color(QPalette::Button));
    label->setPalette(p);
}

void TFTopMonS::DrawPoints(QChartView* view, const std::string& title,
                           const std::vector<std::pair<std::string, long long>>& points) {
    QChart* chart = view->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(QString::fromStdString(title));
    for (size_t i = 0; i < points.size(); ++i) {
        auto* series = new QScatterSeries;
        series->setName(QString::fromStdString(points[i].first));
        series->setColor(QColor(QRgb(PointColour(i))));
        series->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        series->setMarkerSize(9);
        series->append(static_cast<qreal>(i), static_cast<qreal>(points[i].second));
        chart->addSeries(series);
    }
    if (!points.empty()) {
        chart->createDefaultAxes();
        for (QAbstractAxis* axis : chart->axes()) axis->setLabelsColor(Qt::white);
    }
}

void TFTopMonS::ShowResult(RunOutcome<DashboardResult>&& outcome) {
    if (outcome.closing) return;
    DashboardResult& r = outcome.result;
    if (!outcome.failure.empty()) r.errors.push_back(outcome.failure);
    if (r.rssd) rssd_ = r.rssd;
    if (outcome.cancelled || r.cancelled) {
        Label16->setText(QString::fromStdString(outcome_.Cancelled().status));
        // The next tick comes as after any refresh (none when the rate is 0).
        refreshWaiting_ = false;
        StartTimer();
        return;
    }
    for (int n = 1; n <= 6; ++n) {
        const DashboardPanel& p = r.panels[n];
        if (!p.run) continue;
        ApplyGridFill(p.fill, Grids[n]->Grid());
        if (zoomPanel_ == n) ApplyGridFill(p.fill, StringGridZ->Grid());
        if (p.red) {
            SetRed(Titles[n], *p.red);
            if (zoomPanel_ == n) SetRed(LabelZ, *p.red);
        }
    }
    if (r.connections) {
        const ConnectionGauge& g = *r.connections;
        L3->setText(QString::fromStdString(g.configuredText));
        L4->setText(QString::fromStdString(g.usedText));
        LPCT4->setText(QString::fromStdString(g.percentText));
        PaintBar(ProgressBar1, g.red);
        ProgressBar1->setRange(0, std::max(g.maximum, 1));
        ProgressBar1->setValue(g.position);
    }
    if (const std::optional<ResourceCounters> now = ReadResourceCounters(r.resources)) {
        const std::optional<ResourceShares> shares = ShareOfInterval(lastResources_, *now);
        const bool first = !lastResources_;
        lastResources_ = now;
        // Without an interval (a restart between two readings) the gauges keep what they showed.
        if (shares || first) {
            const ResourceShares s = shares.value_or(ResourceShares{});
            const int pct[] = {s.cpuBusy, s.cpuIdle, s.ioBusy};
            for (int i = 0; i < 3; ++i) {
                ResourceLabels[i]->setText(QString::fromStdString(IntToStr(pct[i]) + "%"));
                PaintBar(ResourceBars[i], pct[i] > 75);
                ResourceBars[i]->setValue(pct[i]);
            }
        }
    }
    if (r.network) {
        // Each refresh charts what the interval added; the first reading only sets the base, and a
        // restart (a counter that fell) sets a new one.
        const std::optional<NamedCounts> growth = GrowthOfInterval(lastNetwork_, *r.network);
        lastNetwork_ = r.network;
        if (growth) DrawPoints(Chart3, "Network Health", *growth);
    }
    if (r.memory) DrawPoints(Chart1, "Memory Health", *r.memory);
    Label15->show();
    // A refresh with an error claims no time; the box comes once per outage.
    const RefreshOutcome::Shown shown = r.errors.empty() && !r.unreachable
                                            ? outcome_.Done(DateTimeToStr(Now()))
                                            : outcome_.Failed(r.errors);
    Label16->setText(QString::fromStdString(shown.figures ? shown.time : shown.status));
    QPointer<TFTopMonS> alive(this);
    if (!shown.box.empty()) AppDialogs().ShowMessage(MaskSecrets(shown.box, {Session().Password}));
    if (!alive || ClosePending()) return;
    StartTimer();
    if (refreshWaiting_) {
        refreshWaiting_ = false;
        SBRefreshClick();
    }
}

void TFTopMonS::GridDblClick(int panel) {
    zoomPanel_ = panel;
    PanelT->hide();
    PanelM->hide();
    PanelZ->show();
    LabelZ->setText(Titles[panel]->text());
    LabelZ->setPalette(Titles[panel]->palette());
    StringGridZ->horizontalHeader()->setStyleSheet(Grids[panel]->horizontalHeader()->styleSheet());
    SBRefreshClick();
}

void TFTopMonS::StringGridZDblClick() {
    zoomPanel_ = 0;
    PanelZ->hide();
    PanelT->show();
    PanelM->show();
    SBRefreshClick();
}

void TFTopMonS::SBHelpClick() {
    if (!FData) return;
    const Status st = RequestHelpTopic(*FData, scratch_, SessionInstallDir(), "Tools", "Dashboard");
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

void TFTopMonS::SBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

ModuleWindow* CreateDashboard(const std::string& key) { return new TFTopMonS(key); }
