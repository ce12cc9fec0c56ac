#include "explorer/popup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <mutex>
#include <utility>

#include "common/install/installfiles.h"
#include "common/client/clientrunner.h"
#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/messagerelay.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/odbc/oraclesql.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourcelookup.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/export/exportrun.h"
#include "explorer/handoff.h"
#include "explorer/popupclient.h"
#include "explorer/tableexport.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/gridcopy.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kHandOffLimit = std::chrono::seconds(60);

std::string JoinLines(const std::vector<std::string>& lines, const char* sep = "\n") {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? sep : "") + lines[i];
    return s;
}

}  // namespace

TFPopup::TFPopup(const std::string& key, QWidget* parent) : ModuleWindow(kPopupKind, key, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel2 = new QWidget(this);
    panel2->setObjectName("Panel2");
    auto* bar = new QHBoxLayout(panel2);
    SBOK = new QToolButton(panel2);
    SBOK->setObjectName("SBOK");
    SBOK->setText("OK");
    SBCancel = new QToolButton(panel2);
    SBCancel->setObjectName("SBCancel");
    SBCancel->setText("Cancel");
    bar->addWidget(SBOK);
    bar->addWidget(SBCancel);
    bar->addStretch(1);
    layout->addWidget(panel2);

    Panel1 = new QStackedWidget(this);
    Panel1->setObjectName("Panel1");
    PInput = new QWidget(Panel1);
    PInput->setObjectName("PInput");
    auto* inputLayout = new QVBoxLayout(PInput);
    LableMain = new QLabel(PInput);
    LableMain->setObjectName("LableMain");
    QFont bold = LableMain->font();
    bold.setBold(true);
    LableMain->setFont(bold);
    GroupBox1 = new QGroupBox("Please Select", PInput);
    GroupBox1->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(GroupBox1);
    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(GroupBox1);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(GroupBox1);
    Label3->setObjectName("Label3");
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName("Edit2");
    Edit3 = new QLineEdit(GroupBox1);
    Edit3->setObjectName("Edit3");
    CBoxInp = new DropDownComboBox(GroupBox1);
    CBoxInp->setObjectName("CBoxInp");
    CBoxInp->setEditable(true);
    CheckBox1 = new QCheckBox("Drop Devices", GroupBox1);
    CheckBox1->setObjectName("CheckBox1");
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Edit3, 2, 1);
    grid->addWidget(CBoxInp, 2, 1);
    grid->addWidget(CheckBox1, 3, 1);
    inputLayout->addWidget(LableMain);
    inputLayout->addWidget(GroupBox1);
    inputLayout->addStretch(1);

    PRun = new QWidget(Panel1);
    PRun->setObjectName("PRun");
    auto* runLayout = new QVBoxLayout(PRun);
    runLayout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, PRun);
    RE3 = new QPlainTextEdit(split);
    RE3->setObjectName("RE3");
    RE3->setFont(QFont("Courier New", 9));
    RE3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo4 = new QPlainTextEdit(split);
    Memo4->setObjectName("Memo4");
    Memo4->setMaximumHeight(80);
    runLayout->addWidget(split);

    POpen = new QWidget(Panel1);
    POpen->setObjectName("POpen");
    auto* openLayout = new QHBoxLayout(POpen);
    openLayout->setContentsMargins(0, 0, 0, 0);
    SG1 = new StringGridView(POpen);
    SG1->setObjectName("SG1");
    SG1->Grid().SetDefaultColWidth(48);
    SG1->Grid().SetDefaultRowHeight(18);
    SG1->SetRangeSelect(true);
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    Image2 = new QLabel(POpen);
    Image2->setObjectName("Image2");
    Image2->setMaximumWidth(240);
    Image2->hide();
    openLayout->addWidget(SG1, 1);
    openLayout->addWidget(Image2);
    Panel1->addWidget(PInput);
    Panel1->addWidget(PRun);
    Panel1->addWidget(POpen);
    layout->addWidget(Panel1, 1);

    auto* panel3 = new QWidget(this);
    panel3->setObjectName("Panel3");
    auto* status = new QHBoxLayout(panel3);
    LabelMain = new QLabel(panel3);
    LabelMain->setObjectName("LabelMain");
    LabelMain->setStyleSheet("color: red;");
    status->addWidget(LabelMain, 1);
    layout->addWidget(panel3);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    GenSel1 = PopupMenu1->addAction("Generate Insert Statement");
    GenSel1->setObjectName("GenSel1");
    GenHTML1 = PopupMenu1->addAction("Generate HTML ");
    GenHTML1->setObjectName("GenHTML1");
    GenXML1 = PopupMenu1->addAction("Generate XML");
    GenXML1->setObjectName("GenXML1");
    connect(GenSel1, &QAction::triggered, this, Guarded(this, &TFPopup::GenSel1Click));
    connect(GenHTML1, &QAction::triggered, this, Guarded(this, &TFPopup::GenHTML1Click));
    connect(GenXML1, &QAction::triggered, this, Guarded(this, &TFPopup::GenXML1Click));
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SG1->viewport()->mapToGlobal(at)); });

    Timer1S = new QTimer(this);
    Timer1S->setInterval(5000);
    Timer1S->setSingleShot(true);
    connect(Timer1S, &QTimer::timeout, this, Guarded(this, &TFPopup::Timer1STimer));
    connect(SBOK, &QToolButton::clicked, this, Guarded(this, &TFPopup::SBOKClick));
    connect(SBCancel, &QToolButton::clicked, this, Guarded(this, &TFPopup::SBCancelClick));
    CBoxInp->OnDropDown = [this] { CBoxInpDropDown(); };
    connect(CBoxInp, &QComboBox::currentTextChanged, this, Guarded(this, &TFPopup::CBoxInpChange));
    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) {
        canSelect = true;
        RunGuarded([&] { SG1SelectCell(col, row); });
    };
    connect(SG1, &StringGridView::KeyPress, this, Guarded([this](const QString& text) {
                if (!text.isEmpty()) SG1KeyPress(text.toLatin1().at(0));
            }));
    connect(SG1, &StringGridView::DblClick, this, Guarded(this, &TFPopup::SG1DblClick));

    if (FData) {
        ServerName = FData->ServerSlot;
        DatabaseName = FData->DatabaseSlot;
        LoginName = FData->LoginSlot;
        ServerTypeCode = FData->ServerTypeSlot.substr(0, 3);
    }
}

