#include "schema/window/schemawindow.h"

#include <unistd.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>

#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/connectionstrings.h"
#include "common/session/serverlocation.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "platform/process/workers.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/busyindicator.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "schema/ddlframe.h"
#include "schema/window/schemakinds.h"
#include "platform/ui/itemlists.h"

TFSchema* FSchema = nullptr;

ModuleWindow* CreateSchema(const std::string& key) { return new TFSchema(key); }

namespace {

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

void SetItems(QComboBox* box, const std::vector<std::string>& items, const std::string& text = {}) {
    const QSignalBlocker block(box);
    box->clear();
    AddItems(box, items);
    box->setEditText(QString::fromStdString(text));
}

DropDownComboBox* Combo(QWidget* parent, const char* name) {
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(200);
    return box;
}

long long Seconds() { return QDateTime::currentSecsSinceEpoch(); }

std::string FirstCell(const OdbcRow& row) { return row.empty() || !row[0] ? "NULL" : TrimRight(*row[0]); }

}  // namespace

TFSchema::TFSchema(const std::string& key, QWidget* parent) : ModuleWindow("Schema", key, parent) {
    FSchema = this;
    setWindowTitle(QString::fromStdString(key));
    resize(992, 443);
    workSuffix_ = "s" + std::to_string(static_cast<long>(::getpid())) + "_" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000);

    auto* top = new QHBoxLayout;
    Image1s2 = new BusyIndicator(this);
    SBOK = new QPushButton("OK", this);
    SBCancel = new QPushButton("Cancel", this);
    SBHelp = new QPushButton("Help", this);
    SBHelp->setObjectName("SBHelp");  // F1 clicks it
    PBar = new QProgressBar(this);
    PBar->setRange(0, 100);
    PBar->setFixedSize(200, 16);
    Label1 = new QLabel("Time Elapsed:", this);
    SBOK->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Image1s2, SBOK, SBCancel, SBHelp, PBar, Label1})
        top->addWidget(w);
    top->addStretch();

    auto* select = new QGridLayout;
    Label3 = new QLabel("Object Type", this);
    CBObjType = Combo(this, "CBObjType");
    LOwner = new QLabel("Owner", this);
    CBOwner = Combo(this, "CBOwner");
    Label5 = new QLabel("Object Name", this);
    CBObjName = Combo(this, "CBObjName");
    Label4 = new QLabel("Group/User", this);
    CBUser = Combo(this, "CBUser");
    select->addWidget(Label3, 0, 0);
    select->addWidget(CBObjType, 0, 1);
    select->addWidget(LOwner, 1, 0);
    select->addWidget(CBOwner, 1, 1);
    select->addWidget(Label5, 2, 0);
    select->addWidget(CBObjName, 2, 1);
    select->addWidget(Label4, 3, 0);
    select->addWidget(CBUser, 3, 1);

    auto* group = new QGroupBox("Select DDL Extraction / Compare Option", this);
    auto* modes = new QGridLayout(group);
    RBCreate = new QRadioButton("Create", group);
    RBDrop = new QRadioButton("Drop", group);
    RBGrant = new QRadioButton("Grant", group);
    RBRevoke = new QRadioButton("Revoke", group);
    RBCompare = new QRadioButton("Compare", group);
    RBCompareDDL = new QRadioButton("CompareDDL", group);
    RBCompare->setToolTip("Compare Missing Objects");
    RBCompareDDL->setToolTip("Compare Structure");
    RBCreate->setChecked(true);
    RBGrant->setEnabled(false);
    RBRevoke->setEnabled(false);
    modes->addWidget(RBCreate, 0, 0);
    modes->addWidget(RBDrop, 0, 1);
    modes->addWidget(RBGrant, 0, 2);
    modes->addWidget(RBRevoke, 0, 3);
    modes->addWidget(RBCompare, 1, 0);
    modes->addWidget(RBCompareDDL, 1, 1);
    CBoxSave = new QCheckBox("Save Individual ", group);
    LExt = new QLabel("Extention", group);
    EExt = new QLineEdit(group);
    EExt->setMaximumWidth(80);
    ELocation = new QLineEdit(group);
    SBFolder = new QPushButton("...", group);
    SBFolder->setToolTip("Folder of the saved scripts");
    CBoxForLoad = new QCheckBox("For Load", group);
    CBoxRepObj = new QCheckBox("Only Replicated Tables", group);
    modes->addWidget(CBoxSave, 2, 0, 1, 2);
    modes->addWidget(LExt, 2, 2);
    modes->addWidget(EExt, 2, 3);
    modes->addWidget(ELocation, 3, 0, 1, 3);
    modes->addWidget(SBFolder, 3, 3);
    modes->addWidget(CBoxForLoad, 4, 0, 1, 2);
    modes->addWidget(CBoxRepObj, 4, 2, 1, 2);

    auto* compare = new QGroupBox("Compare Parameters", this);
    auto* cmp = new QGridLayout(compare);
    Label6 = new QLabel("Datasource", compare);
    CBCmpSrvr = Combo(compare, "CBCmpSrvr");
    Label7 = new QLabel("Database", compare);
    CBCmpDB = Combo(compare, "CBCmpDB");
    cmp->addWidget(Label6, 0, 0);
    cmp->addWidget(CBCmpSrvr, 0, 1);
    cmp->addWidget(Label7, 1, 0);
    cmp->addWidget(CBCmpDB, 1, 1);

    auto* panel3 = new QHBoxLayout;
    panel3->addLayout(select);
    panel3->addWidget(group);
    panel3->addWidget(compare);
    panel3->addStretch();

    RE1 = new QPlainTextEdit(this);
    RE1->setReadOnly(true);
    RE1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RE1->setFont(QFont("Courier New", 9));
    SGCmp = new StringGridView(this);
    SGCmp->SetRangeSelect(true);
    SGCmp->SetColSizing(true);
    SGCmp->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panel3);
    layout->addWidget(RE1, 1);
    layout->addWidget(SGCmp, 1);

    Timer92 = new QTimer(this);
    Timer92->setInterval(200);
    Timer1s22 = new QTimer(this);
    Timer1s22->setInterval(100);

    connect(SBOK, &QPushButton::clicked, this, Guarded([this] { SBOKClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(Timer92, &QTimer::timeout, this, Guarded([this] { Timer92Timer(); }));
    connect(Timer1s22, &QTimer::timeout, this, Guarded([this] { Timer1s22Timer(); }));
    CBObjType->OnDropDown = [this] { CBObjTypeDropDown(); };
    CBObjName->OnDropDown = [this] { CBObjNameDropDown(); };
    CBUser->OnDropDown = [this] { CBUserDropDown(); };
    CBCmpSrvr->OnDropDown = [this] { CBCmpSrvrDropDown(); };
    connect(CBObjType, &QComboBox::activated, this, Guarded([this] { CBObjTypeChange(); }));
    connect(CBObjType->lineEdit(), &QLineEdit::textEdited, this, Guarded([this] { CBObjTypeChange(); }));
    auto enableOk = [this] {
        if (!running_) SBOK->setEnabled(true);
    };
    connect(CBObjName, &QComboBox::activated, this, enableOk);
    connect(CBObjName->lineEdit(), &QLineEdit::textEdited, this, enableOk);
    connect(CBUser, &QComboBox::activated, this, enableOk);
    connect(CBUser->lineEdit(), &QLineEdit::textEdited, this, enableOk);
    // A typed data-source name is looked up once it is finished, not at every key.
    connect(CBCmpSrvr, &QComboBox::activated, this, Guarded([this] { CBCmpSrvrChange(); }));
    connect(CBCmpSrvr->lineEdit(), &QLineEdit::editingFinished, this, Guarded([this] {
                if (Text(CBCmpSrvr) != CompareTarget.Name()) CBCmpSrvrChange();
            }));
    connect(CBCmpDB, &QComboBox::activated, this, Guarded([this] { CBCmpDBChange(); }));
    connect(CBCmpDB->lineEdit(), &QLineEdit::textEdited, this, Guarded([this] { CBCmpDBChange(); }));
    for (QRadioButton* rb : {RBCreate, RBDrop, RBGrant, RBRevoke, RBCompare, RBCompareDDL})
        connect(rb, &QRadioButton::clicked, this, Guarded([this] { ModeClick(); }));
    connect(CBoxSave, &QCheckBox::clicked, this, Guarded([this] { CBoxSaveClick(); }));
    connect(SBFolder, &QPushButton::clicked, this, Guarded([this] { SBFolderClick(); }));

    SGCmp->OnSelectCell = [this](int col, int row, bool& canSelect) {
        RememberGridCell(GridState, col, row, canSelect);
    };
    // Titles stay plain buttons, also while a click has unfixed them (unless selected); a selected
    // cell is highlighted unless it is the current one, which gets the focus frame instead.
    SGCmp->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        const StringGrid& grid = SGCmp->Grid();
        const std::string text = grid.Cells(col, row);
        const bool focused = option.state.testFlag(QStyle::State_HasFocus);
        const bool selected = option.state.testFlag(QStyle::State_Selected) && !focused;
        const bool fixed = row < grid.FixedRows() || col < grid.FixedCols();
        if (fixed || (row == 0 && !selected))
            DrawGridTitleCell(painter, option.rect, option.palette, text, false);
        else
            DrawGridDataCell(painter, option.rect, option.palette, text, selected);
        if (focused) {
            QStyleOptionFocusRect frame;
            frame.QStyleOption::operator=(option);
            frame.backgroundColor = option.palette.color(QPalette::Base);
            SGCmp->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, SGCmp);
        }
        return true;
    };
    connect(SGCmp, &StringGridView::DblClick, this,
            Guarded([this] {
                if (!GridChangeRefused("sort the rows")) StartGridSort(*this, *SGCmp, GridState);
            }));
    connect(SGCmp, &StringGridView::MouseDown, this,
            Guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SGCmp->MouseToCell(x, y, col, row);
                GridHeaderMouseDown(SGCmp->Grid(), row);
            }));
    connect(SGCmp, &StringGridView::MouseMove, this, Guarded([this](Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SGCmp->MouseToCell(x, y, col, row);
                GridHeaderMouseMove(SGCmp->Grid(), row);
            }));
    connect(SGCmp, &StringGridView::MouseUp, this,
            Guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SGCmp->MouseToCell(x, y, col, row);
                GridHeaderMouseUp(SGCmp->Grid(), row);
            }));
    FormShow();
    Timer92->start();
}

