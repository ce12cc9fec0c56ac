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
#include "admin/mssql/mssdbcopy.h"
#include "common/gridsort/gridhandlers.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

TFMDBAdmin* FMDBAdmin = nullptr;

namespace {

const char* const kTabs[] = {"Device", "Database",      "Login",        "Role",
                             "User",   "ObjPermission", "CmdPermission"};

// Look-ups of typed names fire this long after the last keystroke.
constexpr int kTypingPauseMs = 400;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

template <class T>
T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

DropDownComboBox* Combo(QWidget* parent, const char* name) {
    auto* c = Named(new DropDownComboBox(parent), name);
    c->setEditable(true);
    c->setMaxVisibleItems(15);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption, bool enabled = true) {
    auto* r = Named(new QRadioButton(caption, parent), name);
    r->setEnabled(enabled);
    return r;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(text, parent), name);
}

void Uncheck(QRadioButton* b) {
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

QGroupBox* Group(QWidget* parent, const char* name, const char* caption,
                 std::initializer_list<QRadioButton*> buttons) {
    auto* g = Named(new QGroupBox(caption, parent), name);
    auto* v = new QVBoxLayout(g);
    for (QRadioButton* b : buttons) {
        b->setParent(g);
        v->addWidget(b);
    }
    return g;
}

std::string FirstField(const std::string& line) {
    const std::vector<std::string> f = SplitAdminFields(line);
    return f.empty() ? std::string() : Trim(f[0]);
}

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
                if (SG2->Grid().FixedCols() > 0) SortGridByColumn(SG2->Grid(), GridState);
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
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kTypingPauseMs);
    // A pause that ends during a run waits for it: the last typed text is still looked up.
    connect(timer, &QTimer::timeout, this, Guarded([this, timer, handler] {
                if (RunInProgress())
                    timer->start();
                else
                    (this->*handler)(false);
            }));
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

QWidget* TFMDBAdmin::BuildLoginTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBLLogin = Combo(left, "CBLLogin");
    ELPass = Named(new QLineEdit(left), "ELPass");
    ELPass->setEchoMode(QLineEdit::Password);
    CBLDefDB = Combo(left, "CBLDefDB");
    LNewPass = Caption(left, "LNewPass", "New Pass");
    ELNewPass = Named(new QLineEdit(left), "ELNewPass");
    ELNewPass->setEchoMode(QLineEdit::Password);
    LServer = Caption(left, "LServer", "To Server");
    CBLSrvrMove = Combo(left, "CBLSrvrMove");
    form->addRow(Caption(left, "Label7", "Login"), CBLLogin);
    form->addRow(Caption(left, "Label8", "Password"), ELPass);
    form->addRow(Caption(left, "Label9", "Default DB"), CBLDefDB);
    form->addRow(LNewPass, ELNewPass);
    form->addRow(LServer, CBLSrvrMove);
    v->addLayout(form);
    LStatus = Caption(left, "LStatus", "");
    LStatus->setStyleSheet("color: red");
    v->addWidget(LStatus);
    for (QWidget* w :
         {static_cast<QWidget*>(LNewPass), static_cast<QWidget*>(ELNewPass), static_cast<QWidget*>(LServer),
          static_cast<QWidget*>(CBLSrvrMove), static_cast<QWidget*>(LStatus)})
        w->hide();
    ListView2 = Named(new QTreeWidget(left), "ListView2");
    ListView2->setColumnCount(1);
    ListView2->setRootIsDecorated(false);
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->addWidget(ListView2, 1);
    RBLAdd = Radio(left, "RBLAdd", "Add");
    RBLDrop = Radio(left, "RBLDrop", "Drop");
    RBLModify = Radio(left, "RBLModify", "Modify");
    RBLChangePass = Radio(left, "RBLChangePass", "ChangePass");
    RBLLock = Radio(left, "RBLLock", "Lock");
    RBLCopy = Radio(left, "RBLCopy", "Replicate", false);
    v->addWidget(
        Group(left, "GroupBox3", "Select", {RBLAdd, RBLDrop, RBLModify, RBLChangePass, RBLLock, RBLCopy}));
    h->addWidget(left);
    SG4 = ListGrid(page, "SG4");
    h->addWidget(SG4, 1);
    for (QRadioButton* r : {RBLAdd, RBLDrop, RBLModify, RBLChangePass, RBLLock, RBLCopy})
        connect(r, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::LoginRadioClick));
    CBLLogin->OnDropDown = Guarded([this] {
        if (!RunInProgress()) CBLLoginDropDown();
    });
    CBLDefDB->OnDropDown = Guarded([this] {
        if (!RunInProgress()) CBLDefDBDropDown();
    });
    TypingPause(CBLLogin, &TFMDBAdmin::CBLLoginChange);
    return page;
}

QWidget* TFMDBAdmin::BuildListTab(StringGridView*& grid, const char* name) {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    grid = ListGrid(page, name);
    h->addWidget(grid, 1);
    return page;
}

// ---- window ----------------------------------------------------------------------------------------

void TFMDBAdmin::LoadSessionParams() {
    AdminFormPattern::LoadSessionParams();
    SessionVersion = ::VersionNumber(Session().Version);
}

void TFMDBAdmin::SetBusy(bool busy) {
    SetBusyAnimation(busy ? "E" : "D");
    // No toolbar button may start a second action while one runs.
    Panel1->setEnabled(!busy);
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
    OdbcCancel* cancel = RunCancel();
    MssRunOutcome out = RunAway([settings, lines, withNames, copy, cancel] {
        return MssRunOdbc(settings, lines, withNames, copy ? &*copy : nullptr, cancel);
    });
    ShowTrace(out.traceLines);
    ResultList = out.resultLines;
    RunErrorFlag = out.status;
    for (const std::string& box : out.boxes) AppDialogs().ShowMessage(box);
    return out;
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
    options.cancel = ClientCancelFlag();
    MssClientOutcome out = RunAway([r, options] { return MssRunClient(r, options); });
    ShowTrace(out.traceLines);
    ResultList = out.resultLines;
    return out;
}

bool TFMDBAdmin::LoadList(StringGridView* grid, const std::vector<std::string>& lines,
                          const std::string& caption) {
    RunMss(lines, true);
    const AdminGrid filled = FillListGrid(grid);
    LRowCount->setText(Q(AdminCountCaption(caption, filled, RunErrorFlag == 1, S(LRowCount->text()))));
    return RunErrorFlag == 0;
}

