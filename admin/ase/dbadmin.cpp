#include "admin/ase/dbadmin.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "admin/common/adminlist.h"
#include "admin/common/adminsql.h"
#include "admin/common/adminwidgets.h"
#include "admin/common/typingpause.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

TFDBAdmin* FDBAdmin = nullptr;

namespace {

const char* const kTabs[] = {"Device",        "Segment", "Database",  "Alias",
                             "Login",         "Group",   "User",      "ObjPermission",
                             "CmdPermission", "Cache",   "Threshold", "Fragmentation"};

// A work table of one window: the base and the window's token, within 30 characters.
std::string WorkTable(const std::string& base, const std::string& token) { return base + "_" + token; }

using adminui::Actions;
using adminui::Caption;
using adminui::Combo;
using adminui::Edit;
using adminui::Items;
using adminui::kTypingPauseMs;
using adminui::ListBox;
using adminui::Named;
using adminui::Q;
using adminui::Radio;
using adminui::S;
using adminui::Split;
using adminui::Uncheck;

int IntOf(const std::string& s) {
    try {
        return StrToInt(Trim(s));
    } catch (...) {
        return 0;
    }
}

// Hands key presses to a handler, which may take them.
class KeyDownFilter : public QObject {
  public:
    KeyDownFilter(QObject* parent, std::function<bool(int)> handler)
        : QObject(parent), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            bool taken = false;
            RunGuarded([&] { taken = handler_(static_cast<QKeyEvent*>(event)->key()); });
            if (taken) return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<bool(int)> handler_;
};

}  // namespace

TFDBAdmin::TFDBAdmin(const std::string& key, QWidget* parent) : AdminFormPattern("DBAdmin", key, parent) {
    setObjectName("FDBAdmin");
    setWindowTitle(Q(key));
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(BuildDeviceTab(), "Device");
    PageControl1->addTab(BuildSegmentTab(), "Segment");
    PageControl1->addTab(BuildDatabaseTab(), "Database");
    PageControl1->addTab(BuildAliasTab(), "Alias");
    PageControl1->addTab(BuildLoginTab(), "Login");
    PageControl1->addTab(BuildGroupTab(), "Group");
    PageControl1->addTab(BuildUserTab(), "User");
    PageControl1->addTab(BuildObjPermissionTab(), "ObjPermission");
    PageControl1->addTab(BuildCmdPermissionTab(), "CmdPermission");
    PageControl1->addTab(BuildCacheTab(), "Cache");
    PageControl1->addTab(BuildThresholdTab(), "Threshold");
    PageControl1->addTab(BuildFragmentationTab(), "Fragmentation");
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->widget(i)->setObjectName(kTabs[i]);
    SetBody(PageControl1);
    for (StringGridView* g : {SG1, SG6, SG22, SGAlias, SG4, SG5, SG7, SG3, SG8, SG9, SG10}) MakeSortable(g);
    connect(PageControl1, &QTabWidget::currentChanged, this,
            Guarded([this](int index) { PageShow(index); }));
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFDBAdmin::SBOKClick));
    workToken_ = WorkTableToken(S(QSysInfo::machineHostName()), getpid(), key);
    // The single-user wrap takes only a database the server lists when the wrapped run starts.
    Runner.KnownDatabasesSql = AseDatabaseNamesSql();
    FDBAdmin = this;
    // The Device tab's list loads once the window is on screen.
    QTimer::singleShot(0, this, Guarded([this] {
                           FormShow();
                           DeviceShow();
                       }));
}

TFDBAdmin::~TFDBAdmin() {
    if (FDBAdmin == this) FDBAdmin = nullptr;
}

StringGridView* TFDBAdmin::ListGrid(QWidget* parent, const char* name) {
    return adminui::ListGrid(parent, name);
}

void TFDBAdmin::PausedLookup(DropDownComboBox* box, QTimer*& timer, void (TFDBAdmin::*handler)()) {
    timer = ::PausedLookup(this, box, [this, handler] { (this->*handler)(); });
}

void TFDBAdmin::FlushPendingLookups() {
    FlushCacheLookups();
    for (auto [timer, handler] : {std::pair{segmentPause_, &TFDBAdmin::CBSegmentChange},
                                  std::pair{aliasPause_, &TFDBAdmin::CBAliasLoginChange},
                                  std::pair{userPause_, &TFDBAdmin::CBNameInDBChange},
                                  std::pair{devicePause_, &TFDBAdmin::CBLogicalNameChange},
                                  std::pair{grantee1Pause_, &TFDBAdmin::CBUserGroup1Change},
                                  std::pair{loginPause_, &TFDBAdmin::CBLogin1Change},
                                  std::pair{groupPause_, &TFDBAdmin::GrpCBGroupChange}}) {
        if (timer && timer->isActive()) {
            timer->stop();
            (this->*handler)();
        }
    }
}

// ---- the tabs --------------------------------------------------------------------------------------

QWidget* TFDBAdmin::BuildDeviceTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* types = new QGroupBox("Type", left);
    auto* tv = new QHBoxLayout(types);
    RBData = Radio(types, "RBData", "Data");
    RBDump = Radio(types, "RBDump", "Dump(Disk)");
    RBTape = Radio(types, "RBTape", "Dump(Tape)");
    RBData->setChecked(true);
    for (QRadioButton* r : {RBData, RBDump, RBTape}) tv->addWidget(r);
    v->addWidget(types);
    auto* form = new QFormLayout;
    CBLogicalName = Combo(left, "CBLogicalName");
    EPhysicalName = Edit(left, "EPhysicalName");
    CBDevNo = Combo(left, "CBDevNo");
    ESize = Edit(left, "ESize");
    CBDSync = Combo(left, "CBDSync", false);
    Label1 = Caption(left, "Label1", "Device Name");
    Label2 = Caption(left, "Label2", "Physical Name");
    Label3 = Caption(left, "Label3", "Device No.");
    Label4 = Caption(left, "Label4", "Size (MB)");
    Label51 = Caption(left, "Label51", "dsync");
    form->addRow(Label1, CBLogicalName);
    form->addRow(Label2, EPhysicalName);
    form->addRow(Label3, CBDevNo);
    form->addRow(Label4, ESize);
    form->addRow(Label51, CBDSync);
    v->addLayout(form);
    LMirror = Caption(left, "LMirror", "");
    LMirror->hide();
    v->addWidget(LMirror);
    RBAdd = Radio(left, "RBAdd", "Add");
    RBDrop = Radio(left, "RBDrop", "Drop", false);
    RBResize = Radio(left, "RBResize", "Resize", false);
    RBModify = Radio(left, "RBModify", "Modify", false);
    RBAdd->setChecked(true);
    v->addWidget(Actions(left, "RGDevice", {RBAdd, RBDrop, RBResize, RBModify}));
    v->addStretch(1);
    SG1 = ListGrid(page, "SG1");
    connect(RBData, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBDataClick));
    connect(RBDump, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBDumpClick));
    connect(RBTape, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBTapeClick));
    connect(RBResize, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBResizeClick));
    connect(CBDSync, &QComboBox::activated, this, Guarded([this](int) { CBDSyncChange(); }));
    CBLogicalName->OnDropDown = [this] { RunGuarded([this] { CBLogicalNameDropDown(); }); };
    CBDevNo->OnDropDown = [this] { RunGuarded([this] { CBDevNoDropDown(); }); };
    devicePause_ = TypingPauseTimer(this, [this] {
        devicePicked_ = false;
        CBLogicalNameChange();
    });
    // A keystroke makes the name a typed one at once, so a look-up flushed before OK does not take
    // it for the name picked before.
    connect(CBLogicalName->lineEdit(), &QLineEdit::textEdited, this, [this] {
        devicePicked_ = false;
        devicePause_->start();
    });
    connect(CBLogicalName, &QComboBox::textActivated, this, Guarded([this] {
                devicePause_->stop();
                devicePicked_ = true;
                CBLogicalNameChange();
            }));
    return Split(page, left, SG1);
}

QWidget* TFDBAdmin::BuildSegmentTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBSegment = Combo(left, "CBSegment");
    CBDatabase = Combo(left, "CBDatabase");
    CBDevice = Combo(left, "CBDevice");
    form->addRow("Name", CBSegment);
    form->addRow("Database", CBDatabase);
    form->addRow("Device", CBDevice);
    v->addLayout(form);
    RBSegAdd = Radio(left, "RBSegAdd", "Add");
    RBSegDrop = Radio(left, "RBSegDrop", "Drop", false);
    RBSegExtend = Radio(left, "RBSegExtend", "Extend", false);
    RBSegAdd->setChecked(true);
    v->addWidget(Actions(left, "RGSegment", {RBSegAdd, RBSegDrop, RBSegExtend}));
    v->addStretch(1);
    SG6 = ListGrid(page, "SG6");
    CBSegment->OnDropDown = [this] { RunGuarded([this] { CBSegmentDropDown(); }); };
    CBDatabase->OnDropDown = [this] { RunGuarded([this] { CBDatabaseDropDown(); }); };
    CBDevice->OnDropDown = [this] { RunGuarded([this] { CBDeviceDropDown(); }); };
    PausedLookup(CBSegment, segmentPause_, &TFDBAdmin::CBSegmentChange);
    return Split(page, left, SG6);
}