TFSchema::~TFSchema() {
    // A run still going is given up with the connection it holds: the worker frees it when it ends.
    if (FSchema == this) FSchema = nullptr;
}

void TFSchema::FormShow() {
    Label6->setEnabled(false);
    Label7->setEnabled(false);
    CBCmpSrvr->setEnabled(false);
    CBCmpDB->setEnabled(false);
    SetItems(CBCmpSrvr, {});
    SetItems(CBCmpDB, {});
    Label4->hide();
    CBUser->hide();
    LOwner->hide();
    CBOwner->hide();
    RE1->clear();
    RBCreate->setChecked(true);
    ModeClick();
    SetBusyAnimation("D");
}

std::string TFSchema::ModeWord() const {
    if (RBDrop->isChecked()) return "DROP";
    if (RBGrant->isChecked()) return "GRANT";
    if (RBRevoke->isChecked()) return "REVOKE";
    if (RBCompare->isChecked()) return "COMPARE";
    if (RBCompareDDL->isChecked()) return "COMPAREDDL";
    return "CREATE";
}

// ---- connections -------------------------------------------------------------------------------

std::string TFSchema::SessionConnection() const {
    const SessionCopy& s = Session();
    if (s.TypeCode == "ORA") return s.ConnStr;
    return s.ConnStr + ";database=" + ConnValue(s.Database);
}