// A client run on its worker: the worker holds it until it ends, so a window that stops waiting
// (its Cancel, its close) leaves the run to end on its own.
struct TFPopup::ClientJob {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::mutex mutex;
    ClientRunResult result;
};

TFPopup::~TFPopup() {
    // The pictures of this window's loads go with it; a load given up meanwhile finds no folder.
    std::error_code ec;
    fs::remove_all(WorkFolder(), ec);
}

std::string TFPopup::WorkFolder() const { return InDir(SafeFileComponent(WindowKey()) + ".files"); }

bool TFPopup::Stopping() const { return ClosePending() || ModuleWindowsClosing(); }

bool TFPopup::RefusedWhileLoading(const std::string& what) {
    if (exporting_) {
        // The export reads the rows where they stand.
        AppDialogs().ShowMessage("The rows are being exported: " + what + " once the export has ended.");
        return true;
    }
    // Any other run of the window (a save of the grid) owns the rows as well.
    if (LoadStatus != "Running") return GridChangeRefused(what);
    // Rows still arrive at their load positions: a sort would mix them, an export miss them.
    AppDialogs().ShowMessage("The rows are still loading: " + what + " once the load has ended.");
    return true;
}

void TFPopup::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (!shown_) QTimer::singleShot(0, this, Guarded(this, &TFPopup::FormShow));
}

// The object actions are the explorer's: its page is theirs.
void TFPopup::HelpKey() {
    if (!FData) return;
    StringList scratch;
    const Status s = RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "DBMS", "DBExplore");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