bool TFMDBAdmin::FillCombo(QComboBox* box, const std::vector<std::string>& lines) {
    LoadSessionParams();
    const QString text = box->currentText();
    {
        QSignalBlocker block(box);
        box->clear();
        box->setEditText(text);
    }
    RunMss(lines, false);
    if (RunErrorFlag == 1) return false;
    QSignalBlocker block(box);
    for (const std::string& line : ResultList) box->addItem(Q(FirstField(line)));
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
            RunMss(MssDevicePhysicalSql(Form(), DeviceType(), name), false);
            if (RunErrorFlag == 1) return;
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
    RunMss(MssDatabaseFilesSql(name), true);
    if (RunErrorFlag == 1) return;
    const std::vector<std::vector<std::string>> rows = MssFileLayout(ResultList);
    StringGrid& g = SG2->Grid();
    g.BeginUpdate();
    g.Clear();
    g.SetFixedCols(0);
    g.SetColCount(6);
    g.SetRowCount(std::max<int>(2, static_cast<int>(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r) g.SetRows(static_cast<int>(r), rows[r]);
    for (int c = 0; c < 6; ++c) {
        size_t longest = 0;
        for (const auto& row : rows) longest = std::max(longest, row[c].size());
        g.SetColWidths(c, static_cast<int>(longest) * 8 + 5);
    }
    g.EndUpdate();
}

void TFMDBAdmin::CBDDatabaseDropDown() {
    if (!RunInProgress()) FillCombo(CBDDatabase, MssDatabaseNamesSql());
}

void TFMDBAdmin::CBDDatabaseChange(bool picked) {
    LoadSessionParams();
    const std::string name = S(CBDDatabase->currentText());
    if (picked) {
        RunMss(MssDatabaseExistsSql(name), false);
        if (RunErrorFlag == 1) return;
        if (!ResultList.empty()) LoadDatabaseList();
        CBoxForAttach->setEnabled(false);
        RBDBAdd->setEnabled(false);
        for (QRadioButton* r : {RBDBDrop, RBDBAlter, RBDBCopy}) r->setEnabled(true);
    } else {
        CBoxForAttach->setEnabled(true);
        RunMss(MssMasterFileSql(), false);
        if (RunErrorFlag == 1) return;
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
        for (const std::string& n : ListRegisteredNames(FParams->MDataSrc, "SQLSERVER")) box->addItem(Q(n));
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

bool TFMDBAdmin::TakeTarget(const std::string& name, std::string& message) {
    MssTargetLookup found = FindMssTarget(FParams ? FParams->MDataSrc : StringList(), name);
    target_ = found.target;
    message = found.message;
    return found.ok;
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
    const int version = SessionVersion;
    OdbcCancel* cancel = RunCancel();
    const std::string name = in.name;
    MssCopyScript copy = RunAway(
        [settings, version, name, cancel] { return BuildDatabaseCopy(settings, version, name, cancel); });
    ShowTrace(copy.traceLines);
    if (!copy.status.ok()) return AdminAction::Stop(copy.status.message());
    a.statements = copy.lines;
    a.runner = AdminRunner::Target;
    a.useMaster = true;
    a.caption = "Database Move";
    return a;
}

// ---- Login -----------------------------------------------------------------------------------------

void TFMDBAdmin::LoginShow() {
    LRowCount->setVisible(true);
    SortText.clear();
    SBGet->setEnabled(false);
    LoadLoginList();
    ListView2->clear();
    RunMss(MssServerRolesSql(), true);
    if (RunErrorFlag == 0 && !ResultList.empty()) {
        ListView2->setHeaderLabels({Q(FirstField(ResultList.front()))});
        ListView2->setColumnWidth(0, 180);
        for (size_t i = 1; i < ResultList.size(); ++i) {
            auto* item = new QTreeWidgetItem(ListView2, {Q(FirstField(ResultList[i]))});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    SBOK->setEnabled(false);
}

void TFMDBAdmin::LoadLoginList() {
    LoadSessionParams();
    for (QWidget* w :
         {static_cast<QWidget*>(LNewPass), static_cast<QWidget*>(ELNewPass), static_cast<QWidget*>(LServer),
          static_cast<QWidget*>(CBLSrvrMove), static_cast<QWidget*>(LStatus)})
        w->hide();
    LoadList(SG4, MssLoginListSql(Form(), SortText), "Number Of Logins: ");
}

void TFMDBAdmin::CBLLoginDropDown() {
    if (RunInProgress()) return;
    if (FillCombo(CBLLogin, MssLoginNamesSql(Form()))) LStatus->hide();
}

void TFMDBAdmin::CBLDefDBDropDown() {
    if (!RunInProgress()) FillCombo(CBLDefDB, MssDefaultDatabasesSql());
}

void TFMDBAdmin::CBLLoginChange(bool picked) {
    LoadSessionParams();
    auto checkItems = [this](const std::vector<std::string>& roles) {
        for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView2->topLevelItem(i);
            const std::string caption = S(item->text(0));
            if (std::find(roles.begin(), roles.end(), caption) == roles.end()) continue;
            item->setCheckState(0, Qt::Checked);
            CheckedRoles.push_back(caption);
        }
    };
    if (!picked) {
        // A new login holds no roles yet: what was loaded for another login must not count as held.
        CheckedRoles.clear();
        RBLAdd->setEnabled(true);
        RBLAdd->setChecked(true);
        for (QRadioButton* r : {RBLModify, RBLDrop, RBLChangePass, RBLLock, RBLCopy}) r->setEnabled(false);
        SBOK->setEnabled(true);
        return;
    }
    const std::string login = S(CBLLogin->currentText());
    CheckedRoles.clear();
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        ListView2->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    RunMss(MssLoginDefaultDbSql(Form(), login), false);
    if (RunErrorFlag == 1) return;
    const std::string defdb = ResultList.empty() ? std::string() : FirstField(ResultList.back());
    ELPass->setText("*****");
    if (!defdb.empty()) {
        QSignalBlocker block(CBLDefDB);
        CBLDefDB->setEditText(Q(defdb));
        LoadedDefaultDatabase = defdb;
    }
    RunMss(MssLoginRolesSql(Form(), login), false);
    if (RunErrorFlag == 1) return;
    checkItems(MssHeldServerRoles(Form(), ResultList));
    Uncheck(RBLAdd);
    RBLAdd->setEnabled(false);
    RBLModify->setEnabled(true);
    RBLModify->setChecked(true);
    for (QRadioButton* r : {RBLDrop, RBLChangePass, RBLLock}) r->setEnabled(true);
    // A login cannot be replicated yet: its password is not readable in a form another server takes.
    RBLCopy->setEnabled(false);
    RunMss(MssLoginStatusSql(Form(), login), false);
    if (RunErrorFlag == 1) return;
    const bool y2005 = Form() == MssVersionForm::Y2005;
    std::string status;
    if (!ResultList.empty()) {
        status = y2005 ? "Account is Disabled " : "Account is Locked ";
        RBLLock->setText(y2005 ? "Enable" : "Unlock");
    } else {
        RBLLock->setText(y2005 ? "Disable" : "Lock");
    }
    if (!y2005) {
        RunMss(MssLoginExpiredSql(login), false);
        if (RunErrorFlag == 1) return;
        if (!ResultList.empty()) status += " ( Password is Expired ) ";
    }
    if (!status.empty()) {
        LStatus->setText(Q(status));
        LStatus->show();
    }
    SBOK->setEnabled(true);
}

void TFMDBAdmin::LoginRadioClick() {
    LNewPass->setVisible(RBLChangePass->isChecked());
    ELNewPass->setVisible(RBLChangePass->isChecked());
    LServer->setVisible(RBLCopy->isChecked());
    CBLSrvrMove->setVisible(RBLCopy->isChecked());
}

AdminAction TFMDBAdmin::LoginSection() {
    MssLoginInput in;
    using A = MssLoginInput::Action;
    if (RBLAdd->isChecked())
        in.action = A::Add;
    else if (RBLModify->isChecked())
        in.action = A::Modify;
    else if (RBLDrop->isChecked())
        in.action = A::Drop;
    else if (RBLChangePass->isChecked())
        in.action = A::ChangePass;
    else if (RBLLock->isChecked())
        in.action = A::Lock;
    in.login = S(CBLLogin->currentText());
    in.password = S(ELPass->text());
    in.defaultDb = S(CBLDefDB->currentText());
    in.loadedDefaultDb = LoadedDefaultDatabase;
    in.newPassword = S(ELNewPass->text());
    in.lockCaption = S(RBLLock->text());
    AdminAction a = MssLoginAction(Form(), in);
    if (a.stop.empty() && in.action == A::Lock &&
        (a.caption == "Account Enabled" || a.caption == "Account UnLocked")) {
        RBLLock->setText(Form() == MssVersionForm::Y2005 ? "Disable" : "Lock");
        LStatus->hide();
    }
    return a;
}

// ---- Role ------------------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildRoleTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBGrpGroup = Combo(left, "CBGrpGroup");
    form->addRow(Caption(left, "Label12", "Role"), CBGrpGroup);
    LGServer = Caption(left, "LGServer", "To Server");
    CBGSrvrMove = Combo(left, "CBGSrvrMove");
    form->addRow(LGServer, CBGSrvrMove);
    LGServer->hide();
    CBGSrvrMove->hide();
    v->addLayout(form);
    RBGrpAdd = Radio(left, "RBGrpAdd", "Add", false);
    RBGrpDrop = Radio(left, "RBGrpDrop", "Drop", false);
    RBGrpCopy = Radio(left, "RBGrpCopy", "Replicate", false);
    v->addWidget(Group(left, "GroupBox5", "Select", {RBGrpAdd, RBGrpDrop, RBGrpCopy}));
    v->addStretch(1);
    h->addWidget(left);
    SG5 = ListGrid(page, "SG5");
    h->addWidget(SG5, 1);
    for (QRadioButton* r : {RBGrpAdd, RBGrpDrop, RBGrpCopy})
        connect(r, &QRadioButton::clicked, this, Guarded([this] {
                    LGServer->setVisible(RBGrpCopy->isChecked());
                    CBGSrvrMove->setVisible(RBGrpCopy->isChecked());
                }));
    CBGrpGroup->OnDropDown = Guarded([this] { CBGrpGroupDropDown(); });
    CBGSrvrMove->OnDropDown = Guarded([this] { FillTargets(CBGSrvrMove); });
    TypingPause(CBGrpGroup, &TFMDBAdmin::CBGrpGroupChange);
    return page;
}

void TFMDBAdmin::RoleShow() {
    LoadSessionParams();
    LRowCount->setVisible(true);
    SortText.clear();
    SBGet->setEnabled(false);
    LoadRoleList();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::LoadRoleList() {
    LoadList(SG5, MssRoleListSql(Form(), Session().Database, SortText), "Number Of Roles: ");
}

void TFMDBAdmin::CBGrpGroupDropDown() {
    if (!RunInProgress()) FillCombo(CBGrpGroup, MssRoleNamesSql(Form(), Session().Database, false));
}

void TFMDBAdmin::CBGrpGroupChange(bool) {
    LoadSessionParams();
    const std::string role = S(CBGrpGroup->currentText());
    RunMss(MssRoleLookupSql(Form(), Session().Database, role), false);
    if (RunErrorFlag == 1) return;
    const bool found = !ResultList.empty() && !FirstField(ResultList.back()).empty();
    if (!found) {
        RBGrpAdd->setEnabled(true);
        RBGrpAdd->setChecked(true);
        RBGrpDrop->setEnabled(false);
        RBGrpCopy->setEnabled(false);
        CBGSrvrMove->setEnabled(false);
    } else {
        RBGrpAdd->setEnabled(false);
        Uncheck(RBGrpAdd);
        RBGrpDrop->setEnabled(true);
        RBGrpCopy->setEnabled(true);
        CBGSrvrMove->setEnabled(true);
    }
    SBOK->setEnabled(true);
}

AdminAction TFMDBAdmin::RoleSection() {
    MssRoleInput in;
    in.role = S(CBGrpGroup->currentText());
    if (RBGrpAdd->isChecked())
        in.action = MssRoleInput::Action::Add;
    else if (RBGrpDrop->isChecked())
        in.action = MssRoleInput::Action::Drop;
    else if (RBGrpCopy->isChecked())
        in.action = MssRoleInput::Action::Copy;
    if (in.action == MssRoleInput::Action::Copy && !in.role.empty()) {
        std::string message;
        if (!TakeTarget(S(CBGSrvrMove->currentText()), message)) return AdminAction::Stop(message);
    }
    return MssRoleAction(Form(), MssForm(target_.version), in);
}

// ---- User ------------------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildUserTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBUUser = Combo(left, "CBUUser");
    CBULogin = Combo(left, "CBULogin");
    CBUGroup = Combo(left, "CBUGroup");
    Label13 = Caption(left, "Label13", "Group");
    LUServer = Caption(left, "LUServer", "To Server");
    CBUSrvrMove = Combo(left, "CBUSrvrMove");
    LUNewGroup = Caption(left, "LUNewGroup", "NewGroup");
    CBUNewGroup = Combo(left, "CBUNewGroup");
    form->addRow(Caption(left, "Label10", "User"), CBUUser);
    form->addRow(Caption(left, "Label11", "Login"), CBULogin);
    form->addRow(Label13, CBUGroup);
    form->addRow(LUNewGroup, CBUNewGroup);
    form->addRow(LUServer, CBUSrvrMove);
    v->addLayout(form);
    for (QWidget* w : {static_cast<QWidget*>(LUServer), static_cast<QWidget*>(CBUSrvrMove),
                       static_cast<QWidget*>(LUNewGroup), static_cast<QWidget*>(CBUNewGroup)})
        w->hide();
    ListView1 = Named(new QTreeWidget(left), "ListView1");
    ListView1->setColumnCount(1);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->addWidget(ListView1, 1);
    CBoxAllDB = Named(new QCheckBox("All Databases", left), "CBoxAllDB");
    CBoxAllDB->hide();
    RBUAdd = Radio(left, "RBUAdd", "Add");
    RBUDrop = Radio(left, "RBUDrop", "Drop");
    RBUChangeGrp = Radio(left, "RBUChangeGrp", "ChangeGroup");
    RBUModify = Radio(left, "RBUModify", "Modify");
    RBUCopy = Radio(left, "RBUCopy", "Replicate");
    v->addWidget(Group(left, "GroupBox6", "Select", {RBUAdd, RBUDrop, RBUChangeGrp, RBUModify, RBUCopy}));
    h->addWidget(left);
    SG6 = ListGrid(page, "SG6");
    h->addWidget(SG6, 1);
    for (QRadioButton* r : {RBUAdd, RBUDrop, RBUChangeGrp, RBUModify, RBUCopy})
        connect(r, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::UserRadioClick));
    CBUUser->OnDropDown = Guarded([this] { CBUUserDropDown(); });
    CBULogin->OnDropDown = Guarded([this] { CBULoginDropDown(); });
    CBUGroup->OnDropDown = Guarded([this] { CBUGroupDropDown(); });
    CBUNewGroup->OnDropDown = Guarded([this] { CBUNewGroupDropDown(); });
    CBUSrvrMove->OnDropDown = Guarded([this] { FillTargets(CBUSrvrMove); });
    TypingPause(CBUUser, &TFMDBAdmin::CBUUserChange);
    TypingPause(CBULogin, &TFMDBAdmin::CBULoginChange);
    return page;
}

void TFMDBAdmin::UserShow() {
    LoadSessionParams();
    const bool y2005 = Form() == MssVersionForm::Y2005;
    CBUGroup->setVisible(!y2005);
    Label13->setVisible(!y2005);
    RBUChangeGrp->setText(y2005 ? "ChangeRole" : "ChangeGroup");
    LUNewGroup->setText(y2005 ? "NewRole" : "NewGroup");
    RBUAdd->setEnabled(true);
    RBUAdd->setChecked(true);
    for (QRadioButton* r : {RBUDrop, RBUChangeGrp, RBUCopy, RBUModify}) r->setEnabled(false);
    CBUGroup->setEditText("");
    for (QWidget* w : {static_cast<QWidget*>(LUServer), static_cast<QWidget*>(CBUSrvrMove),
                       static_cast<QWidget*>(LUNewGroup), static_cast<QWidget*>(CBUNewGroup)})
        w->hide();
    LRowCount->setVisible(true);
    SortText.clear();
    SBGet->setEnabled(false);
    LoadUserList();
    CheckedRoles.clear();
    ListView1->clear();
    RunMss(MssDatabaseRolesSql(), true);
    if (RunErrorFlag == 0 && !ResultList.empty()) {
        ListView1->setHeaderLabels({Q(FirstField(ResultList.front()))});
        ListView1->setColumnWidth(0, 180);
        for (size_t i = 1; i < ResultList.size(); ++i) {
            auto* item = new QTreeWidgetItem(ListView1, {Q(FirstField(ResultList[i]))});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    SBOK->setEnabled(false);
}

void TFMDBAdmin::LoadUserList() {
    LoadSessionParams();
    LoadList(SG6, MssUserListSql(Form(), SessionVersion, Session().Database, SortText),
             "Number Of Users: ");
}

void TFMDBAdmin::CBUUserDropDown() {
    if (!RunInProgress()) FillCombo(CBUUser, MssUserNamesSql(Form(), Session().Database));
}

void TFMDBAdmin::CBULoginDropDown() {
    if (!RunInProgress()) FillCombo(CBULogin, MssUserLoginsSql(Form()));
}

void TFMDBAdmin::CBUGroupDropDown() {
    if (RunInProgress()) return;
    if (!FillCombo(CBUGroup, MssRoleNamesSql(Form(), Session().Database, true))) return;
    QSignalBlocker block(CBUNewGroup);
    const QString text = CBUNewGroup->currentText();
    CBUNewGroup->clear();
    for (int i = 0; i < CBUGroup->count(); ++i) CBUNewGroup->addItem(CBUGroup->itemText(i));
    CBUNewGroup->setCurrentIndex(-1);
    CBUNewGroup->setEditText(text);
}

void TFMDBAdmin::CBUNewGroupDropDown() {
    if (!RunInProgress()) FillCombo(CBUNewGroup, MssRoleNamesSql(Form(), Session().Database, false));
}

void TFMDBAdmin::CBULoginChange(bool) {
    SBOK->setEnabled(true);
    {
        QSignalBlocker block(CBUUser);
        CBUUser->setCurrentIndex(-1);
        CBUUser->setEditText(CBULogin->currentText());
    }
    CBUUserChange(false);
}

void TFMDBAdmin::CBUUserChange(bool) {
    LoadSessionParams();
    SBOK->setEnabled(true);
    CheckedRoles.clear();
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    const std::string user = S(CBUUser->currentText());
    RunMss(MssUserLookupSql(Form(), Session().Database, user), false);
    if (RunErrorFlag == 1) return;
    if (ResultList.empty()) {
        RBUAdd->setEnabled(true);
        RBUAdd->setChecked(true);
        for (QRadioButton* r : {RBUDrop, RBUChangeGrp, RBUCopy, RBUModify}) r->setEnabled(false);
        CBUGroup->setEditText("");
        CBoxAllDB->setEnabled(true);
        return;
    }
    const std::vector<std::string> f = SplitAdminFields(ResultList.back());
    {
        QSignalBlocker block(CBULogin);
        CBULogin->setEditText(Q(f.empty() ? std::string() : Trim(f[0])));
    }
    CBUGroup->setEditText(Q(f.size() > 1 ? Trim(f[1]) : std::string()));
    RBUAdd->setEnabled(false);
    for (QRadioButton* r : {RBUDrop, RBUChangeGrp, RBUCopy, RBUModify}) r->setEnabled(true);
    RBUModify->setChecked(true);
    CBoxAllDB->setEnabled(false);
    RunMss(MssUserRolesSql(Form(), user), false);
    if (RunErrorFlag == 1) return;
    for (const std::string& line : ResultList) {
        const std::string role = FirstField(line);
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (S(item->text(0)) != role) continue;
            item->setCheckState(0, Qt::Checked);
            CheckedRoles.push_back(role);
        }
    }
}

void TFMDBAdmin::UserRadioClick() {
    LUServer->setVisible(RBUCopy->isChecked());
    CBUSrvrMove->setVisible(RBUCopy->isChecked());
    LUNewGroup->setVisible(RBUChangeGrp->isChecked());
    CBUNewGroup->setVisible(RBUChangeGrp->isChecked());
}

AdminAction TFMDBAdmin::UserSection() {
    using A = MssUserInput::Action;
    MssUserInput in;
    in.user = S(CBUUser->currentText());
    in.login = S(CBULogin->currentText());
    in.group = S(CBUGroup->currentText());
    in.newGroup = S(CBUNewGroup->currentText());
    if (RBUAdd->isChecked())
        in.action = A::Add;
    else if (RBUDrop->isChecked())
        in.action = A::Drop;
    else if (RBUChangeGrp->isChecked())
        in.action = A::ChangeGroup;
    else if (RBUModify->isChecked())
        in.action = A::Modify;
    else if (RBUCopy->isChecked())
        in.action = A::Copy;
    if (in.action == A::Copy && !in.user.empty()) {
        std::string message;
        if (!TakeTarget(S(CBUSrvrMove->currentText()), message)) return AdminAction::Stop(message);
    }
    return MssUserAction(Form(), MssForm(target_.version), in);
}

// ---- Permissions -----------------------------------------------------------------------------------

namespace {

QListWidget* ListBox(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setToolTip("Double click left mouse button to move selected item");
    return l;
}

QPushButton* Arrow(QWidget* parent, const char* name, const char* text) {
    auto* b = Named(new QPushButton(text, parent), name);
    b->setFixedWidth(32);
    return b;
}

QWidget* Titled(QWidget* parent, const char* title, QWidget* list) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(title, w));
    v->addWidget(list, 1);
    return w;
}

}  // namespace

QWidget* TFMDBAdmin::BuildObjPermissionTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QWidget(page);
    auto* form = new QFormLayout(top);
    CBOwner = Combo(top, "CBOwner");
    CBUserGroup = Combo(top, "CBUserGroup");
    CBObjType = Combo(top, "CBObjType");
    CBObjectName = Combo(top, "CBObjectName");
    CBColumn = Combo(top, "CBColumn");
    Label18 = Caption(top, "Label18", "Column Name");
    SBGo = Named(new QPushButton("Go", top), "SBGo");
    auto* columnRow = new QWidget(top);
    auto* ch = new QHBoxLayout(columnRow);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(CBColumn, 1);
    ch->addWidget(SBGo);
    form->addRow(Caption(top, "Label14", "Owner"), CBOwner);
    form->addRow(Caption(top, "Label15", "User/Group/Role"), CBUserGroup);
    form->addRow(Caption(top, "Label16", "Object Type"), CBObjType);
    form->addRow(Caption(top, "Label17", "Object Name"), CBObjectName);
    form->addRow(Label18, columnRow);
    for (QWidget* w :
         {static_cast<QWidget*>(CBColumn), static_cast<QWidget*>(Label18), static_cast<QWidget*>(SBGo)})
        w->hide();
    RBGrant = Radio(top, "RBGrant", "Grant");
    RBRevoke = Radio(top, "RBRevoke", "Revoke", false);
    RBGrant->setChecked(true);
    form->addRow(Group(top, "GroupBox7", "Select", {RBGrant, RBRevoke}));
    v->addWidget(top);
    PListBox = Named(new QWidget(page), "PListBox");
    auto* lh = new QHBoxLayout(PListBox);
    LBPer1 = ListBox(PListBox, "LBPer1");
    LBGrant1 = ListBox(PListBox, "LBGrant1");
    LBColumn = ListBox(PListBox, "LBColumn");
    LBGOption = ListBox(PListBox, "LBGOption");
    LBRevoke1 = ListBox(PListBox, "LBRevoke1");
    SBGrant1 = Arrow(PListBox, "SBGrant1", ">");
    SBGrant2 = Arrow(PListBox, "SBGrant2", "<");
    SBRevoke1 = Arrow(PListBox, "SBRevoke1", ">");
    SBRevoke2 = Arrow(PListBox, "SBRevoke2", "<");
    auto arrows = [this](QPushButton* a, QPushButton* b) {
        auto* w = new QWidget(PListBox);
        auto* av = new QVBoxLayout(w);
        av->addStretch(1);
        av->addWidget(a);
        av->addWidget(b);
        av->addStretch(1);
        return w;
    };
    lh->addWidget(Titled(PListBox, "Permissions", LBPer1), 1);
    lh->addWidget(arrows(SBGrant1, SBGrant2));
    lh->addWidget(Titled(PListBox, "Grants", LBGrant1), 1);
    lh->addWidget(Titled(PListBox, "Columns", LBColumn), 1);
    lh->addWidget(Titled(PListBox, "GrantOption", LBGOption), 1);
    lh->addWidget(arrows(SBRevoke1, SBRevoke2));
    lh->addWidget(Titled(PListBox, "Revokes", LBRevoke1), 1);
    v->addWidget(PListBox, 1);
    PGrid = Named(new QWidget(page), "PGrid");
    auto* gv = new QVBoxLayout(PGrid);
    SG7 = ListGrid(PGrid, "SG7");
    gv->addWidget(SG7);
    v->addWidget(PGrid, 1);
    PListBox->hide();
    PGrid->hide();
    const std::pair<QPushButton*, ListMove> moves[] = {{SBGrant1, ListMove::SBGrant1},
                                                       {SBGrant2, ListMove::SBGrant2},
                                                       {SBRevoke1, ListMove::SBRevoke1},
                                                       {SBRevoke2, ListMove::SBRevoke2}};
    for (const auto& [b, m] : moves)
        connect(b, &QPushButton::clicked, this, Guarded([this, m = m] { MoveClick(m); }));
    const std::pair<QListWidget*, ListMove> lists[] = {{LBPer1, ListMove::LBPer1DblClick},
                                                       {LBGrant1, ListMove::LBGrant1DblClick},
                                                       {LBRevoke1, ListMove::LBRevoke1DblClick}};
    for (const auto& [l, m] : lists)
        connect(l, &QListWidget::itemDoubleClicked, this, Guarded([this, m = m] { MoveClick(m); }));
    CBOwner->OnDropDown = Guarded([this] { CBOwnerDropDown(); });
    CBUserGroup->OnDropDown = Guarded([this] { CBUserGroupDropDown(); });
    CBObjectName->OnDropDown = Guarded([this] { CBObjectNameDropDown(); });
    CBColumn->OnDropDown = Guarded([this] { CBColumnDropDown(); });
    CBObjType->OnDropDown = Guarded([this] {
        QSignalBlocker block(CBObjType);
        const QString text = CBObjType->currentText();
        CBObjType->clear();
        CBObjType->addItems({"Table", "View", "SProc", "Column"});
        CBObjType->setCurrentIndex(-1);
        CBObjType->setEditText(text);
    });
    connect(CBObjType, &QComboBox::currentTextChanged, this, Guarded([this] { CBObjTypeChange(); }));
    connect(CBOwner, &QComboBox::currentTextChanged, this, Guarded([this](const QString& text) {
                if (text.isEmpty() && !RunInProgress())
                    AppDialogs().ShowMessage("You must select the OWNER");
            }));
    connect(SBGo, &QPushButton::clicked, this, Guarded(this, &TFMDBAdmin::SBGoClick));
    connect(RBGrant, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::RBGrantClick));
    connect(RBRevoke, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::RBRevokeClick));
    connect(SBGet, &QPushButton::clicked, this, Guarded([this] {
                if (!RunInProgress()) SBGetClick();
            }));
    return page;
}