std::string TFSchema::CompareConnection(std::string* refusal) const {
    if (CompareTarget.key.empty()) return {};
    ConnectionInput in;
    const std::string type = TypeCodeOf(CompareTarget.serverGroup);
    if (Status located =
            EntryConnectionInput(CompareTarget, FData ? SessionDriverOf(*FData, type) : "", in);
        !located.ok()) {
        if (refusal) *refusal = located.message();
        return {};
    }
    return RegisteredServerConnectionString(in, Text(CBCmpDB));
}

void TFSchema::ResetConnection() {
    if (!running_) runner_->Release();
}

void TFSchema::ReloadSessionParams() {
    const std::string server = Session().Server;
    ReloadSession();
    if (Session().Server != server) ResetConnection();
}

bool TFSchema::ListQuery(bool compareSide, const std::vector<std::string>& sql,
                         std::vector<OdbcRow>& rows) {
    rows.clear();
    if (running_) return false;
    std::string refusal;
    const std::string connection = compareSide ? CompareConnection(&refusal) : SessionConnection();
    if (compareSide && connection.empty()) {
        if (!refusal.empty()) AppDialogs().ShowMessage(refusal);
        return false;
    }
    const int timeout = FData ? FData->LoginTimeout : 30;
    const OdbcScriptRunner::Choice choice =
        compareSide ? OdbcScriptRunner::Choice::Other : OdbcScriptRunner::Choice::Own;
    // The worker's own: a query given up goes on writing here, not into this frame.
    auto ran = std::make_shared<ScriptRunResult>();
    if (!AwaitList([ran, sql, choice, connection, timeout](OdbcScriptRunner& runner, WorkerStop& stop) {
            *ran = runner.Run(sql, choice, connection, timeout, &stop.odbc);
        }))
        return false;
    const ScriptRunResult& r = *ran;
    if (!r.cancelled) ShowMessages(r.messages);
    if (r.status != 0 || !r.ran) return false;
    for (const ScriptResultSet& set : r.resultSets)
        for (const auto& cells : set.rows) {
            OdbcRow row;
            for (const ScriptCell& c : cells) row.push_back(c.null ? OdbcValue() : OdbcValue(c.text));
            rows.push_back(std::move(row));
        }
    return true;
}