std::string TFPopup::InDir(const std::string& name) const {
    const std::string dir = FData ? FData->InstallDirSlot : std::string();
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

void TFPopup::SetStatements(const std::vector<std::string>& lines) {
    RE3->setPlainText(QString::fromStdString(JoinLines(lines)));
}

std::vector<std::string> TFPopup::Statements() const {
    std::vector<std::string> lines = SplitTextLines(RE3->toPlainText().toStdString());
    return lines;
}

void TFPopup::ShowPanel(const std::string& mode) {
    PanelMode = mode;
    if (mode == "F") {
        Panel1->setCurrentWidget(PRun);
        SBOK->setText("OK");
    } else if (mode == "O") {
        Panel1->setCurrentWidget(POpen);
    } else {
        Panel1->setCurrentWidget(PInput);
        SBOK->setText("Proceed");
    }
}

void TFPopup::PreparationFailed() {
    // What the client said stays in view; nothing can be run from here.
    Panel1->setCurrentWidget(PRun);
    SetStatements(ResultRows.Lines());
    SBOK->setEnabled(false);
}

void TFPopup::FormShow() {
    if (shown_) return;
    shown_ = true;
    for (QAction* a : {GenSel1, GenHTML1, GenXML1}) a->setEnabled(false);
    CheckBox1->hide();
    CheckBox1->setChecked(false);
    CBoxInp->hide();
    CBoxInp->setEditText("");
    RE3->clear();
    Memo4->clear();
    PanelMode = "F";
    UseMaster = true;
    StringGrid& g = SG1->Grid();
    g.SetRowCount(2);
    for (int c = 0; c < g.ColCount(); ++c)
        for (int r = 0; r < 2; ++r) g.SetCells(c, r, " ");

    std::vector<std::string> lines;
    // Once taken the explorer may send the next request.
    const HandoffTake take = TakeHandoffFile(InDir("popup9"), lines);
    records_ = ReadPopupRecords(lines);
    statements_.clear();
    for (const PopupRecord& r : records_) {
        ActionWord = r.ActionWord;
        ObjectName = r.ObjectName;
        ObjectOwner = r.ObjectOwner;
        ParentName = r.ParentName;
        ServerTypeCode = r.ServerTypeCode;
        ServerName = r.ServerName;
        DatabaseName = r.DatabaseName;
        ObjectKind = r.ObjectKind;
        LoginName = r.LoginName;
        ServerVersion = r.ServerVersion;
        // A table opens over ODBC, where no client reads the name's lines.
        if (refusal_.empty() && r.ActionWord != "open") refusal_ = RecordRefusal(r);
        if (IsPerRecordAction(r.ActionWord)) {
            ActionStatements s = RecordStatements(r);
            if (refusal_.empty()) refusal_ = s.refusal;
            TakeStatements(s);
            if (s.useMaster) UseMaster = *s.useMaster;
        }
    }
    if (!records_.empty()) {
        const DataSourceLookup found =
            FParams ? LookupDataSource(FParams->MDataSrc, ServerName) : DataSourceLookup{};
        if (found.status != DataSourceLookupStatus::NotFound) entry_ = found.entry;
        if (!entry_) {
            refusal_ = "DataSource " + ServerName + " is not registered";
        } else if (found.status == DataSourceLookupStatus::NoAutoConnect &&
                   !TrustedFlag(entry_->loginFlags)) {
            refusal_ =
                "DataSource " + ServerName + " has no password yet: connect to it in the main window first";
        }
    }

    if (!take.taken && !take.status.ok()) refusal_ = take.status.message();

    Label3->show();
    Edit3->show();
    Panel1->setCurrentWidget(PInput);
    SBOK->setText("Proceed");
    LabelMain->setText(QString::fromStdString(ActionWord + ObjectKind));
    if (!refusal_.empty()) {
        ResultRows = StringList{refusal_};
        PreparationFailed();
        AppDialogs().ShowMessage(refusal_);
        return;
    }
    Prepare();
}

void TFPopup::TakeStatements(const ActionStatements& s) {
    // The set line goes once, ahead of every statement.
    if (!s.preamble.empty() && (statements_.empty() || statements_.front() != s.preamble.front()))
        statements_.insert(statements_.begin(), s.preamble.begin(), s.preamble.end());
    statements_.insert(statements_.end(), s.lines.begin(), s.lines.end());
}

void TFPopup::Prepare() {
    const PopupRecord last = records_.empty() ? PopupRecord{} : records_.back();
    if (ActionWord == "depends") {
        if (!PrepareDepends()) return PreparationFailed();
    } else if (ActionWord == "execute" && ServerTypeCode != "ORA") {
        if (!PrepareParameters()) return PreparationFailed();
    } else if (ActionWord == "open") {
        PrepareOpen();
    }
    if (std::optional<InputPanel> panel = InputPanelFor(last)) {
        PanelMode = "T";
        LableMain->setText(QString::fromStdString(panel->mainLabel));
        Label1->setText(QString::fromStdString(panel->label1));
        Edit1->setText(QString::fromStdString(panel->edit1));
        Label2->setText(QString::fromStdString(panel->label2));
        Edit2->setText(QString::fromStdString(panel->edit2));
        Label3->setText(QString::fromStdString(panel->label3));
        Label3->setVisible(panel->dropDown);
        CBoxInp->setVisible(panel->dropDown);
        Edit3->hide();
    } else if (ActionWord == "setonline" || ActionWord == "map") {
        ActionStatements s = LastRecordStatements(last);
        TakeStatements(s);
        if (s.useMaster) UseMaster = *s.useMaster;
    } else if (ActionWord == "dropdb") {
        ActionStatements query = DropDbDeviceQuery(last);
        if (!query.refusal.empty()) {
            ResultRows = StringList{query.refusal};
            AppDialogs().ShowMessage(query.refusal);
            return PreparationFailed();
        }
        RunClient(query.lines);
        if (ClientErrorFlag) return PreparationFailed();
        std::vector<std::string> devices;
        for (const std::string& row : ResultRows) {
            SplitPopupRow(row, RowFields);
            devices.push_back(RowFields.LineOrEmpty(0));
        }
        ActionStatements s = LastRecordStatements(last, devices);
        TakeStatements(s);
        if (s.useMaster) UseMaster = *s.useMaster;
    }
    ShowPanel(PanelMode);
    if (PanelMode == "F") {
        std::vector<std::string> view = StatementView(statements_, ServerTypeCode, UseMaster, DatabaseName,
                                                      StrToIntDef(Trim(ServerVersion), 0));
        if (ServerTypeCode == "ORA" && records_.size() == 1 && !view.empty() && Trim(view.back()) != "/")
            view.push_back("--/");
        SetStatements(view);
    }
    SG1->Grid().SetFixedRows(1);
    SG1->Grid().SetFixedCols(1);
}

bool TFPopup::PrepareDepends() {
    const PopupRecord r = records_.back();
    SG1->SetRowSelect(false);
    SBOK->setEnabled(false);
    PanelMode = "O";
    LabelMain->setText(
        QString::fromStdString(ActionWord + " " + ObjectKind + " " + ObjectOwner + "." + ObjectName));
    StringGrid& g = SG1->Grid();
    g.SetRowCount(128);
    g.SetColCount(4);
    g.SetRows(0, {"Sr#", "Object", "Type", "Table"});
    RunClient(DependsQuery(r));
    if (ClientErrorFlag) return false;
    int next = 1;
    for (const std::string& row : ResultRows) {
        SplitPopupRow(row, RowFields);
        g.EnsureRows(next + 1, 128);
        g.SetRows(next, {std::to_string(next), RowFields.LineOrEmpty(0),
                         DependsTypeWord(RowFields.LineOrEmpty(1)), RowFields.LineOrEmpty(2)});
        ++next;
    }
    g.SetRowCount(std::max(next, 2));
    FitColumns(g, PlainCellWidth);
    return true;
}

bool TFPopup::PrepareParameters() {
    const PopupRecord r = records_.back();
    SG1->SetRowSelect(false);
    SG1->SetRangeSelect(false);
    SG1->SetEditing(true);
    SBOK->setEnabled(true);
    PanelMode = "O";
    LabelMain->setText(
        QString::fromStdString(ActionWord + " " + ObjectKind + " " + ObjectOwner + "." + ObjectName));
    StringGrid& g = SG1->Grid();
    g.SetRowCount(128);
    g.SetColCount(5);
    g.SetRows(0, {"Sr#", "Parameter", "Datatype", "Operator", "Value"});
    RunClient(ParameterQuery(r));
    if (ClientErrorFlag) return false;
    int next = 1;
    for (const std::string& row : ResultRows) {
        SplitPopupRow(row, RowFields);
        g.EnsureRows(next + 1, 128);
        g.SetCells(0, next, std::to_string(next));
        g.SetCells(1, next, RowFields.LineOrEmpty(0));
        // The parameter's type decides how Proceed writes its value.
        g.SetCells(2, next, Trim(RowFields.LineOrEmpty(1)));
        ++next;
    }
    g.SetRowCount(std::max(next, 2));
    const int s = SG1->font().pointSize() > 0 ? SG1->font().pointSize() : 9;
    for (int c = 1; c < g.ColCount(); ++c) {
        int longest = 0;
        for (int row = 0; row < g.RowCount(); ++row)
            longest = std::max(longest, static_cast<int>(g.CellView(c, row).size()));
        g.SetColWidths(c, longest * s - longest + s);
    }
    return true;
}

void TFPopup::PrepareOpen() {
    for (QAction* a : {GenSel1, GenHTML1, GenXML1}) a->setEnabled(true);
    LoadStatus = "Running";
    SG1->Grid().SetRowCount(1000);
    SBOK->setEnabled(false);
    PanelMode = "O";
    LabelMain->setText(QString::fromStdString(
        ServerTypeCode == "ORA" ? ActionWord + ObjectKind + " " + ObjectName
                                : ActionWord + ObjectKind + "-> " + ObjectOwner + "->." + ObjectName));
    Timer1S->start();
}

// ---------------------------------------------------------------- client

bool TFPopup::RunClient(const std::vector<std::string>& statements, bool action) {
    ResultRows.Clear();
    ClientErrorFlag = 0;
    auto fail = [this](const std::string& text) {
        ClientErrorFlag = 1;
        ResultRows.Add(text);
    };
    std::optional<ClientKind> kind = ClientKindFromType(ServerTypeCode);
    if (!kind || !entry_) {
        fail(refusal_.empty() ? "No client for the server type " + ServerTypeCode : refusal_);
        return true;
    }
    // A cancelled client is still being ended and may still hold the work files.
    if (clientJob_ && !clientJob_->finished) {
        fail("The cancelled client run is still ending; try again in a moment.");
        return true;
    }
    ClientLogin login;
    login.kind = *kind;
    if (FData) {
        login.program = *kind == ClientKind::SqlServer ? FData->OsqlSlot
                        : *kind == ClientKind::Oracle  ? FData->SqlPlusSlot
                                                       : FData->IsqlSlot;
    }
    // The named instance's host too is where the server's client entry says it is now.
    DataSourceEntry where = *entry_;
    if (const Status located = EntryWhereNow(where); !located.ok()) {
        fail(located.message());
        return true;
    }
    login.login = entry_->login;
    login.password = entry_->password;
    login.server = entry_->server;
    login.host = where.host;
    SetLoginFlags(login, entry_->loginFlags);
    login.version = StrToIntDef(Trim(ServerVersion), 0);

    ClientScriptRequest request;
    request.login = login;
    request.statements = statements;
    request.scriptFile = WorkSqlFile();
    request.outputFile = WorkOutFile();
    request.framing = RunScriptFraming(*kind, request.outputFile, false, "");
    // A failed "use" must not leave a drop or a truncate to the login's default database.
    request.leadingSwitch = action;
    OutputFilter filter;
    filter.errors = ClientErrorWords(*kind);
    request.filter = filter;
    ClientRunOptions options;
    options.workDir = FData ? FData->InstallDirSlot : std::string();

    auto job = std::make_shared<ClientJob>();
    std::string refusal;
    RunGuard guard = TryBeginRun("The client run", [job] { job->stop = true; }, &refusal);
    if (!guard) {
        fail(refusal);
        return !Stopping();
    }
    clientJob_ = job;
    StartWorkerThread([job, request, options] {
        ClientRunOptions own = options;
        own.cancel = &job->stop;
        ClientRunResult result = RunClientScript(request, own);
        const fs::path dir(own.workDir);
        DeleteFileIfExists((dir / request.scriptFile).string());
        DeleteFileIfExists((dir / request.outputFile).string());
        std::lock_guard<std::mutex> lock(job->mutex);
        job->result = std::move(result);
        job->finished = true;
    });
    running_ = true;
    const bool okEnabled = SBOK->isEnabled();
    SBOK->setEnabled(false);
    const RunWaitEnd end =
        WaitWhileRunning(guard, [&job] { return job->finished.load(); }, std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return false;
    running_ = false;
    SBOK->setEnabled(okEnabled);
    if (end != RunWaitEnd::Done) {
        job->stop = true;
        fail("The run was cancelled.");
        return !Stopping();
    }
    ClientRunResult result;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        result = std::move(job->result);
    }
    // A Cancel the client gave way to before the wait saw it is still a cancel.
    if (result.cancelled) {
        fail("The run was cancelled.");
        return !Stopping();
    }
    CommandLine = result.commandLine;
    for (const std::string& l : FilterPopupOutput(result.lines, ServerTypeCode)) ResultRows.Add(l);
    ClientErrorFlag = ClientRunFailed(result) ? 1 : 0;
    if (!result.status.ok()) AppDialogs().ShowMessage(MaskSecrets(result.status.message()));
    return true;
}

bool TFPopup::HandToSqlWindow(const std::vector<std::string>& lines) {
    if (!FData) return true;
    std::string refusal;
    RunGuard guard = TryBeginRun("The hand-over to a SQL window", {}, &refusal);
    if (!guard) {
        if (!Stopping()) AppDialogs().ShowMessage(refusal);
        return !Stopping();
    }
    bool stopped = false;
    // One turn of the event loop under the guard: a close or Cancel meanwhile ends the wait.
    auto pump = [&guard, &stopped] {
        bool turned = false;
        if (WaitWhileRunning(
                guard, [&turned] { return std::exchange(turned, true); }, std::chrono::milliseconds(0)) !=
            RunWaitEnd::Done)
            stopped = true;
    };
    // The new SQL window takes the session that is current when it opens.
    Status s = MakeDataSourceCurrent(*FData, ServerName, pump, kHandOffLimit, [&stopped] { return stopped; });
    if (stopped) return false;
    if (s.ok()) s = OpenScriptInSqlWindow(*FData, FData->InstallDirSlot, JoinCrLf(lines));
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    return true;
}

// ---------------------------------------------------------------- buttons

void TFPopup::SBOKClick() {
    if (RunActive()) {
        AppDialogs().ShowMessage("The window's run is still going; wait for it to end or cancel it.");
        return;
    }
    if (!SBOK->isEnabled()) return;
    const std::string caption = SBOK->text().toStdString();
    const PopupRecord last = records_.empty() ? PopupRecord{} : records_.back();
    if (caption == "Proceed") {
        ActionStatements s;
        if (IsInputAction(ActionWord)) {
            s = InputStatements(last, {Edit1->text().toStdString(), Edit2->text().toStdString(),
                                       Edit3->text().toStdString(), CBoxInp->currentText().toStdString()});
            if (!s.refusal.empty()) {
                AppDialogs().ShowMessage(s.refusal);
                return;
            }
        }
        Panel1->setCurrentWidget(PRun);
        RE3->clear();
        Memo4->clear();
        if (ActionWord == "execute") {
            std::vector<std::vector<std::string>> rows;
            const StringGrid& g = SG1->Grid();
            for (int r = 1; r < g.RowCount(); ++r)
                rows.push_back({g.Cells(1, r), g.Cells(2, r), g.Cells(3, r), g.Cells(4, r)});
            const std::vector<std::string> text = ExecuteText(last, rows);
            Memo4->setPlainText(QString::fromStdString(JoinLines(text)));
            if (!HandToSqlWindow(text)) return;
            CloseFrame();
            return;
        }
        std::vector<std::string> lines = s.lines;
        lines.push_back(ServerTypeCode == "ORA" ? "/" : "go");
        SetStatements(lines);
        SBOK->setText("OK");
        return;
    }
    if (caption == "OK") {
        if (entry_ && entry_->confirmAction == "Y" &&
            AppDialogs().MessageBox("Confirm", "ConfirmExecute", dlg::kYesNo, MsgDlgType::Confirmation) !=
                DialogButton::Yes)
            return;
        const std::string password = entry_ ? entry_->password : std::string();
        if (!RunClient(FillLoginPassword(Statements(), password), true)) return;
        AppDialogs().ShowMessage(MaskSecrets("Result: " + JoinLines(ResultRows.Lines())));
        CloseFrame();
    }
}

void TFPopup::SBCancelClick() {
    if (LoadStatus == "Running") {
        StopRequested = 1;
        if (loader_) loader_->Cancel();
        return;
    }
    if (RunActive()) {
        CancelRun();
        return;
    }
    StopRequested = 0;
    CloseFrame();
}

// ---------------------------------------------------------------- table load

void TFPopup::Timer1STimer() {
    Timer1S->stop();
    LoadTableGrid();
}

void TFPopup::LoadTableGrid() {
    Timer1S->stop();
    const PopupRecord last = records_.empty() ? PopupRecord{} : records_.back();
    if (!entry_) {
        LoadStatus = "DONE";
        return;
    }
    const OpenTarget target = OpenTargetOf(last);
    // Where the server's client entry says it is now.
    DataSourceEntry kindOf = *entry_;
    kindOf.serverGroup = ServerGroupOf(ServerTypeCode);
    ConnectionInput in;
    if (const Status located =
            EntryConnectionInput(kindOf, FData ? SessionDriverOf(*FData, ServerTypeCode) : "", in);
        !located.ok()) {
        LoadStatus = "DONE";
        if (!Stopping()) AppDialogs().ShowMessage(located.message());
        return;
    }
    std::string conn = BuildConnectionString(in);
    if (ServerTypeCode == "SYB" || ServerTypeCode == "SQL")
        conn += ";database=" + ConnectionStringValue(target.database);
    // Oracle's driver refuses the closing ";" (ORA-00911).
    const std::string sql = JoinLines(ServerTypeCode == "ORA" ? OracleExecutableLines(OpenTableSql(last))
                                                              : OpenTableSql(last));

    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The table load", [this] { if (loader_) loader_->Cancel(); }, &refusal);
    if (!guard) {
        LoadStatus = "DONE";
        if (!Stopping()) AppDialogs().ShowMessage(refusal);
        return;
    }
    // This window's own folder: another window's pictures of the same rows never replace these.
    const std::string folder = WorkFolder();
    if (const Status made = MakePrivateDirectory(folder); !made.ok()) {
        LoadStatus = "DONE";
        AppDialogs().ShowMessage(made.message());
        return;
    }
    StringGrid& g = SG1->Grid();
    g.Clear();
    loader_ = std::make_unique<TableLoader>(g, folder);
    loader_->SetCancelGrace(LoadCancelGrace);
    loader_->Start(conn, FData ? FData->LoginTimeout : 0, sql);
    if (StopRequested) loader_->Cancel();
    int shown = 0;
    const RunWaitEnd end = WaitWhileRunning(
        guard,
        [&] {
            if (!loader_->Step()) return true;
            if (loader_->Rows() - shown >= 1000) {
                shown = loader_->Rows();
                LabelMain->setText(QString::fromStdString(ActionWord + ObjectKind + " " + ObjectName +
                                                          "     Rows Retrived: " + std::to_string(shown)));
            }
            return false;
        },
        std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return;
    if (end != RunWaitEnd::Done) {
        // The window closes: the loader gives its worker up when the window goes.
        loader_->Cancel();
        LoadStatus = "DONE";
        return;
    }
    if (!loader_->Error().empty()) AppDialogs().ShowMessage(loader_->Error());
    loader_->FinishLayout();
    std::string status = ActionWord + ObjectKind + " " + ObjectName + "     RowCount: " + std::to_string(loader_->Rows());
    if (loader_->Abandoned())
        status += "     the server did not answer the cancel; the load was abandoned with its connection";
    LabelMain->setText(QString::fromStdString(status));
    LoadStatus = "DONE";
    g.SetFixedRows(1);
    g.SetFixedCols(1);
}

// ---------------------------------------------------------------- input and grid handlers

void TFPopup::CBoxInpDropDown() {
    CBoxInp->blockSignals(true);
    const QString text = CBoxInp->currentText();
    CBoxInp->clear();
    CBoxInp->setEditText(text);
    CBoxInp->blockSignals(false);
    const std::vector<std::string> query = DropDownQuery(ActionWord);
    if (query.empty()) return;
    if (!RunClient(query) || ClientErrorFlag) return;
    CBoxInp->blockSignals(true);
    for (const std::string& row : ResultRows) {
        SplitPopupRow(row, RowFields);
        CBoxInp->addItem(QString::fromStdString(RowFields.LineOrEmpty(0)));
    }
    CBoxInp->setEditText(text);
    CBoxInp->blockSignals(false);
}

void TFPopup::CBoxInpChange() {
    const std::string text = CBoxInp->currentText().toStdString();
    if (ActionWord == "changedbowner" && !text.empty()) Edit3->setText(QString::fromStdString(text));
}

void TFPopup::SG1SelectCell(int col, int row) {
    sortState_.SelectedCol = col;
    sortState_.SelectedRow = row;
    const StringGrid& grid = SG1->Grid();
    const std::string text = Trim(grid.Cells(col, row));
    const LoadedTable* table = Table();
    // The cell as every copy takes it: a value, never the word shown in place of one.
    std::optional<std::string> copied = CopiedCell(grid, col, row);
    if (table && row > 0) {
        const int loadRow = table->LoadRowOf(grid, row);
        if (text == "TEXT") {
            WriteTextLines(InDir("blurbs.txt"), table->TextPairs(), kSecretFileMode);
            const std::optional<std::string> value = table->TextValue(loadRow, col - 1);
            if (value) AppDialogs().ShowMessage(*value);
            // The text the window keeps whole is the value; a NULL is copied as the save writes it.
            if (IsStandInColumn(grid, col) && value)
                copied = table->IsNull(loadRow, col - 1) ? std::string() : *value;
        } else if (text == "IMAGE") {
            const std::optional<std::string> file = table->ImageFile(loadRow, col - 1);
            QPixmap picture;
            if (file && picture.load(QString::fromStdString((fs::path(WorkFolder()) / *file).string()))) {
                Image2->setPixmap(picture.scaled(220, 220, Qt::KeepAspectRatio));
                Image2->show();
            } else {
                Image2->clear();
                Image2->setText("no picture");
                Image2->show();
            }
        }
    }
    if (QClipboard* clip = QApplication::clipboard(); clip && copied)
        clip->setText(QString::fromStdString(*copied));
    searchRow_ = row;
}

void TFPopup::SG1KeyPress(char key) {
    // The parameter grid takes typed values.
    if (ActionWord == "execute") return;
    StringGrid& g = SG1->Grid();
    const int visible = std::max(1, SG1->height() / std::max(1, g.DefaultRowHeight()));
    const int col = std::max(1, sortState_.SelectedCol);
    const int row = SearchGridByKey(g, col, searchRow_, key, visible, {},
                                    [this] { SG1->SetTopRow(SG1->TopRow() + 1); });
    if (row < 0) {
        AppDialogs().ShowMessage("End Of Result ");
        return;
    }
    SG1->FocusCell(col, row);
}

void TFPopup::SG1DblClick() {
    StringGrid& g = SG1->Grid();
    if (sortState_.SelectedCol <= 0 || sortState_.SelectedRow != 0) {
        g.SetFixedRows(g.FixedRows() == 1 ? 0 : 1);
        return;
    }
    if (RefusedWhileLoading("sort")) return;
    searchRow_ = 0;
    StartGridSort(*this, *SG1, sortState_);
}

// ---------------------------------------------------------------- exports

std::pair<int, int> TFPopup::SelectedSpan() const {
    const GridRect s = SG1->Selection();
    return {std::max(1, s.Top), std::min(s.Bottom, SG1->Grid().RowCount() - 1)};
}

std::vector<int> TFPopup::SelectedRows() const {
    std::vector<int> rows;
    const auto [first, last] = SelectedSpan();
    for (int r = first; r <= last; ++r) rows.push_back(r);
    return rows;
}

std::vector<std::string> TFPopup::Titles() const {
    std::vector<std::string> titles;
    const LoadedTable* table = Table();
    const int n = table ? table->dataColumns : SG1->Grid().ColCount() - 1;
    for (int j = 1; j <= n; ++j) titles.push_back(SG1->Grid().Cells(j, 0));
    return titles;
}

std::vector<ExportRow> TFPopup::ExportRows(const std::vector<int>& rows) const {
    return LoadedExportRows(SG1->Grid(), Table(), rows);
}

void TFPopup::GenSel1Click() {
    if (RefusedWhileLoading("export")) return;
    const PopupRecord last = records_.empty() ? PopupRecord{} : records_.back();
    const OpenTarget target = OpenTargetOf(last);
    const int version = StrToIntDef(Trim(ServerVersion), 0);
    if (!RunClient(InsertColumnQuery(ServerTypeCode, target.database, target.owner, target.table, version)) ||
        ClientErrorFlag)
        return;
    std::vector<std::string> names, types;
    std::vector<InsertColumnUse> uses;
    for (const std::string& row : ResultRows) {
        SplitPopupRow(row, RowFields);
        names.push_back(RowFields.LineOrEmpty(0));
        types.push_back(RowFields.LineOrEmpty(1));
        uses.push_back(InsertColumnUseOf(ServerTypeCode, RowFields.Lines()));
    }
    const std::vector<int> rows = SelectedRows();
    if (!InsertsGoToFile(rows.size())) {
        InsertExport e = InsertStatements(ServerTypeCode, version, target.owner, target.table, names, types,
                                          Titles(), ExportRows(rows), uses);
        if (!e.missing.empty()) {
            AppDialogs().ShowMessage(e.missing);
            return;
        }
        HandToSqlWindow(e.lines);
        return;
    }
    std::string refused;
    std::unique_ptr<ExportFormat> format = InsertFormat(ServerTypeCode, version, target.owner, target.table,
                                                        names, types, Titles(), uses, refused, true);
    if (!format) {
        AppDialogs().ShowMessage(refused);
        return;
    }
    ExportToFile(std::move(format), SafeExportFileName(target.table) + ".sql");
}

void TFPopup::GenXML1Click() {
    if (RefusedWhileLoading("export")) return;
    const PopupRecord last = records_.empty() ? PopupRecord{} : records_.back();
    const OpenTarget target = OpenTargetOf(last);
    ExportToFile(XmlFormat(target.table, Titles()), SafeExportFileName(target.table) + ".xml");
}

void TFPopup::GenHTML1Click() {
    if (RefusedWhileLoading("export")) return;
    const std::string::size_type dot = ObjectName.find('.');
    const std::string name = dot == std::string::npos ? ObjectName : ObjectName.substr(dot + 1);
    ExportToFile(HtmlFormat(Titles()), SafeExportFileName(name) + ".html");
}

void TFPopup::ExportToFile(std::unique_ptr<ExportFormat> format, const std::string& file) {
    const auto [first, last] = SelectedSpan();
    const long long total = last >= first ? last - first + 1 : 0;
    const size_t columns = Titles().size();
    // Named after the table, the file lands in the install directory: never over a file of the programs.
    const std::string folder = FData ? FData->InstallDirSlot : std::string();
    if (Status own = CheckNotInstallOwnFile(PathInDir(folder, file), folder); !own)
        return AppDialogs().ShowMessage("The export is not written: " + own.message() +
                                        " Nothing was written.");
    auto run = std::make_shared<ExportRun>(std::move(format), InDir(file));
    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The export", [run] { run->Cancel(); }, &refusal);
    if (!guard) {
        if (!Stopping()) AppDialogs().ShowMessage(refusal);
        return;
    }
    std::string failure;
    if (!run->Start(failure)) {
        AppDialogs().ShowMessage(failure);
        return;
    }
    exporting_ = true;
    const std::string shownBefore = LabelMain->text().toStdString();
    int next = first;
    long long shown = -1;
    // The rows are read here a batch at a time while the worker writes the ones before: the window
    // answers its events between batches and holds a few of them at most.
    const RunWaitEnd end = WaitWhileRunning(
        guard,
        [&] {
            FeedExport(
                *run, next, last,
                [&](int r) { return ExportValuesOf(LoadedExportRow(SG1->Grid(), Table(), r), columns); },
                std::chrono::milliseconds(20));
            const long long written = run->Written();
            if (written != shown) {
                shown = written;
                LabelMain->setText(QString::fromStdString("Rows Exported: " + std::to_string(written) +
                                                          " of " + std::to_string(total) + " to " + file));
            }
            return run->Ended();
        },
        std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return;
    exporting_ = false;
    if (end != RunWaitEnd::Done) {
        // Cancel, or the window closes: the worker stops at its next row and leaves no part of the file.
        run->Cancel();
        run->WaitEnded(2000);
    }
    LabelMain->setText(QString::fromStdString(shownBefore));
    if (end != RunWaitEnd::Done && Stopping()) return;
    const Status outcome = run->Outcome();
    AppDialogs().ShowMessage(outcome.ok() ? "Result Saved to File " + file : outcome.message());
}

ModuleWindow* CreatePopup(const std::string& key) { return new TFPopup(key); }