QWidget* TFDBAdmin::BuildDatabaseTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBDDatabase = Combo(left, "CBDDatabase");
    CBDDatabase->setToolTip("Select / Type Database name and press tab key");
    form->addRow("Database", CBDDatabase);
    v->addLayout(form);
    CheckBox1 = Named(new QCheckBox("For Load", left), "CheckBox1");
    v->addWidget(CheckBox1);
    SG2 = Named(new StringGridView(left), "SG2");
    SG2->Grid().SetColCount(3);
    SG2->Grid().SetRowCount(50);
    SG2->Grid().SetFixedCols(0);
    SG2->SetEditing(true);
    v->addWidget(SG2, 1);
    CBoxDropDev = Named(new QCheckBox("Including Devices", left), "CBoxDropDev");
    CBoxRForLoad = Named(new QCheckBox("For Load", left), "CBoxRForLoad");
    CBoxDropDev->hide();
    CBoxRForLoad->hide();
    v->addWidget(CBoxDropDev);
    v->addWidget(CBoxRForLoad);
    RBDBAdd = Radio(left, "RBDBAdd", "Add");
    RBDBDrop = Radio(left, "RBDBDrop", "Drop");
    RBDBAlter = Radio(left, "RBDBAlter", "Alter");
    RBDBMove = Radio(left, "RBDBMove", "Replicate");
    v->addWidget(Actions(left, "RGDatabase", {RBDBAdd, RBDBDrop, RBDBAlter, RBDBMove}));
    LMServer = Caption(left, "LMServer", "To Server");
    CBDBSrvrMove = Combo(left, "CBDBSrvrMove");
    LMServer->hide();
    CBDBSrvrMove->hide();
    v->addWidget(LMServer);
    v->addWidget(CBDBSrvrMove);
    LDBname = Caption(left, "LDBname", "name");
    EDBname = Edit(left, "EDBname");
    LDBname->hide();
    EDBname->hide();
    v->addWidget(LDBname);
    v->addWidget(EDBname);
    // The in-cell editors live on the grid's viewport and are placed over the chosen cell.
    CBoxDev = Combo(SG2->viewport(), "CBoxDev", false);
    CBoxType = Combo(SG2->viewport(), "CBoxType", false);
    CBoxType->addItems({"Data", "Log"});
    CBoxDev->hide();
    CBoxType->hide();
    SG22 = ListGrid(page, "SG22");
    CBDDatabase->OnDropDown = [this] { RunGuarded([this] { CBDDatabaseDropDown(); }); };
    connect(CBDDatabase->lineEdit(), &QLineEdit::editingFinished, this,
            Guarded(this, &TFDBAdmin::CBDDatabaseExit));
    connect(CBDDatabase, &QComboBox::textActivated, this, Guarded(this, &TFDBAdmin::CBDDatabaseExit));
    CBoxDev->OnDropDown = [this] { RunGuarded([this] { CBoxDevDropDown(); }); };
    connect(CBoxDev, &QComboBox::textActivated, this, Guarded(this, &TFDBAdmin::CBoxDevChange));
    connect(CBoxType, &QComboBox::textActivated, this, Guarded(this, &TFDBAdmin::CBoxTypeChange));
    connect(SG2, &StringGridView::CellSelected, this,
            Guarded([this](int col, int row) { SG2SelectCell(col, row); }));
    connect(RBDBAdd, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBDBAddClick));
    connect(RBDBDrop, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBDBDropClick));
    connect(RBDBAlter, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBDBAlterClick));
    connect(RBDBMove, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBDBMoveClick));
    CBDBSrvrMove->OnDropDown = [this] { RunGuarded([this] { CBDBSrvrMoveDropDown(); }); };
    // The size grid is what the DBA fills in: it gets as much room as the list beside it.
    return Split(page, left, SG22, 1);
}

QWidget* TFDBAdmin::BuildAliasTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    CBAliasLogin = Combo(left, "CBAliasLogin");
    CBAliasUser = Combo(left, "CBAliasUser");
    v->addWidget(new QLabel("Select Login Name", left));
    v->addWidget(CBAliasLogin);
    v->addWidget(new QLabel("Select User Name (Alias to)", left));
    v->addWidget(CBAliasUser);
    CBoxAllDB = Named(new QCheckBox("All Databases", left), "CBoxAllDB");
    CBoxAllDB->hide();
    v->addWidget(CBoxAllDB);
    RBAliasAdd = Radio(left, "RBAliasAdd", "Add");
    RBAliasDrop = Radio(left, "RBAliasDrop", "Drop", false);
    RBAliasAdd->setChecked(true);
    v->addWidget(Actions(left, "RGAlias", {RBAliasAdd, RBAliasDrop}));
    v->addStretch(1);
    SGAlias = ListGrid(page, "SGAlias");
    CBAliasLogin->OnDropDown = [this] { RunGuarded([this] { CBAliasLoginDropDown(); }); };
    CBAliasUser->OnDropDown = [this] { RunGuarded([this] { CBAliasUserDropDown(); }); };
    PausedLookup(CBAliasLogin, aliasPause_, &TFDBAdmin::CBAliasLoginChange);
    return Split(page, left, SGAlias);
}

QWidget* TFDBAdmin::BuildLoginTab() {
    auto* page = new QWidget;
    Panel6 = Named(new QWidget(page), "Panel6");
    auto* v = new QVBoxLayout(Panel6);
    auto* form = new QFormLayout;
    CBLogin1 = Combo(Panel6, "CBLogin1");
    EPassword = Edit(Panel6, "EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    CBDefaultDB = Combo(Panel6, "CBDefaultDB");
    EFullName = Edit(Panel6, "EFullName");
    Label16 = Caption(Panel6, "Label16", "Full Name");
    Epwdexpire = Edit(Panel6, "Epwdexpire");
    Emaxfailedlogin = Edit(Panel6, "Emaxfailedlogin");
    Eminpwdlen = Edit(Panel6, "Eminpwdlen");
    Label25 = Caption(Panel6, "Label25", "New Password");
    ENewPass = Edit(Panel6, "ENewPass");
    ENewPass->setEchoMode(QLineEdit::Password);
    form->addRow("Login", CBLogin1);
    form->addRow("Password", EPassword);
    form->addRow("Default DB", CBDefaultDB);
    form->addRow(Label16, EFullName);
    form->addRow("Password expire Interval", Epwdexpire);
    form->addRow("Max failed logins", Emaxfailedlogin);
    form->addRow("Min passwd length", Eminpwdlen);
    form->addRow(Label25, ENewPass);
    Label25->hide();
    ENewPass->hide();
    v->addLayout(form);
    LLStatus = Caption(Panel6, "LLStatus", "Status");
    v->addWidget(LLStatus);
    Lstatus = Caption(Panel6, "Lstatus", "Status");
    Lstatus->setStyleSheet("color: red; font-weight: bold");
    Lstatus->hide();
    v->addWidget(Lstatus);
    GBRole = Named(new QGroupBox("Roles", Panel6), "GBRole");
    auto* rv = new QVBoxLayout(GBRole);
    ListView1 = Named(new QTreeWidget(GBRole), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({"Role"});
    rv->addWidget(ListView1);
    v->addWidget(GBRole, 1);
    RBLoginAdd = Radio(Panel6, "RBLoginAdd", "Add");
    RBLoginModify = Radio(Panel6, "RBLoginModify", "Modify");
    RBLoginDrop = Radio(Panel6, "RBLoginDrop", "Drop");
    RBChangePass = Radio(Panel6, "RBChangePass", "ChangePass");
    RBLockUnlock = Radio(Panel6, "RBLockUnlock", "Lock");
    RBLMove = Radio(Panel6, "RBLMove", "Replicate");
    v->addWidget(Actions(Panel6, "RGLogin",
                         {RBLoginAdd, RBLoginModify, RBLoginDrop, RBChangePass, RBLockUnlock, RBLMove}));
    LServer = Caption(Panel6, "LServer", "To Server");
    CBLSrvrMove = Combo(Panel6, "CBLSrvrMove");
    LServer->hide();
    CBLSrvrMove->hide();
    v->addWidget(LServer);
    v->addWidget(CBLSrvrMove);
    SG4 = ListGrid(page, "SG4");
    CBLogin1->OnDropDown = [this] { RunGuarded([this] { CBLogin1DropDown(); }); };
    CBDefaultDB->OnDropDown = [this] { RunGuarded([this] { CBDefaultDBDropDown(); }); };
    CBLSrvrMove->OnDropDown = [this] { RunGuarded([this] { CBLSrvrMoveDropDown(); }); };
    for (QRadioButton* b : {RBLoginAdd, RBLoginModify, RBLoginDrop, RBChangePass, RBLockUnlock})
        connect(b, &QRadioButton::clicked, this, Guarded([this, b] { LoginActionClick(b); }));
    connect(RBLMove, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBLMoveClick));
    // A typed name is looked up after the typing pause as not found; a picked one at once as found.
    loginPause_ = TypingPauseTimer(this, [this] { CBLogin1Change(); });
    connect(CBLogin1->lineEdit(), &QLineEdit::textEdited, this, [this] {
        loginPicked_ = false;
        loginPause_->start();
    });
    connect(CBLogin1, &QComboBox::textActivated, this, Guarded([this] {
                loginPause_->stop();
                loginPicked_ = true;
                CBLogin1Change();
            }));
    return Split(page, Panel6, SG4);
}

QWidget* TFDBAdmin::BuildGroupTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    GrpCBGroup = Combo(left, "GrpCBGroup");
    v->addWidget(new QLabel("Group", left));
    v->addWidget(GrpCBGroup);
    RBGroupAdd = Radio(left, "RBGroupAdd", "Add");
    RBGroupDrop = Radio(left, "RBGroupDrop", "Drop", false);
    RBGMove = Radio(left, "RBGMove", "Replicate", false);
    RBGroupAdd->setChecked(true);
    v->addWidget(Actions(left, "RGGroup", {RBGroupAdd, RBGroupDrop, RBGMove}));
    LGServer = Caption(left, "LGServer", "To Server");
    CBGSrvrMove = Combo(left, "CBGSrvrMove");
    LGServer->hide();
    CBGSrvrMove->hide();
    v->addWidget(LGServer);
    v->addWidget(CBGSrvrMove);
    v->addStretch(1);
    SG5 = ListGrid(page, "SG5");
    GrpCBGroup->OnDropDown = [this] { RunGuarded([this] { GrpCBGroupDropDown(); }); };
    CBGSrvrMove->OnDropDown = [this] { RunGuarded([this] { CBGSrvrMoveDropDown(); }); };
    for (QRadioButton* b : {RBGroupAdd, RBGroupDrop, RBGMove})
        connect(b, &QRadioButton::clicked, this, Guarded([this, b] { GroupActionClick(b); }));
    groupPause_ = TypingPauseTimer(this, [this] { GrpCBGroupChange(); });
    connect(GrpCBGroup->lineEdit(), &QLineEdit::textEdited, this, [this] {
        groupPicked_ = false;
        groupPause_->start();
    });
    connect(GrpCBGroup, &QComboBox::textActivated, this, Guarded([this] {
                groupPause_->stop();
                groupPicked_ = true;
                GrpCBGroupChange();
            }));
    return Split(page, left, SG5);
}