SchemaRunRequest TFSchema::Request(const std::string& mode) {
    const SessionCopy& s = Session();
    SchemaRunRequest q;
    q.mode = mode;
    q.server = {s.TypeCode, s.Version, s.Database};
    q.selection.mode = mode;
    q.selection.kind = Text(CBObjType);
    q.selection.owner = CBOwner->isVisible() || KindHasOwner(q.selection.kind) ? Trim(Text(CBOwner)) : "";
    if (q.selection.owner == "ALL") q.selection.owner.clear();
    q.selection.name = Trim(Text(CBObjName));
    if (q.selection.name.empty() || UpperCase(q.selection.name) == "ALL") q.selection.name = "ALL";
    q.selection.grantee = Trim(Text(CBUser));
    q.selection.grant = mode != "REVOKE";
    q.selection.forLoad = CBoxForLoad->isChecked() && CBoxForLoad->text() == "For Load";
    q.includeRowCount = CBoxForLoad->isChecked() && CBoxForLoad->text() == "Include RowCount";
    q.replicatedOnly = CBoxRepObj->isChecked() && !CBoxRepObj->isHidden();
    if (CBoxSave->isChecked() && mode != "SHOW") {
        q.saveFolder = ELocation->text().toStdString();
        q.saveExtension = EExt->text().toStdString();
    }
    q.connection = SessionConnection();
    q.compareConnection = CompareConnection();
    q.compareVersion = CompareTarget.key.empty() ? "" : NormaliseVersionOrZero(CompareTarget.version);
    q.compareDatabase = Text(CBCmpDB);
    q.workSuffix = workSuffix_;
    q.loginTimeout = FData ? FData->LoginTimeout : 30;
    return q;
}

// ---- selection ---------------------------------------------------------------------------------

void TFSchema::CBObjTypeDropDown() {
    ReloadSessionParams();
    const std::string text = Text(CBObjType);
    SetItems(CBObjType, SchemaKindNames(Session().TypeCode), text);
}

void TFSchema::CBObjTypeChange() {
    const std::string kind = Text(CBObjType);
    const std::string serverKind = Session().TypeCode;
    const bool oracle = IsOracleKind(serverKind);
    const SchemaKind* row = FindSchemaKind(serverKind, kind);
    CBoxForLoad->hide();
    CBoxForLoad->setChecked(false);
    CBoxRepObj->hide();
    RBGrant->setEnabled(row && row->grantRevoke);
    RBRevoke->setEnabled(row && row->grantRevoke);
    if (kind == "DATABASE" && RBCreate->isChecked()) {
        CBoxForLoad->setText("For Load");
        CBoxForLoad->show();
    }
    if (kind == "TABLE" && RBCompare->isChecked() && !oracle) {
        CBoxForLoad->setText("Include RowCount");
        CBoxForLoad->show();
        if (serverKind == "SYB") CBoxRepObj->show();
    }
    RBCompareDDL->setEnabled(!oracle && row && row->compareDdl);
    // Oracle kinds without an owner (TABLESPACE, USER) leave Compare as the last kind set it.
    if (oracle && row && KindHasOwner(kind)) RBCompare->setEnabled(row->compare);
    if (row && !row->extension.empty() && kind != "TBLINDEX")
        EExt->setText(QString::fromStdString(row->extension));
    if (!row || !KindHasOwner(kind)) {
        LOwner->hide();
        CBOwner->hide();
        return;
    }
    LOwner->show();
    CBOwner->show();
    ReloadSessionParams();
    std::vector<OdbcRow> rows;
    SetItems(CBOwner, {});
    SetItems(CBUser, {});
    if (!ListQuery(false,
                   OwnerListSql(serverKind, kind, Session().Database, VersionNumber(Session().Version)),
                   rows))
        return;
    std::vector<std::string> owners;
    for (const OdbcRow& r : rows) owners.push_back(FirstCell(r));
    if (oracle && !owners.empty() && kind != "DATABASE LINK" &&
        std::find(owners.begin(), owners.end(), "PUBLIC") == owners.end())
        owners.push_back("PUBLIC");
    std::sort(owners.begin(), owners.end());
    SetItems(CBOwner, owners, owners.size() == 1 ? owners[0] : "");
    SetItems(CBUser, owners);
}

