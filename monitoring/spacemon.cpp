#include "monitoring/spacemon.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/client/clientoutput.h"
#include "common/modulewindow/messagerelay.h"
#include "common/odbc/cellformat.h"
#include "common/session/clientlogin.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "monitoring/monitorsettings.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace monitoring;

namespace {

bool CountLine(const std::string& line) { return Trim(line).empty() || IsRowCountLine(line); }

// One run on the window's connection; the connection is opened when it is not (again after a lost
// link).
class SpaceRunner {
  public:
    SpaceRunner(SpaceConnection& c, const std::string& connectionString, int timeout, WorkerStop& stop,
                SpaceResult& result)
        : c_(c), timeout_(timeout), stop_(stop), result_(result) {
        if (c_.connectionString != connectionString) {
            c_.connection.Disconnect();
            c_.connectionString = connectionString;
        }
    }
    MonitorRunResult Run(const std::vector<std::string>& lines, bool headings) {
        if (stop_.Requested()) {
            result_.cancelled = true;
            return MonitorRunResult{.status = 1, .cancelled = true};
        }
        MonitorRunResult r = RunMonitorOdbcOn(c_.connection, c_.connectionString, timeout_,
                                              JoinLines(lines), headings, &stop_.odbc);
        if (r.cancelled) result_.cancelled = true;
        result_.errors.insert(result_.errors.end(), r.errors.begin(), r.errors.end());
        std::vector<std::string> kept;
        for (std::string& l : r.lines)
            if (!CountLine(l)) kept.push_back(std::move(l));
        r.lines = std::move(kept);
        return r;
    }
    std::string kind;

  private:
    std::string JoinLines(const std::vector<std::string>& lines) const { return MonitorStatementText(lines, kind); }
    SpaceConnection& c_;
    int timeout_;
    WorkerStop& stop_;
    SpaceResult& result_;
};

// The Replication Server's own RSSD, from its answer to "admin rssd_name".
std::optional<RssdLogin> FindRssd(const SpaceRequest& req, WorkerStop& stop, std::vector<std::string>& errors) {
    const MonitorRunResult answer = RunOnMonitoredServer(req.target, {kRssdNameCommand}, false, nullptr, stop);
    if (answer.status != 0) {
        errors.insert(errors.end(), answer.errors.begin(), answer.errors.end());
        return std::nullopt;
    }
    RssdLogin rssd = ReadRssdLogin(answer.lines, req.dataSrc, req.aseDriver,
                                   req.target.client ? req.target.client->server : req.serverName);
    if (!rssd.ok) {
        errors.push_back(rssd.error);
        return std::nullopt;
    }
    return rssd;
}

std::string ConnectionFor(const SpaceRequest& req, const std::optional<RssdLogin>& rssd) {
    return rssd ? rssd->connectionString : req.target.connectionString;
}

}  // namespace

std::vector<std::string> ReadSpaceScopes(SpaceConnection& c, const SpaceRequest& req, WorkerStop& stop,
                                         std::vector<std::string>& errors) {
    SpaceResult result;
    std::optional<RssdLogin> rssd;
    if (req.target.server.kind == "REP" && !(rssd = FindRssd(req, stop, errors))) return {"all"};
    const std::vector<std::string> query = SpaceScopeQuery(req.target.server, rssd ? rssd->database : "");
    std::vector<std::string> items = {"all"};
    if (query.empty()) return items;
    SpaceRunner run(c, ConnectionFor(req, rssd), req.target.loginTimeout, stop, result);
    run.kind = rssd ? "SYB" : req.target.server.kind;
    for (const std::string& line : run.Run(query, false).lines) {
        const std::vector<std::string> f = MonitorFields(line);
        if (!f.empty() && !Trim(f[0]).empty()) items.push_back(TrimRight(f[0]));
    }
    errors.insert(errors.end(), result.errors.begin(), result.errors.end());
    return items;
}