QWidget* TFDBAdmin::BuildUserTab() {
    auto* page = new QWidget;
    GBSybUser = Named(new QGroupBox("User", page), "GBSybUser");
    auto* v = new QVBoxLayout(GBSybUser);
    auto* form = new QFormLayout;
    CBNameInDB = Combo(GBSybUser, "CBNameInDB");
    CBLogin = Combo(GBSybUser, "CBLogin");
    CBGroup = Combo(GBSybUser, "CBGroup");
    form->addRow("User", CBNameInDB);
    form->addRow("Login", CBLogin);
    form->addRow("Group", CBGroup);
    v->addLayout(form);
    RBUserAdd = Radio(GBSybUser, "RBUserAdd", "Add");
    RBUserDrop = Radio(GBSybUser, "RBUserDrop", "Drop", false);
    RBUserChngGrp = Radio(GBSybUser, "RBUserChngGrp", "Change Group", false);
    RBUMove = Radio(GBSybUser, "RBUMove", "Replicate", false);
    RBUserAdd->setChecked(true);
    v->addWidget(Actions(GBSybUser, "RGUser", {RBUserAdd, RBUserDrop, RBUserChngGrp, RBUMove}));
    LUServer = Caption(GBSybUser, "LUServer", "To Server");
    CBUSrvrMove = Combo(GBSybUser, "CBUSrvrMove");
    LUServer->hide();
    CBUSrvrMove->hide();
    v->addWidget(LUServer);
    v->addWidget(CBUSrvrMove);
    v->addStretch(1);
    SG7 = ListGrid(page, "SG7");
    CBUSrvrMove->OnDropDown = [this] { RunGuarded([this] { CBUSrvrMoveDropDown(); }); };
    for (QRadioButton* b : {RBUserAdd, RBUserDrop, RBUserChngGrp, RBUMove})
        connect(b, &QRadioButton::clicked, this, Guarded([this, b] { UserActionClick(b); }));
    connect(CBLogin, &QComboBox::textActivated, this, Guarded(this, &TFDBAdmin::CBLoginChange));
    connect(CBLogin->lineEdit(), &QLineEdit::textEdited, this, [this] { SBOK->setEnabled(true); });
    CBNameInDB->OnDropDown = [this] { RunGuarded([this] { CBNameInDBDropDown(); }); };
    CBLogin->OnDropDown = [this] { RunGuarded([this] { CBLoginDropDown(); }); };
    CBGroup->OnDropDown = [this] { RunGuarded([this] { CBGroupDropDown(); }); };
    PausedLookup(CBNameInDB, userPause_, &TFDBAdmin::CBNameInDBChange);
    return Split(page, GBSybUser, SG7);
}

QWidget* TFDBAdmin::BuildObjPermissionTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBOwner = Combo(left, "CBOwner");
    CBObjectName = Combo(left, "CBObjectName");
    CBObjType = Combo(left, "CBObjType", false);
    CBUserGroup = Combo(left, "CBUserGroup");
    CBColumn = Combo(left, "CBColumn");
    Label23 = Caption(left, "Label23", "Column Name");
    BBGo = Named(new QPushButton("Go", left), "BBGo");
    form->addRow("Owner", CBOwner);
    form->addRow("Object Type", CBObjType);
    form->addRow("Object Name Like", CBObjectName);
    form->addRow("User/Group/Role", CBUserGroup);
    form->addRow(Label23, CBColumn);
    form->addRow(nullptr, BBGo);
    v->addLayout(form);
    RBGrant = Radio(left, "RBGrant", "Grant");
    RBRevoke = Radio(left, "RBRevoke", "Revoke");
    RBGrant->setChecked(true);
    v->addWidget(Actions(left, "RGObjPermission", {RBGrant, RBRevoke}));
    v->addStretch(1);
    auto* right = new QWidget(page);
    auto* rv = new QVBoxLayout(right);
    PGrid = Named(new QWidget(right), "PGrid");
    auto* gv = new QVBoxLayout(PGrid);
    SG3 = ListGrid(PGrid, "SG3");
    gv->addWidget(SG3);
    PListBox = Named(new QWidget(right), "PListBox");
    auto* lh = new QHBoxLayout(PListBox);
    auto column = [&](QListWidget*& list, QLabel*& label, const char* name, const char* labelName,
                      const char* caption) {
        auto* box = new QVBoxLayout;
        label = Caption(PListBox, labelName, caption);
        list = ListBox(PListBox, name);
        box->addWidget(label);
        box->addWidget(list);
        lh->addLayout(box);
    };
    column(LBPer1, Label33, "LBPer1", "Label33", "Permissions");
    auto* moves = new QVBoxLayout;
    SBGrant1 = Named(new QPushButton(">", PListBox), "SBGrant1");
    SBGrant2 = Named(new QPushButton("<", PListBox), "SBGrant2");
    moves->addWidget(SBGrant1);
    moves->addWidget(SBGrant2);
    lh->addLayout(moves);
    column(LBGrant1, Label34, "LBGrant1", "Label34", "Grants");
    column(LBColumn, Label43, "LBColumn", "Label43", "Column");
    column(LBGOption, Label44, "LBGOption", "Label44", "GrantOption");
    auto* moves2 = new QVBoxLayout;
    SBRevoke1 = Named(new QPushButton(">", PListBox), "SBRevoke1");
    SBRevoke2 = Named(new QPushButton("<", PListBox), "SBRevoke2");
    moves2->addWidget(SBRevoke1);
    moves2->addWidget(SBRevoke2);
    lh->addLayout(moves2);
    column(LBRevoke1, Label35, "LBRevoke1", "Label35", "Revokes");
    rv->addWidget(PGrid, 1);
    rv->addWidget(PListBox, 1);
    PGrid->hide();
    PListBox->hide();
    CBOwner->OnDropDown = [this] { RunGuarded([this] { CBOwnerDropDown(); }); };
    CBUserGroup->OnDropDown = [this] { RunGuarded([this] { CBUserGroupDropDown(); }); };
    CBObjType->OnDropDown = [this] { RunGuarded([this] { CBObjTypeDropDown(); }); };
    CBObjectName->OnDropDown = [this] { RunGuarded([this] { CBObjectNameDropDown(); }); };
    CBColumn->OnDropDown = [this] { RunGuarded([this] { CBColumnDropDown(); }); };
    CBObjType->addItems({"Column", "Procedure", "Table", "View"});
    CBObjType->setCurrentIndex(-1);
    connect(CBObjType, &QComboBox::currentTextChanged, this, Guarded(this, &TFDBAdmin::CBObjTypeChange));
    connect(CBObjectName, &QComboBox::currentTextChanged, this,
            Guarded(this, &TFDBAdmin::CBObjectNameChange));
    connect(CBOwner->lineEdit(), &QLineEdit::textEdited, this, Guarded(this, &TFDBAdmin::CBOwnerChange));
    connect(BBGo, &QPushButton::clicked, this, Guarded(this, &TFDBAdmin::BBGoClick));
    connect(RBGrant, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBGrantClick));
    connect(RBRevoke, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBRevokeClick));
    connect(SBGet, &QPushButton::clicked, this, Guarded(this, &TFDBAdmin::SBGetClick));
    ConnectPermissionMoves(this, true, SBGrant1, SBGrant2, SBRevoke1, SBRevoke2, LBPer1, LBGrant1,
                           LBRevoke1, [this](ListMove m) { MoveClick(m); });
    return Split(page, left, right);
}

