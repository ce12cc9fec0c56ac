#include "monitoring/processmon.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>

#include "common/client/clientoutput.h"
#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsort.h"
#include "common/gridsort/gridsortrun.h"
#include "common/odbc/cellformat.h"
#include "common/modulewindow/messagerelay.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/clientlogin.h"
#include "common/session/datasourcelookup.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/serverwatch.h"
#include "common/text/secrets.h"
#include "monitoring/repactions.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

using namespace monitoring;

namespace {

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(false);
    return b;
}


}  // namespace

TFProcessMon::TFProcessMon(const std::string& key, QWidget* parent) : ModuleWindow(kProcessMonKind, key, parent) {
    setObjectName("FProcessMon");
    setWindowTitle("Processes");
    resize(968, 353);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(new QLabel("Select", Panel1));
    CBProcess = new DropDownComboBox(Panel1);
    CBProcess->setObjectName("CBProcess");
    CBProcess->setEditable(true);
    CBProcess->setMaxVisibleItems(13);
    CBProcess->setInsertPolicy(QComboBox::NoInsert);
    CBProcess->setMinimumWidth(140);
    CBProcess->setEditText("Processes");
    bar->addWidget(CBProcess);
    bar->addWidget(new QLabel("Refresh/Sec ", Panel1));
    ERefRate = new QLineEdit("60", Panel1);
    ERefRate->setObjectName("ERefRate");
    ERefRate->setMaximumWidth(50);
    bar->addWidget(ERefRate);
    SBSqlText = SpeedButton(Panel1, "SBSqlText", "SQL Text", "Show Running SQL Text");
    SBRefresh = SpeedButton(Panel1, "SBRefresh", "Refresh", "Refresh");
    SBKill = SpeedButton(Panel1, "SBKill", "Kill", "Kill Session(s)");
    SBCustomize = SpeedButton(Panel1, "SBCustomize", "Customize", "Customize");
    SBCancel = SpeedButton(Panel1, "SBCancel", "Cancel", "Cancel");
    SBHelp = SpeedButton(Panel1, "SBHelp", "Help", "Help");
    for (QToolButton* b : {SBSqlText, SBRefresh, SBKill, SBCustomize, SBCancel, SBHelp}) bar->addWidget(b);
    LRefresh = new QLabel("Refresh", Panel1);
    LRefresh->setObjectName("LRefresh");
    bar->addWidget(LRefresh);
    LSel = new QLabel(Panel1);
    LSel->setObjectName("LSel");
    LSel->setStyleSheet("color: red; font-weight: bold");
    LSel->hide();
    bar->addWidget(LSel);
    CBUser = new QComboBox(Panel1);
    CBUser->setObjectName("CBUser");
    CBUser->setMinimumWidth(160);
    CBUser->hide();
    bar->addWidget(CBUser);
    bar->addStretch();
    Label3 = new QLabel(Panel1);
    Label3->setObjectName("Label3");
    Label3->setStyleSheet("color: white; background: navy; padding: 2px");
    bar->addWidget(Label3);
    layout->addWidget(Panel1);

    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    SG1->setFont(QFont("Courier New", 9));
    SG1->Grid().SetDefaultRowHeight(18);
    SG1->Grid().SetColCount(2);
    SG1->Grid().SetRowCount(2);
    SG1->Grid().SetFixedRows(1);
    SG1->Grid().SetFixedCols(0);
    SG1->Grid().SetCells(0, 0, "Sr#");
    SG1->SetRowSelect(true);
    SG1->SetRangeSelect(true);
    SG1->SetColSizing(true);
    SG1->OnDrawCell = [this](QPainter* p, const QStyleOptionViewItem& o, int c, int r) {
        return DrawCell(p, o, c, r);
    };
    layout->addWidget(SG1, 1);
    LStatus = new QLabel(this);
    LStatus->setObjectName("LStatus");
    LStatus->setStyleSheet("color: red");
    LStatus->setWordWrap(true);
    LStatus->hide();
    layout->addWidget(LStatus);

    PSqlText = new QWidget(this);
    PSqlText->setObjectName("PSqlText");
    auto* paneLayout = new QVBoxLayout(PSqlText);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    RESqlText = new QPlainTextEdit(PSqlText);
    RESqlText->setObjectName("RESqlText");
    RESqlText->setReadOnly(true);
    RESqlText->setFont(QFont("Courier New", 9));
    RESqlText->setStyleSheet("background: yellow; color: black");
    paneLayout->addWidget(RESqlText);
    PSqlText->setFixedHeight(100);
    PSqlText->hide();
    layout->addWidget(PSqlText);

    Timer26 = new QTimer(this);
    Timer26->setObjectName("Timer26");
    Timer26->setInterval(500);

    pprep = new QMenu(this);
    pprep->setObjectName("pprep");
    QAction** items[] = {&opt1, &opt2, &opt3, &opt4, &opt5};
    for (int i = 0; i < 5; ++i) {
        *items[i] = pprep->addAction(QString());
        (*items[i])->setObjectName(QString("opt%1").arg(i + 1));
        (*items[i])->setEnabled(false);
        (*items[i])->setVisible(false);
    }
    opt4->setText("copy selection with header");
    opt4->setEnabled(true);
    opt4->setVisible(true);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pprep->popup(SG1->viewport()->mapToGlobal(pos)); });
    for (QAction* a : {opt1, opt2, opt3})
        connect(a, &QAction::triggered, this,
                Guarded([this, a] { RunReplicationAction(a->text().toStdString()); }));
    connect(opt4, &QAction::triggered, this, Guarded([this] { opt4Click(); }));
    connect(opt5, &QAction::triggered, this, Guarded([this] { opt5Click(); }));

    // The copy the window opened with: its server, its work files.
    const std::string type = Session().TypeCode;
    server_ = {type, StrToIntDef(Session().Version, 0)};

    CBProcess->OnDropDown = [this] { CBProcessDropDown(); };
    connect(CBProcess, &QComboBox::currentTextChanged, this, Guarded([this] { CBProcessChange(); }));
    connect(CBUser, QOverload<int>::of(&QComboBox::activated), this, Guarded([this] { CBUserChange(); }));
    connect(ERefRate, &QLineEdit::textChanged, this, Guarded([this] { ERefRateChange(); }));
    connect(ERefRate, &QLineEdit::editingFinished, this, Guarded([this] {
                if (Trim(ERefRate->text().toStdString()).empty()) ERefRate->setText("30");
            }));
    connect(Timer26, &QTimer::timeout, this, Guarded([this] { Timer26Timer(); }));
    connect(SBRefresh, &QToolButton::clicked, this, Guarded([this] { SBRefreshClick(); }));
    connect(SBKill, &QToolButton::clicked, this, Guarded([this] { SBKillClick(); }));
    connect(SBSqlText, &QToolButton::clicked, this, Guarded([this] { SBSqlTextClick(); }));
    connect(SBCustomize, &QToolButton::clicked, this, Guarded([this] { SBCustomizeClick(); }));
    connect(SBHelp, &QToolButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(SBCancel, &QToolButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SG1, &StringGridView::CellSelected, this, Guarded([this](int c, int r) { SG1SelectCell(c, r); }));
    connect(SG1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!reselecting_) PickSelection();
    });
    connect(SG1, &StringGridView::DblClick, this, Guarded([this] { SG1DblClick(); }));
    connect(SG1, &StringGridView::KeyPress, this, Guarded([this](const QString& t) {
                if (t.size() == 1 && t[0].unicode() < 128) SG1KeyPress(static_cast<char>(t[0].unicode()));
            }));
    connect(SG1, &StringGridView::MouseDown, this, [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        int c = 0, r = 0;
        SG1->MouseToCell(x, y, c, r);
        GridHeaderMouseDown(SG1->Grid(), r);
        if (r == 0 && c > 0) {
            selectedRow_ = 0;
            selectedCol_ = c;
        }
    });
    connect(SG1, &StringGridView::MouseMove, this, [this](Qt::KeyboardModifiers, int x, int y) {
        int c = 0, r = 0;
        SG1->MouseToCell(x, y, c, r);
        GridHeaderMouseMove(SG1->Grid(), r);
    });
}