bool TFSchema::AwaitList(std::function<void(OdbcScriptRunner& runner, WorkerStop& stop)> work) {
    struct State {
        WorkerStop stop;
        std::atomic<bool> done{false};
    };
    auto state = std::make_shared<State>();
    RunGuard guard = TryBeginRun("The list", [state] {
        state->stop.flag = true;
        SendOdbcCancel(std::shared_ptr<OdbcCancel>(state, &state->stop.odbc));
    });
    if (!guard) return false;
    // The selection waits for its list; Cancel and the close box stay live and stop the query.
    std::vector<QWidget*> held;
    for (QWidget* w : std::initializer_list<QWidget*>{
             CBObjType, CBOwner,  CBObjName, CBUser,       CBCmpSrvr, CBCmpDB,     RBCreate,   RBDrop,
             RBGrant,   RBRevoke, RBCompare, RBCompareDDL, CBoxSave,  CBoxForLoad, CBoxRepObj, EExt,
             ELocation, SBFolder, SBOK,      SBHelp,       SGCmp,     RE1})
        if (w->isEnabled()) {
            w->setEnabled(false);
            held.push_back(w);
        }
    running_ = true;
    listing_ = true;
    StartWorkerThread(
        [state, runner = runner_, work = std::move(work)] {
            try {
                work(*runner, state->stop);
            } catch (...) {
                // Nothing may escape a worker: the list stays empty.
            }
        },
        [state] { state->done = true; });
    const auto done = [&state] { return state->done.load(); };
    QPointer<TFSchema> self(this);
    const RunWaitEnd end = WaitWhileRunning(guard, done, {});
    if (end == RunWaitEnd::WindowGone || !self) return false;
    bool returned = end == RunWaitEnd::Done;
    if (end == RunWaitEnd::Cancelled) {
        const auto asked = std::chrono::steady_clock::now();
        returned = WaitForStoppedRun(done);
        if (!self) return false;
        if (!returned) {
            // The worker goes on with the kept connection until the server answers.
            runner_ = std::make_shared<OdbcScriptRunner>(true);
            PostPaneLine(GivenUpLine("The list", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     std::chrono::steady_clock::now() - asked)));
        }
    }
    listing_ = false;
    running_ = false;
    for (QWidget* w : held) w->setEnabled(true);
    // Last: a close put off for the query happens from the event loop.
    guard.Release();
    return returned;
}

std::vector<std::string> TFSchema::ShowNames() {
    if (running_) return {};
    SchemaRunRequest q = Request("SHOW");
    q.saveFolder.clear();
    struct Shown {
        std::vector<std::string> names, messages;
    };
    auto shown = std::make_shared<Shown>();
    if (!AwaitList([q, shown](OdbcScriptRunner& runner, WorkerStop& stop) {
            SchemaRunHost host(q, runner, stop.odbc, &stop.flag);
            (void)RunSchemaScript(host);
            shown->messages = host.TakeMessages();
            shown->names = host.Names();
        }))
        return {};
    ShowMessages(shown->messages);
    return shown->names;
}

void TFSchema::CBObjNameDropDown() {
    RE1->clear();
    SetItems(CBObjName, {});
    ReloadSessionParams();
    const std::string kind = Text(CBObjType);
    const std::string serverKind = Session().TypeCode;
    const SchemaKind* row = FindSchemaKind(serverKind, kind);
    if (!row) return;
    std::vector<std::string> names;
    if (IsOracleKind(serverKind)) {
        // Oracle lists offer "ALL" first.
        names = ShowNames();
        if (!names.empty()) names.insert(names.begin(), "ALL");
        SetItems(CBObjName, names);
        return;
    }
    EExt->setText(QString::fromStdString(row->extension));
    if (kind == "TABLE" || kind == "TBLINDEX") {
        std::vector<OdbcRow> rows;
        if (ListQuery(false,
                      TableNamesSql(serverKind, Session().Database, Trim(Text(CBOwner)),
                                    VersionNumber(Session().Version)),
                      rows))
            for (const OdbcRow& r : rows) names.push_back(FirstCell(r));
    } else {
        names = ShowNames();
    }
    if (!names.empty()) names.push_back("ALL");
    SetItems(CBObjName, names);
}

void TFSchema::CBUserDropDown() {
    SetItems(CBUser, {});
    std::vector<OdbcRow> rows;
    if (!ListQuery(false,
                   GranteeListSql(Session().TypeCode, Session().Database, VersionNumber(Session().Version)),
                   rows))
        return;
    std::vector<std::string> users;
    for (const OdbcRow& r : rows) users.push_back(FirstCell(r));
    if (!users.empty()) users.push_back("ALL");
    std::sort(users.begin(), users.end());
    SetItems(CBUser, users);
}