SpaceResult RefreshSpace(SpaceConnection& c, const SpaceRequest& req, WorkerStop& stop) {
    SpaceResult result;
    const MonitorServer& s = req.target.server;
    std::optional<RssdLogin> rssd;
    if (s.kind == "REP" && !(rssd = FindRssd(req, stop, result.errors))) return result;
    SpaceRunner run(c, ConnectionFor(req, rssd), req.target.loginTimeout, stop, result);
    run.kind = rssd ? "SYB" : s.kind;
    const SpaceTables t = SpaceWorkTables();
    const bool segments = s.kind == "SYB" && req.segments && req.scope != "all";
    result.alert = SpaceAlertColumns(s, segments);
    std::vector<std::string> final;
    std::vector<std::string> drop;
    if (s.kind == "SYB" && segments) {
        final = AseSegmentQuery(s, req.scope);
    } else if (s.kind == "SYB") {
        drop = SpaceDropBatch(s, {t.data, t.log});
        run.Run(drop, false);
        std::vector<std::string> updates;
        for (const std::string& row : run.Run(AseSpaceDatabaseList(req.scope), false).lines) {
            const std::vector<std::string> f = MonitorFields(row);
            if (f.size() < 2) continue;
            const std::string name = Trim(f[0]), dbid = Trim(f[1]);
            const MonitorRunResult free = run.Run(AseLogFreeQuery(s, name), false);
            if (result.cancelled) return result;
            const std::vector<std::string> update =
                free.lines.empty() ? std::vector<std::string>{}
                                   : AseLogFreeUpdate(t, Trim(MonitorFields(free.lines[0]).front()), dbid);
            // A database whose log figure cannot be read is left out of the log figures, not the refresh.
            if (update.empty()) {
                result.notes.push_back(name + ": no free log space could be read");
                continue;
            }
            updates.insert(updates.end(), update.begin(), update.end());
        }
        run.Run(AseSpaceWorkBatch(s, t, req.scope), false);
        if (!updates.empty()) run.Run(updates, false);
        final = AseSpaceFinal(t);
    } else if (s.kind == "SQL") {
        drop = SpaceDropBatch(s, {t.log});
        run.Run(drop, false);
        for (const std::string& row : run.Run(SqlSpaceCreateBatch(t, req.scope), false).lines) {
            const std::vector<std::string> f = MonitorFields(row);
            if (f.size() < 4) continue;
            // The name last, whole: the rest of the line.
            std::string name = f[3];
            for (size_t i = 4; i < f.size(); ++i) name += "^" + f[i];
            name = TrimRight(name);
            if (Trim(f[0]) != "Y") {
                result.notes.push_back(name + ": not read (offline, restoring, single user or closed to this login)");
                continue;
            }
            const std::vector<std::string> insert = SqlSpaceInsert(s, t, name, Trim(f[1]), Trim(f[2]));
            // Each database on its own: one that cannot be read is left out, the others are shown.
            const bool read = !insert.empty() && run.Run(insert, false).status != 1;
            if (result.cancelled) return result;
            if (!read) result.notes.push_back(name + ": its space could not be read");
        }
        final = SqlSpaceFinal(t);
    } else if (s.kind == "ORA") {
        final = OracleSpaceQuery(req.scope, s.version);
    } else {
        final = RepSpaceQuery(rssd->database, s.version, req.scope);
        if (final.empty()) {
            result.errors.push_back("'" + rssd->database + "' is no database name");
            return result;
        }
    }
    if (result.cancelled) return result;
    const MonitorRunResult rows = run.Run(final, true);
    GridFillOptions fill;
    fill.width = [](int chars) { return chars * 8 + 5; };
    result.fill = FillMonitorGrid(rows.lines, fill);
    result.filled = rows.lines.size() > 1;
    if (result.filled && !drop.empty() && !result.cancelled) run.Run(drop, false);
    return result;
}

bool OverThreshold(const std::string& cell, const std::optional<int>& threshold) {
    if (!threshold) return false;
    // A NULL (or empty) figure is unknown, not 0: it raises no alert, whatever the threshold.
    long long v = 0;
    if (!ParseIntegerText(Trim(cell), v)) return false;
    return v >= *threshold;
}

namespace {

QToolButton* FlatButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    return b;
}


}  // namespace

