#include "admin/mssql/mdbadmin.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "admin/common/adminlist.h"
#include "admin/common/typingpause.h"
#include "admin/mssql/mdbadmin_widgets.h"
#include "admin/mssql/mssdbcopy.h"
#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsortrun.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

TFMDBAdmin* FMDBAdmin = nullptr;

using namespace mdbadmin;

namespace {

const char* const kTabs[] = {"Device", "Database",      "Login",        "Role",
                             "User",   "ObjPermission", "CmdPermission"};

}  // namespace

TFMDBAdmin::TFMDBAdmin(const std::string& key, QWidget* parent)
    : AdminFormPattern("MDBAdmin", key, parent) {
    setObjectName("FMDBAdmin");
    setWindowTitle(Q(key));
    resize(865, 513);
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(BuildDeviceTab(), "Device");
    PageControl1->addTab(BuildDatabaseTab(), "Database");
    PageControl1->addTab(BuildLoginTab(), "Login");
    PageControl1->addTab(BuildRoleTab(), "Role");
    PageControl1->addTab(BuildUserTab(), "User");
    PageControl1->addTab(BuildObjPermissionTab(), "ObjPermission");
    PageControl1->addTab(BuildCmdPermissionTab(), "CmdPermission");
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->widget(i)->setObjectName(kTabs[i]);
    SetBody(PageControl1);
    // The permission tabs hide the count; the toolbar keeps its place.
    QSizePolicy keep = LRowCount->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    LRowCount->setSizePolicy(keep);
    for (StringGridView* g : {SG1, SG4, SG5, SG6, SG7}) MakeSortable(g);
    // The database grid sorts only while it lists databases: in a file layout column 0 holds the
    // logical file names the OK action reads.
    SG2->OnSelectCell = [this](int col, int row, bool& canSelect) {
        RememberGridCell(GridState, col, row, canSelect);
    };
    connect(SG2, &StringGridView::DblClick, this, Guarded([this] {
                if (SG2->Grid().FixedCols() > 0 && !GridChangeRefused("sort the rows"))
                    StartGridSort(*this, *SG2, GridState);
            }));
    connect(PageControl1, &QTabWidget::currentChanged, this,
            Guarded([this](int index) { PageShow(index); }));
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFMDBAdmin::SBOKClick));
    LoadSessionParams();
    FMDBAdmin = this;
    QTimer::singleShot(0, this, Guarded([this] { FormShow(); }));
}

TFMDBAdmin::~TFMDBAdmin() {
    if (FMDBAdmin == this) FMDBAdmin = nullptr;
}

ModuleWindow* CreateMDBAdmin(const std::string& key) { return new TFMDBAdmin(key); }

StringGridView* TFMDBAdmin::ListGrid(QWidget* parent, const char* name) {
    auto* g = Named(new StringGridView(parent), name);
    g->Grid().SetColCount(2);
    g->Grid().SetRowCount(2);
    g->Grid().SetFixedRows(1);
    g->Grid().SetFixedCols(1);
    g->SetColSizing(true);
    g->SetRangeSelect(true);
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    g->setFont(courier);
    return g;
}

QTimer* TFMDBAdmin::TypingPause(DropDownComboBox* box, void (TFMDBAdmin::*handler)(bool)) {
    QTimer* timer = TypingPauseTimer(this, [this, handler] { (this->*handler)(false); });
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [timer] { timer->start(); });
    connect(box, &QComboBox::textActivated, this, Guarded([this, timer, handler] {
                timer->stop();
                if (!RunInProgress()) (this->*handler)(true);
            }));
    pauses_.push_back(timer);
    pauseHandlers_.push_back(handler);
    return timer;
}

void TFMDBAdmin::FlushPendingLookups() {
    for (size_t i = 0; i < pauses_.size(); ++i) {
        if (pauses_[i]->isActive()) {
            pauses_[i]->stop();
            (this->*pauseHandlers_[i])(false);
        }
    }
}