QWidget* TFMDBAdmin::BuildCmdPermissionTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* grantee = Named(new QGroupBox("User/Group/Role", page), "GroupBox8");
    auto* gh = new QHBoxLayout(grantee);
    CBUserGroup1 = Combo(grantee, "CBUserGroup1");
    gh->addWidget(CBUserGroup1, 1);
    RBGrant1 = Radio(grantee, "RBGrant1", "Grant");
    RBRevoke1 = Radio(grantee, "RBRevoke1", "Revoke");
    RBGrant1->setChecked(true);
    gh->addWidget(RBGrant1);
    gh->addWidget(RBRevoke1);
    v->addWidget(grantee);
    auto* lists = new QWidget(page);
    auto* lh = new QHBoxLayout(lists);
    LBPer = ListBox(lists, "LBPer");
    LBGrant = ListBox(lists, "LBGrant");
    LBRevoke = ListBox(lists, "LBRevoke");
    SBGrant = Arrow(lists, "SBGrant", ">");
    SBGrantt = Arrow(lists, "SBGrantt", "<");
    SBRevoke = Arrow(lists, "SBRevoke", ">");
    SBRevokee = Arrow(lists, "SBRevokee", "<");
    auto arrows = [lists](QPushButton* a, QPushButton* b) {
        auto* w = new QWidget(lists);
        auto* av = new QVBoxLayout(w);
        av->addStretch(1);
        av->addWidget(a);
        av->addWidget(b);
        av->addStretch(1);
        return w;
    };
    lh->addWidget(Titled(lists, "Permissions", LBPer), 1);
    lh->addWidget(arrows(SBGrant, SBGrantt));
    lh->addWidget(Titled(lists, "Grants", LBGrant), 1);
    lh->addWidget(arrows(SBRevoke, SBRevokee));
    lh->addWidget(Titled(lists, "Revokes", LBRevoke), 1);
    v->addWidget(lists, 1);
    const std::pair<QPushButton*, ListMove> moves[] = {{SBGrant, ListMove::SBGrant},
                                                       {SBGrantt, ListMove::SBGrantt},
                                                       {SBRevoke, ListMove::SBRevoke},
                                                       {SBRevokee, ListMove::SBRevokee}};
    for (const auto& [b, m] : moves)
        connect(b, &QPushButton::clicked, this, Guarded([this, m = m] { MoveClick(m); }));
    const std::pair<QListWidget*, ListMove> dbl[] = {{LBPer, ListMove::LBPerDblClick},
                                                     {LBGrant, ListMove::LBGrantDblClick},
                                                     {LBRevoke, ListMove::LBRevokeDblClick}};
    for (const auto& [l, m] : dbl)
        connect(l, &QListWidget::itemDoubleClicked, this, Guarded([this, m = m] { MoveClick(m); }));
    CBUserGroup1->OnDropDown = Guarded([this] { CBUserGroup1DropDown(); });
    connect(CBUserGroup1, &QComboBox::textActivated, this, Guarded([this] {
                if (!RunInProgress()) CBUserGroup1Change();
            }));
    TypingPause(CBUserGroup1, &TFMDBAdmin::CBUserGroup1ChangeTyped);
    connect(RBGrant1, &QRadioButton::clicked, this, Guarded([this] {
                if (!RunInProgress()) RBGrant1Click();
            }));
    connect(RBRevoke1, &QRadioButton::clicked, this, Guarded([this] {
                if (!RunInProgress()) RBRevoke1Click();
            }));
    return page;
}