void TFSchema::ModeClick() {
    const std::string mode = ModeWord();
    const bool compare = mode == "COMPARE" || mode == "COMPAREDDL";
    const std::string kind = Text(CBObjType);
    if (!running_) SBOK->setEnabled(true);
    for (QWidget* w : std::initializer_list<QWidget*>{Label6, Label7, CBCmpSrvr, CBCmpDB})
        w->setEnabled(compare);
    const bool grants = mode == "GRANT" || mode == "REVOKE";
    if (grants && !((kind == "USER" || kind == "GROUP") && mode == "GRANT")) {
        Label4->show();
        CBUser->show();
    } else if (!grants) {
        Label4->hide();
        CBUser->hide();
    }
    CBoxSave->setChecked(false);
    CBoxSave->setEnabled(mode == "CREATE");
    for (QWidget* w : std::initializer_list<QWidget*>{LExt, EExt, ELocation, SBFolder}) w->hide();
    if (mode == "COMPARE") {
        // The Oracle compare writes its count check there.
        LExt->setText("");
        LExt->show();
    }
    if (mode == "CREATE") {
        LExt->setText("Extention");
        ELocation->setText(QString::fromStdString(std::filesystem::current_path().string()));
    }
    CBoxRepObj->setVisible(mode == "COMPARE" && kind == "TABLE" && Session().TypeCode == "SYB");
    if (mode != "COMPARE") CBoxRepObj->setChecked(false);
    if (mode == "CREATE") {
        CBoxForLoad->setVisible(kind == "DATABASE");
        CBoxForLoad->setText("For Load");
    } else if (mode == "COMPARE") {
        const bool rows = kind == "TABLE" && !IsOracleKind(Session().TypeCode);
        CBoxForLoad->setVisible(rows);
        CBoxForLoad->setText("Include RowCount");
    } else if (mode == "COMPAREDDL") {
        CBoxForLoad->hide();
    }
    if (!CBoxForLoad->isVisibleTo(this)) CBoxForLoad->setChecked(false);
}

void TFSchema::CBoxSaveClick() {
    const bool on = CBoxSave->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{LExt, EExt, ELocation, SBFolder}) w->setVisible(on);
}

void TFSchema::SBFolderClick() {
    std::string folder = ELocation->text().toStdString();
    if (AppDialogs().SelectDirectory("Folder of the saved scripts", folder))
        ELocation->setText(QString::fromStdString(folder));
}

// ---- compare server ----------------------------------------------------------------------------

void TFSchema::CBCmpSrvrDropDown() {
    const std::string text = Text(CBCmpSrvr);
    const std::string group = ServerGroupOf(Session().TypeCode);
    SetItems(CBCmpSrvr,
             FParams ? ListRegisteredNames(FParams->MDataSrc, group) : std::vector<std::string>{}, text);
}

void TFSchema::CBCmpSrvrChange() {
    ResetConnection();
    const std::string name = Trim(Text(CBCmpSrvr));
    CompareTarget = DataSourceEntry();
    SetItems(CBCmpDB, {});
    if (!FParams) return;
    const DataSourceLookup found = LookupDataSource(FParams->MDataSrc, name);
    if (found.status == DataSourceLookupStatus::NotFound) {
        AppDialogs().ShowMessage("Server not found...");
        return;
    }
    if (!NormaliseVersion(found.entry.version)) {
        AppDialogs().ShowMessage("The version of " + name + " is not readable: " + found.entry.version);
        return;
    }
    CompareTarget = found.entry;
    if (found.status == DataSourceLookupStatus::NoAutoConnect)
        AppDialogs().ShowMessage("You Must Register DataSource with AutoConnect Mode");
    const std::string kind = Text(CBObjType);
    const bool oracle = TypeCodeOf(CompareTarget.serverGroup) == "ORA";
    std::vector<std::string> sql;
    if (oracle) {
        Label7->setText("Owner");
        sql = OwnerListSql("ORA", kind, "");
        const SchemaKind* row = FindSchemaKind("ORA", kind);
        if (row && !row->extension.empty()) EExt->setText(QString::fromStdString(row->extension));
        if (row && !row->compare) RBCompare->setEnabled(false);
        // A kind without an owner query lists nothing: the list stays empty.
        if (sql.empty()) return;
    } else {
        Label7->setText("Database");
        sql = CompareDatabasesSql(TypeCodeOf(CompareTarget.serverGroup));
    }
    std::vector<OdbcRow> rows;
    if (!ListQuery(true, sql, rows)) return;
    std::vector<std::string> items;
    std::string chosen;
    for (const OdbcRow& r : rows) {
        items.push_back(FirstCell(r));
        if (!oracle && items.back() == Trim(Session().Database)) chosen = items.back();
    }
    if (kind == "DATABASE") {
        items.push_back("ALL");
        if (Text(CBObjName) == "ALL") chosen = "ALL";
    }
    SetItems(CBCmpDB, items, chosen);
    if (!running_) SBOK->setEnabled(true);
}