TFProcessMon::~TFProcessMon() = default;

void TFProcessMon::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates old, Qt::WindowStates now) {
                    if ((now & Qt::WindowActive) && !(old & Qt::WindowActive)) RunGuarded([this] { FormActivate(); });
                });
    QTimer::singleShot(0, this, Guarded([this] { FormShow(); }));
}

MonitorTarget TFProcessMon::Target() const {
    MonitorTarget t;
    t.server = server_;
    t.connectionString = Session().ConnStr;
    if (dialect_ == "S") t.connectionString += ";database=master";
    t.loginTimeout = FData ? FData->LoginTimeout : 0;
    if (FData) {
        t.client = SessionClientLogin(Session(), *FData);
        t.isql = FData->IsqlSlot;
    }
    t.workDir = SessionInstallDir();
    t.scriptFile = WorkSqlFile();
    t.outputFile = WorkOutFile();
    return t;
}

void TFProcessMon::SetMonitorBusy(const std::string& word) {
    const bool busy = word != "D";
    // Cancel stays live: it stops the run.
    for (QWidget* w : Panel1->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != SBCancel && w != Label3 && w != LRefresh) w->setEnabled(!busy);
    CBProcess->setStyleSheet(busy ? "QComboBox { background: red; }" : QString());
    if (!busy) {
        SBKill->setEnabled(killView_ && SessionOfRow(0).has_value());
        SBSqlText->setEnabled(server_.kind != "REP");
        SBCustomize->setEnabled(server_.kind != "REP");
    }
}

void TFProcessMon::StartTimer() {
    if (!autoRefresh_) return;
    Timer26->start(refreshSeconds_ * 1000);
}

void TFProcessMon::ShowErrors(const std::vector<std::string>& errors) {
    if (errors.empty()) return;
    std::string text;
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    AppDialogs().ShowMessage(MaskSecrets(text, {Session().Password}));
}

void TFProcessMon::ShowRefreshErrors(const std::vector<std::string>& errors) {
    std::string text;
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    // The same error at every tick stays one line; a new one replaces it.
    const QString shown = QString::fromStdString(MaskSecrets(text, {Session().Password}));
    if (LStatus->text() != shown) LStatus->setText(shown);
    LStatus->setVisible(!text.empty());
}