QWidget* TFDBAdmin::BuildCmdPermissionTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    CBUserGroup1 = Combo(left, "CBUserGroup1");
    v->addWidget(new QLabel("User/Group/role", left));
    v->addWidget(CBUserGroup1);
    RBGrant1 = Radio(left, "RBGrant1", "Grant");
    RBRevoke1 = Radio(left, "RBRevoke1", "Revoke");
    RBGrant1->setChecked(true);
    v->addWidget(Actions(left, "RGCmdPermission", {RBGrant1, RBRevoke1}));
    v->addStretch(1);
    auto* right = new QWidget(page);
    auto* h = new QHBoxLayout(right);
    auto list = [&](const char* name, const char* caption) {
        auto* box = new QVBoxLayout;
        box->addWidget(new QLabel(caption, right));
        QListWidget* l = ListBox(right, name);
        box->addWidget(l);
        h->addLayout(box);
        return l;
    };
    LBPer = list("LBPer", "Permissions");
    auto* m1 = new QVBoxLayout;
    SBGrant = Named(new QPushButton(">", right), "SBGrant");
    SBGrantt = Named(new QPushButton("<", right), "SBGrantt");
    m1->addWidget(SBGrant);
    m1->addWidget(SBGrantt);
    h->addLayout(m1);
    LBGrant = list("LBGrant", "Grants");
    auto* m2 = new QVBoxLayout;
    SBRevoke = Named(new QPushButton(">", right), "SBRevoke");
    SBRevokee = Named(new QPushButton("<", right), "SBRevokee");
    m2->addWidget(SBRevoke);
    m2->addWidget(SBRevokee);
    h->addLayout(m2);
    LBRevoke = list("LBRevoke", "Revokes");
    CBUserGroup1->OnDropDown = [this] { RunGuarded([this] { CBUserGroup1DropDown(); }); };
    PausedLookup(CBUserGroup1, grantee1Pause_, &TFDBAdmin::CBUserGroup1Change);
    connect(RBGrant1, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBGrant1Click));
    connect(RBRevoke1, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBRevoke1Click));
    ConnectPermissionMoves(this, false, SBGrant, SBGrantt, SBRevoke, SBRevokee, LBPer, LBGrant, LBRevoke,
                           [this](ListMove m) { MoveClick(m); });
    return Split(page, left, right);
}

QWidget* TFDBAdmin::BuildCacheTab() {
    auto* page = new QWidget;
    auto* left = Named(new QWidget(page), "Panel19");
    auto* v = new QVBoxLayout(left);
    auto* selector = new QGroupBox("Select", left);
    auto* sh = new QHBoxLayout(selector);
    RBSelCache = Radio(selector, "RBSelCache", "Cache");
    RBSelPool = Radio(selector, "RBSelPool", "Pool");
    RBSelObject = Radio(selector, "RBSelObject", "Object");
    RBSelCache->setChecked(true);
    for (QRadioButton* r : {RBSelCache, RBSelPool, RBSelObject}) sh->addWidget(r);
    v->addWidget(selector);
    PCache = Named(new QGroupBox("Parameters", left), "PCache");
    auto* cf = new QFormLayout(PCache);
    CBCache = Combo(PCache, "CBCache");
    ECacheSize = Edit(PCache, "ECacheSize");
    ECacheRunSize = Edit(PCache, "ECacheRunSize");
    CBCacheType = Combo(PCache, "CBCacheType");
    CBCacheRPolicy = Combo(PCache, "CBCacheRPolicy");
    ECachePartn = Edit(PCache, "ECachePartn");
    LCStatus = Caption(PCache, "LCStatus", "Status");
    Label38 = Caption(PCache, "Label38", "Run Size(MB)");
    cf->addRow("Cache Name", CBCache);
    cf->addRow("Config Size(MB)", ECacheSize);
    cf->addRow(Label38, ECacheRunSize);
    cf->addRow("Cache Type", CBCacheType);
    cf->addRow("Replacement Policy", CBCacheRPolicy);
    cf->addRow("Number Of Partitions", ECachePartn);
    cf->addRow(LCStatus);
    PPool = Named(new QGroupBox("Parameters", left), "PPool");
    auto* pf = new QFormLayout(PPool);
    CBPool = Combo(PPool, "CBPool");
    EPSize = Edit(PPool, "EPSize");
    CBPCache = Combo(PPool, "CBPCache");
    pf->addRow("Cache ", CBPCache);
    pf->addRow("Type", CBPool);
    pf->addRow("Size(MB)", EPSize);
    PObject = Named(new QWidget(left), "PObject");
    auto* of = new QFormLayout(PObject);
    auto* kinds = new QGroupBox("ObjectType", PObject);
    auto* kh = new QHBoxLayout(kinds);
    RBODB = Radio(kinds, "RBODB", "Database");
    RBOTable = Radio(kinds, "RBOTable", "Table");
    RBOIndex = Radio(kinds, "RBOIndex", "Index");
    RBODB->setChecked(true);
    for (QRadioButton* r : {RBODB, RBOTable, RBOIndex}) kh->addWidget(r);
    of->addRow(kinds);
    CBOCache = Combo(PObject, "CBOCache");
    CBOCache->setToolTip("F8: bind script, F9: unbind script");
    CBODatabase = Combo(PObject, "CBODatabase");
    CBOOwner = Combo(PObject, "CBOOwner");
    CBOTable = Combo(PObject, "CBOTable");
    CBOIndex = Combo(PObject, "CBOIndex");
    Label47 = Caption(PObject, "Label47", "Owner");
    Label46 = Caption(PObject, "Label46", "Name");
    Label50 = Caption(PObject, "Label50", "Indexname");
    of->addRow(Caption(PObject, "Label49", "Cache"), CBOCache);
    of->addRow(Caption(PObject, "Label12", "Databases"), CBODatabase);
    of->addRow(Label47, CBOOwner);
    of->addRow(Label46, CBOTable);
    of->addRow(Label50, CBOIndex);
    Label50->hide();
    CBOIndex->hide();
    for (QWidget* p : {PCache, PPool, PObject}) v->addWidget(p);
    PPool->hide();
    PObject->hide();
    RBCAdd = Radio(left, "RBCAdd", "Add", false);
    RBCModify = Radio(left, "RBCModify", "Modify", false);
    RBCDrop = Radio(left, "RBCDrop", "Drop", false);
    auto* actions = Actions(left, "RGCache", {RBCAdd, RBCModify, RBCDrop});
    actions->setTitle("Select");
    v->addWidget(actions);
    v->addStretch(1);
    SG8 = ListGrid(page, "SG8");
    SG8->SetColSizing(true);
    connect(RBSelCache, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBSelCacheClick));
    connect(RBSelPool, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBSelPoolClick));
    connect(RBSelObject, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBSelObjectClick));
    connect(RBODB, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBODBClick));
    connect(RBOTable, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBOTableClick));
    connect(RBOIndex, &QRadioButton::clicked, this, Guarded(this, &TFDBAdmin::RBOIndexClick));
    CBCache->OnDropDown = [this] { RunGuarded([this] { CBCacheDropDown(); }); };
    CBCacheRPolicy->OnDropDown = [this] { RunGuarded([this] { ComboBox2DropDown(); }); };
    CBPCache->OnDropDown = [this] { RunGuarded([this] { CBPCacheDropDown(); }); };
    CBPool->OnDropDown = [this] { RunGuarded([this] { CBPoolDropDown(); }); };
    CBOCache->OnDropDown = [this] { RunGuarded([this] { CBOCacheDropDown(); }); };
    CBOOwner->OnDropDown = [this] { RunGuarded([this] { CBOOwnerDropDown(); }); };
    CBOTable->OnDropDown = [this] { RunGuarded([this] { CBOTableDropDown(); }); };
    CBOIndex->OnDropDown = [this] { RunGuarded([this] { CBOIndexDropDown(); }); };
    PausedLookup(CBCache, cachePause_, &TFDBAdmin::CBCacheChange);
    PausedLookup(CBPCache, pCachePause_, &TFDBAdmin::CBPCacheChange);
    PausedLookup(CBPool, poolPause_, &TFDBAdmin::CBPoolChange);
    PausedLookup(CBOCache, oCachePause_, &TFDBAdmin::CBOCacheChange);
    PausedLookup(CBODatabase, oDatabasePause_, &TFDBAdmin::CBODatabaseChange);
    PausedLookup(CBOTable, oTablePause_, &TFDBAdmin::CBOTableChange);
    PausedLookup(CBOIndex, oIndexPause_, &TFDBAdmin::CBOIndexChange);
    // F8 and F9 belong to the cache box before the window's own F8 sees them.
    auto* keys = new KeyDownFilter(this, [this](int key) { return CBOCacheKeyDown(key); });
    for (QObject* o : std::initializer_list<QObject*>{CBOCache, CBOCache->lineEdit()})
        o->installEventFilter(keys);
    return Split(page, left, SG8);
}