TFHelpDB::TFHelpDB(const std::string& key, QWidget* parent)
    : ModuleWindow(kHelpDBKind, key, parent), connection_(std::make_shared<SpaceConnection>()) {
    setObjectName("FHelpDB");
    setWindowTitle("Database Space");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    Label1 = new QLabel("Database Space", this);
    QFont f = Label1->font();
    f.setBold(true);
    f.setPixelSize(16);
    Label1->setFont(f);
    top->addWidget(Label1);
    top->addWidget(new QLabel("Select", this));
    CBSelect = new DropDownComboBox(this);
    CBSelect->setObjectName("CBSelect");
    CBSelect->setMaxVisibleItems(15);
    CBSelect->setMinimumWidth(160);
    CBSelect->addItem("all");
    top->addWidget(CBSelect);
    top->addWidget(new QLabel("Refresh/Sec", this));
    Edit1 = new QLineEdit("30", this);
    Edit1->setObjectName("Edit1");
    Edit1->setMaximumWidth(50);
    top->addWidget(Edit1);
    SBRefresh = FlatButton(this, "SBRefresh", "Refresh");
    SBCancel = FlatButton(this, "SBCancel", "Cancel");
    SBHelp = FlatButton(this, "SBHelp", "Help");
    for (QToolButton* b : {SBRefresh, SBCancel, SBHelp}) top->addWidget(b);
    CheckBox1 = new QCheckBox("HelpSegment", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->hide();
    top->addWidget(CheckBox1);
    top->addWidget(new QLabel("Indicator Full % >=", this));
    EFull = new QLineEdit("80", this);
    EFull->setObjectName("EFull");
    EFull->setMaximumWidth(50);
    top->addWidget(EFull);
    Label5 = new QLabel(this);
    Label5->setObjectName("Label5");
    top->addWidget(Label5);
    top->addStretch();
    layout->addLayout(top);
    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    SG1->Grid().SetDefaultRowHeight(20);
    SG1->Grid().SetColCount(2);
    SG1->Grid().SetRowCount(2);
    SG1->Grid().SetFixedRows(1);
    SG1->SetRowSelect(true);
    SG1->SetRangeSelect(true);
    SG1->SetColSizing(true);
    SG1->OnDrawCell = [this](QPainter* p, const QStyleOptionViewItem& o, int c, int r) { return DrawCell(p, o, c, r); };
    layout->addWidget(SG1, 1);
    Timer9 = new QTimer(this);
    Timer9->setObjectName("Timer9");
    server_ = {Session().TypeCode, StrToIntDef(Session().Version, 0)};

    CBSelect->OnDropDown = [this] { CBSelectDropDown(); };
    connect(CBSelect, QOverload<int>::of(&QComboBox::activated), this, Guarded([this] { CBSelectChange(); }));
    connect(Timer9, &QTimer::timeout, this, Guarded([this] { Timer9Timer(); }));
    connect(SBRefresh, &QToolButton::clicked, this, Guarded([this] { SBRefreshClick(); }));
    connect(SBCancel, &QToolButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QToolButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(CheckBox1, &QCheckBox::toggled, this, Guarded([this] { RefreshDatabaseSpace(); }));
    connect(EFull, &QLineEdit::textChanged, this, [this] {
        thresholdWarned_ = false;
        SG1->viewport()->update();
    });
}

TFHelpDB::~TFHelpDB() = default;

void TFHelpDB::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, Guarded([this] { FormShow(); }));
}

SpaceRequest TFHelpDB::Request() const {
    SpaceRequest r;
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
    r.target.scriptFile = WorkSqlFile();
    r.target.outputFile = WorkOutFile();
    r.serverName = Session().Server;
    r.scope = CBSelect->currentText().toStdString();
    r.segments = CheckBox1->isChecked();
    return r;
}

void TFHelpDB::FormShow() {
    ReloadSession();
    server_ = {Session().TypeCode, StrToIntDef(Session().Version, 0)};
    if ((server_.kind == "SYB" || server_.kind == "SQL") && !Session().Database.empty()) {
        const QString db = QString::fromStdString(Session().Database);
        if (CBSelect->findText(db) < 0) CBSelect->addItem(db);
        CBSelect->setCurrentText(db);
    }
    CheckBox1->setVisible(server_.kind == "SYB");
    RefreshDatabaseSpace();
}

std::optional<int> TFHelpDB::Period() {
    const auto n = ParseRefreshRate(Edit1->text().toStdString());
    if (n) {
        periodSeconds_ = *n;
        periodWarned_ = false;
    } else if (!periodWarned_) {
        periodWarned_ = true;
        AppDialogs().ShowMessage("'" + Edit1->text().toStdString() + "' is no refresh period in seconds; " +
                                 IntToStr(periodSeconds_) + " stays.");
    }
    return periodSeconds_;
}

std::optional<int> TFHelpDB::Threshold() const {
    int n = 0;
    if (TryStrToInt(Trim(EFull->text().toStdString()), n)) return n;
    return std::nullopt;
}