void TFProcessMon::FormShow() {
    localHost_ = ReadLocalHostIdentity();
    maxConnections_ = 0;
    RESqlText->clear();
    ReloadSession();
    server_ = {Session().TypeCode, StrToIntDef(Session().Version, 0)};
    dialect_ = server_.kind == "SQL" ? "M" : server_.kind == "ORA" ? "O" : "S";
    const bool rep = server_.kind == "REP";
    SBSqlText->setEnabled(!rep);
    SBKill->setEnabled(!rep);
    SBCustomize->setEnabled(!rep);
    if (rep) {
        const QSignalBlocker block(CBProcess);
        CBProcess->setEditText("who_is_down");
    }
    if (const auto rate = ReadRefreshRateFile(SessionInstallDir())) ERefRate->setText(QString::fromStdString(*rate));
    if (const auto n = ParseRefreshRate(ERefRate->text().toStdString())) refreshSeconds_ = *n;

    const MonitorTarget target = Target();
    const std::vector<std::string> limit = ConnectionLimitQuery(server_);
    const StringList dataSrc = FParams ? FParams->MDataSrc : StringList();
    const std::string aseDriver = FData ? FData->AseDriverSlot : std::string();
    auto work = [target, limit, dataSrc, aseDriver](WorkerStop& stop) {
        OpenResult r;
        std::vector<std::string> query = limit;
        const RssdLogin* rssd = nullptr;
        if (target.server.kind == "REP") {
            // The RSSD first: the Replication Server names it, its registered entry gives the login.
            const MonitorRunResult answer = RunOnMonitoredServer(target, {kRssdNameCommand}, false, nullptr, stop);
            if (answer.status != 0) {
                r.errors = answer.errors;
                return r;
            }
            r.rssd = ReadRssdLogin(answer.lines, dataSrc, aseDriver, target.client ? target.client->server : "");
            if (!r.rssd->ok) {
                r.errors.push_back(r.rssd->error);
                return r;
            }
            query = RssdLimitQuery(r.rssd->database);
            if (query.empty()) {
                r.errors.push_back("'" + r.rssd->database + "' is no database name");
                return r;
            }
            rssd = &*r.rssd;
        }
        if (query.empty() || stop.Requested()) return r;
        const MonitorRunResult run = RunOnMonitoredServer(target, query, false, rssd, stop);
        r.errors = run.errors;
        for (const std::string& line : run.lines) {
            if (Trim(line).empty()) continue;
            if (!TryStrToInt(Trim(line), r.maxConnections)) {
                r.limitError = "Error: '" + Trim(line) + "' is not a valid integer value";
                r.maxConnections = 0;
            }
            break;
        }
        return r;
    };
    std::string refusal;
    SetMonitorBusy("E");
    if (!open_.Start(*this, "The refresh", work, [this](RunOutcome<OpenResult>&& o) { ShowOpen(std::move(o)); },
                     &refusal)) {
        SetMonitorBusy("D");
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::ShowOpen(RunOutcome<OpenResult>&& outcome) {
    SetMonitorBusy("D");
    if (outcome.closing) return;
    if (!outcome.failure.empty()) outcome.result.errors.push_back(outcome.failure);
    if (outcome.cancelled) {
        LRefresh->setText("Cancelled");
        StartTimer();
        return;
    }
    OpenResult& r = outcome.result;
    std::vector<std::string> errors = r.errors;
    if (!r.limitError.empty()) errors.push_back(r.limitError);
    ShowRefreshErrors(errors);
    maxConnections_ = r.maxConnections;
    if (r.rssd && r.rssd->ok) rssd_ = r.rssd;
    RunView(CBProcess->currentText().toStdString());
}

void TFProcessMon::FormActivate() {
    // Once the first view is in, an activation shows the view afresh (on the window's own server).
    if (shownView_.empty() || RunActive() || ClosePending()) return;
    RunView(CBProcess->currentText().toStdString());
    SG1->viewport()->update();
}

void TFProcessMon::CBProcessDropDown() {
    if (const auto n = ParseRefreshRate(ERefRate->text().toStdString())) refreshSeconds_ = *n;
    if (Timer26->isActive()) StartTimer();
    const QString text = CBProcess->currentText();
    const QSignalBlocker block(CBProcess);
    CBProcess->clear();
    std::vector<std::string> names = ProcessViewNames(server_);
    // The box keeps its items sorted.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
    AddItems(CBProcess, names);
    CBProcess->setCurrentIndex(-1);
    CBProcess->setEditText(text);
}

void TFProcessMon::CBProcessChange() {
    const std::string view = CBProcess->currentText().toStdString();
    CBUser->hide();
    LSel->hide();
    autoRefresh_ = true;
    sqlTextAllowed_ = false;
    showplanAllowed_ = false;
    topLimit_ = view.find("Top") != std::string::npos;
    orderClause_ = "order by 1";
    const bool rep = server_.kind == "REP";
    if (view == "Processes" || view == "Running" || view == "Blocked") {
        chosenName_.clear();
        killView_ = !rep;
        sqlTextAllowed_ = showplanAllowed_ = true;
        RunView(view);
    } else if (view == "DBProcesses" || view == "UserProcesses" || view == "sqmDB" || view == "sqtDB") {
        Timer26->stop();
        CBUser->clear();
        CBUser->show();
        if (view == "DBProcesses" || view == "UserProcesses") {
            LSel->setText(view == "DBProcesses" ? "Select Database" : "Select User");
            LSel->show();
            killView_ = !rep;
            sqlTextAllowed_ = showplanAllowed_ = true;
        } else {
            killView_ = false;
        }
        FillChoices(view);
    } else if (view == "Locks" || view == "Top25Users" || view == "LongRunning" || view == "Phantom") {
        chosenName_.clear();
        killView_ = false;
        RunView(view);
    } else if (view == "Top25DiskIO" || view == "Top25CpuIO") {
        chosenName_.clear();
        killView_ = !rep;
        RunView(view);
    } else if (rep) {
        chosenName_.clear();
        killView_ = false;
        RunView(view);
    }
    SG1->Grid().SetFixedRows(1);
}

void TFProcessMon::FillChoices(const std::string& view) {
    const std::vector<std::string> query = ChoiceListQuery(server_, view);
    if (query.empty()) return;
    const MonitorTarget target = Target();
    auto work = [target, query](WorkerStop& stop) { return RunOnMonitoredServer(target, query, false, nullptr, stop); };
    const MonitorServer server = server_;
    auto done = [this, view, server](RunOutcome<MonitorRunResult>&& o) {
        SetMonitorBusy("D");
        if (o.closing || o.cancelled) return;
        // A list for a view no longer chosen is dropped.
        if (CBProcess->currentText().toStdString() != view) return;
        ShowErrors(o.result.errors);
        AddItems(CBUser, ChoiceListItems(server, view, o.result.lines, o.result.nulls));
        CBUser->setCurrentIndex(-1);
    };
    std::string refusal;
    SetMonitorBusy("E");
    if (!list_.Start(*this, "The list", work, done, &refusal)) {
        SetMonitorBusy("D");
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::CBUserChange() {
    if (CBUser->currentIndex() < 0) return;
    chosenName_ = CBUser->currentText().toStdString();
    if (chosenName_.empty()) return;
    // A view filtered on a chosen name is not refreshed by the timer.
    autoRefresh_ = false;
    RunView(CBProcess->currentText().toStdString());
}

void TFProcessMon::TakeCaptureSettings() {
    if (auto c = ::TakeCaptureSettings(SessionInstallDir(), server_.kind)) capture_ = *c;
}

void TFProcessMon::RunView(const std::string& view) {
    if (RunActive()) {
        refreshWaiting_ = true;
        return;
    }
    Timer26->stop();
    for (QAction* a : {opt1, opt2, opt3}) {
        a->setText(QString());
        a->setEnabled(false);
        a->setVisible(false);
    }
    const std::string started = DateTimeToStr(Now());
    std::optional<std::vector<std::string>> custom;
    if (IsSessionView(view) || view == "Blocked") {
        TakeCaptureSettings();
        std::vector<std::string> skipped;
        custom = BuildCustomQuery(ReadColumnList(SessionInstallDir(), server_.kind), server_, view, &skipped);
        if (!skipped.empty() && !columnListWarned_) {
            columnListWarned_ = true;
            AppDialogs().ShowMessage("Column list lines left out (three items wanted, the width a number):\n" +
                                     skipped.front());
        }
    }
    const ViewQuery q = BuildViewQuery(server_, view, chosenName_, orderClause_, custom);
    showplanAllowed_ = q.showplanAllowed;
    if (!q.run) {
        if (!q.refusal.empty()) AppDialogs().ShowMessage(q.refusal);
        StartTimer();
        return;
    }
    lastQuery_ = q.lines;
    const MonitorTarget target = Target();
    GridFillOptions fill;
    fill.ruleLine = server_.kind == "REP";
    fill.topLimit = topLimit_ ? 26 : 0;
    if (server_.kind == "REP" && (view == "sqmDB" || view == "sqtDB")) {
        const std::string name = chosenName_;
        fill.keep = [name](const std::string& line) { return line.find(name) != std::string::npos; };
    }
    if (server_.kind == "SYB" && server_.version >= 125 && !localHost_.address.empty()) {
        const LocalHostIdentity me = localHost_;
        fill.rewrite = [me](const std::vector<std::string>& headings, std::vector<std::string>& fields) {
            const auto host = std::find(headings.begin(), headings.end(), "host");
            const auto ip = std::find(headings.begin(), headings.end(), "ipaddr");
            if (host == headings.end() || ip == headings.end()) return;
            const size_t h = host - headings.begin(), i = ip - headings.begin();
            if (i < fields.size() && h < fields.size() && Trim(fields[i]) == me.address) fields[h] = me.name;
        };
    }
    const std::vector<std::string> lines = q.lines;
    // Read ahead of the view: a row's session that started after this read is no session of it.
    const std::vector<std::string> sessionRead = KillTargetsSql(server_.kind, server_.version, "spid > 0");
    // The count against the limit is of user sessions, which the view's rows do not tell apart.
    const std::vector<std::string> sessions =
        maxConnections_ > 0 && view == "Processes" ? UserSessionCountSql(server_.kind, server_.version)
                                                   : std::vector<std::string>();
    auto work = [target, lines, fill, sessionRead, sessions](WorkerStop& stop) {
        ViewResult r;
        if (!sessionRead.empty()) {
            // Without it the view still shows; only a kill is refused.
            const MonitorRunResult read = RunOnMonitoredServer(target, sessionRead, false, nullptr, stop);
            r.sessionsRead = read.errors.empty() && !read.cancelled;
            if (r.sessionsRead)
                for (const std::vector<std::string>& cells : read.cells) r.sessions.push_back(KillTargetOf(cells));
        }
        r.run = RunOnMonitoredServer(target, lines, true, nullptr, stop);
        r.fill = FillMonitorGrid(r.run.lines, fill, &r.run.cells);
        if (!sessions.empty() && r.run.errors.empty() && !stop.Requested()) {
            const MonitorRunResult count = RunOnMonitoredServer(target, sessions, true, nullptr, stop);
            long long n = 0;
            if (count.errors.empty() && count.lines.size() >= 2 && ParseIntegerText(Trim(count.lines[1]), n))
                r.userSessions = n;
        }
        return r;
    };
    std::string refusal;
    SetMonitorBusy("E");
    if (!view_.Start(
            *this, "The refresh", work,
            [this, view, started](RunOutcome<ViewResult>&& o) { ShowView(view, started, std::move(o)); },
            &refusal)) {
        SetMonitorBusy("D");
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::ShowView(const std::string& view, const std::string& started,
                            RunOutcome<ViewResult>&& outcome) {
    SetMonitorBusy("D");
    if (outcome.closing) return;
    if (outcome.cancelled) {
        LRefresh->setText(QString::fromStdString(outcome_.Cancelled().status));
        StartTimer();
        return;
    }
    if (!outcome.failure.empty()) outcome.result.run.errors.push_back(outcome.failure);
    const bool failed = !outcome.result.run.errors.empty();
    // The errors stay in the window's own status line (ShowRefreshErrors), never in a box.
    const RefreshOutcome::Shown shown =
        failed ? outcome_.Failed(outcome.result.run.errors) : outcome_.Done(started);
    // A result for a view no longer chosen is dropped.
    if (CBProcess->currentText().toStdString() == view) {
        ApplyGridFill(outcome.result.fill, SG1->Grid());
        listedSessions_.clear();
        for (const KillTarget& t : outcome.result.sessions) listedSessions_[t.session] = t;
        sessionsRead_ = outcome.result.sessionsRead;
        shownView_ = view;
        LRefresh->setText(QString::fromStdString(shown.status));
        if (!shown.figures) {
            // No count of a refresh that did not come; the picks wait for the next one.
            Label3->clear();
            reselecting_ = true;
            SG1->clearSelection();
            reselecting_ = false;
            if (selectedRow_ > 0) selectedRow_ = -1;
        } else {
            const bool limit = view == "who" || (view == "Processes" && outcome.result.userSessions);
            Label3->setText(QString::fromStdString(
                CountLabelText(outcome.result.userSessions.value_or(outcome.result.fill.total), maxConnections_,
                               limit)));
            SelectPicked();
        }
        SetMonitorBusy("D");
    }
    ShowRefreshErrors(outcome.result.run.errors);
    if (ClosePending()) return;
    StartTimer();
    if (refreshWaiting_) {
        refreshWaiting_ = false;
        RunView(CBProcess->currentText().toStdString());
        return;
    }
    if (sqlTextShown_ && sqlTextAllowed_) Capture(true, capture_.showplanFlag == "Y" && showplanAllowed_);
    else if (capture_.showplanFlag == "Y" && showplanAllowed_) Capture(false, true);
}

void TFProcessMon::Timer26Timer() {
    if (RunActive() || ClosePending()) return;
    RunView(CBProcess->currentText().toStdString());
}

void TFProcessMon::ERefRateChange() {
    const std::string text = ERefRate->text().toStdString();
    if (Trim(text).empty()) return;  // being typed; an edit left empty becomes "30"
    const auto n = ParseRefreshRate(text);
    if (!n) {
        ERefRate->setText("30");
        return;
    }
    refreshSeconds_ = *n;
    const Status st = WriteRefreshRateFile(SessionInstallDir(), Trim(text));
    if (!st.ok() && !rateWarned_) {
        rateWarned_ = true;
        AppDialogs().ShowMessage(st.message());
    }
}

void TFProcessMon::SBRefreshClick() {
    if (Trim(ERefRate->text().toStdString()).empty()) ERefRate->setText("30");
    if (const auto n = ParseRefreshRate(ERefRate->text().toStdString())) refreshSeconds_ = *n;
    RunView(CBProcess->currentText().toStdString());
}

std::optional<SessionRef> TFProcessMon::SessionOfRow(int row) const {
    const StringGrid& g = SG1->Grid();
    std::vector<std::string> headings;
    for (int c = 1; c < g.ColCount(); ++c) headings.push_back(g.Cells(c, 0));
    const SessionColumns cols = FindSessionColumns(headings, server_.kind);
    if (cols.session == 0 || row >= g.RowCount()) return std::nullopt;
    auto cell = [&](int col) { return col ? Trim(g.Cells(col, row)) : std::string(); };
    SessionRef s{cell(cols.session), cell(cols.serial), cell(cols.login), cell(cols.host)};
    // The session of that number when the list was read, where the row shows it as that session.
    if (const auto listed = listedSessions_.find(s.session);
        listed != listedSessions_.end() && (s.login.empty() || s.login == listed->second.login) &&
        (s.host.empty() || s.host == listed->second.host))
        s.started = listed->second.started;
    return s;
}

void TFProcessMon::PickSelection() {
    picked_.clear();
    for (int r : SelectedRows())
        if (const auto s = SessionOfRow(r);
            s && !s->session.empty() && std::find(picked_.begin(), picked_.end(), *s) == picked_.end())
            picked_.push_back(*s);
}

void TFProcessMon::SelectPicked() {
    // The rows were rewritten in place, in the server's new order: a row number now names whoever
    // came there.
    reselecting_ = true;
    SG1->clearSelection();
    std::vector<SessionRef> found;
    int currentRow = 0;
    for (int r = 1; r < SG1->Grid().RowCount(); ++r) {
        const auto s = SessionOfRow(r);
        if (!s || s->session.empty()) continue;
        if (current_ && *s == *current_) currentRow = r;
        if (std::find(picked_.begin(), picked_.end(), *s) == picked_.end()) continue;
        found.push_back(*s);
        SG1->selectionModel()->select(SG1->model()->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    reselecting_ = false;
    picked_ = found;
    if (currentRow == 0) current_.reset();
    if (selectedRow_ != 0) selectedRow_ = currentRow > 0 ? currentRow : -1;
}

void TFProcessMon::SBKillClick() {
    if (RunActive()) return;
    // No refresh while the confirmations are open: the sessions asked about are the ones killed.
    const bool timerWasOn = Timer26->isActive();
    Timer26->stop();
    auto keepTimer = [this, timerWasOn] {
        if (timerWasOn) Timer26->start();
    };
    // The sessions picked, by their keys.
    std::vector<SessionRef> sessions = picked_;
    if (sessions.empty() && current_ && !current_->session.empty()) sessions.push_back(*current_);
    if (Session().ConfirmAction == "Y" &&
        AppDialogs().MessageBox("Are you sure execute query ?", "Confirm Action Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes)
        return keepTimer();
    std::vector<std::string> refused;
    std::vector<KillTarget> targets;
    for (const SessionRef& s : sessions) {
        const std::string session = Trim(s.session), serial = Trim(s.serial);
        if (!IsSessionNumber(session) || (server_.kind == "ORA" && !IsSessionNumber(serial))) {
            refused.push_back(server_.kind == "ORA" ? session + "," + serial : session);
            continue;
        }
        targets.push_back({session, serial, Trim(s.login), Trim(s.host), s.started});
    }
    if (!refused.empty()) {
        std::string text = "These are no session numbers and are not killed:";
        for (const std::string& r : refused) text += "\n" + r;
        AppDialogs().ShowMessage(text);
    }
    if (targets.empty()) return keepTimer();
    if (server_.kind != "ORA" && !sessionsRead_) {
        AppDialogs().ShowMessage("The sessions' starts could not be read with the list, so no row names one "
                                 "session for sure: refresh, pick again and kill then. Nothing was killed.");
        return keepTimer();
    }
    // Oracle's serial number names one session only; elsewhere the login, host and start of each
    // number are read now, shown in the confirmation and checked again by the kill.
    const std::string condition = [&] {
        std::string list;
        for (const KillTarget& t : targets) list += (list.empty() ? "" : ",") + t.session;
        return "spid in (" + list + ")";
    }();
    const std::vector<std::string> read = KillTargetsSql(server_.kind, server_.version, condition);
    if (read.empty()) return ConfirmKill(targets, timerWasOn);
    const MonitorTarget target = Target();
    auto work = [target, read](WorkerStop& stop) {
        return std::vector<MonitorRunResult>{RunOnMonitoredServer(target, read, false, nullptr, stop)};
    };
    auto done = [this, targets, timerWasOn](RunOutcome<std::vector<MonitorRunResult>>&& o) {
        SetMonitorBusy("D");
        if (o.closing) return;
        const auto restart = [this, timerWasOn] {
            if (timerWasOn) Timer26->start();
        };
        if (o.cancelled || o.result.empty() || !o.result[0].errors.empty() || !o.failure.empty()) {
            std::vector<std::string> report =
                o.result.empty() ? std::vector<std::string>{} : o.result[0].errors;
            if (!o.failure.empty()) report.push_back(o.failure);
            QPointer<TFProcessMon> alive(this);
            ShowErrors(report);
            if (alive) restart();
            return;
        }
        const PickedSessionCheck check = CheckPickedSessions(targets, o.result[0].cells);
        const std::vector<KillTarget>& found = check.found;
        std::string ended;
        for (const std::string& session : check.ended) ended += "\n" + session;
        QPointer<TFProcessMon> alive(this);
        if (!ended.empty())
            AppDialogs().ShowMessage("These sessions have ended and are not killed:" + ended);
        if (!alive) return;
        if (found.empty()) return restart();
        ConfirmKill(found, timerWasOn);
    };
    std::string refusal;
    SetMonitorBusy("E");
    if (!kill_.Start(*this, "The kill", work, done, &refusal)) {
        SetMonitorBusy("D");
        keepTimer();
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::ConfirmKill(const std::vector<KillTarget>& targets, bool timerWasOn) {
    auto keepTimer = [this, timerWasOn] {
        if (timerWasOn) Timer26->start();
    };
    std::vector<std::vector<std::string>> statements;
    std::string text;
    for (const KillTarget& t : targets) {
        statements.push_back(CheckedKillSql(server_.kind, server_.version, t, KillChanged::Fail));
        text += (text.empty() ? "" : "\n") + KillTargetText(server_.kind, t);
    }
    if (AppDialogs().MessageDlg(text, MsgDlgType::Confirmation, dlg::kYesNo) != DialogButton::Yes)
        return keepTimer();
    // What an error is reported against: the kill as the confirmation named it.
    std::vector<std::string> shown;
    for (size_t i = 0; i < targets.size(); ++i)
        shown.push_back(server_.kind == "ORA" ? statements[i].front() : "kill " + targets[i].session);
    const MonitorTarget target = Target();
    auto work = [target, statements](WorkerStop& stop) {
        std::vector<MonitorRunResult> results;
        for (const std::vector<std::string>& st : statements) {
            if (stop.Requested()) break;
            results.push_back(RunOnMonitoredServer(target, st, false, nullptr, stop));
        }
        return results;
    };
    auto done = [this, shown](RunOutcome<std::vector<MonitorRunResult>>&& o) {
        SetMonitorBusy("D");
        if (o.closing) return;
        std::vector<std::string> report;
        for (size_t i = 0; i < o.result.size(); ++i) {
            const MonitorRunResult& r = o.result[i];
            if (r.errors.empty()) continue;
            for (const std::string& e : r.errors) report.push_back(shown[i] + ": " + e);
        }
        if (!o.failure.empty()) report.push_back(o.failure);
        QPointer<TFProcessMon> alive(this);
        ShowErrors(report);
        if (!alive || ClosePending()) return;
        RunView(CBProcess->currentText().toStdString());
    };
    std::string refusal;
    SetMonitorBusy("E");
    if (!kill_.Start(*this, "The kill", work, done, &refusal)) {
        SetMonitorBusy("D");
        StartTimer();
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::SBSqlTextClick() {
    if (!sqlTextShown_) {
        sqlTextShown_ = true;
        PSqlText->show();
        const std::string view = CBProcess->currentText().toStdString();
        sqlTextAllowed_ = !(view == "Locks" || view == "LongRunning" || view == "Phantom");
        Capture(true, false);
    } else {
        sqlTextShown_ = false;
        PSqlText->hide();
    }
}

void TFProcessMon::Capture(bool sqlText, bool showplan) {
    if (RunActive()) return;
    // The session picked last, wherever the refresh put its row.
    const std::optional<SessionRef> session = current_;
    if (selectedRow_ < 1 || !session || session->session.empty()) return;
    const std::vector<std::string> textQuery = sqlText ? SqlTextQuery(server_, session->session) : std::vector<std::string>{};
    const std::vector<std::string> planQuery = showplan ? ShowplanQuery(server_, session->session) : std::vector<std::string>{};
    if (textQuery.empty() && planQuery.empty()) return;
    if (sqlText) RESqlText->clear();
    const MonitorTarget target = Target();
    auto work = [target, textQuery, planQuery](WorkerStop& stop) {
        CaptureResult r;
        if (!textQuery.empty()) r.text = RunOnMonitoredServer(target, textQuery, false, nullptr, stop);
        if (!planQuery.empty() && !stop.Requested())
            r.showplan = RunOnMonitoredServer(target, planQuery, false, nullptr, stop);
        return r;
    };
    const SessionRef ref = *session;
    std::string refusal;
    Timer26->stop();
    SetMonitorBusy("E");
    if (!capture_run_.Start(
            *this, "The capture", work,
            [this, ref, sqlText, showplan](RunOutcome<CaptureResult>&& o) {
                ShowCapture(ref, std::move(o), sqlText, showplan);
            },
            &refusal)) {
        SetMonitorBusy("D");
        StartTimer();
    }
}

void TFProcessMon::ShowCapture(const SessionRef& session, RunOutcome<CaptureResult>&& outcome, bool sqlText,
                               bool showplan) {
    SetMonitorBusy("D");
    if (outcome.closing) return;
    const std::string stamp = DateTimeToStr(Now());
    std::vector<std::string> errors = outcome.result.text.errors;
    if (!outcome.failure.empty()) errors.push_back(outcome.failure);
    if (sqlText && !outcome.cancelled) {
        const bool log = capture_.sqlTextFlag == "Y";
        if (log)
            sqlTextLog_.Add((server_.kind == "ORA" ? "*** SID: " : "*** SPID: ") + session.session + "  -> " + stamp);
        const SqlTextLines text = JoinSqlTextPieces(server_, outcome.result.text.lines);
        for (const std::string& l : text.pane) RESqlText->appendPlainText(QString::fromStdString(l));
        if (log) {
            for (const std::string& l : text.log) sqlTextLog_.Add(l);
            SaveLog(sqlTextLog_, capture_.sqlTextLog);
        }
    }
    if (showplan && !outcome.cancelled && capture_.showplanFlag == "Y") {
        const StringGrid& g = SG1->Grid();
        showplanLog_.Add(ShowplanHeading(session.session, g.ColCount() - 1, g.Cells(13, selectedRow_), stamp));
        for (const std::string& l : outcome.result.showplan.lines) showplanLog_.Add(l);
        SaveLog(showplanLog_, capture_.showplanLog);
        errors.insert(errors.end(), outcome.result.showplan.errors.begin(), outcome.result.showplan.errors.end());
    }
    // Captured at every refresh while the pane is open: its errors stay in the window too.
    ShowRefreshErrors(errors);
    if (ClosePending()) return;
    StartTimer();
}

void TFProcessMon::SaveLog(const StringList& log, const std::string& file) {
    if (Trim(file).empty()) return;
    // SQL text may hold passwords: one plain name in the install directory, readable by the user alone.
    const std::string name = SafeFileComponent(std::filesystem::path(Trim(file)).filename().string());
    const std::string path = (std::filesystem::path(SessionInstallDir()) / name).string();
    std::string bytes;
    for (int i = 0; i < log.Count(); ++i) bytes += log[i] + "\r\n";
    const Status st = WriteFileAtomic(path, bytes, 0600);
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

void TFProcessMon::SBCustomizeClick() {
    if (FData) FData->CommandSlot.Post("ShowPMCustomize");
}

void TFProcessMon::SBHelpClick() {
    if (!FData) return;
    const Status st = RequestHelpTopic(*FData, scratch_, SessionInstallDir(), "DBMS", "ProcessMonitor");
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

void TFProcessMon::SBCancelClick() { CancelOrClose(); }

void TFProcessMon::SG1SelectCell(int col, int row) {
    selectedCol_ = col;
    selectedRow_ = row;
    current_.reset();
    if (row >= 1) current_ = SessionOfRow(row);
    if (const std::optional<std::string> cell = CopiedCell(SG1->Grid(), col, row))
        if (QClipboard* clip = QApplication::clipboard()) clip->setText(QString::fromStdString(*cell));
    // An item without a caption is not shown.
    for (QAction* a : {opt1, opt2, opt3, opt5}) {
        a->setText(QString());
        a->setEnabled(false);
        a->setVisible(false);
    }
    opt4->setText("copy selection with header");
    opt4->setEnabled(true);
    if (server_.kind == "SYB") {
        opt5->setText("Get Showplan");
        opt5->setEnabled(true);
        opt5->setVisible(true);
    } else if (server_.kind == "REP" && row >= 1) {
        const StringGrid& g = SG1->Grid();
        const auto captions = ReplicationMenuCaptions(g.Cells(2, row), g.Cells(3, row));
        QAction* items[] = {opt1, opt2, opt3};
        for (int i = 0; i < 3; ++i) {
            items[i]->setText(QString::fromStdString(captions[i]));
            items[i]->setEnabled(!captions[i].empty());
            items[i]->setVisible(!captions[i].empty());
        }
    }
    if (row < 1) return;
    const bool text = sqlTextShown_ && sqlTextAllowed_;
    const bool plan = capture_.showplanFlag == "Y" && showplanAllowed_;
    if (text || plan) Capture(text, plan);
}

bool TFProcessMon::DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
    if (row < 1 || col < 1) return false;
    const CellStatus status = StatusOfCell(SG1->Grid().Cells(col, row));
    if (status == CellStatus::None) return false;
    const QColor brush = status == CellStatus::Running      ? QColor(0, 128, 0)
                         : status == CellStatus::Background ? QColor(0, 0, 255)
                                                            : QColor(255, 0, 0);
    painter->fillRect(option.rect, brush);
    painter->setPen(Qt::black);
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(SG1->Grid().Cells(col, row)));
    return true;
}

void TFProcessMon::SG1DblClick() {
    searchRow_ = 0;
    if (selectedRow_ == 0 && selectedCol_ > 0 && !RunActive()) {
        if (server_.kind == "REP") {
            Timer26->stop();
            SortableGridState state;
            state.SelectedCol = selectedCol_;
            state.SelectedRow = 0;
            state.SortToggle = sortToggle_;
            GridSortOptions options;
            options.trimKeys = true;
            StartGridSortFrom(*this, *SG1, state, options,
                              [this](const GridSortDone& d) { sortToggle_ = d.state.SortToggle % 2; });
        } else {
            const std::string heading = SG1->Grid().Cells(selectedCol_, 0);
            const std::string column = IntToStr(selectedCol_);
            if (heading != sortedHeading_) {
                orderClause_ = "order by " + column;
                sortedHeading_ = heading;
            } else {
                orderClause_ = "order by " + column + " desc";
                sortedHeading_.clear();
            }
            RunView(CBProcess->currentText().toStdString());
        }
    }
    SG1->Grid().SetFixedRows(1);
}

void TFProcessMon::SG1KeyPress(char key) {
    const int visible = SG1->VisibleRowCount();
    const int row = SearchGridByKey(
        SG1->Grid(), std::max(selectedCol_, 1), searchRow_, key, visible,
        [this] {
            if (searchRow_ == 0) SG1->scrollToTop();
        },
        {});
    if (row > 0) SG1->SetRow(row);
}

std::vector<int> TFProcessMon::SelectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& i : SG1->selectionModel()->selectedIndexes())
        if (i.row() >= 1) rows.insert(i.row());
    return {rows.begin(), rows.end()};
}

void TFProcessMon::RunReplicationAction(const std::string& caption) {
    if (caption.empty() || server_.kind != "REP" || RunActive()) return;
    const int row = selectedRow_;
    if (row < 1 || row >= SG1->Grid().RowCount()) return;
    const ReplicationActionPlan plan =
        PlanReplicationAction(caption, SG1->Grid().Cells(4, row), rssd_ ? rssd_->database : std::string());
    if (!plan.error.empty()) {
        AppDialogs().ShowMessage(plan.error);
        return;
    }
    if (plan.rssdQuery.empty()) {
        SendReplicationCommand(plan.command, plan.dataServer);
        return;
    }
    if (!rssd_) {
        AppDialogs().ShowMessage("The RSSD of this Replication Server was not found");
        return;
    }
    const MonitorTarget target = Target();
    const RssdLogin rssd = *rssd_;
    const std::vector<std::string> query = plan.rssdQuery;
    auto work = [target, rssd, query](WorkerStop& stop) {
        ReplicationResult r;
        r.run = RunOnMonitoredServer(target, query, false, &rssd, stop);
        return r;
    };
    const std::string dbid = ReplicationDatabaseId(Trim(SG1->Grid().Cells(4, row)));
    auto done = [this, caption, dbid](RunOutcome<ReplicationResult>&& o) {
        SetMonitorBusy("D");
        if (o.closing || o.cancelled) return;
        if (!o.failure.empty()) o.result.run.errors.push_back(o.failure);
        if (!o.result.run.errors.empty()) {
            ShowErrors(o.result.run.errors);
            return;
        }
        std::string error;
        const auto command = ConnectionCommandFromRssd(caption, o.result.run.lines, dbid, error);
        if (!command) {
            AppDialogs().ShowMessage(error);
            return;
        }
        SendReplicationCommand(*command, "");
    };
    std::string refusal;
    SetMonitorBusy("E");
    if (!replication_.Start(*this, "The RSSD lookup", work, done, &refusal)) {
        SetMonitorBusy("D");
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::SendReplicationCommand(const std::string& command, const std::string& dataServer) {
    if (RunActive() || ClosePending()) return;
    std::optional<RssdLogin> master;
    if (!dataServer.empty()) {
        // A Rep Agent runs on its primary data server, in master, with that server's registered login.
        const DataSourceLookup found = LookupDataSource(FParams ? FParams->MDataSrc : StringList(), dataServer);
        if (found.status == DataSourceLookupStatus::NotFound) {
            AppDialogs().ShowMessage("The data server " + dataServer + " is not registered; nothing was sent");
            return;
        }
        master.emplace();
        master->ok = true;
        master->server = found.entry.server.empty() ? dataServer : found.entry.server;
        master->database = "master";
        master->login = found.entry.login;
        master->password = found.entry.password;
    }
    const std::string where = dataServer.empty() ? std::string() : " on " + dataServer;
    if (AppDialogs().MessageDlg(command + where, MsgDlgType::Confirmation, dlg::kYesNo) != DialogButton::Yes)
        return;
    const MonitorTarget target = Target();
    auto work = [target, master, command](WorkerStop& stop) {
        ReplicationResult r;
        r.command = command;
        r.run = RunOnMonitoredServer(target, {command}, false, master ? &*master : nullptr, stop);
        return r;
    };
    std::string refusal;
    Timer26->stop();
    SetMonitorBusy("E");
    if (!replication_.Start(*this, "The command", work,
                            [this](RunOutcome<ReplicationResult>&& o) { ShowReplicationResult(std::move(o)); },
                            &refusal)) {
        SetMonitorBusy("D");
        StartTimer();
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::ShowReplicationResult(RunOutcome<ReplicationResult>&& o) {
    SetMonitorBusy("D");
    std::vector<std::string> errors = o.result.run.errors;
    if (!o.failure.empty()) errors.push_back(o.failure);
    if (o.cancelled) errors.push_back("Cancelled");
    // The command may have reached the server: its lines go to the message pane in any case.
    if (FParams && !o.result.command.empty()) {
        const std::string stamp = DateTimeToStr(Now());
        FParams->MMsg.Clear();
        for (const std::string& l :
             ReplicationMessageLines(stamp, o.result.command, o.result.run.lines, errors))
            FParams->MMsg.Add(MaskSecrets(l, {Session().Password}));
        SendMessageBatch(*FParams);
    }
    if (o.closing || ClosePending()) return;
    CBProcessChange();
}

void TFProcessMon::opt4Click() {
    const GridCopy copy = CopyRowsWithHeading(SG1->Grid(), SelectedRows(), server_.kind == "REP");
    if (!copy.refused.empty()) return AppDialogs().ShowMessage(copy.refused);
    if (QClipboard* clip = QApplication::clipboard()) clip->setText(QString::fromStdString(copy.text));
}

void TFProcessMon::opt5Click() {
    if (RunActive() || !FData) return;
    const std::optional<SessionRef> session = current_;
    if (selectedRow_ < 1 || !session) return;
    const std::vector<std::string> query = ShowplanQuery(server_, session->session);
    if (query.empty()) {
        AppDialogs().ShowMessage("'" + session->session + "' is no session number");
        return;
    }
    const StringGrid& g = SG1->Grid();
    const std::string heading =
        ShowplanHeading(session->session, g.ColCount() - 1, g.Cells(13, selectedRow_), DateTimeToStr(Now()));
    const MonitorTarget target = Target();
    auto work = [target, query](WorkerStop& stop) { return RunOnMonitoredServer(target, query, false, nullptr, stop); };
    std::string refusal;
    Timer26->stop();
    SetMonitorBusy("E");
    if (!showplan_.Start(*this, "The showplan", work,
                         [this, heading](RunOutcome<MonitorRunResult>&& o) { ShowShowplan(heading, std::move(o)); },
                         &refusal)) {
        SetMonitorBusy("D");
        StartTimer();
        AppDialogs().ShowMessage(refusal);
    }
}

void TFProcessMon::ShowShowplan(const std::string& heading, RunOutcome<MonitorRunResult>&& o) {
    SetMonitorBusy("D");
    if (o.closing) return;
    if (o.cancelled) {
        StartTimer();
        return;
    }
    std::vector<std::string> errors = o.result.errors;
    if (!o.failure.empty()) errors.push_back(o.failure);
    if (errors.empty()) {
        std::string script = heading;
        for (const std::string& l : o.result.lines) script += "\n" + l;
        const Status st = OpenScriptInSqlWindow(*FData, SessionInstallDir(), script + "\n");
        if (!st.ok()) errors.push_back(st.message());
    }
    QPointer<TFProcessMon> alive(this);
    ShowErrors(errors);
    if (!alive || ClosePending()) return;
    StartTimer();
}

ModuleWindow* CreateProcessMon(const std::string& key) { return new TFProcessMon(key); }