QWidget* TFDBAdmin::BuildThresholdTab() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBTProc = Combo(left, "CBTProc");
    CBTSize = Combo(left, "CBTSize");
    CBTSegment = Combo(left, "CBTSegment");
    ETSize = Edit(left, "ETSize");
    form->addRow("Procedure", CBTProc);
    form->addRow("Size_MB", CBTSize);
    form->addRow("Segment", CBTSegment);
    form->addRow("New Size_MB", ETSize);
    v->addLayout(form);
    SBTShowProc = Named(new QPushButton("Show Procedure Text", left), "SBTShowProc");
    SBTShowProc->setEnabled(false);
    v->addWidget(SBTShowProc);
    RBTAdd = Radio(left, "RBTAdd", "Add");
    RBTModify = Radio(left, "RBTModify", "Modify");
    RBTDrop = Radio(left, "RBTDrop", "Drop");
    v->addWidget(Actions(left, "RGThreshold", {RBTAdd, RBTModify, RBTDrop}));
    RichEdit1 = Named(new QTextEdit(left), "RichEdit1");
    RichEdit1->setAcceptRichText(false);
    v->addWidget(RichEdit1, 1);
    SG9 = ListGrid(page, "SG9");
    CBTProc->OnDropDown = [this] { RunGuarded([this] { CBTProcDropDown(); }); };
    CBTSegment->OnDropDown = [this] { RunGuarded([this] { CBTSegmentDropDown(); }); };
    CBTSize->OnDropDown = [this] { RunGuarded([this] { CBTSizeDropDown(); }); };
    connect(CBTProc, &QComboBox::editTextChanged, this,
            Guarded([this](const QString&) { CBTProcChange(); }));
    connect(ETSize, &QLineEdit::textChanged, this, Guarded([this](const QString&) { ETSizeChange(); }));
    connect(SBTShowProc, &QPushButton::clicked, this, Guarded(this, &TFDBAdmin::SBTShowProcClick));
    return Split(page, left, SG9);
}

QWidget* TFDBAdmin::BuildFragmentationTab() {
    auto* page = new QWidget;
    SG10 = ListGrid(page, "SG10");
    SG10->setToolTip("Click right mouse button for applicable options");
    SG10->SetRangeSelect(true);
    PopupMenu10 = Named(new QMenu(this), "PopupMenu10");
    auto item = [this](const char* name, const char* caption, void (TFDBAdmin::*handler)()) {
        QAction* a = PopupMenu10->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, Guarded(this, handler));
        return a;
    };
    UpdateStatistics1 = item("UpdateStatistics1", "Update Statistics", &TFDBAdmin::UpdateStatistics1Click);
    UpdateIndexStatistics1 =
        item("UpdateIndexStatistics1", "Update Index Statistics", &TFDBAdmin::UpdateIndexStatistics1Click);
    UpdateAllStatistics1 =
        item("UpdateAllStatistics1", "Update All Statistics", &TFDBAdmin::UpdateAllStatistics1Click);
    PopupMenu10->addSeparator();
    ReorgRebuild1 = item("ReorgRebuild1", "Reorg Rebuild", &TFDBAdmin::ReorgRebuild1Click);
    ReorgReclaimSpace1 =
        item("ReorgReclaimSpace1", "Reorg Reclaim Space", &TFDBAdmin::ReorgReclaimSpace1Click);
    ReorgForwardedRows1 =
        item("ReorgForwardedRows1", "Reorg Forwarded Rows", &TFDBAdmin::ReorgForwardedRows1Click);
    ReorgCompact1 = item("ReorgCompact1", "Reorg Compact", &TFDBAdmin::ReorgCompact1Click);
    RecreateIndex1 = item("RecreateIndex1", "Recreate Index", &TFDBAdmin::RecreateIndex1Click);
    SG10->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG10, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu10->popup(SG10->viewport()->mapToGlobal(at)); });
    SG10->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        return SG10DrawCell(painter, option, col, row);
    };
    connect(SG10, &StringGridView::CellSelected, this,
            Guarded([this](int col, int row) { SG10SelectCell(col, row); }));
    return Split(page, SG10, nullptr);
}

// ---- show, lists -------------------------------------------------------------------------------------

void TFDBAdmin::FormShow() {
    for (DropDownComboBox* c : {CBGSrvrMove, CBUSrvrMove, CBLSrvrMove}) c->setEditText("");
    for (QWidget* w : std::initializer_list<QWidget*>{LServer, LMServer, CBDBSrvrMove, CBLSrvrMove})
        w->hide();
    RBRevoke->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{BBGo, Label23, CBColumn}) w->hide();
    SBOK->setEnabled(false);
}

void TFDBAdmin::PageShow(int index) {
    if (RunInProgress()) return;
    using Handler = void (TFDBAdmin::*)();
    static const Handler shows[] = {
        &TFDBAdmin::DeviceShow, &TFDBAdmin::SegmentShow,       &TFDBAdmin::DatabaseShow,
        &TFDBAdmin::AliasShow,  &TFDBAdmin::LoginShow,         &TFDBAdmin::GroupShow,
        &TFDBAdmin::UserShow,   &TFDBAdmin::ObjPermissionShow, &TFDBAdmin::CmdPermissionShow,
        &TFDBAdmin::CacheShow,  &TFDBAdmin::ThresholdShow,     &TFDBAdmin::FragmentationShow};
    if (index >= 0 && index < static_cast<int>(std::size(shows))) (this->*shows[index])();
}

AseDeviceWorkTables TFDBAdmin::DeviceWorkTables() const {
    return {WorkTable("testtbl", workToken_), WorkTable("testtbl1", workToken_)};
}

bool TFDBAdmin::DropWorkTables(const std::vector<std::string>& tables) {
    for (const std::string& table : tables) {
        Runner.TempdbRunFlag = true;
        StatementList = DropTempdbTableSql(table);
        RunOdbcScript(0);
        Runner.TempdbRunFlag = false;
        if (RunRefused) break;
    }
    StatementList.clear();
    return !RunRefused;
}

bool TFDBAdmin::DropDeviceWorkTables() {
    const AseDeviceWorkTables work = DeviceWorkTables();
    return DropWorkTables({work.devices, work.usage});
}

AseReportWorkTables TFDBAdmin::ReportWorkTables() const {
    return {WorkTable("testtbl", workToken_), WorkTable("testtbl1", workToken_)};
}

void TFDBAdmin::LoadList(AseList member, StringGridView* grid, const std::string& deviceType) {
    // An action the window stopped leaves the list as it was.
    if (RunStopped()) return;
    LoadSessionParams();
    const bool workTables = member == AseList::Devices && deviceType == kDataDevices;
    AdminListRequest list;
    list.grid = grid;
    list.inWindowDatabase = AseListRunsInWindowDatabase(member);
    list.caption = AseListCaption(member);
    list.lines = AseListSql(member, VersionNumber, deviceType, DeviceWorkTables());
    if (workTables && !DropDeviceWorkTables()) {
        // The server refuses the login: its box once, no second try for the list.
        ShowFailedList(list);
        return;
    }
    LoadAdminList(list);
    if (!workTables) return;
    workTablesLeft_ = RunErrorFlag == 1;
    if (!workTablesLeft_) DropDeviceWorkTables();
}

void TFDBAdmin::closeEvent(QCloseEvent* event) {
    AdminFormPattern::closeEvent(event);
    if (!event->isAccepted() || !workTablesLeft_) return;
    // A failed device listing left its tables in tempdb; they go with the window, on a worker that
    // needs nothing of it: the close neither waits for the server nor runs under a run of its own.
    workTablesLeft_ = false;
    const AseDeviceWorkTables work = DeviceWorkTables();
    AdminOdbcRunner runner = Runner;
    runner.TempdbRunFlag = true;
    runner.DatabaseRunFlag = false;
    runner.SingleUserFlag = false;
    StartWorkerThread([settings = OdbcRunSettings(), runner,
                       tables = std::vector<std::string>{work.devices, work.usage}]() {
        for (const std::string& table : tables) {
            AdminOdbcRunner r = runner;
            r.Run(settings, DropTempdbTableSql(table), AdminOdbcRunner::Rows);
        }
    });
}

std::string TFDBAdmin::DeviceTypeCode() const {
    if (RBDump->isChecked()) return "2";
    if (RBTape->isChecked()) return "3";
    return "0";
}