void TFMDBAdmin::ObjPermissionShow() {
    LRowCount->hide();
    SortText.clear();
    SBGet->setEnabled(true);
    PGrid->hide();
    PListBox->hide();
    LoadSessionParams();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::CmdPermissionShow() {
    LRowCount->hide();
    SortText.clear();
    SBGet->setEnabled(false);
    LoadSessionParams();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::CBOwnerDropDown() {
    if (!RunInProgress()) FillCombo(CBOwner, MssOwnersSql(Session().Database));
}

void TFMDBAdmin::CBUserGroupDropDown() {
    if (!RunInProgress()) FillCombo(CBUserGroup, MssGranteesSql(Form(), Session().Database));
}

void TFMDBAdmin::CBUserGroup1DropDown() {
    if (!RunInProgress()) FillCombo(CBUserGroup1, MssGranteesSql(Form(), Session().Database));
}

void TFMDBAdmin::CBObjectNameDropDown() {
    if (RunInProgress()) return;
    LBPer1->clear();
    ObjLists.per.clear();
    SG7->hide();
    {
        QSignalBlocker block(CBObjectName);
        CBObjectName->setEditText("");
    }
    LoadSessionParams();
    if (!FillCombo(CBObjectName, MssObjectNamesSql(Form(), Session().Database, S(CBObjType->currentText()),
                                                   S(CBOwner->currentText()))))
        return;
    if (CBObjectName->count() > 0) {
        QSignalBlocker block(CBObjectName);
        CBObjectName->insertItem(0, "ALL");
        CBObjectName->setCurrentIndex(-1);
        CBObjectName->setEditText("");
    }
}

void TFMDBAdmin::CBColumnDropDown() {
    if (RunInProgress()) return;
    if (CBObjectName->currentText().isEmpty()) {
        AppDialogs().ShowMessage("You Must Select TableName");
        return;
    }
    // The list is the table's columns once, however often it drops down.
    FillCombo(CBColumn,
              MssColumnsSql(Session().Database, S(CBObjectName->currentText()), S(CBOwner->currentText())));
}

void TFMDBAdmin::CBObjTypeChange() {
    const bool column = CBObjType->currentText() == "Column";
    CBColumn->setVisible(column);
    Label18->setVisible(column);
    SBGo->setVisible(column);
}

void TFMDBAdmin::SBGoClick() {
    const std::string column = S(CBColumn->currentText());
    if (column.empty()) {
        AppDialogs().ShowMessage("Select Column Name");
        return;
    }
    if (!AddPickedColumn(ObjLists, column)) {
        AppDialogs().ShowMessage("Duplicate Column");
        return;
    }
    ShowPermissionLists();
}

void TFMDBAdmin::RBGrantClick() {
    SBGet->setEnabled(true);
    LBPer1->setEnabled(true);
    SBGrant1->setEnabled(true);
    LBRevoke1->setEnabled(false);
    SBRevoke1->setEnabled(false);
    SBGetClick();
}

void TFMDBAdmin::RBRevokeClick() {
    RBGrantClick();
    ObjLists.revoke.clear();
    LBRevoke1->clear();
    LBRevoke1->setEnabled(true);
    SBRevoke1->setEnabled(true);
    LBPer1->setEnabled(false);
    SBGrant1->setEnabled(false);
    SBGet->setEnabled(false);
}

void TFMDBAdmin::SBGetClick() {
    LoadSessionParams();
    ObjLists = PermissionLists();
    ShowPermissionLists();
    RBRevoke->setEnabled(false);
    for (QWidget* w :
         {static_cast<QWidget*>(SBGo), static_cast<QWidget*>(Label18), static_cast<QWidget*>(CBColumn)})
        w->hide();
    const std::string owner = S(CBOwner->currentText()), grantee = S(CBUserGroup->currentText()),
                      type = S(CBObjType->currentText()), object = S(CBObjectName->currentText());
    if (grantee.empty() || object.empty() || type == "Column") {
        MssReportKind kind;
        if (type == "Column")
            kind = MssReportKind::Columns;
        else if (!object.empty())
            kind = MssReportKind::Object;
        else if (grantee.empty())
            kind = MssReportKind::Owner;
        else if (!owner.empty())
            kind = MssReportKind::Grantee;
        else
            return;
        PListBox->hide();
        PGrid->show();
        SG7->show();
        if (!LoadList(SG7, MssPermissionReportSql(Form(), kind, owner, type, object, grantee),
                      "Number Of Roles: "))
            return;
        SBOK->setEnabled(true);
        return;
    }
    RBRevoke->setEnabled(true);
    PGrid->hide();
    PListBox->show();
    LBRevoke1->setEnabled(false);
    SBRevoke1->setEnabled(false);
    // Under "ALL" the lists show what the grantee holds on no object in particular.
    if (object != "ALL") {
        RunMss(MssHeldGrantsSql(Form(), Session().Database, owner, object, grantee), false);
        if (RunErrorFlag == 1) return;
        for (const std::string& line : ResultList) {
            std::vector<std::string> f = SplitAdminFields(line);
            f.resize(3);
            ObjLists.grant.push_back(Trim(f[0]));
            ObjLists.column.push_back(Trim(f[1]));
            ObjLists.option.push_back(Trim(f[2]));
        }
    }
    ObjLists.per = MssOfferedPermissions(type, ObjLists.grant);
    ShowPermissionLists();
    SBGrant2->setEnabled(!ObjLists.grant.empty());
    SBGrantt->setEnabled(!CmdLists.grant.empty());
    SBOK->setEnabled(true);
}

void TFMDBAdmin::CBUserGroup1ChangeTyped(bool) { CBUserGroup1Change(); }

void TFMDBAdmin::CBUserGroup1Change() {
    SBOK->setEnabled(true);
    LBPer->setEnabled(true);
    SBGrant->setEnabled(true);
    LBRevoke->setEnabled(false);
    SBRevoke->setEnabled(false);
    LoadSessionParams();
    CmdLists = PermissionLists();
    ShowPermissionLists();
    RunMss(MssCommandPermissionsSql(Form(), Session().Database), false);
    if (RunErrorFlag == 1) return;
    for (const std::string& line : ResultList) CmdLists.per.push_back(FirstField(line));
    RunMss(MssHeldCommandsSql(Session().Database, S(CBUserGroup1->currentText())), false);
    if (RunErrorFlag == 0)
        for (const std::string& line : ResultList) CmdLists.grant.push_back(FirstField(line));
    ShowPermissionLists();
}

void TFMDBAdmin::RBGrant1Click() {
    CBUserGroup1Change();
    SBOK->setEnabled(true);
}

void TFMDBAdmin::RBRevoke1Click() {
    RBGrant1Click();
    LBRevoke->setEnabled(true);
    SBRevoke->setEnabled(true);
    LBPer->setEnabled(false);
    SBGrant->setEnabled(false);
}

void TFMDBAdmin::ShowPermissionLists() {
    auto fill = [](QListWidget* box, const std::vector<std::string>& items) {
        box->clear();
        for (const std::string& i : items) box->addItem(Q(i));
    };
    auto names = [](const std::vector<GrantListRow>& rows) {
        std::vector<std::string> out;
        for (const GrantListRow& r : rows) out.push_back(r.permission);
        return out;
    };
    fill(LBPer1, ObjLists.per);
    fill(LBGrant1, ObjLists.grant);
    fill(LBColumn, ObjLists.column);
    fill(LBGOption, ObjLists.option);
    fill(LBRevoke1, names(ObjLists.revoke));
    fill(LBPer, CmdLists.per);
    fill(LBGrant, CmdLists.grant);
    fill(LBRevoke, names(CmdLists.revoke));
}

void TFMDBAdmin::MoveClick(ListMove move) {
    const bool obj = move <= ListMove::LBRevoke1DblClick;
    PermissionLists& lists = obj ? ObjLists : CmdLists;
    QListWidget* source = nullptr;
    switch (MoveSource(move)) {
        case ListId::Per:
            source = obj ? LBPer1 : LBPer;
            break;
        case ListId::Grant:
            source = obj ? LBGrant1 : LBGrant;
            break;
        case ListId::Revoke:
            source = obj ? LBRevoke1 : LBRevoke;
            break;
    }
    const int selected = source->selectedItems().isEmpty() ? -1 : source->currentRow();
    const bool grantMode = obj ? RBGrant->isChecked() : RBGrant1->isChecked();
    const auto buttons = MoveListItems(lists, move, selected, grantMode);
    if (selected < 0) return;
    ShowPermissionLists();
    for (const auto& [name, enabled] : buttons)
        if (auto* b = findChild<QPushButton*>(Q(name))) b->setEnabled(enabled);
}

AdminAction TFMDBAdmin::ObjPermissionSection() {
    MssObjectGrantInput in;
    in.grant = RBGrant->isChecked();
    in.owner = S(CBOwner->currentText());
    in.grantee = S(CBUserGroup->currentText());
    in.object = S(CBObjectName->currentText());
    for (int i = 0; i < CBObjectName->count(); ++i)
        in.listedObjects.push_back(S(CBObjectName->itemText(i)));
    in.lists = ObjLists;
    return MssObjectGrantAction(in);
}

AdminAction TFMDBAdmin::CmdPermissionSection() {
    MssCommandGrantInput in;
    in.grant = RBGrant1->isChecked();
    in.grantee = S(CBUserGroup1->currentText());
    in.grants = CmdLists.grant;
    for (const GrantListRow& r : CmdLists.revoke) in.revokes.push_back(r.permission);
    return MssCommandGrantAction(in);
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
    bool ran = false;
    bool failed = false;
    std::vector<std::string> errors;
    void Each(const AdminFormPattern::RunEachOutcome& out) {
        ran = ran || out.runs > 0;
        failed = failed || out.failed > 0;
    }
    void Odbc(const MssRunOutcome& out) {
        ran = true;
        if (out.status == 1) failed = true;
    }
    void Client(const MssClientOutcome& out) {
        ran = true;
        if (!out.failed) return;
        failed = true;
        errors.insert(errors.end(), out.errorLines.begin(), out.errorLines.end());
    }
};

}  // namespace

void TFMDBAdmin::SBOKClick() {
    if (RunInProgress()) return;
    ActionScope scope(*this);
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
    if (action.runner == AdminRunner::Own) {
        // The permission tabs run their batch unconfirmed; a failure ends the action with the
        // runner's box alone and OK still enabled.
        if (!AdminScriptText(action.statements).empty()) {
            report.Odbc(RunMss(action.statements, false));
            if (report.failed) {
                SetBusy(false);
                return;
            }
        }
    } else if (!AdminScriptText(action.statements).empty()) {
        StatementList = WithContextLines(action.statements, context);
        if (!ConfirmScript(ActionCaption, AdminScriptText(StatementList))) {
            SetBusy(false);
            return;
        }
        if (action.runner == AdminRunner::Session) {
            report.Odbc(RunMss(StatementList, false));
            ReloadAfterRun(tab);
        } else if (action.runner == AdminRunner::Target && tab == "Role") {
            report.Odbc(RunMss(StatementList, false, &target_));
        } else if (action.runner == AdminRunner::Target) {
            report.Client(RunOsql(StatementList, target_));
            // Memberships on the target only for a user that is there, each run alone.
            if (tab == "User" && !report.failed)
                for (int i = 0; i < ListView1->topLevelItemCount() && !report.failed; ++i) {
                    QTreeWidgetItem* item = ListView1->topLevelItem(i);
                    if (item->checkState(0) != Qt::Checked) continue;
                    report.Client(RunOsql(MssTargetMembershipScript(Session().Database, S(item->text(0)),
                                                                    S(CBUUser->currentText())),
                                          target_));
                }
        }
    }
    // Role changes follow only an add or modify that went through (or sent nothing).
    if (tab == "Login" && (RBLAdd->isChecked() || RBLModify->isChecked()) && !report.failed) {
        std::vector<CheckedRole> items;
        for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView2->topLevelItem(i);
            items.push_back({S(item->text(0)), item->checkState(0) == Qt::Checked});
        }
        std::vector<std::vector<std::string>> scripts;
        for (const std::string& statement :
             MssServerRoleStatements(S(CBLLogin->currentText()), items, CheckedRoles))
            scripts.push_back({statement});
        report.Each(RunEach(scripts, false, false));
    }
    if (tab == "User" && (RBUAdd->isChecked() || RBUModify->isChecked()) && !report.failed) {
        std::vector<CheckedRole> items;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            items.push_back({S(item->text(0)), item->checkState(0) == Qt::Checked});
        }
        for (const std::string& statement :
             MssMembershipStatements(S(CBUUser->currentText()), items, CheckedRoles)) {
            if (statement.rfind("exec sp_addrolemember", 0) == 0) AppDialogs().ShowMessage(statement);
            report.Each(RunEach({{statement}}, false, false));
        }
    }
    SetBusy(false);
    if (!report.ran) return;
    std::string text = ActionCaption + (report.failed ? "... Error" : "... Completed");
    for (const std::string& e : report.errors) text += "\n" + e;
    AppDialogs().ShowMessage(text);
    SBOK->setEnabled(false);
}