// ---- the tabs --------------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildDeviceTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = Named(new QWidget(page), "Panel2");
    auto* v = new QVBoxLayout(left);
    RBDisk = Radio(left, "RBDisk", "Disk");
    RBTape = Radio(left, "RBTape", "Tape");
    RBPipe = Radio(left, "RBPipe", "Pipe");
    RBDisk->setChecked(true);
    v->addWidget(Group(left, "GBDevType", "Device Type", {RBDisk, RBTape, RBPipe}));
    auto* params = Named(new QGroupBox("Parameters", left), "GBDevParam");
    auto* form = new QFormLayout(params);
    CBDevLName = Combo(params, "CBDevLName");
    EDevPName = Named(new QLineEdit(params), "EDevPName");
    form->addRow(Caption(params, "Label1", "Locical Name"), CBDevLName);
    form->addRow(Caption(params, "Label2", "Physical Name"), EDevPName);
    v->addWidget(params);
    RBDevAdd = Radio(left, "RBDevAdd", "Add", false);
    RBDevDrop = Radio(left, "RBDevDrop", "Drop", false);
    v->addWidget(Group(left, "GroupBox1", "Select", {RBDevAdd, RBDevDrop}));
    v->addStretch(1);
    h->addWidget(left);
    SG1 = ListGrid(page, "SG1");
    h->addWidget(SG1, 1);
    for (QRadioButton* r : {RBDisk, RBTape, RBPipe})
        connect(r, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::RBDiskClick));
    CBDevLName->OnDropDown = Guarded([this] {
        if (!RunInProgress()) CBDevLNameDropDown();
    });
    TypingPause(CBDevLName, &TFMDBAdmin::CBDevLNameChange);
    return page;
}

QWidget* TFMDBAdmin::BuildDatabaseTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* params = Named(new QGroupBox("Parameters", page), "GroupBox4");
    auto* pv = new QVBoxLayout(params);
    auto* top = Named(new QWidget(params), "Panel23");
    auto* th = new QHBoxLayout(top);
    th->setContentsMargins(0, 0, 0, 0);
    CBDDatabase = Combo(top, "CBDDatabase");
    CBoxForAttach = Named(new QCheckBox("For Attach", top), "CBoxForAttach");
    th->addWidget(Caption(top, "Label6", "Name"));
    th->addWidget(CBDDatabase, 1);
    th->addWidget(CBoxForAttach);
    pv->addWidget(top);
    SG2 = ListGrid(params, "SG2");
    SG2->Grid().SetFixedCols(0);
    SG2->Grid().SetDefaultRowHeight(20);
    SG2->SetEditing(true);
    pv->addWidget(SG2, 1);
    h->addWidget(params, 1);
    auto* right = new QWidget(page);
    auto* rv = new QVBoxLayout(right);
    RBDBAdd = Radio(right, "RBDBAdd", "Add");
    RBDBDrop = Radio(right, "RBDBDrop", "Drop");
    RBDBAlter = Radio(right, "RBDBAlter", "Alter");
    RBDBCopy = Radio(right, "RBDBCopy", "Replicate");
    rv->addWidget(Group(right, "GroupBox2", "Select", {RBDBAdd, RBDBDrop, RBDBAlter, RBDBCopy}));
    LDServer = Caption(right, "LDServer", "To Server");
    CBDSrvrMove = Combo(right, "CBDSrvrMove");
    LDServer->hide();
    CBDSrvrMove->hide();
    rv->addWidget(LDServer);
    rv->addWidget(CBDSrvrMove);
    rv->addStretch(1);
    h->addWidget(right);
    for (QRadioButton* r : {RBDBAdd, RBDBDrop, RBDBAlter, RBDBCopy})
        connect(r, &QRadioButton::clicked, this, Guarded([this, r] {
                    SBOK->setEnabled(true);
                    LDServer->setVisible(r == RBDBCopy);
                    CBDSrvrMove->setVisible(r == RBDBCopy);
                }));
    CBDDatabase->OnDropDown = Guarded([this] {
        if (!RunInProgress()) CBDDatabaseDropDown();
    });
    CBDSrvrMove->OnDropDown = Guarded([this] { CBDSrvrMoveDropDown(); });
    TypingPause(CBDDatabase, &TFMDBAdmin::CBDDatabaseChange);
    return page;
}