void TFDBAdmin::DeviceShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    LRowCount->show();
    SBGet->setEnabled(false);
    CBDSync->clear();
    CBDSync->addItems({"ON", "OFF"});
    CBDSync->setCurrentIndex(-1);
    LMirror->hide();
    LoadList(AseList::Devices, SG1, kDataDevices);
    SBOK->setEnabled(false);
}

void TFDBAdmin::SetDeviceTypeControls(bool dsync, bool number, bool size) {
    LMirror->hide();
    CBDSync->setEnabled(dsync);
    Label51->setEnabled(dsync);
    Label3->setEnabled(number);
    CBDevNo->setEnabled(number);
    Label4->setEnabled(size);
    ESize->setEnabled(size);
}

void TFDBAdmin::RBDataClick() {
    if (RunInProgress()) return;
    SetDeviceTypeControls(true, true, true);
    LoadList(AseList::Devices, SG1, "0");
}

void TFDBAdmin::RBDumpClick() {
    if (RunInProgress()) return;
    SetDeviceTypeControls(false, false, false);
    LoadList(AseList::Devices, SG1, "2");
}

void TFDBAdmin::RBTapeClick() {
    if (RunInProgress()) return;
    SetDeviceTypeControls(false, false, true);
    LoadList(AseList::Devices, SG1, "3");
}

void TFDBAdmin::CBLogicalNameDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBLogicalName, AseDeviceNamesSql(DeviceTypeCode()), false);
}

void TFDBAdmin::CBDevNoDropDown() {
    if (RunInProgress()) return;
    if (!FillComboFromQuery(CBDevNo, AseNextDeviceNumberSql(VersionNumber), false)) return;
    for (const std::string& line : ResultList)
        CBDevNo->setEditText(QString::number(IntOf(SplitAdminFields(line).at(0))));
}

void TFDBAdmin::CBLogicalNameChange() {
    if (RunInProgress()) return;
    const std::string name = S(CBLogicalName->currentText());
    if (!CheckBoxText("Device Name", name)) return;
    FoundFlag = false;
    const bool data = RBData->isChecked();
    if (devicePicked_ && !name.empty()) {
        FoundFlag = true;
        LoadSessionParams();
        StatementList = AseDeviceLookupSql(VersionNumber, DeviceTypeCode(), name);
        if (!RunRead(0)) return;
        for (const std::string& line : ResultList) {
            const std::vector<std::string> f = SplitAdminFields(line);
            auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
            EPhysicalName->setText(Q(field(0)));
            CBDevNo->setEditText(QString::number(IntOf(field(1))));
            ESize->setText(QString::number(IntOf(field(2))));
            FoundFlag = true;
            if (data && VersionNumber > 120) {
                CBDSync->setCurrentText(Trim(field(3)) == "16384" ? "ON" : "OFF");
                std::string mirror = Trim(field(4)) == "64" ? "Device Mirrored" : "";
                if (Trim(field(5)) == "512") mirror += " Mirror Enabled";
                LMirror->setText(Q(mirror.empty() ? "Mirror: none" : mirror));
                LMirror->show();
            }
        }
        if (data) {
            StatementList = AseDeviceDsyncSql(name);
            if (!RunRead(0)) return;
            for (const std::string& line : ResultList)
                if (!Trim(SplitAdminFields(line).at(0)).empty()) CBDSync->setCurrentText("ON");
            DsyncValue = S(CBDSync->currentText());
        }
    }
    if (FoundFlag) {
        RBModify->setEnabled(false);
        SetActionRadios(true, RBAdd, {RBDrop});
        if (data && VersionNumber >= 125) RBResize->setEnabled(true);
    } else {
        Label4->setText("Size(MB)");
        CBDevNo->setEditText("");
        SetActionRadios(false, RBAdd, {RBDrop, RBResize, RBModify});
    }
    SBOK->setEnabled(true);
}

void TFDBAdmin::SegmentShow() {
    if (RunInProgress()) return;
    LRowCount->show();
    SBGet->setEnabled(false);
    LoadList(AseList::Segments, SG6);
    SBOK->setEnabled(false);
}

void TFDBAdmin::CBSegmentDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBSegment, AseSegmentNamesSql(), true);
}

void TFDBAdmin::CBDatabaseDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBDatabase, AseDatabaseNamesSql(), false);
}

void TFDBAdmin::CBDeviceDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBDevice, AseDataDeviceNamesSql(), false);
}

void TFDBAdmin::CBSegmentChange() {
    if (RunInProgress()) return;
    const std::string segment = S(CBSegment->currentText());
    if (!CheckBoxText("Name", segment)) return;
    FoundFlag = false;
    LoadSessionParams();
    StatementList.clear();
    UseSessionDatabase();
    StatementList = AseSegmentLookupSql(VersionNumber, RunDatabase, segment);
    if (!RunRead(0)) return;
    for (const std::string& line : ResultList) {
        const std::vector<std::string> f = SplitAdminFields(line);
        if (f.size() > 1) CBDatabase->setEditText(Q(f[1]));
        if (f.size() > 2) CBDevice->setEditText(Q(f[2]));
        FoundFlag = true;
    }
    SetActionRadios(FoundFlag, RBSegAdd, {RBSegDrop, RBSegExtend}, RBSegExtend);
    SBOK->setEnabled(true);
}

void TFDBAdmin::DatabaseShow() {
    if (RunInProgress()) return;
    LRowCount->show();
    SBGet->setEnabled(false);
    LoadSessionParams();
    StringGrid& g = SG2->Grid();
    g.SetColCount(3);
    g.SetColWidths(0, 196);
    g.SetColWidths(1, 84);
    g.SetColWidths(2, 84);
    g.SetRows(0, {"Device", "Size", "Type"});
    CheckBox1->show();
    FoundFlag = false;
    LoadList(AseList::Databases, SG22);
    SBOK->setEnabled(false);
}

void TFDBAdmin::CBDDatabaseDropDown() {
    if (RunInProgress()) return;
    Uncheck(RBDBAdd);
    FillComboFromQuery(CBDDatabase, AseDatabaseNamesSql(), false);
}

void TFDBAdmin::AliasShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    LRowCount->show();
    SBGet->setEnabled(false);
    LoadList(AseList::Aliases, SGAlias);
    SBOK->setEnabled(false);
}

void TFDBAdmin::CBAliasLoginDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBAliasLogin, AseAliasLoginNamesSql(), true);
}

void TFDBAdmin::CBAliasUserDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBAliasUser, AseUserRowsSql(), true);
}

void TFDBAdmin::CBAliasLoginChange() {
    if (RunInProgress()) return;
    const std::string login = S(CBAliasLogin->currentText());
    if (!CheckBoxText("Select Login Name", login)) return;
    FoundFlag = false;
    if (!login.empty()) {
        LoadSessionParams();
        StatementList.clear();
        UseSessionDatabase();
        StatementList = AseAliasLookupSql(login);
        if (!RunRead(0)) return;
        for (const std::string& line : ResultList) {
            const std::vector<std::string> f = SplitAdminFields(line);
            if (f.size() > 1) CBAliasUser->setEditText(Q(f[1]));
            FoundFlag = true;
        }
        SetActionRadios(FoundFlag, RBAliasAdd, {RBAliasDrop}, RBAliasDrop);
        if (!FoundFlag) {
            CBAliasUserDropDown();
            if (CBAliasUser->count() == 1) CBAliasUser->setEditText(CBAliasUser->itemText(0));
        }
    }
    SBOK->setEnabled(true);
}

void TFDBAdmin::LoginShow() {
    if (RunInProgress()) return;
    LRowCount->show();
    SBGet->setEnabled(false);
    Panel6->setEnabled(true);
    LoadList(AseList::Logins, SG4);
    Label25->hide();
    ENewPass->hide();
    Lstatus->hide();
    EFullName->show();
    Label16->show();
    // The role list is read again below, all unticked: the login read before is read again after it.
    const AdminSnapshot loaded = LoginSnapshot;
    LoginSnapshot.Clear();
    // One "Role" column however often the tab is shown.
    ListView1->clear();
    ListView1->setColumnCount(1);
    StatementList = AseServerRolesSql();
    if (!RunRead(1)) return;
    for (size_t i = 0; i < ResultList.size(); ++i) {
        const std::string role = SplitAdminFields(ResultList[i]).at(0);
        if (i == 0) {
            ListView1->setHeaderLabels({Q(role)});
            ListView1->setColumnWidth(0, 140);
            continue;
        }
        auto* item = new QTreeWidgetItem(ListView1, QStringList{Q(role)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    SBOK->setEnabled(false);
    if (loaded.Named()) ReadLogin(loaded.Object());
}

void TFDBAdmin::CBLogin1DropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBLogin1, AseLoginNamesSql(), false);
    Lstatus->hide();
}

void TFDBAdmin::CBDefaultDBDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBDefaultDB, AseDefaultDatabaseNamesSql(), false);
}