void TFSchema::CBCmpDBChange() {
    ResetConnection();
    if (!running_) SBOK->setEnabled(true);
}

// ---- the run -----------------------------------------------------------------------------------

void TFSchema::SetBusyAnimation(const std::string& letter) {
    REMsg.Add("s1EnableDisable " + letter + DateTimeToStr(Now()));
    if (letter == "E") {
        Timer1s22->start();
        Image1s2->Start();
    } else {
        Timer1s22->stop();
        Image1s2->Stop();
    }
}

void TFSchema::SBOKClick() {
    if (running_) return;
    ReloadSessionParams();
    const std::string mode = ModeWord();
    const std::string kind = Text(CBObjType);
    OkCount = MismatchCount = 0;
    GridState = SortableGridState();
    RE1->clear();
    SBOK->setEnabled(false);
    Memo2 = {"OK " + Session().TypeCode + "," + kind};
    const bool compare = mode == "COMPARE" || mode == "COMPAREDDL";
    RE1->setVisible(!compare);
    SGCmp->setVisible(compare);
    SchemaRunRequest request = Request(mode);
    StringGrid& grid = SGCmp->Grid();
    const CompareTitles titles =
        CompareGridTitles(mode == "COMPAREDDL", Session().TypeCode, kind,
                          {Session().Server, Session().Database, Text(CBCmpSrvr), Text(CBCmpDB),
                           request.selection.owner, request.selection.name});
    grid.SetRowCount(2);
    grid.SetColCount(static_cast<int>(titles.titles.size()));
    for (int c = 0; c < grid.ColCount(); ++c) {
        grid.SetCells(c, 0, titles.titles[c]);
        grid.SetCells(c, 1, "");
    }
    for (size_t c = 0; c < titles.widths.size(); ++c)
        grid.SetColWidths(static_cast<int>(c + 1), titles.widths[c]);
    if (compare && CompareTarget.key.empty()) {
        AppDialogs().ShowMessage("Choose a compare data source first");
        SBOK->setEnabled(true);
        return;
    }
    if (compare) {
        std::string refusal;
        if (CompareConnection(&refusal).empty() && !refusal.empty()) {
            AppDialogs().ShowMessage(refusal);
            SBOK->setEnabled(true);
            return;
        }
    }
    if (mode == "COMPARE") {
        // The listings name no database: they read where a new connection opens, the session's.
        ResetConnection();
        StartRun(RunMissingCompare, std::move(request));
    } else if (mode == "COMPAREDDL") {
        StartRun(RunStructureCompare, std::move(request));
    } else {
        StartRun(RunSchemaScript, std::move(request));
    }
}

void TFSchema::StartRun(std::function<SchemaRunOutcome(SchemaRunHost&)> work, SchemaRunRequest request) {
    const std::string mode = request.mode;
    auto stop = std::make_shared<WorkerStop>();
    auto host = std::make_shared<SchemaRunHost>(std::move(request), *runner_, stop->odbc, &stop->flag);
    host->workDir = FData && !FData->InstallDirSlot.empty() ? FData->InstallDirSlot
                                                            : std::filesystem::current_path().string();
    // The worker holds the host, its connection and its stop: a run given up keeps them until it ends.
    auto job = [host, runner = runner_, stop, work = std::move(work)](WorkerStop&) {
        try {
            return work(*host);
        } catch (...) {
            SchemaRunOutcome failed;
            failed.status = Status::Error(CurrentExceptionText());
            return failed;
        }
    };
    const bool compare = mode == "COMPARE" || mode == "COMPAREDDL";
    std::string refusal;
    if (!run_.Start(
            *this, compare ? "The compare" : "The script", job,
            [this](RunOutcome<SchemaRunOutcome>&& ran) { FinishRun(std::move(ran)); }, &refusal, stop)) {
        AppDialogs().ShowMessage(refusal);
        SBOK->setEnabled(true);
        return;
    }
    host_ = host;
    running_ = true;
    runMode_ = mode;
    runStart_ = Seconds();
    animationStep_ = 0;
    PBar->setValue(0);
    for (QWidget* w :
         std::initializer_list<QWidget*>{CBObjType, CBOwner, CBObjName, CBUser, CBCmpSrvr, CBCmpDB})
        w->setEnabled(false);
    SetBusyAnimation("E");
}