// ---- window ----------------------------------------------------------------------------------------

void TFMDBAdmin::LoadSessionParams() {
    AdminFormPattern::LoadSessionParams();
    SessionVersion = ::VersionNumber(Session().Version);
}

void TFMDBAdmin::SetBusy(bool busy) {
    // The action's run guard keeps Get and OK disabled meanwhile; Cancel stays live to stop the run.
    SetBusyAnimation(busy ? "E" : "D");
}

void TFMDBAdmin::FormShow() {
    PageControl1->setCurrentIndex(0);
    RBDisk->setChecked(true);
    DeviceShow();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::PageShow(int index) {
    if (RunInProgress()) return;
    const std::string tab = S(PageControl1->widget(index)->objectName());
    if (tab == "Device")
        DeviceShow();
    else if (tab == "Database")
        DatabaseShow();
    else if (tab == "Login")
        LoginShow();
    else if (tab == "Role")
        RoleShow();
    else if (tab == "User")
        UserShow();
    else if (tab == "ObjPermission")
        ObjPermissionShow();
    else if (tab == "CmdPermission")
        CmdPermissionShow();
}

MssOdbcSettings TFMDBAdmin::OdbcSettings() const {
    MssOdbcSettings s;
    s.sessionConnectionString = Session().ConnStr;
    s.driver = FData ? FData->MssDriverSlot : std::string();
    s.database = Session().Database;
    s.loginTimeout = FData ? FData->LoginTimeout : 0;
    s.trace = FData && FData->DebugOn();
    return s;
}

MssRunOutcome TFMDBAdmin::RunMss(const std::vector<std::string>& lines, bool withNames,
                                 const MssTarget* target) {
    const MssOdbcSettings settings = OdbcSettings();
    std::optional<MssTarget> copy;
    if (target) copy = *target;
    std::optional<MssRunOutcome> ran = RunAway(
        [settings, lines, withNames, copy](WorkerStop& stop) {
            return MssRunOdbc(settings, lines, withNames, copy ? &*copy : nullptr, &stop.odbc);
        },
        [lines, read = Reading()](const MssRunOutcome& late) {
            return AdminLateRunLines(DateTimeToStr(Now()), lines, read, late.status == 1, late.cancelled,
                                     late.resultLines, late.traceLines);
        });
    if (!ran) {
        MssRunOutcome stopped;
        stopped.status = 1;
        stopped.cancelled = true;
        stopped.resultLines = {"Cancelled"};
        ran = stopped;
    }
    const MssRunOutcome& out = *ran;
    ShowTrace(out.traceLines);
    ResultList = out.resultLines;
    ResultCells = out.resultCells;
    ResultRows = out.rows;
    RunErrorFlag = out.status;
    for (const std::string& box : out.boxes) AppDialogs().ShowMessage(box);
    return out;
}

bool TFMDBAdmin::ReadMss(const std::vector<std::string>& lines, bool withNames) {
    StatementList = lines;
    return RunRead(withNames ? 1 : 0);
}

void TFMDBAdmin::RunOdbcScript(int mode) {
    RunMss(StatementList, mode == 1, mode == 9 ? &target_ : nullptr);
}

MssClientOutcome TFMDBAdmin::RunOsql(const std::vector<std::string>& lines, const MssTarget& target) {
    MssClientRequest r;
    r.osql = FData ? FData->OsqlSlot : std::string();
    r.target = target;
    r.statements = lines;
    r.scriptFile = Session().WorkSqlFile;
    r.outputFile = Session().WorkOutFile;
    r.keepFiles = r.trace = FData && FData->DebugOn();
    ClientRunOptions options;
    options.workDir = FData ? FData->InstallDirSlot : std::string();
    std::optional<MssClientOutcome> ran = RunAway([r, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        return MssRunClient(r, o);
    });
    if (!ran) {
        MssClientOutcome stopped;
        stopped.failed = true;
        stopped.resultLines = {"Cancelled"};
        stopped.errorLines = {"Cancelled"};
        ran = stopped;
    }
    const MssClientOutcome& out = *ran;
    ShowTrace(out.traceLines);
    ResultList = out.resultLines;
    ResultCells.clear();
    ResultRows.clear();
    return out;
}

bool TFMDBAdmin::LoadList(StringGridView* grid, const std::vector<std::string>& lines,
                          const std::string& caption) {
    // An action the window stopped leaves the list as it was.
    if (RunStopped()) return false;
    StatementList = lines;
    RunRead(1);
    const AdminGrid filled = FillListGrid(grid);
    LRowCount->setText(Q(AdminCountCaption(caption, filled, RunErrorFlag == 1, S(LRowCount->text()))));
    return RunErrorFlag == 0;
}

bool TFMDBAdmin::FillCombo(QComboBox* box, const std::vector<std::string>& lines) {
    if (RunStopped()) return false;
    LoadSessionParams();
    const QString text = box->currentText();
    {
        QSignalBlocker block(box);
        box->clear();
        box->setEditText(text);
    }
    StatementList = lines;
    if (!RunRead(0)) return false;
    QSignalBlocker block(box);
    std::vector<std::string> names;
    names.reserve(ResultList.size());
    for (const std::string& line : ResultList) names.push_back(FirstField(line));
    AddItems(box, names);
    box->setCurrentIndex(-1);
    box->setEditText(text);
    return true;
}

// ---- Device ----------------------------------------------------------------------------------------

MssDeviceType TFMDBAdmin::DeviceType() const {
    if (RBTape->isChecked()) return MssDeviceType::Tape;
    if (RBPipe->isChecked()) return MssDeviceType::Pipe;
    return MssDeviceType::Disk;
}

void TFMDBAdmin::DeviceShow() {
    LoadSessionParams();
    LRowCount->setVisible(true);
    SortText.clear();
    SBGet->setEnabled(false);
    RBDiskClick();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::RBDiskClick() {
    LoadSessionParams();
    LoadList(SG1, MssDeviceListSql(Form(), DeviceType(), SortText), "Number Of Devices: ");
}

void TFMDBAdmin::CBDevLNameDropDown() {
    if (!RunInProgress()) FillCombo(CBDevLName, MssDeviceNamesSql(Form(), DeviceType()));
}

void TFMDBAdmin::CBDevLNameChange(bool picked) {
    LoadSessionParams();
    const std::string name = S(CBDevLName->currentText());
    if (picked) {
        if (!name.empty()) {
            if (!ReadMss(MssDevicePhysicalSql(Form(), DeviceType(), name), false)) return;
            if (!ResultList.empty()) {
                const std::string phys = TrimRight(SplitAdminFields(ResultList.front()).front());
                if (!phys.empty()) EDevPName->setText(Q(phys));
            }
        }
        RBDevAdd->setEnabled(false);
        RBDevDrop->setEnabled(true);
        RBDevDrop->setChecked(true);
    } else {
        SetActionRadios(false, RBDevAdd, {RBDevDrop});
    }
    SBOK->setEnabled(true);
}

AdminAction TFMDBAdmin::DeviceSection() {
    MssDeviceInput in;
    in.type = DeviceType();
    in.add = RBDevAdd->isChecked();
    in.logicalName = S(CBDevLName->currentText());
    in.physicalName = S(EDevPName->text());
    return MssDeviceAction(in);
}

// ---- Database --------------------------------------------------------------------------------------

void TFMDBAdmin::DatabaseShow() {
    LRowCount->setVisible(true);
    SortText.clear();
    RBDBAdd->setEnabled(false);
    RBDBCopy->setEnabled(false);
    SBGet->setEnabled(false);
    LoadSessionParams();
    LoadDatabaseList();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::LoadDatabaseList() {
    LoadSessionParams();
    SG2->Grid().SetFixedCols(1);
    if (!LoadList(SG2, MssDatabaseListSql(SortText), "Number Of Databases: ")) return;
    const std::string name = S(CBDDatabase->currentText());
    if (name.empty() || RBDBDrop->isChecked()) return;
    if (!ReadMss(MssDatabaseFilesSql(name), true)) return;
    const std::vector<std::vector<std::string>> rows = MssFileLayout(ResultList);
    StringGrid& g = SG2->Grid();
    g.BeginUpdate();
    g.Clear();
    g.SetFixedCols(0);
    g.SetColCount(6);
    g.SetRowCount(std::max<int>(2, static_cast<int>(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r) g.SetRows(static_cast<int>(r), rows[r]);
    FitColumns(g, PlainCellWidth);
    g.EndUpdate();
}

void TFMDBAdmin::CBDDatabaseDropDown() {
    if (!RunInProgress()) FillCombo(CBDDatabase, MssDatabaseNamesSql());
}

void TFMDBAdmin::CBDDatabaseChange(bool picked) {
    LoadSessionParams();
    const std::string name = S(CBDDatabase->currentText());
    if (picked) {
        if (!ReadMss(MssDatabaseExistsSql(name), false)) return;
        if (!ResultList.empty()) LoadDatabaseList();
        CBoxForAttach->setEnabled(false);
        RBDBAdd->setEnabled(false);
        for (QRadioButton* r : {RBDBDrop, RBDBAlter, RBDBCopy}) r->setEnabled(true);
    } else {
        CBoxForAttach->setEnabled(true);
        if (!ReadMss(MssMasterFileSql(), false)) return;
        const std::string path = ResultList.empty() ? std::string() : FirstField(ResultList.back());
        const auto rows = MssNewLayout(name, MssLayoutDirectory(path));
        StringGrid& g = SG2->Grid();
        g.BeginUpdate();
        g.Clear();
        g.SetFixedCols(0);
        g.SetColCount(6);
        g.SetRowCount(3);
        for (size_t r = 0; r < rows.size(); ++r) g.SetRows(static_cast<int>(r), rows[r]);
        for (int c = 0; c < 6; ++c) g.SetColWidths(c, c == 1 ? 196 : c == 0 ? 96 : 64);
        g.EndUpdate();
        SetActionRadios(false, RBDBAdd, {RBDBDrop, RBDBAlter, RBDBCopy});
    }
    SBOK->setEnabled(true);
}

void TFMDBAdmin::CBDSrvrMoveDropDown() { FillTargets(CBDSrvrMove); }

void TFMDBAdmin::FillTargets(QComboBox* box) {
    const QString text = box->currentText();
    QSignalBlocker block(box);
    box->clear();
    if (FParams)
        AddItems(box, ListRegisteredNames(FParams->MDataSrc, "SQLSERVER"));
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

bool TFMDBAdmin::TakeTarget(const std::string& name, std::string& message) {
    const RegisteredServerLookup found =
        FindRegisteredServer(FParams ? FParams->MDataSrc : StringList(), name);
    // Nothing of an earlier target stays for a name that may not be used.
    target_ = found.Usable() ? MssTargetOf(found.entry) : MssTarget{};
    message = found.message;
    return found.Usable();
}

AdminAction TFMDBAdmin::DatabaseSection() {
    MssDatabaseInput in;
    in.name = S(CBDDatabase->currentText());
    in.forAttach = CBoxForAttach->isChecked();
    if (RBDBAdd->isChecked())
        in.action = MssDatabaseInput::Action::Add;
    else if (RBDBDrop->isChecked())
        in.action = MssDatabaseInput::Action::Drop;
    else if (RBDBAlter->isChecked())
        in.action = MssDatabaseInput::Action::Alter;
    else if (RBDBCopy->isChecked())
        in.action = MssDatabaseInput::Action::Copy;
    const StringGrid& g = SG2->Grid();
    for (int r = 0; r < g.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < g.ColCount(); ++c) row.push_back(g.Cells(c, r));
        in.grid.push_back(row);
    }
    AdminAction a = MssDatabaseAction(in);
    if (!a.stop.empty() || in.action != MssDatabaseInput::Action::Copy) return a;
    // The target first: nothing is read for a server the action cannot reach.
    std::string message;
    if (!TakeTarget(S(CBDSrvrMove->currentText()), message)) return AdminAction::Stop(message);
    const MssOdbcSettings settings = OdbcSettings();
    const int version = SessionVersion, targetVersion = target_.version;
    const std::string name = in.name;
    const std::optional<MssCopyScript> ran =
        RunAway([settings, version, name, targetVersion](WorkerStop& stop) {
            return BuildDatabaseCopy(settings, version, name, &stop.odbc, targetVersion);
        });
    if (!ran) return AdminAction{};
    const MssCopyScript& copy = *ran;
    ShowTrace(copy.traceLines);
    if (!copy.status.ok()) return AdminAction::Stop(copy.status.message());
    a.statements = copy.lines;
    a.runner = AdminRunner::Target;
    a.useMaster = true;
    a.caption = "Database Move";
    return a;
}

// ---- OK --------------------------------------------------------------------------------------------

void TFMDBAdmin::ReloadAfterRun(const std::string& tab) {
    if (tab == "Device")
        RBDiskClick();
    else if (tab == "Database")
        LoadDatabaseList();
    else if (tab == "Login")
        LoadLoginList();
    else if (tab == "Role")
        LoadRoleList();
    else if (tab == "User")
        LoadUserList();
}

namespace {

// Every run of one action: it reports an error when any run failed, with what the runs said.
struct ActionReport {
    AdminOutcome outcome;
    std::vector<std::string> errors;
    bool Failed() const { return outcome.failed > 0; }
    void Each(const AdminFormPattern::RunEachOutcome& out) {
        outcome.ran += out.runs;
        outcome.failed += out.failed;
    }
    void Odbc(const MssRunOutcome& out) {
        ++outcome.ran;
        if (out.status == 1) ++outcome.failed;
    }
    void Client(const MssClientOutcome& out) {
        ++outcome.ran;
        if (!out.failed) return;
        ++outcome.failed;
        errors.insert(errors.end(), out.errorLines.begin(), out.errorLines.end());
    }
};

}  // namespace

void TFMDBAdmin::SBOKClick() {
    if (RunInProgress()) return;
    ActionScope scope(*this);
    if (!scope) return;
    if (!ConfirmSessionAction()) return;
    SetBusy(true);
    FlushPendingLookups();
    LoadSessionParams();
    StatementList.clear();
    const std::string tab = S(PageControl1->currentWidget()->objectName());
    AdminAction action;
    if (tab == "Device")
        action = DeviceSection();
    else if (tab == "Database")
        action = DatabaseSection();
    else if (tab == "Login")
        action = LoginSection();
    else if (tab == "Role")
        action = RoleSection();
    else if (tab == "User")
        action = UserSection();
    else if (tab == "ObjPermission")
        action = ObjPermissionSection();
    else if (tab == "CmdPermission")
        action = CmdPermissionSection();
    if (!action.stop.empty()) {
        AppDialogs().ShowMessage(action.stop);
        SetBusy(false);
        return;
    }
    if (!action.caption.empty()) ActionCaption = action.caption;
    const std::string context = AdminContextLine("SQL", action.useMaster, Session().Database);
    ActionReport report;
    // A failed permission batch says why in the runner's box alone.
    bool boxOnly = false;
    if (action.runner == AdminRunner::Own) {
        // The permission tabs run their batch unconfirmed unless it spans several objects; a failure
        // ends the action with the runner's box alone and OK still enabled.
        if (action.confirm && !AdminScriptText(action.statements).empty() &&
            !ConfirmScript(ActionCaption,
                           AdminScriptText(action.statements) + AdminNotesText(action.notes))) {
            SetBusy(false);
            return;
        }
        if (!AdminScriptText(action.statements).empty()) {
            report.Odbc(RunMss(action.statements, false));
            boxOnly = report.Failed();
        }
    } else if (!AdminScriptText(action.statements).empty()) {
        StatementList = WithContextLines(action.statements, context);
        // A copy's memberships on the target run as scripts of their own after it: the confirmation
        // shows them too, each role as the catalogue named it.
        std::vector<std::vector<std::string>> memberships;
        if (action.runner == AdminRunner::Target && tab == "User")
            for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = ListView1->topLevelItem(i);
                if (item->checkState(0) == Qt::Checked)
                    memberships.push_back(MssTargetMembershipScript(Session().Database, S(item->text(0)),
                                                                    S(CBUUser->currentText())));
            }
        std::string shown = AdminScriptText(StatementList);
        if (!memberships.empty()) shown += "\n" + AdminScriptsText(memberships);
        if (!ConfirmScript(ActionCaption, shown)) {
            SetBusy(false);
            return;
        }
        if (action.runner == AdminRunner::Session) {
            report.Odbc(RunMss(StatementList, false));
            // A stopped action leaves the page's list as it was.
            if (!RunStopped()) ReloadAfterRun(tab);
        } else if (action.runner == AdminRunner::Target && tab == "Role") {
            report.Odbc(RunMss(StatementList, false, &target_));
        } else if (action.runner == AdminRunner::Target) {
            report.Client(RunOsql(StatementList, target_));
            // Memberships on the target only for a user that is there, each run alone.
            for (size_t i = 0; i < memberships.size() && !report.Failed(); ++i)
                report.Client(RunOsql(memberships[i], target_));
        }
    }
    // Role changes follow only an add or modify that went through (or sent nothing).
    if (!boxOnly && tab == "Login" && (RBLAdd->isChecked() || RBLModify->isChecked()) && !report.Failed()) {
        std::vector<CheckedRole> items;
        for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView2->topLevelItem(i);
            items.push_back({S(item->text(0)), item->checkState(0) == Qt::Checked});
        }
        std::vector<std::vector<std::string>> scripts;
        for (const std::string& statement :
             MssServerRoleStatements(S(CBLLogin->currentText()), items, LoginSnapshot.Held("roles")))
            scripts.push_back({statement});
        report.Each(RunEach(scripts, false, false));
    }
    if (!boxOnly && tab == "User" && (RBUAdd->isChecked() || RBUModify->isChecked()) && !report.Failed()) {
        std::vector<CheckedRole> items;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            items.push_back({S(item->text(0)), item->checkState(0) == Qt::Checked});
        }
        for (const std::string& statement :
             MssMembershipStatements(S(CBUUser->currentText()), items, UserSnapshot.Held("roles"))) {
            if (statement.rfind("exec sp_addrolemember", 0) == 0) AppDialogs().ShowMessage(statement);
            report.Each(RunEach({{statement}}, false, false));
        }
    }
    SetBusy(false);
    // The tab's object is read again after anything ran on this server, so the next action compares
    // with what the server holds now; OK stays as the read leaves it.
    const bool onTarget = action.runner == AdminRunner::Target;
    if (report.outcome.ran > 0 && !onTarget) {
        if (tab == "Login") ReadLoginAgain();
        if (tab == "User") ReadUserAgain();
        // After a stopped action the Get reads nothing and the lists keep nothing of the one before.
        if (tab == "ObjPermission" && PListBox->isVisibleTo(this)) SBGetClick();
        if (tab == "CmdPermission") ReadSnapshotAgain(CmdSnapshot, [this] { CBUserGroup1Change(); });
    }
    if (boxOnly) return;
    std::string text = AdminCompletionText(ActionCaption, report.outcome) + AdminNotesText(action.notes);
    for (const std::string& e : report.errors) text += "\n" + e;
    AppDialogs().ShowMessage(text);
    if (report.outcome.ran > 0 && tab != "Login" && tab != "User" && tab != "ObjPermission" &&
        tab != "CmdPermission")
        SBOK->setEnabled(false);
}

void TFMDBAdmin::ReadLoginAgain() {
    ReadSnapshotAgain(LoginSnapshot, CBLLogin, RBLAdd->isChecked() ? S(CBLLogin->currentText()) : "",
                      [this](const std::string& login) { ReadLogin(login); });
}

void TFMDBAdmin::ReadUserAgain() {
    ReadSnapshotAgain(UserSnapshot, CBUUser, S(CBUUser->currentText()),
                      [this](const std::string& user) { ReadUser(user); });
}