void TFDBAdmin::LoginActionClick(QRadioButton* button) {
    const bool change = button == RBChangePass;
    Label25->setVisible(change);
    ENewPass->setVisible(change);
    CBLSrvrMove->hide();
    LServer->hide();
    if (button == RBLoginAdd || button == RBLoginModify) GBRole->show();
    if (change) {
        LoadSessionParams();
        // A password-mode box: the session password is never shown or copied out.
        EPassword->setText(Q(Session().Password));
    }
}

void TFDBAdmin::GroupShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    LRowCount->show();
    SBGet->setEnabled(false);
    GrpCBGroup->clear();
    LoadList(AseList::Groups, SG5);
    SBOK->setEnabled(false);
}

void TFDBAdmin::UserShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    LRowCount->show();
    SBGet->setEnabled(false);
    GBSybUser->show();
    LoadList(AseList::Users, SG7);
    SBOK->setEnabled(false);
}

void TFDBAdmin::CBNameInDBDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBNameInDB, AseUserRowsSql(), true);
}

void TFDBAdmin::CBLoginDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBLogin, AseUnaliasedLoginsSql(), false);
}

void TFDBAdmin::CBGroupDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBGroup, AseGroupNamesSql(), true);
}

void TFDBAdmin::CBNameInDBChange() {
    if (RunInProgress()) return;
    const std::string user = S(CBNameInDB->currentText());
    if (!CheckBoxText("User", user)) return;
    StatementList.clear();
    UseSessionDatabase();
    StatementList = AseUserLookupSql(user);
    if (!RunRead(0)) return;
    const bool found = !ResultList.empty();
    SetActionRadios(found, RBUserAdd, {RBUserDrop, RBUserChngGrp, RBUMove}, RBUserDrop);
    if (!found) {
        CBGroup->setEditText("public");
    } else {
        for (const std::string& line : ResultList) {
            const std::vector<std::string> f = SplitAdminFields(line);
            if (!f.empty()) CBLogin->setEditText(Q(f[0]));
            if (f.size() > 1) CBGroup->setEditText(Q(f[1]));
        }
    }
    SBOK->setEnabled(true);
}

void TFDBAdmin::ObjPermissionShow() {
    for (QLabel* l : {Label33, Label34, Label35, Label43, Label44, LRowCount}) l->hide();
    SBGet->setEnabled(true);
    FormShow();
    SBOK->setEnabled(false);
}

void TFDBAdmin::CBOwnerDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBOwner, AseOwnerNamesSql(), true);
}

void TFDBAdmin::CBOwnerChange() {
    if (CBOwner->currentText().isEmpty()) AppDialogs().ShowMessage("You must select the OWNER");
}

void TFDBAdmin::CBUserGroupDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBUserGroup, AseGranteeNamesSql(), true);
    CBUserGroup->model()->sort(0);
}

void TFDBAdmin::CBObjTypeDropDown() {
    const QString text = CBObjType->currentText();
    CBObjType->clear();
    // The box sorts its items.
    CBObjType->addItems({"Column", "Procedure", "Table", "View"});
    CBObjType->setCurrentIndex(CBObjType->findText(text));
}

void TFDBAdmin::CBObjTypeChange() {
    const bool column = CBObjType->currentText() == "Column";
    for (QWidget* w : std::initializer_list<QWidget*>{CBColumn, Label23, BBGo}) w->setVisible(column);
}

void TFDBAdmin::CBObjectNameDropDown() {
    if (RunInProgress()) return;
    const std::string owner = S(CBOwner->currentText());
    if (!CheckBoxText("Owner", owner)) return;
    CBObjectName->setEditText("");
    if (!FillComboFromQuery(CBObjectName, AseObjectNamesSql(S(CBObjType->currentText()), owner), true))
        return;
    CBObjectName->setEditText("");
    if (CBObjectName->count() > 0) CBObjectName->insertItem(0, "ALL");
}

void TFDBAdmin::CBObjectNameChange() { SBOK->setEnabled(false); }

void TFDBAdmin::CBColumnDropDown() {
    if (RunInProgress()) return;
    const std::string object = S(CBObjectName->currentText());
    if (Trim(object).empty()) {
        AppDialogs().ShowMessage("You Must Select TableName");
        return;
    }
    const std::string owner = S(CBOwner->currentText());
    if (!CheckBoxText("Object Name Like", object) || !CheckBoxText("Owner", owner)) return;
    FillComboFromQuery(CBColumn, AseColumnNamesSql(object, owner), true);
}

void TFDBAdmin::BBGoClick() {
    const std::string column = S(CBColumn->currentText());
    if (column.empty()) {
        AppDialogs().ShowMessage("Select Column Name");
        return;
    }
    if (!AddPickedColumn(ObjLists, column)) AppDialogs().ShowMessage("Duplicate Column");
    ShowPermissionLists();
    SBOK->setEnabled(true);
}

void TFDBAdmin::RBGrantClick() {
    if (RunInProgress()) return;
    SBGet->setEnabled(true);
    LBPer1->setEnabled(true);
    SBGrant1->setEnabled(true);
    LBRevoke1->setEnabled(false);
    SBRevoke1->setEnabled(false);
    SBGetClick();
}

void TFDBAdmin::RBRevokeClick() {
    if (RunInProgress()) return;
    RBGrantClick();
    ObjLists.revoke.clear();
    ShowPermissionLists();
    LBRevoke1->setEnabled(true);
    SBRevoke1->setEnabled(true);
    LBPer1->setEnabled(false);
    SBGrant1->setEnabled(false);
    SBGet->setEnabled(false);
}

void TFDBAdmin::SBGetClick() {
    if (RunInProgress()) return;
    FlushPendingLookups();
    ReadObjectPermissions();
}

void TFDBAdmin::ReadObjectPermissions() {
    AsePermissionFilter f;
    f.owner = S(CBOwner->currentText());
    f.objectType = S(CBObjType->currentText());
    f.object = S(CBObjectName->currentText());
    f.grantee = S(CBUserGroup->currentText());
    if (!CheckBoxText("Owner", f.owner) || !CheckBoxText("Object Name Like", f.object) ||
        !CheckBoxText("User/Group/Role", f.grantee))
        return;
    SetBusyAnimation("E");
    SBOK->setEnabled(true);
    LoadSessionParams();
    ObjLists = {};
    ObjHeld.clear();
    for (QLabel* l : {Label33, Label34, Label35, Label43, Label44}) l->hide();
    RBRevoke->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{BBGo, Label23, CBColumn}) w->hide();
    StatementList.clear();
    const AseGetCase getCase = ChooseGetCase(f);
    const AseReportWorkTables work = ReportWorkTables();
    if (getCase != AseGetCase::None) {
        // Each step reads what the one before wrote: the first that fails ends the Get with its
        // failure in the pane, and no permission is offered as ungranted.
        bool read = [&] {
            if (!DropWorkTables({work.grants, work.columns})) return false;
            UseSessionDatabase();
            StatementList = AsePermissionQuerySql(getCase, f, work);
            if (!RunRead(0)) return false;
            // Roles and groups are told apart by the window database's sysroles.
            UseSessionDatabase();
            StatementList = AsePermissionUpdateSql(work);
            if (!RunRead(0)) return false;
            StatementList = AsePermissionReportSql(work);
            return RunRead(1);
        }();
        const bool lists = getCase == AseGetCase::ObjectGrants;
        if (!lists) FillListGrid(SG3);
        PGrid->setVisible(!lists);
        PListBox->setVisible(lists);
        if (lists) {
            for (QLabel* l : {Label33, Label34, Label43, Label44, Label35}) l->show();
            RBRevoke->setEnabled(true);
            LBRevoke1->setEnabled(false);
            SBRevoke1->setEnabled(false);
            if (read) {
                StatementList = AseGrantListSql(work);
                read = RunRead(0);
            }
            if (read) {
                ObjHeld = GrantRowsFromLines(ResultList);
                ShowHeldGrants(ObjLists, ObjHeld);
            }
        }
        if (!RunRefused) DropWorkTables({work.grants, work.columns});
        if (!read) {
            ShowPermissionLists();
            SetBusyAnimation("D");
            return;
        }
    }
    // A permission is offered until every object the statements act on holds it: under "ALL" one
    // held on t1 is still offered for t2 and t3.
    ObjLists.per = OfferedPermissions(AsePermissionWords(f.objectType), ObjHeld,
                                      AsePermissionObjects(f.object, Items(CBObjectName)));
    ShowPermissionLists();
    SBGrant2->setEnabled(!ObjLists.grant.empty());
    SBGrantt->setEnabled(!CmdLists.grant.empty());
    SetBusyAnimation("D");
    SBGet->setEnabled(true);
}

PermissionBoxes TFDBAdmin::PermissionBoxList() const {
    return {LBPer1, LBGrant1, LBColumn, LBGOption, LBRevoke1, LBPer, LBGrant, LBRevoke};
}

void TFDBAdmin::ShowPermissionLists() { ShowPermissionBoxes(PermissionBoxList(), ObjLists, CmdLists); }

void TFDBAdmin::MoveClick(ListMove move) {
    MovePermissionBoxes(this, PermissionBoxList(), ObjLists, CmdLists, move, RBGrant->isChecked(),
                        RBGrant1->isChecked());
}