void TFSchema::FlushRunLines() {
    if (!host_) return;
    const std::vector<std::string> lines = host_->TakeLines();
    for (const std::string& line : lines) RE1->appendPlainText(QString::fromStdString(line));
    const auto [position, maximum] = host_->CurrentProgress();
    if (maximum > 0) {
        PBar->setRange(0, maximum);
        PBar->setValue(std::min(position, maximum));
    }
}

void TFSchema::ShowMessages(const std::vector<std::string>& messages) {
    for (const std::string& m : messages) AppDialogs().ShowMessage(m);
}

void TFSchema::FinishRun(RunOutcome<SchemaRunOutcome>&& ran) {
    SchemaRunOutcome& outcome = ran.result;
    if (!ran.failure.empty()) outcome.status = Status::Error(ran.failure);
    outcome.cancelled = outcome.cancelled || ran.cancelled;
    // A run given up keeps the connection it holds until it ends: the next one connects anew.
    if (ran.givenUp) runner_ = std::make_shared<OdbcScriptRunner>(true);
    FlushRunLines();
    const std::vector<std::string> messages = host_ ? host_->TakeMessages() : std::vector<std::string>{};
    // The generators' notes are the run's trace; the message pane gets only busy and idle lines.
    if (host_)
        for (const std::string& note : host_->Notes()) Memo2.push_back(note);
    host_.reset();
    running_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{CBObjType, CBOwner, CBObjName, CBUser})
        w->setEnabled(true);
    const bool compare = runMode_ == "COMPARE" || runMode_ == "COMPAREDDL";
    CBCmpSrvr->setEnabled(compare);
    CBCmpDB->setEnabled(compare);
    if (!outcome.info.empty()) {
        RE1->appendPlainText(QString::fromStdString(outcome.info));
        if (compare) AppDialogs().ShowMessage(outcome.info.substr(outcome.info.find(' ') + 1));
    }
    if (compare && !outcome.rows.rows.empty()) {
        StringGrid& grid = SGCmp->Grid();
        const int rows = static_cast<int>(outcome.rows.rows.size());
        grid.SetRowCount(rows + 1);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < static_cast<int>(outcome.rows.rows[r].size()) && c < grid.ColCount(); ++c)
                grid.SetCells(c, r + 1, outcome.rows.rows[r][c]);
        FinishGridLayout(grid, rows + 1);
    }
    if (!outcome.countCheck.empty()) {
        LExt->setText(QString::fromStdString(outcome.countCheck));
        LExt->show();
    }
    OkCount = outcome.rows.ok;
    MismatchCount = outcome.rows.mismatch;
    Timer1s22Timer();
    SetBusyAnimation("D");
    // The close that stopped the run follows from the event loop.
    if (ran.closing) return;
    ShowMessages(messages);
    // A failure the server did not report itself (a script file that cannot be written) still shows.
    if (!outcome.status.ok() && messages.empty() && !outcome.cancelled)
        AppDialogs().ShowMessage(outcome.status.message());
}

void TFSchema::SBCancelClick() {
    // No query of the window runs: a sort of its grid is stopped without a question, else it closes.
    if (!running_) return CancelOrClose();
    if (listing_) {
        // A list's query: nothing to lose, so no question.
        CancelRun();
        return;
    }
    if (!host_) return;
    const DialogButton answer = AppDialogs().MessageBox("Are you sure, Cancel Query ? ", "Warning",
                                                        dlg::kYesNo, MsgDlgType::Warning);
    if (answer != DialogButton::No && host_) CancelRun();
}

void TFSchema::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    const Status s = RequestHelpTopic(*FData, scratch, "", "DBMS", "DDLExtraction");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFSchema::Timer92Timer() {
    CBoxForLoad->setToolTip(CBoxForLoad->text() == "For Load" ? "Generate DDL with for load"
                                                              : "Include row count while comparing tables");
    if (FParams && REMsg.Count() > 0) RelayMessages(REMsg, *FParams);
}

void TFSchema::Timer1s22Timer() {
    FlushRunLines();
    std::string text = "Time Elapsed: " + DurationText(Seconds() - runStart_);
    if (RBCompare->isChecked() || RBCompareDDL->isChecked())
        text += "         Ok " + IntToStr(OkCount) + "  Mismatch " + IntToStr(MismatchCount);
    Label1->setText(QString::fromStdString(text));
}