void TFHelpDB::RefreshDatabaseSpace() {
    if (RunActive()) {
        refreshWaiting_ = true;
        return;
    }
    Timer9->stop();
    const SpaceRequest req = Request();
    std::shared_ptr<SpaceConnection> conn = connection_;
    auto work = [conn, req](WorkerStop& stop) { return RefreshSpace(*conn, req, stop); };
    auto done = [this](RunOutcome<SpaceResult>&& o) {
        SBRefresh->setEnabled(true);
        if (o.givenUp) DropConnection();
        if (o.closing) return;
        SpaceResult& r = o.result;
        if (!o.failure.empty()) r.errors.push_back(o.failure);
        if (o.cancelled || r.cancelled) {
            Label5->setText(QString::fromStdString(outcome_.Cancelled().status));
            // The automatic refresh goes on as it was before the refresh.
            refreshWaiting_ = false;
            Timer9->start(*Period() * 1000);
            return;
        }
        // A refresh that filled the grid came, whatever some of its reads said: those are its notes.
        std::vector<std::string> notes = r.errors;
        notes.insert(notes.end(), r.notes.begin(), r.notes.end());
        const RefreshOutcome::Shown shown = r.filled || r.errors.empty()
                                                ? outcome_.Done(DateTimeToStr(Now()), notes)
                                                : outcome_.Failed(r.errors);
        if (shown.figures && r.filled) {
            alert_ = r.alert;
            ApplyGridFill(r.fill, SG1->Grid());
        } else {
            // No figures of a refresh that did not come, and no alert on the last good ones.
            alert_ = {};
            ApplyGridFill(FillMonitorGrid({}), SG1->Grid());
            SG1->Grid().SetCells(0, 0, "");
        }
        Label5->setText(QString::fromStdString(shown.status));
        QPointer<TFHelpDB> alive(this);
        if (!shown.box.empty()) AppDialogs().ShowMessage(MaskSecrets(shown.box, {Session().Password}));
        if (!alive || ClosePending()) return;
        // Watching goes on whatever came: the next tick may find the server back.
        Timer9->start(*Period() * 1000);
        if (refreshWaiting_) {
            refreshWaiting_ = false;
            RefreshDatabaseSpace();
        }
    };
    std::string refusal;
    SBRefresh->setEnabled(false);
    if (!refresh_.Start(*this, "The refresh", work, done, &refusal)) {
        SBRefresh->setEnabled(true);
        AppDialogs().ShowMessage(refusal);
    }
}

void TFHelpDB::DropConnection() {
    // The run given up may still be talking on it: it keeps that connection until it returns, and
    // the next run opens one of its own instead of sending its batches beside it.
    connection_ = std::make_shared<SpaceConnection>();
}

void TFHelpDB::Timer9Timer() {
    if (RunActive() || ClosePending()) return;
    Timer9->setInterval(*Period() * 1000);
    RefreshDatabaseSpace();
}

void TFHelpDB::SBRefreshClick() { RefreshDatabaseSpace(); }

void TFHelpDB::CBSelectDropDown() {
    if (RunActive()) return;
    const SpaceRequest req = Request();
    std::shared_ptr<SpaceConnection> conn = connection_;
    auto work = [conn, req](WorkerStop& stop) {
        std::vector<std::string> errors;
        std::vector<std::string> items = ReadSpaceScopes(*conn, req, stop, errors);
        for (const std::string& e : errors) items.push_back("\x01" + e);
        return items;
    };
    auto done = [this](RunOutcome<std::vector<std::string>>&& o) {
        if (o.givenUp) DropConnection();
        if (o.closing || o.cancelled) return;
        const QString current = CBSelect->currentText();
        std::string errors;
        const QSignalBlocker block(CBSelect);
        CBSelect->clear();
        QStringList items;
        for (const std::string& i : o.result) {
            if (!i.empty() && i[0] == '\x01')
                errors += (errors.empty() ? "" : "\n") + i.substr(1);
            else
                items << QString::fromStdString(i);
        }
        items.sort(Qt::CaseInsensitive);
        CBSelect->addItems(items);
        CBSelect->setCurrentText(current);
        if (!errors.empty()) AppDialogs().ShowMessage(MaskSecrets(errors, {Session().Password}));
    };
    std::string refusal;
    scopes_.Start(*this, "The list", work, done, &refusal);
}

void TFHelpDB::CBSelectChange() {
    const bool one = CBSelect->currentText() != "all";
    if (server_.kind == "SYB" && one) {
        CheckBox1->show();
    } else {
        const QSignalBlocker block(CheckBox1);
        CheckBox1->hide();
        CheckBox1->setChecked(false);
    }
    RefreshDatabaseSpace();
}

void TFHelpDB::SBHelpClick() {
    if (!FData) return;
    const Status st = RequestHelpTopic(*FData, scratch_, SessionInstallDir(), "DBMS", "DatabaseSpace");
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

void TFHelpDB::SBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

bool TFHelpDB::DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
    if (row < 1 || col < 1 || (col != alert_.first && col != alert_.second)) return false;
    if (option.state & QStyle::State_Selected) return false;
    const std::optional<int> threshold = Threshold();
    if (!threshold && !thresholdWarned_) {
        thresholdWarned_ = true;
        QTimer::singleShot(0, this, [this] {
            AppDialogs().ShowMessage("'" + EFull->text().toStdString() + "' is no whole number: nothing is marked.");
        });
    }
    const std::string text = SG1->Grid().Cells(col, row);
    if (!OverThreshold(text, threshold)) return false;
    painter->fillRect(option.rect, QColor(255, 0, 0));
    painter->setPen(option.palette.color(QPalette::HighlightedText));
    painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text));
    return true;
}

ModuleWindow* CreateHelpDB(const std::string& key) { return new TFHelpDB(key); }