void TFDBAdmin::CmdPermissionShow() {
    LRowCount->hide();
    SBGet->setEnabled(false);
    LoadSessionParams();
    SBOK->setEnabled(false);
}

void TFDBAdmin::CBUserGroup1DropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBUserGroup1, AseUserNamesSql(), true);
}

void TFDBAdmin::CBUserGroup1Change() {
    if (RunInProgress()) return;
    ReadCommandGrants();
}

void TFDBAdmin::ReadCommandGrants() {
    const std::string grantee = S(CBUserGroup1->currentText());
    if (!CheckBoxText("User/Group/role", grantee)) return;
    LBRevoke->setEnabled(false);
    SBRevoke->setEnabled(false);
    LBPer->setEnabled(true);
    SBGrant->setEnabled(true);
    LoadSessionParams();
    CmdLists = {};
    ShowPermissionLists();
    CmdSnapshot.Begin(grantee);
    UseSessionDatabase();
    StatementList = AseCommandGrantsSql(grantee);
    if (!RunRead(0)) return CmdSnapshot.Failed();
    for (const std::string& line : ResultList) {
        CmdLists.grant.push_back(SplitAdminFields(line).at(0));
        CmdSnapshot.AddHeld("commands", CmdLists.grant.back());
    }
    ShowPermissionLists();
    UseSessionDatabase();
    StatementList = AseCommandPermissionsSql();
    if (!RunRead(0)) {
        // Nothing is offered as ungranted from a list that was not read.
        CmdLists = {};
        ShowPermissionLists();
        return CmdSnapshot.Failed();
    }
    CmdSnapshot.Loaded();
    for (const std::string& line : ResultList) {
        const std::string name = SplitAdminFields(line).at(0);
        bool held = false;
        for (const std::string& g : CmdLists.grant) held = held || UpperCase(g) == UpperCase(name);
        if (!held) CmdLists.per.push_back(name);
    }
    ShowPermissionLists();
    SBOK->setEnabled(true);
}

void TFDBAdmin::RBGrant1Click() { CBUserGroup1Change(); }

void TFDBAdmin::RBRevoke1Click() {
    RBGrant1Click();
    LBRevoke->setEnabled(true);
    SBRevoke->setEnabled(true);
    LBPer->setEnabled(false);
    SBGrant->setEnabled(false);
}

void TFDBAdmin::ThresholdShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    for (QWidget* w : std::initializer_list<QWidget*>{SBGet, RBTAdd, RBTModify, RBTDrop})
        w->setEnabled(false);
    for (DropDownComboBox* c : {CBTProc, CBTSegment, CBTSize}) c->setEditText("");
    ETSize->clear();
    RichEdit1->clear();
    LoadList(AseList::Thresholds, SG9);
    SBOK->setEnabled(false);
}

ModuleWindow* CreateDBAdmin(const std::string& key) { return new TFDBAdmin(key); }

void TFDBAdmin::SBOKClick() {
    if (RunInProgress()) return;
    // Before the action holds the window: a look-up refuses to run during a run.
    FlushPendingLookups();
    ActionScope scope(*this);
    if (!scope) return;
    Runner.SingleUserFlag = false;
    if (!ConfirmSessionAction()) return;
    SetBusyAnimation("E");
    LoadSessionParams();
    StatementList.clear();
    ActionRunStatus = -1;
    ActionCaption.clear();
    const std::string tab = S(PageControl1->currentWidget()->objectName());
    const std::string caption = S(PageControl1->tabText(PageControl1->currentIndex()));
    AdminAction action;
    if (tab == "Device")
        action = DeviceSection();
    else if (tab == "Segment")
        action = SegmentSection();
    else if (tab == "Database")
        action = DatabaseSection();
    else if (tab == "Alias")
        action = AliasSection();
    else if (tab == "Login")
        action = LoginSection();
    else if (tab == "Group")
        action = GroupSection();
    else if (tab == "User")
        action = UserSection();
    else if (tab == "ObjPermission")
        action = ObjPermissionSection();
    else if (tab == "CmdPermission")
        action = CmdPermissionSection();
    else if (tab == "Cache")
        action = CacheSection();
    else if (tab == "Threshold")
        action = ThresholdSection();
    if (!action.stop.empty()) {
        AppDialogs().ShowMessage(action.stop);
        SetBusyAnimation("D");
        return;
    }
    if (!action.caption.empty()) ActionCaption = action.caption;
    if (!action.database.empty()) RunDatabase = action.database;
    const std::vector<std::string> context =
        AdminContextLines("SYB", action.useMaster, RunDatabase, VersionNumber);

    if (action.runner == AdminRunner::Session) {
        const std::string script = AdminScriptText(action.statements);
        if (!script.empty()) {
            // What runs after a success is confirmed with it (a database drop's devices).
            std::vector<std::string> shown = action.statements;
            shown.insert(shown.end(), action.followUps.begin(), action.followUps.end());
            if (!ConfirmScript(ActionCaption, AdminScriptText(shown))) {
                // A wrap left asked for would hold the next look-up's database in single-user mode.
                Runner.SingleUserFlag = false;
                SetBusyAnimation("D");
                return;
            }
            StatementList = WithContextLines(action.statements, context);
            Runner.DatabaseRunFlag = true;
            RunOdbcScript(0);
            ActionRunStatus = RunErrorFlag > 0 ? 1 : 0;
            REMesg.Add(AdminResultLine(ResultStamp(), ActionCaption, RunErrorFlag > 0, ResultList));
            // The steps after the run go by the action's outcome, not by the reload's.
            const int runError = RunErrorFlag;
            // A stopped action leaves the page's list as it was.
            if (!RunStopped()) ReloadAfterRun(caption, action);
            RunErrorFlag = runError;
        }
    } else if (action.runner == AdminRunner::Target) {
        // The confirmation shows the follow-ups too (the login replicate's system-table write and its
        // reset). Apart, they go only after the main script succeeded: isql runs on past a failed
        // statement, so a failed add would otherwise be followed by the write.
        StatementList = WithContextLines(action.statements, context);
        std::vector<std::string> shown = StatementList;
        shown.insert(shown.end(), action.followUps.begin(), action.followUps.end());
        if (!action.followUpsApart) StatementList = shown;
        Runner.DatabaseRunFlag = true;
        if (!ConfirmScript(ActionCaption, AdminScriptText(shown))) {
            SetBusyAnimation("D");
            return;
        }
        RunClientScript(true);
        if (action.followUpsApart && RunErrorFlag != 1 && !action.followUps.empty()) {
            StatementList = WithContextLines(action.followUps, context);
            Runner.DatabaseRunFlag = true;
            RunClientScript(true);
        }
        ActionRunStatus = RunErrorFlag == 1 ? 1 : 0;
        if (RunErrorFlag == 1)
            AppDialogs().ShowMessage(ActionCaption);
        else
            REMesg.Add(ResultStamp() + ": " + ActionCaption + "...Successful");
    }
    const bool replicate = tab == "Login" && RBLMove->isChecked();
    if (tab == "Login") LoginAfterRun(action);
    if (tab == "Database") DatabaseAfterRun(action);
    // The object the tab loaded is read again after anything ran on this server, so the next action
    // compares with what the server holds now.
    if (ActionRunStatus >= 0 && !replicate) {
        if (tab == "Login") ReadLoginAgain();
        if (tab == "ObjPermission" && PListBox->isVisible()) ReadObjectPermissions();
        if (tab == "CmdPermission") ReadSnapshotAgain(CmdSnapshot, [this] { ReadCommandGrants(); });
        // The layout read again: no marker row or row below it stays to be sent a second time.
        if (tab == "Database" && action.runner == AdminRunner::Session)
            ReadSnapshotAgain(DbSnapshot, CBDDatabase,
                              RBDBAdd->isChecked() ? S(CBDDatabase->currentText()) : "",
                              [this](const std::string&) { ReadDatabase(); });
    }
    // An action that found nothing to send says so, rather than nothing at all.
    if (ActionRunStatus < 0 && !ActionCaption.empty() && !RunStopped())
        REMesg.Add(ResultStamp() + ": " + AdminCompletionText(ActionCaption, {}));
    SetBusyAnimation("D");
}

void TFDBAdmin::ReloadAfterRun(const std::string& caption, const AdminAction& action) {
    if (caption == "Alias")
        LoadList(AseList::Aliases, SGAlias);
    else if (caption == "Cache")
        ReloadCacheView();
    else if (caption == "Device")
        LoadList(AseList::Devices, SG1, action.deviceClass.empty() ? DeviceTypeCode() : action.deviceClass);
    else if (caption == "Segment")
        LoadList(AseList::Segments, SG6);
    else if (caption == "Database")
        LoadList(AseList::Databases, SG22);
    else if (caption == "Login") {
        LoadList(AseList::Logins, SG4);
        Label25->hide();
        Lstatus->hide();
        ENewPass->hide();
    } else if (caption == "Group")
        LoadList(AseList::Groups, SG5);
    else if (caption == "User")
        LoadList(AseList::Users, SG7);
}
