#include "backup/backupload.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <functional>
#include <initializer_list>

#include "common/client/clientrunner.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/clientlogin.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridview.h"

namespace {

const std::vector<std::string> kSuffixFormats = {
    "DD",   "DDMM",   "DDMMYY",   "DDMMYYHH",   "DDMMYYHHMI", "HH",     "HHMI",     "MI",        "MM",
    "MMDD", "MMDDYY", "MMDDYYHH", "MMDDYYHHMI", "YY",         "YYMMDD", "YYMMDDHH", "YYMMDDHHMI"};

// The close and Cancel question names what a stop costs.
constexpr const char* kRunWhat = "The run (a load stopped half-way leaves the database unusable)";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> EditLines(const QPlainTextEdit* edit) {
    std::vector<std::string> out;
    for (const QString& l : edit->toPlainText().split('\n')) out.push_back(S(l));
    while (!out.empty() && Trim(out.back()).empty()) out.pop_back();
    return out;
}

std::vector<std::string> NonBlank(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (!Trim(l).empty()) out.push_back(l);
    return out;
}

QRadioButton* Radio(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QGroupBox* Group(const char* name, const char* caption, QWidget* parent,
                 std::initializer_list<QWidget*> items) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    auto* l = new QVBoxLayout(g);
    for (QWidget* w : items) {
        w->setParent(g);
        l->addWidget(w);
    }
    return g;
}

DropDownComboBox* Combo(const char* name, QWidget* parent, bool editable = true) {
    auto* c = new DropDownComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->setMaxVisibleItems(15);
    return c;
}

// One labelled row of a panel's parameter grid.
void GridRow(QGridLayout* g, int& r, QWidget* label, QWidget* field) {
    g->addWidget(label, r, 0);
    g->addWidget(field, r++, 1, 1, 2);
}

// The rows the ASE and SQL Server panels share: name, database, suffix, and the location or device
// with its file and add buttons.
void CommonRows(QGridLayout* g, int& r, QWidget* name, QWidget* database, QLabel* suffixLabel,
                QWidget* suffix, QLabel* locLabel, QWidget* location, QWidget* device, QWidget* file,
                QWidget* add) {
    QWidget* parent = g->parentWidget();
    GridRow(g, r, new QLabel("Name", parent), name);
    GridRow(g, r, new QLabel("Database", parent), database);
    GridRow(g, r, suffixLabel, suffix);
    g->addWidget(locLabel, r, 0);
    g->addWidget(location, r, 1);
    g->addWidget(device, r, 1);
    g->addWidget(file, r, 2);
    g->addWidget(add, r++, 3);
}

// The four operation radios of a panel, each handing its code to the panel's switch.
void ConnectOperationRadios(QWidget* context,
                            std::initializer_list<std::pair<QRadioButton*, const char*>> radios,
                            std::function<void(const std::string&)> operationSwitch) {
    for (const auto& [button, code] : radios)
        QObject::connect(button, &QRadioButton::toggled, context,
                         Guarded([operationSwitch, code = code](bool on) {
                             if (on) operationSwitch(code);
                         }));
}

// A File button that picks a file into its location edit.
void ConnectFileBrowse(QWidget* context, QPushButton* button, QLineEdit* location) {
    QObject::connect(button, &QPushButton::clicked, context, Guarded([location] {
                         std::string file = S(location->text());
                         if (AppDialogs().GetOpenFileName("", "", file)) location->setText(Q(file));
                     }));
}

const char* const kDatabaseListSql = "select convert(char(30),name) from master..sysdatabases order by 1";

// Dump devices, or tape devices.
std::string DeviceListSql(bool dumpDevices) {
    return std::string("select convert(char(30),name) from master..sysdevices where cntrltype = ") +
           (dumpDevices ? "2" : "3");
}

void FillSuffixes(QComboBox* box) {
    box->clear();
    box->addItem("");
    for (const std::string& f : kSuffixFormats) box->addItem(Q(f));
    box->setCurrentIndex(0);
}

}  // namespace

struct TFBackupLoad::FinalRun {
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    QObject* receiver = nullptr;  // emptied when the window gives the run up
    ClientRunResult result;
    std::string tool;
};

TFBackupLoad::TFBackupLoad(const std::string& key, QWidget* parent)
    : ModuleWindow(kBackupLoadKind, key, parent), receiver_(new QObject(this)) {
    setWindowTitle(Q(key));
    BuildForm();
    FormShow();
}

TFBackupLoad::~TFBackupLoad() {
    if (final_) {
        std::lock_guard<std::mutex> lock(final_->mutex);
        final_->receiver = nullptr;
        final_->stop = true;
    }
    if (stepCancel_) *stepCancel_ = true;
}

std::string TFBackupLoad::Dir() const { return FData ? FData->InstallDirSlot : std::string(); }

std::string TFBackupLoad::InDir(const std::string& name) const {
    const std::string dir = Dir();
    return dir.empty() ? name : dir + "/" + name;
}

void TFBackupLoad::BuildForm() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout();
    const auto button = [this, bar](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    SBAdd = button("SBAdd", "Save", "Add ");
    SBModify = button("SBModify", "Modify", "Modify");
    SBDelete = button("SBDelete", "Delete", "Delete");
    SBRun = button("SBRun", "Run", "Execute Process");
    SBHist = button("SBHist", "History", "View History");
    SBList = button("SBList", "List", "View List of Jobs");
    SBCancel = button("SBCancel", "Cancel", "Close");
    SBHelp = button("SBHelp", "Help", "Help");
    bar->addStretch(1);
    top->addLayout(bar);

    auto* body = new QHBoxLayout();
    PSybase = BuildSybasePanel();
    PSqlServer = BuildSqlServerPanel();
    POracle = BuildOraclePanel();
    LNoPanel = new QLabel(this);
    LNoPanel->setObjectName("LNoPanel");
    LNoPanel->setWordWrap(true);
    LNoPanel->setText(
        "This window serves ASE, SQL Server and Oracle servers; the current session is of "
        "none of these kinds.");
    LNoPanel->setMaximumWidth(300);
    body->addWidget(PSybase);
    body->addWidget(PSqlServer);
    body->addWidget(POracle);
    body->addWidget(LNoPanel);
    RESyntax = new QPlainTextEdit(this);
    RESyntax->setObjectName("RESyntax");
    RESyntax->setLineWrapMode(QPlainTextEdit::NoWrap);
    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    SG1->setFont(mono);
    RESyntax->setFont(mono);
    body->addWidget(RESyntax, 1);
    body->addWidget(SG1, 1);
    top->addLayout(body, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    const int widths[4] = {200, 150, 200, 100};
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(StatusBar1);
        StatusPanel[i]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(StatusPanel[i], i == 3 ? 0 : 0);
    }
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(98);
    StatusBar1->addPermanentWidget(ProgressBar1);
    top->addWidget(StatusBar1);

    Timer25 = new QTimer(this);
    Timer25->setInterval(5000);

    connect(SG1, &StringGridView::MouseUp, this,
            Guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SG1->MouseToCell(x, y, col, row);
                RunGridHeaderMouseUp(SG1->Grid(), row);
            }));
    connect(SBAdd, &QPushButton::clicked, this, Guarded([this] { SBAddClick(); }));
    connect(SBModify, &QPushButton::clicked, this, Guarded([this] { SBModifyClick(); }));
    connect(SBDelete, &QPushButton::clicked, this, Guarded([this] { SBDeleteClick(); }));
    connect(SBRun, &QPushButton::clicked, this, Guarded([this] { SBRunClick(); }));
    connect(SBHist, &QPushButton::clicked, this, Guarded([this] { SBHistClick(); }));
    connect(SBList, &QPushButton::clicked, this, Guarded([this] { SBListClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(Timer25, &QTimer::timeout, this, Guarded([this] { Timer25Timer(); }));
}

QWidget* TFBackupLoad::BuildSybasePanel() {
    auto* p = new QWidget(this);
    p->setObjectName("PSybase");
    auto* l = new QVBoxLayout(p);
    RBDumpDBS = Radio("RBDumpDBS", "Dump Database", p);
    RBLoadDBS = Radio("RBLoadDBS", "Load Database", p);
    RBDumpTranS = Radio("RBDumpTranS", "Dump Tran", p);
    RBLoadTranS = Radio("RBLoadTranS", "Load Tran", p);
    l->addWidget(Group("GroupBox4", "Select", p, {RBDumpDBS, RBLoadDBS, RBDumpTranS, RBLoadTranS}));
    RBFileS = Radio("RBFileS", "File", p);
    RBDumpS = Radio("RBDumpS", "Dump", p);
    RBTapeS = Radio("RBTapeS", "Tape", p);
    l->addWidget(Group("GroupBox5", "DeviceType", p, {RBFileS, RBDumpS, RBTapeS}));
    RBListOnlyS = Radio("RBListOnlyS", "ListOnly", p);
    RBHeaderOnlyS = Radio("RBHeaderOnlyS", "HeaderOnly", p);
    RBNoLogS = Radio("RBNoLogS", "NoLog", p);
    // The WITH options may all be off: their own group, not exclusive.
    auto* with = Group("GroupBox6", "With", p, {RBListOnlyS, RBHeaderOnlyS, RBNoLogS});
    for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS}) {
        b->setAutoExclusive(false);
        b->setEnabled(false);
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (!on) return;
            for (QRadioButton* o : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS})
                if (o != b) o->setChecked(false);
        });
    }
    l->addWidget(with);

    auto* params = new QGroupBox("Parameters", p);
    params->setObjectName("GroupBox7");
    auto* g = new QGridLayout(params);
    CBNameS = Combo("CBNameS", params);
    CBDatabaseS = Combo("CBDatabaseS", params);
    LSuffixS = new QLabel("Suffix", params);
    CBSuffixS = new QComboBox(params);
    CBSuffixS->setObjectName("CBSuffixS");
    Label6 = new QLabel("Loca", params);
    SBFileS = new QPushButton("File", params);
    SBFileS->setObjectName("SBFileS");
    SBFileS->setToolTip("Up to 60 characters only");
    ELocS = new QLineEdit(params);
    ELocS->setObjectName("ELocS");
    CBDeviceS = Combo("CBDeviceS", params);
    SBLocS = new QPushButton("Add", params);
    SBLocS->setObjectName("SBLocS");
    CBAutoGen = new QCheckBox("Auto Stripes", params);
    CBAutoGen->setObjectName("CBAutoGen");
    Label12 = new QLabel("FileSize (GB)", params);
    EStripeSize = new QLineEdit("2", params);
    EStripeSize->setObjectName("EStripeSize");
    LTotStripes = new QLabel("# Of Stripes", params);
    ETotStripes = new QLineEdit("3", params);
    ETotStripes->setObjectName("ETotStripes");
    SBOK2 = new QPushButton("Stripes", params);
    SBOK2->setObjectName("SBOK2");
    CBRmtBS = Combo("CBRmtBS", params);
    int r = 0;
    CommonRows(g, r, CBNameS, CBDatabaseS, LSuffixS, CBSuffixS, Label6, ELocS, CBDeviceS, SBFileS, SBLocS);
    g->addWidget(CBAutoGen, r++, 0, 1, 2);
    g->addWidget(Label12, r, 0);
    g->addWidget(EStripeSize, r++, 1);
    g->addWidget(LTotStripes, r, 0);
    g->addWidget(ETotStripes, r, 1);
    g->addWidget(SBOK2, r++, 2);
    g->addWidget(new QLabel("At Remote BackupServer", params), r, 0);
    g->addWidget(CBRmtBS, r++, 1, 1, 2);
    l->addWidget(params);

    RBRegularS = Radio("RBRegularS", "None", p);
    RBCompressS = Radio("RBCompressS", "Compress", p);
    RBCompressLevelS = Radio("RBCompressLevelS", "CompressLevel", p);
    CBCompLevelS = new QComboBox(p);
    CBCompLevelS->setObjectName("CBCompLevelS");
    for (int i = 1; i <= 9; ++i) CBCompLevelS->addItem(QString::number(i));
    CBCompLevelS->setCurrentIndex(4);
    l->addWidget(
        Group("GBCompress", "Compression", p, {RBRegularS, RBCompressS, RBCompressLevelS, CBCompLevelS}));
    CBoxOnlineS = new QCheckBox("Online Database", p);
    CBoxOnlineS->setObjectName("CBoxOnlineS");
    CBoxAGUS = new QCheckBox("Retain Alias/User/Group/Grant", p);
    CBoxAGUS->setObjectName("CBoxAGUS");
    CBoxGrantS = new QCheckBox("Retain Grant", p);
    CBoxGrantS->setObjectName("CBoxGrantS");
    l->addWidget(CBoxOnlineS);
    l->addWidget(CBoxAGUS);
    l->addWidget(CBoxGrantS);
    l->addStretch(1);

    RBDumpDBS->setChecked(true);
    RBFileS->setChecked(true);
    RBRegularS->setChecked(true);
    ConnectOperationRadios(this,
                           {{RBDumpDBS, "DD"}, {RBLoadDBS, "LD"}, {RBDumpTranS, "DT"}, {RBLoadTranS, "LT"}},
                           [this](const std::string& code) { OperationSwitchS(code); });
    for (QRadioButton* b : {RBFileS, RBDumpS, RBTapeS})
        connect(b, &QRadioButton::toggled, this, Guarded([this](bool on) {
                    if (on) DeviceSwitchS();
                }));
    for (QRadioButton* b : {RBRegularS, RBCompressS, RBCompressLevelS})
        connect(b, &QRadioButton::toggled, this,
                [this](bool) { CBCompLevelS->setVisible(!RBRegularS->isChecked()); });
    connect(CBAutoGen, &QCheckBox::toggled, this, [this](bool on) {
        Label12->setVisible(on);
        EStripeSize->setVisible(on);
        LTotStripes->setVisible(!on);
        ETotStripes->setVisible(!on);
    });
    ConnectFileBrowse(this, SBFileS, ELocS);
    connect(CBDatabaseS, &QComboBox::editTextChanged, this,
            Guarded([this](const QString&) { CBDatabaseSChange(); }));
    connect(SBLocS, &QPushButton::clicked, this, Guarded([this] { SBLocSClick(); }));
    connect(SBOK2, &QPushButton::clicked, this, Guarded([this] { SBOK2Click(); }));
    CBDatabaseS->OnDropDown = [this] {
        BusyCursorScope busy;
        FillFromClient(CBDatabaseS, {kDatabaseListSql});
    };
    CBDeviceS->OnDropDown = [this] { FillFromClient(CBDeviceS, {DeviceListSql(RBDumpS->isChecked())}); };
    CBRmtBS->OnDropDown = [this] {
        FillFromClient(CBRmtBS,
                       {"select convert(char(30),srvnetname) from master..sysservers where srvid > 0 "
                        "and srvname != 'SYB_BACKUP' order by 1"});
    };
    CBNameS->OnDropDown = [this] { NameDropDown(); };
    connect(CBNameS, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { NameChange(); }));
    return p;
}

QWidget* TFBackupLoad::BuildSqlServerPanel() {
    auto* p = new QWidget(this);
    p->setObjectName("PSqlServer");
    auto* l = new QVBoxLayout(p);
    RBDumpDBM = Radio("RBDumpDBM", "Backup database", p);
    RBLoadDBM = Radio("RBLoadDBM", "Restore Database", p);
    RBDumpTranM = Radio("RBDumpTranM", "Backup Log", p);
    RBLoadTranM = Radio("RBLoadTranM", "Restore Log", p);
    RBFLOnly = Radio("RBFLOnly", "Restore FileListOnly", p);
    l->addWidget(
        Group("GroupBox1", "Select", p, {RBDumpDBM, RBLoadDBM, RBDumpTranM, RBLoadTranM, RBFLOnly}));
    RBFileM = Radio("RBFileM", "File", p);
    RBDumpM = Radio("RBDumpM", "Dump", p);
    RBTapeM = Radio("RBTapeM", "Tape", p);
    l->addWidget(Group("GroupBox2", "Device Type", p, {RBFileM, RBDumpM, RBTapeM}));
    RB1M = Radio("RB1M", "", p);
    RB2M = Radio("RB2M", "", p);
    RB3M = Radio("RB3M", "", p);
    l->addWidget(Group("GroupBox3", "With", p, {RB1M, RB2M, RB3M}));
    auto* params = new QGroupBox("Parameters", p);
    params->setObjectName("GroupBox8");
    auto* g = new QGridLayout(params);
    CBNameM = Combo("CBNameM", params);
    CBDatabaseM = Combo("CBDatabaseM", params);
    LSuffixM = new QLabel("Suffix", params);
    CBSuffixM = new QComboBox(params);
    CBSuffixM->setObjectName("CBSuffixM");
    Label3 = new QLabel("Loca", params);
    ELocM = new QLineEdit(params);
    ELocM->setObjectName("ELocM");
    CBDeviceM = Combo("CBDeviceM", params);
    SBFileM = new QPushButton("File", params);
    SBLocM = new QPushButton("Add", params);
    SBLocM->setObjectName("SBLocM");
    int r = 0;
    CommonRows(g, r, CBNameM, CBDatabaseM, LSuffixM, CBSuffixM, Label3, ELocM, CBDeviceM, SBFileM, SBLocM);
    l->addWidget(params);
    CBoxAGUM = new QCheckBox("Retain Users/Group", p);
    CBoxGrantM = new QCheckBox("Retain Grants", p);
    l->addWidget(CBoxAGUM);
    l->addWidget(CBoxGrantM);
    l->addStretch(1);
    RBDumpDBM->setChecked(true);
    RBFileM->setChecked(true);
    for (QRadioButton* b : {RB1M, RB2M, RB3M}) b->setVisible(false);
    CBoxAGUM->setVisible(false);
    CBoxGrantM->setVisible(false);
    CBDeviceM->setVisible(false);
    ConnectOperationRadios(this,
                           {{RBDumpDBM, "DD"}, {RBLoadDBM, "LD"}, {RBDumpTranM, "DT"}, {RBLoadTranM, "LT"}},
                           [this](const std::string& code) { OperationSwitchM(code); });
    connect(RBFLOnly, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) FileListSwitch();
            }));
    for (QRadioButton* b : {RBFileM, RBDumpM, RBTapeM})
        connect(b, &QRadioButton::toggled, this, Guarded([this](bool on) {
                    if (on) DeviceSwitchM();
                }));
    ConnectFileBrowse(this, SBFileM, ELocM);
    connect(CBDatabaseM, &QComboBox::editTextChanged, this,
            [this](const QString& t) { SBLocM->setEnabled(!t.isEmpty()); });
    connect(SBLocM, &QPushButton::clicked, this, Guarded([this] { SBLocMClick(); }));
    CBDatabaseM->OnDropDown = [this] {
        BusyCursorScope busy;
        FillFromClient(CBDatabaseM, {kDatabaseListSql});
    };
    CBDeviceM->OnDropDown = [this] { FillFromClient(CBDeviceM, {DeviceListSql(RBDumpM->isChecked())}); };
    CBNameM->OnDropDown = [this] { NameDropDown(); };
    connect(CBNameM, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { NameChange(); }));
    return p;
}

QWidget* TFBackupLoad::BuildOraclePanel() {
    auto* p = new QWidget(this);
    p->setObjectName("POracle");
    auto* l = new QVBoxLayout(p);
    RBExp = Radio("RBExp", "Export", p);
    RBImp = Radio("RBImp", "Import", p);
    l->addWidget(Group("GroupBox9", "Select", p, {RBExp, RBImp}));
    RBAllTbl = Radio("RBAllTbl", "All Tables", p);
    RBSingleTbl = Radio("RBSingleTbl", "Single Table", p);
    l->addWidget(Group("GroupBox10", "Type", p, {RBAllTbl, RBSingleTbl}));
    auto* params = new QGroupBox("Parameters", p);
    params->setObjectName("GroupBox11");
    auto* g = new QGridLayout(params);
    CBNameO = Combo("CBNameO", params);
    CBUser = Combo("CBUser", params);
    EPass = new QLineEdit(params);
    EPass->setObjectName("EPass");
    EPass->setEchoMode(QLineEdit::Password);
    EPass->installEventFilter(this);
    EFile = new QLineEdit(params);
    EFile->setObjectName("EFile");
    SpeedButton1 = new QPushButton("File", params);
    SBLocO = new QPushButton("Add", params);
    SBLocO->setObjectName("SBLocO");
    CBSuffixO = new QComboBox(params);
    CBSuffixO->setObjectName("CBSuffixO");
    Label10 = new QLabel("FromUser", params);
    CBFUser = Combo("CBFUser", params);
    int r = 0;
    GridRow(g, r, new QLabel("Name", params), CBNameO);
    GridRow(g, r, new QLabel("Userid", params), CBUser);
    GridRow(g, r, new QLabel("Password", params), EPass);
    g->addWidget(new QLabel("File", params), r, 0);
    g->addWidget(EFile, r, 1);
    g->addWidget(SpeedButton1, r, 2);
    g->addWidget(SBLocO, r++, 3);
    GridRow(g, r, new QLabel("Suffix", params), CBSuffixO);
    GridRow(g, r, Label10, CBFUser);
    l->addWidget(params);
    GBTable = new QGroupBox("Table", p);
    GBTable->setObjectName("GBTable");
    CBTable = Combo("CBTable", GBTable);
    (new QVBoxLayout(GBTable))->addWidget(CBTable);
    l->addWidget(GBTable);
    l->addStretch(1);
    RBExp->setChecked(true);
    RBAllTbl->setChecked(true);
    GBTable->setVisible(false);
    Label10->setVisible(false);
    CBFUser->setVisible(false);
    connect(RBImp, &QRadioButton::toggled, this, [this](bool on) {
        Label10->setVisible(on);
        CBFUser->setVisible(on);
        SBRun->setEnabled(false);
    });
    connect(RBSingleTbl, &QRadioButton::toggled, this, [this](bool on) { GBTable->setVisible(on); });
    connect(RBExp, &QRadioButton::toggled, this, [this](bool on) {
        if (on) operationCode_ = "E";
        SBRun->setEnabled(false);
    });
    connect(RBImp, &QRadioButton::toggled, this, [this](bool on) {
        if (on) operationCode_ = "I";
    });
    const std::vector<std::string> users = {"select username from all_users order by 1;"};
    CBUser->OnDropDown = [this, users] { FillFromClient(CBUser, users); };
    CBFUser->OnDropDown = [this, users] { FillFromClient(CBFUser, users); };
    CBTable->OnDropDown = [this] {
        const std::string user = S(CBUser->currentText());
        if (Status st = CheckBackupName("user", user); !st) return Message(st.message());
        FillFromClient(CBTable, {"select table_name from all_tables where owner =" + QuotedStr(user) +
                                 " order by 1;"});
    };
    connect(CBUser, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { CBUserChange(); }));
    connect(CBTable, &QComboBox::editTextChanged, this, Guarded([this](const QString& t) {
                if (!loaded_ && OracleVersion() > 90 && !t.isEmpty()) EFile->setText(t + ".dmp");
            }));
    ConnectFileBrowse(this, SpeedButton1, EFile);
    connect(SBLocO, &QPushButton::clicked, this, Guarded([this] { SBLocOClick(); }));
    CBNameO->OnDropDown = [this] { NameDropDown(); };
    connect(CBNameO, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { NameChange(); }));
    return p;
}

void TFBackupLoad::FormShow() {
    ShowGrid(false);
    RESyntax->clear();
    for (QComboBox* box : {CBSuffixS, CBSuffixM, CBSuffixO}) FillSuffixes(box);
    for (QComboBox* box : {static_cast<QComboBox*>(CBNameS), static_cast<QComboBox*>(CBDatabaseS),
                           static_cast<QComboBox*>(CBDeviceS), static_cast<QComboBox*>(CBNameM),
                           static_cast<QComboBox*>(CBDatabaseM), static_cast<QComboBox*>(CBDeviceM),
                           static_cast<QComboBox*>(CBNameO), static_cast<QComboBox*>(CBTable),
                           static_cast<QComboBox*>(CBUser), static_cast<QComboBox*>(CBFUser)}) {
        QSignalBlocker block(box);
        box->setEditText("");
    }
    ELocS->clear();
    ELocM->clear();
    EPass->clear();
    EFile->clear();
    ReloadSession();
    serverKind_ = Session().TypeCode;
    panelCode_ = serverKind_ == "SYB" ? "S" : serverKind_ == "SQL" ? "M" : serverKind_ == "ORA" ? "O" : "";
    PSybase->setVisible(panelCode_ == "S");
    PSqlServer->setVisible(panelCode_ == "M");
    POracle->setVisible(panelCode_ == "O");
    LNoPanel->setVisible(panelCode_.empty());
    Label12->setVisible(false);
    EStripeSize->setVisible(false);
    CBCompLevelS->setVisible(false);
    CBDeviceS->setVisible(false);
    for (QCheckBox* c : {CBoxOnlineS, CBoxAGUS, CBoxGrantS}) c->setVisible(false);
    for (QPushButton* b : {SBAdd, SBModify, SBDelete, SBRun, SBHist}) b->setEnabled(false);
    // A session of no kind served: only Cancel and Help.
    SBList->setEnabled(!panelCode_.empty());
    RESyntax->setEnabled(!panelCode_.empty());
    operationCode_ = panelCode_ == "O" ? "E" : "DD";
}

std::string TFBackupLoad::StatusText(int panel) const { return S(StatusPanel[panel]->text()); }
void TFBackupLoad::SetStatus(int panel, const std::string& text) { StatusPanel[panel]->setText(Q(text)); }

void TFBackupLoad::ShowGrid(bool grid) {
    SG1->setVisible(grid);
    RESyntax->setVisible(!grid);
}

void TFBackupLoad::AddGridRow(const std::string& text, bool numbered) {
    StringGrid& g = SG1->Grid();
    if (g.ColCount() < 2) g.SetColCount(2);
    int row = 1;
    while (row < g.RowCount() && !g.Cells(1, row).empty()) ++row;
    if (row >= g.RowCount()) g.SetRowCount(row + 1);
    if (numbered) g.SetCells(0, row, std::to_string(row));
    g.SetCells(1, row, text);
}

void TFBackupLoad::Message(const std::string& text) { AppDialogs().ShowMessage(Mask(text)); }

void TFBackupLoad::Log(const std::string& line) { runLog_.push_back(line); }

std::string TFBackupLoad::Mask(const std::string& text) const {
    std::vector<std::string> known = {Session().Password};
    if (panelCode_ == "O") known.push_back(S(EPass->text()));
    return MaskSecrets(text, known);
}

DropDownComboBox* TFBackupLoad::NameBox() const {
    return panelCode_ == "S"   ? CBNameS
           : panelCode_ == "M" ? CBNameM
           : panelCode_ == "O" ? CBNameO
                               : nullptr;
}

std::string TFBackupLoad::OperationOfPanel() const {
    if (panelCode_ == "O") return RBImp->isChecked() ? "I" : "E";
    if (panelCode_ == "M") {
        if (RBDumpDBM->isChecked()) return "DD";
        if (RBLoadDBM->isChecked()) return "LD";
        if (RBDumpTranM->isChecked()) return "DT";
        if (RBLoadTranM->isChecked()) return "LT";
        return operationCode_;
    }
    if (RBLoadDBS->isChecked()) return "LD";
    if (RBDumpTranS->isChecked()) return "DT";
    if (RBLoadTranS->isChecked()) return "LT";
    return "DD";
}

DumpLoadDefinition TFBackupLoad::DefinitionOfPanel() const {
    DumpLoadDefinition d;
    d.table = BnrTableOf(serverKind_);
    d.dltype = OperationOfPanel();
    d.srvrtype = serverKind_;
    d.srvrname = Session().Server;
    d.lines = NonBlank(EditLines(RESyntax));
    if (panelCode_ == "S") {
        d.name = S(CBNameS->currentText());
        d.dbname = S(CBDatabaseS->currentText());
        d.devtype = RBFileS->isChecked() ? "F" : RBTapeS->isChecked() ? "T" : "D";
        d.onlinedb = CBoxOnlineS->isChecked() ? "Y" : "N";
        d.agu = CBoxAGUS->isChecked() ? "Y" : "N";
        d.suffix = S(CBSuffixS->currentText());
        d.cmptype = RBRegularS->isChecked() ? "R" : RBCompressS->isChecked() ? "C" : "L";
        d.cmplevel = S(CBCompLevelS->currentText());
    } else if (panelCode_ == "M") {
        d.name = S(CBNameM->currentText());
        d.dbname = S(CBDatabaseM->currentText());
        d.devtype = RBFileM->isChecked() ? "F" : RBTapeM->isChecked() ? "T" : "D";
        d.onlinedb = "N";
        d.agu = CBoxAGUM->isChecked() ? "Y" : "N";
        d.suffix = S(CBSuffixM->currentText());
    } else {
        d.name = S(CBNameO->currentText());
        d.dbname = S(CBTable->currentText());
        d.devtype = RBAllTbl->isChecked() ? "A" : "T";
        d.orauser = S(CBUser->currentText());
        d.orapass = S(EPass->text());
        d.suffix = S(CBSuffixO->currentText());
        d.orafuser = S(CBFUser->currentText());
    }
    return d;
}

BnrStoreOptions TFBackupLoad::StoreOptions(const std::atomic<bool>* cancel) const {
    BnrStoreOptions o;
    o.kvo.installDir = Dir();
    o.kvo.pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    o.kvo.cancelled = [cancel] { return cancel && cancel->load(); };
    o.scriptFile = WorkSqlFile();
    return o;
}

bool TFBackupLoad::RepositoryRun(const std::function<Status(const BnrStoreOptions&)>& run, Status& result) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The repository run", [cancel] { *cancel = true; }, &refusal);
    if (!guard) {
        Message(refusal);
        return false;
    }
    QPointer<TFBackupLoad> self(this);
    BusyCursorScope busy;
    result = run(StoreOptions(cancel.get()));
    if (!self) return false;
    return !cancel->load();
}

void TFBackupLoad::SBAddClick() {
    if (panelCode_ == "M" && RBFLOnly->isChecked()) {
        Message("A file list is not a statement: choose an operation before Save.");
        return;
    }
    const DumpLoadDefinition def = DefinitionOfPanel();
    Status st;
    int saved = 0;
    if (!RepositoryRun([&](const BnrStoreOptions& o) { return SaveDefinition(def, false, o, &saved); }, st))
        return;
    Message(st.ok() ? "Record Added ... (" + std::to_string(saved) + " rows)" : st.message());
}

void TFBackupLoad::SBModifyClick() {
    const DumpLoadDefinition def = DefinitionOfPanel();
    Status st;
    int saved = 0;
    if (!RepositoryRun([&](const BnrStoreOptions& o) { return SaveDefinition(def, true, o, &saved); }, st))
        return;
    Message(st.ok() ? "Record Added ... (" + std::to_string(saved) + " rows)" : st.message());
    if (st.ok()) SBModify->setEnabled(false);
}

void TFBackupLoad::SBDeleteClick() {
    if (AppDialogs().MessageBox("Are you sure, Delete Record ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes)
        return;
    const std::string name = NameBox() ? S(NameBox()->currentText()) : std::string();
    const std::string op = OperationOfPanel();
    Status st;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return DeleteDefinition(BnrTableOf(serverKind_), Session().Server, op, serverKind_, name,
                                        o);
            },
            st))
        return;
    if (!st.ok()) {
        Message(st.message());
        return;
    }
    SBDelete->setEnabled(false);
}

void TFBackupLoad::SBListClick() {
    if (panelCode_.empty()) return;
    operationCode_ = OperationOfPanel();
    std::vector<DumpLoadDefinition> found;
    Status st;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return ListDefinitions(BnrTableOf(serverKind_), "", operationCode_, serverKind_, o, found);
            },
            st))
        return;
    if (!st.ok()) Message(st.message());
    RESyntax->clear();
    ShowGrid(true);
    SBRun->setEnabled(false);
    StringGrid& g = SG1->Grid();
    g.Clear();
    g.SetColCount(5);
    g.SetRowCount(2);
    const bool ora = panelCode_ == "O";
    g.SetRows(0, {"Sr#", "Server", ora ? "Table" : "Database", ora ? "Type" : "DevType", "Name"});
    int row = 1;
    for (const DumpLoadDefinition& d : found) {
        std::string dev;
        if (d.devtype == "F")
            dev = "File";
        else if (d.devtype == "D")
            dev = "Dump";
        else if (ora)
            dev = operationCode_ == "I" ? "Import" : "Export";
        else if (d.devtype == "T")
            dev = "Tape";
        g.SetRowCount(row + 1);
        g.SetRows(row, {std::to_string(row), d.srvrname, d.dbname, dev, d.name});
        ++row;
    }
}

void TFBackupLoad::NameDropDown() {
    DropDownComboBox* box = NameBox();
    if (!box) return;
    ReloadSession();
    operationCode_ = OperationOfPanel();
    std::vector<DumpLoadDefinition> found;
    Status st;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return ListDefinitions(BnrTableOf(serverKind_), Session().Server, operationCode_,
                                       serverKind_, o, found);
            },
            st))
        return;
    if (!st.ok()) Message(st.message());
    listed_ = found;
    std::vector<std::string> names;
    for (const DumpLoadDefinition& d : found) names.push_back(d.name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    for (const std::string& n : names) box->addItem(Q(n));
    box->setEditText(typed);
}

void TFBackupLoad::NameChange() {
    DropDownComboBox* box = NameBox();
    if (!box || RunActive()) return;
    SetStatus(0, "");
    SetStatus(1, "");
    loadOptionOnly_ = false;
    suffixValue_.clear();
    usedLocations_.clear();
    ShowGrid(false);
    RESyntax->clear();
    SBHist->setText("History");
    loaded_.reset();
    for (QCheckBox* c : {CBoxOnlineS, CBoxAGUS, CBoxGrantS}) c->setVisible(false);
    const std::string name = S(box->currentText());
    if (name.empty()) return;
    // The rows the name list kept; the window's other queries do not overwrite them.
    for (const DumpLoadDefinition& d : listed_) {
        if (d.name == name && d.srvrname == Session().Server) {
            LoadDefinition(d);
            return;
        }
    }
    SBAdd->setEnabled(true);
    for (QPushButton* b : {SBModify, SBDelete, SBRun}) b->setEnabled(false);
}

void TFBackupLoad::LoadDefinition(const DumpLoadDefinition& d) {
    loaded_ = d;
    operationCode_ = d.dltype;
    suffixValue_ = DateSuffix(d.suffix, Now());
    std::vector<std::string> lines = d.lines;
    if (panelCode_ == "S") {
        {
            QSignalBlocker block(CBDatabaseS);
            CBDatabaseS->setEditText(Q(d.dbname));
        }
        CBSuffixS->setCurrentText(Q(d.suffix));
        if (d.cmptype == "C")
            RBCompressS->setChecked(true);
        else if (d.cmptype == "L")
            RBCompressLevelS->setChecked(true);
        else
            RBRegularS->setChecked(true);
        if (d.cmptype == "C" || d.cmptype == "L") CBCompLevelS->setCurrentText(Q(d.cmplevel));
        (d.devtype == "D" ? RBDumpS : d.devtype == "T" ? RBTapeS : RBFileS)->setChecked(true);
        // Checked as stored: the job agent runs the definition so.
        CBoxOnlineS->setChecked(d.onlinedb == "Y");
        CBoxAGUS->setChecked(d.agu == "Y");
        bool hasCompression = false;
        for (const std::string& l : lines)
            if (LowerCase(l).find("compression") != std::string::npos) hasCompression = true;
        if (d.cmptype == "L" && !hasCompression) lines.push_back("with compression = " + d.cmplevel);
        if (d.dltype == "LD") {
            for (const std::string& l : lines) {
                const std::string u = UpperCase(l);
                if (u.find("LISTONLY") != std::string::npos || u.find("HEADERONLY") != std::string::npos ||
                    u.find("NOLOG") != std::string::npos)
                    loadOptionOnly_ = true;
            }
            CBoxOnlineS->setVisible(!loadOptionOnly_);
            CBoxAGUS->setVisible(!loadOptionOnly_);
        }
    } else if (panelCode_ == "M") {
        {
            QSignalBlocker block(CBDatabaseM);
            CBDatabaseM->setEditText(Q(d.dbname));
        }
        CBSuffixM->setCurrentText(Q(d.suffix));
        (d.devtype == "D" ? RBDumpM : d.devtype == "T" ? RBTapeM : RBFileM)->setChecked(true);
        CBoxAGUM->setVisible(d.dltype == "LD");
        CBoxGrantM->setVisible(d.dltype == "LD");
        CBoxAGUM->setChecked(d.dltype == "LD" && d.agu != "N");
        CBoxGrantM->setChecked(false);
        // The WITH radio the stored statement names; none when it names no shown caption.
        std::vector<std::string> captions;
        for (QRadioButton* b : {RB1M, RB2M, RB3M}) captions.push_back(b->isHidden() ? "" : S(b->text()));
        const int choice = MssWithChoice(lines, captions);
        int k = 0;
        for (QRadioButton* b : {RB1M, RB2M, RB3M}) {
            b->setAutoExclusive(false);
            b->setChecked(k++ == choice);
            b->setAutoExclusive(true);
        }
    } else {
        CBTable->setEditText(Q(d.dbname));
        CBSuffixO->setCurrentText(Q(d.suffix));
        CBUser->setEditText(Q(d.orauser));
        EPass->setText(Q(d.orapass));
        CBFUser->setEditText(Q(d.orafuser));
        (d.devtype == "A" ? RBAllTbl : RBSingleTbl)->setChecked(true);
    }
    for (const std::string& l : lines) RESyntax->appendPlainText(Q(l));
    SBAdd->setEnabled(false);
    for (QPushButton* b : {SBModify, SBDelete, SBRun, SBHist}) b->setEnabled(true);
    ShowLastRun();
}

void TFBackupLoad::ShowLastRun() {
    std::vector<std::string> lines;
    if (!ReadHistoryFile(InDir("dlhist.dat"), lines).ok() || !loaded_) return;
    if (const auto last = LastRunOf(lines, operationCode_, Session().Server, loaded_->name)) {
        SetStatus(0, "Last Run: " + last->when);
        SetStatus(1, "Duration: " + last->duration);
    }
}

void TFBackupLoad::OperationSwitchS(const std::string& op) {
    usedLocations_.clear();
    SBRun->setEnabled(false);
    {
        QSignalBlocker block(CBNameS);
        CBNameS->clear();
    }
    RESyntax->clear();
    for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS}) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    CBCompLevelS->setVisible(false);
    Label12->setVisible(false);
    EStripeSize->setVisible(false);
    if (op == "LD") {
        RBListOnlyS->setText("listonly");
        RBHeaderOnlyS->setText("headeronly");
        RBListOnlyS->setEnabled(true);
        RBHeaderOnlyS->setEnabled(true);
    } else if (op == "DT") {
        RBListOnlyS->setText("truncate_only");
        RBHeaderOnlyS->setText("no_truncate");
        RBNoLogS->setText("no_log");
        for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS}) b->setEnabled(true);
    }
    if (op != "LD")
        for (QCheckBox* c : {CBoxOnlineS, CBoxAGUS, CBoxGrantS}) c->setVisible(false);
    const bool database = op == "DD" || op == "LD";
    CBAutoGen->setEnabled(database);
    CBAutoGen->setVisible(database);
    if (!database) SBOK2->setVisible(false);
    operationCode_ = op;
}

void TFBackupLoad::DeviceSwitchS() {
    const bool file = RBFileS->isChecked();
    LSuffixS->setVisible(file);
    CBSuffixS->setVisible(file);
    if (!file) CBSuffixS->setCurrentIndex(0);
    CBDeviceS->setVisible(!file);
    ELocS->setVisible(file);
    SBFileS->setVisible(file);
    if (!file) Label6->setText("Device");
    for (QWidget* w : std::initializer_list<QWidget*>{LTotStripes, ETotStripes, SBOK2, CBAutoGen})
        w->setVisible(file && !(w == LTotStripes || w == ETotStripes ? CBAutoGen->isChecked() : false));
}

void TFBackupLoad::CBDatabaseSChange() {
    const std::string db = S(CBDatabaseS->currentText());
    if (db.empty()) return;
    SBLocS->setEnabled(true);
    if (loaded_) return;
    const std::string op = OperationOfPanel();
    ELocS->setText(Q("?Location/" + db + (op == "DD" || op == "LD" ? ".dmp" : ".trn")));
}

void TFBackupLoad::SBLocSClick() {
    AseLocation in;
    in.op = OperationOfPanel();
    in.database = S(CBDatabaseS->currentText());
    in.file = RBFileS->isChecked();
    for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS})
        if (b->isChecked()) in.option = S(b->text());
    in.compression = RBCompressS->isChecked()        ? Compression::Compress
                     : RBCompressLevelS->isChecked() ? Compression::Level
                                                     : Compression::None;
    in.level = S(CBCompLevelS->currentText());
    in.location = in.file ? S(ELocS->text()) : S(CBDeviceS->currentText());
    if (Status st = CheckBackupName("database", in.database); !st) return Message(st.message());
    if (in.location.empty()) return Message(in.file ? "Enter Location " : "Select Device");
    if (Status st = in.file ? CheckBackupLocation(in.location) : CheckBackupName("device", in.location);
        !st)
        return Message(st.message());
    if (std::find(usedLocations_.begin(), usedLocations_.end(), in.location) != usedLocations_.end())
        Message(in.file ? "duplicate file location" : "duplicate device");
    else
        usedLocations_.push_back(in.location);
    const int existing = static_cast<int>(NonBlank(EditLines(RESyntax)).size());
    for (const std::string& l : AseLocationLines(in, existing)) RESyntax->appendPlainText(Q(l));
}

void TFBackupLoad::SBOK2Click() {
    usedLocations_.clear();
    const std::string op = OperationOfPanel();
    const std::string db = S(CBDatabaseS->currentText());
    const std::string location = S(ELocS->text());
    const std::string remote = Trim(S(CBRmtBS->currentText()));
    if (Status st = CheckBackupName("database", db); !st) return Message(st.message());
    if (!remote.empty())
        if (Status st = CheckBackupName("remote backup server", remote); !st) return Message(st.message());
    if (location.empty()) return Message("Enter Location ");
    if (Status st = CheckBackupLocation(location); !st) return Message(st.message());
    int count = 0;
    if (CBAutoGen->isChecked()) {
        int size = 0;
        if (!TryStrToInt(Trim(S(EStripeSize->text())), size) || size <= 0)
            return Message("The file size must be a whole number of GB above 0.");
        RunGuard guard = TryBeginRun("The size query", [this] {
            if (stepCancel_) *stepCancel_ = true;
        });
        if (!guard) return;
        const std::optional<ClientRunResult> ran = RunStep(AseUsedSizeMbQuery(db), guard);
        if (!ran) return;
        if (!StepOk(ran, "The size query")) return;
        const std::vector<std::vector<std::string>> rows = Rows(*ran);
        std::optional<long long> estimate;
        for (const auto& row : rows)
            if (!row.empty()) estimate = SizeEstimateOf(row[0], true);
        if (!estimate) return Message("The used size of " + db + " did not read as a number.");
        sizeEstimate_ = *estimate;
        bool noStripe = false;
        count = AseStripeCount(sizeEstimate_, size, &noStripe);
        if (noStripe) Message("Used DbSize is " + std::to_string(sizeEstimate_) + "MB, no stripe needed");
    } else if (!TryStrToInt(Trim(S(ETotStripes->text())), count) || count < 0) {
        return Message("The stripe count must be a whole number.");
    }
    const Compression c = RBCompressS->isChecked()        ? Compression::Compress
                          : RBCompressLevelS->isChecked() ? Compression::Level
                                                          : Compression::None;
    for (int n = 1; n <= count; ++n) {
        const std::string loc = StripeLocation(location, n);
        if (std::find(usedLocations_.begin(), usedLocations_.end(), loc) != usedLocations_.end())
            Message("duplicate file location");
        else
            usedLocations_.push_back(loc);
    }
    const int existing = static_cast<int>(NonBlank(EditLines(RESyntax)).size());
    for (const std::string& l :
         AseStripeLines(op, db, location, count, c, S(CBCompLevelS->currentText()), remote, existing))
        RESyntax->appendPlainText(Q(l));
}

void TFBackupLoad::OperationSwitchM(const std::string& op) {
    SBRun->setEnabled(false);
    CBDatabaseM->setEnabled(true);
    CBNameM->setEnabled(true);
    {
        QSignalBlocker block(CBNameM);
        CBNameM->clear();
    }
    RESyntax->clear();
    const std::vector<std::vector<const char*>> captions = {{},
                                                            {"recovery", "norecovery", "replace"},
                                                            {"no_log", "truncate_only", "no_truncate"},
                                                            {"recovery", "norecovery"}};
    const size_t at = op == "LD" ? 1 : op == "DT" ? 2 : op == "LT" ? 3 : 0;
    QRadioButton* with[3] = {RB1M, RB2M, RB3M};
    for (int i = 0; i < 3; ++i) {
        with[i]->setAutoExclusive(false);
        with[i]->setChecked(false);
        with[i]->setAutoExclusive(true);
        const bool shown = static_cast<size_t>(i) < captions[at].size();
        with[i]->setText(shown ? captions[at][i] : "");
        with[i]->setVisible(shown);
    }
    if (op == "LD") RB3M->setChecked(true);
    CBoxAGUM->setVisible(false);
    CBoxGrantM->setVisible(false);
    LSuffixM->setVisible(true);
    CBSuffixM->setVisible(true);
    operationCode_ = op;
}

void TFBackupLoad::FileListSwitch() {
    SBRun->setEnabled(false);
    RBDumpM->setChecked(true);
    for (QRadioButton* b : {RB1M, RB2M, RB3M}) b->setVisible(false);
    CBoxAGUM->setVisible(false);
    CBoxGrantM->setVisible(false);
    CBDatabaseM->setEnabled(false);
    CBNameM->setEnabled(false);
    LSuffixM->setVisible(false);
    CBSuffixM->setVisible(false);
    operationCode_ = "LT";
}

void TFBackupLoad::DeviceSwitchM() {
    const bool file = RBFileM->isChecked();
    ELocM->setVisible(file);
    SBFileM->setVisible(file);
    CBDeviceM->setVisible(!file);
    Label3->setText(file ? "Loca" : "Device");
}

void TFBackupLoad::SBLocMClick() {
    const bool file = RBFileM->isChecked();
    const std::string location = file ? S(ELocM->text()) : S(CBDeviceM->currentText());
    const std::string db = S(CBDatabaseM->currentText());
    if (location.empty()) return Message(file ? "Enter Location" : "Select Device");
    if (Status st = file ? CheckBackupLocation(location) : CheckBackupName("device", location); !st)
        return Message(st.message());
    std::string with;
    for (QRadioButton* b : {RB1M, RB2M, RB3M})
        if (!b->isHidden() && b->isChecked()) with = S(b->text());
    const bool fileList = RBFLOnly->isChecked();
    if (!fileList)
        if (Status st = CheckBackupName("database", db); !st) return Message(st.message());
    std::string refusal;
    const auto begin = [&]() {
        return TryBeginRun(
            "The file list",
            [this] {
                if (stepCancel_) *stepCancel_ = true;
            },
            &refusal);
    };
    if (fileList) {
        RunGuard guard = begin();
        if (!guard) return Message(refusal);
        const std::optional<ClientRunResult> r =
            RunStep({file ? "restore filelistonly from disk=" + QuotedStr(location)
                          : "restore filelistonly from " + location,
                     "go"},
                    guard);
        if (!r || !StepOk(r, "The file list")) return;
        for (const std::string& l : r->lines) RESyntax->appendPlainText(Q(l));
        return;
    }
    if (OperationOfPanel() != "LD" || !RB3M->isChecked() || with != "replace") {
        RESyntax->appendPlainText(Q(MssStatementLine(OperationOfPanel(), db, file, location, with)));
        return;
    }
    // The replacing restore pairs the backup's files with the target's, by position.
    RunGuard guard = begin();
    if (!guard) return Message(refusal);
    QPointer<TFBackupLoad> self(this);
    std::string backupFile = location;
    if (!file) {
        const std::optional<ClientRunResult> dev = RunStep(MssDeviceFileQuery(location), guard);
        if (!self || !dev || !StepOk(dev, "The device lookup")) return;
        const auto rows = Rows(*dev);
        if (rows.empty() || rows.back().empty() || rows.back()[0].empty())
            return Message("The device " + location + " has no row in master..sysdevices.");
        backupFile = rows.back()[0];
    }
    const std::optional<ClientRunResult> list = RunStep(MssFileListQuery(backupFile), guard);
    if (!self || !list || !StepOk(list, "The file list")) return;
    std::vector<std::string> logical, physical;
    for (const auto& row : Rows(*list))
        if (!row.empty() && !row[0].empty() && row[0][0] != '-') logical.push_back(row[0]);
    const std::optional<ClientRunResult> files = RunStep(MssTargetFilesQuery(db), guard);
    if (!self || !files || !StepOk(files, "The target's files")) return;
    for (const auto& row : Rows(*files))
        if (!row.empty() && !row[0].empty() && row[0][0] != '-') physical.push_back(row[0]);
    std::vector<std::string> lines;
    if (Status st = MssReplacingRestore(db, backupFile, logical, physical, lines); !st)
        return Message(st.message());
    for (const std::string& l : lines) RESyntax->appendPlainText(Q(l));
}
int TFBackupLoad::OracleVersion() const { return StrToIntDef(Trim(Session().Version), 0); }

void TFBackupLoad::CBUserChange() {
    const QString user = CBUser->currentText();
    CBFUser->setEditText(user);
    if (!loaded_ && OracleVersion() > 90 && RBAllTbl->isChecked() && !user.isEmpty())
        EFile->setText(user + ".dmp");
}

void TFBackupLoad::SBLocOClick() {
    OracleCompose c;
    c.exportOp = RBExp->isChecked();
    c.version = OracleVersion();
    c.user = S(CBUser->currentText());
    c.password = S(EPass->text());
    c.file = S(EFile->text());
    c.table = S(CBTable->currentText());
    c.fromUser = S(CBFUser->currentText());
    c.login = Session().Login;
    c.loginPassword = Session().Password;
    c.server = Session().Server;
    c.singleTable = RBSingleTbl->isChecked();
    if (c.file.empty()) return Message("Enter Location");
    if (c.user.empty()) return Message("Enter User");
    if (c.password.empty()) return Message("Enter Password");
    if (c.version <= 0)
        return Message("The server version " + Session().Version + " is not a whole number.");
    for (const auto& [field, name] :
         std::vector<std::pair<std::string, std::string>>{{"user", c.user},
                                                          {"from-user", c.exportOp ? c.user : c.fromUser},
                                                          {"table", c.singleTable ? c.table : c.user}})
        if (Status st = CheckBackupName(field, name); !st) return Message(st.message());
    if (c.file.find_first_of(" \r\n'\"") != std::string::npos)
        return Message("The file name may not hold a blank, a quote or a line break.");
    for (const std::string& l : OracleParameterLines(c)) RESyntax->appendPlainText(Q(l));
    if (c.version > 90) {
        std::string refusal;
        RunGuard guard = TryBeginRun(
            "The directory lookup",
            [this] {
                if (stepCancel_) *stepCancel_ = true;
            },
            &refusal);
        if (!guard) return Message(refusal);
        const std::optional<ClientRunResult> r = RunStep(OracleDirectoryQuery(), guard);
        if (!r || !StepOk(r, "The directory lookup")) return;
        for (const auto& row : Rows(*r))
            if (!row.empty() && !row[0].empty()) dumpDirectory_ = row[0];
        RESyntax->appendPlainText(Q("#DIRECTORY_LOCATION=" + dumpDirectory_));
    }
    Message("Yoy may need to add domain name (ex. ORCL.example.com),verify after first run.");
}

void TFBackupLoad::RunOracle(RunGuard& guard) {
    const std::string user = S(CBUser->currentText());
    const bool exportOp = RBExp->isChecked();
    runDatabase_ = user;
    if (Status st = CheckBackupName("user", user); !st) return Message(st.message());
    const int version = OracleVersion();
    SetStatus(0, exportOp ? "Export " : "Import ");
    QPointer<TFBackupLoad> self(this);
    const auto step = [&](const std::vector<std::string>& sql, const std::string& what) {
        return RequiredStep(sql, what, guard);
    };
    if (!step({"select sysdate from dual;"}, "The check")) return;
    // The table count only scales the progress bar: a failure lets the run go on.
    if (const std::optional<ClientRunResult> count = RunStep(OracleTableCountQuery(user), guard)) {
        for (const auto& row : Rows(*count))
            if (!row.empty())
                if (const auto n = SizeEstimateOf(row[0], false)) sizeEstimate_ = *n;
    }
    if (!self) return;
    std::string question = "Start Process ?";
    std::vector<std::string> kills;
    const bool rebuild = !exportOp && RBAllTbl->isChecked();
    if (!exportOp) {
        const auto sessions = step(OracleSessionQuery(user), "The session list");
        if (!sessions) return;
        kills = KillScript(ClientKind::Oracle, Rows(*sessions));
        if (!kills.empty())
            question += "\nSessions of " + user + " to be killed: " + std::to_string(kills.size());
    }
    if (rebuild)
        question +=
            "\nThe user " + user + " is dropped with its objects and created again before the import.";
    if (AppDialogs().MessageBox(question, "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) !=
        DialogButton::Yes) {
        if (self) SetStatus(0, "");
        return;
    }
    if (!self) return;
    if (!kills.empty()) {
        SetStatus(2, "Killing Sessions...");
        std::optional<ClientRunResult> r = RunStep(kills, guard);
        if (!self) return;
        if (!r) return SetStatus(0, "Process Stopped");
        // ORA-00031: the session is marked for kill and goes by itself.
        for (const std::string& e : r->errorLines)
            if (e.find("ORA-00031") == std::string::npos) {
                StepOk(r, "The session kill");
                return SetStatus(0, "Process Failed");
            }
        QThread::msleep(1500);
        SetStatus(2, "");
    }
    if (rebuild && !RebuildOracleUser(guard, user)) return;
    if (!self) return;
    std::vector<std::string> parfile = ApplySuffix(NonBlank(EditLines(RESyntax)), suffixValue_, true);
    const std::string dumpDir = version > 90 ? DumpDirectoryOf(parfile) : "";
    parfile.push_back((version > 90 ? "logfile=" : "log=") + WorkOutFile());
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(Session(), *FData) : std::nullopt;
    if (!login) return;
    const std::string folder = login->program.substr(0, login->program.find_last_of('/') + 1);
    ClientInvocation invocation;
    invocation.program = folder + OracleTool(exportOp, version);
    invocation.args = {"parfile=" + WorkSqlFile()};
    const std::string dir = Dir();
    const std::string parfilePath = InDir(WorkSqlFile());
    if (Status st = WriteTextLines(parfilePath, parfile, kSecretFileMode); !st)
        return Message(st.message());
    const bool dataPump = version > 90;
    const std::string answer = WorkOutFile();
    FinalWork work = [invocation, dir, parfilePath, dataPump, answer](const std::atomic<bool>* stop) {
        ClientRunOptions options;
        options.workDir = dir;
        options.timeout = std::chrono::milliseconds(0);
        options.cancel = stop;
        // Data Pump logs on the server; its console carries the same lines.
        if (dataPump) options.consoleFile = answer;
        ClientRunResult r = RunClientCommand(invocation, options, dataPump ? "" : answer,
                                             BackupErrorRules(ClientKind::Oracle));
        DeleteFileIfExists(parfilePath);
        return r;
    };
    (void)dumpDir;
    if (!suffixValue_.empty())
        for (const std::string& l : parfile) AddGridRow(Mask(l));
    gridRowBase_ = SG1->Grid().RowCount() - 1;
    StartFinalRun(parfile, std::move(guard), work, invocation.program);
}

bool TFBackupLoad::RebuildOracleUser(RunGuard& guard, const std::string& user) {
    QPointer<TFBackupLoad> self(this);
    std::vector<std::vector<std::string>> rows[3];
    const std::vector<std::string> queries[3] = {OracleUserQuery(user), OracleRoleQuery(user),
                                                 OraclePrivilegeQuery(user)};
    for (int i = 0; i < 3; ++i) {
        std::optional<ClientRunResult> r = RunStep(queries[i], guard);
        if (!self) return false;
        if (!r || !StepOk(r, "The user's definition")) {
            SetStatus(0, r ? "Process Failed" : "Process Stopped");
            return false;
        }
        rows[i] = Rows(*r);
    }
    std::vector<std::string> ddl;
    if (Status st = OracleUserDdl(user, rows[0], rows[1], rows[2], ddl); !st) {
        SetStatus(0, "Process Failed");
        Message(st.message());
        return false;
    }
    const std::string schemaFile = InDir("bnr9.schema.sql");
    WriteTextLines(schemaFile, ddl, kSecretFileMode);
    std::optional<ClientRunResult> r = RunStep(ddl, guard);
    if (!self) return false;
    DeleteFileIfExists(schemaFile);
    if (!r) {
        SetStatus(0, "Process Stopped");
        return false;
    }
    // The drop of a user that is not there (ORA-01918) is no failure; anything else stops the import.
    std::string failed = r->status.ok() ? "" : r->status.message();
    for (const std::string& e : r->errorLines)
        if (e.find("ORA-01918") == std::string::npos) failed += (failed.empty() ? "" : "\n") + e;
    if (failed.empty()) return true;
    SetStatus(0, "Process Failed");
    Log("bnr9.schema.sql failed: " + failed);
    Message("The user " + user +
            " could not be created again (bnr9.schema.sql); the import does not run:\n" + failed);
    return false;
}

void TFBackupLoad::FillFromClient(DropDownComboBox* box, const std::vector<std::string>& query) {
    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The list",
        [this] {
            if (stepCancel_) *stepCancel_ = true;
        },
        &refusal);
    if (!guard) return Message(refusal);
    QPointer<DropDownComboBox> alive(box);
    const std::optional<ClientRunResult> r = RunStep(query, guard);
    if (!r || !alive) return;
    if (!StepOk(r, "The list")) return;
    QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    for (const auto& row : Rows(*r))
        if (!row.empty() && !row[0].empty()) box->addItem(Q(row[0]));
    box->setEditText(typed);
}

std::optional<ClientScriptRequest> TFBackupLoad::StepRequest(
    const std::vector<std::string>& statements) const {
    if (!FData) return std::nullopt;
    const std::optional<ClientLogin> login = SessionClientLogin(Session(), *FData);
    if (!login) return std::nullopt;
    ClientScriptRequest req;
    req.login = *login;
    req.statements = statements;
    req.scriptFile = WorkSqlFile();
    req.outputFile = WorkOutFile();
    req.separator = "~";
    req.framing = BackupFraming(login->kind, WorkOutFile());
    req.filter = BackupFilter(login->kind);
    return req;
}

std::optional<ClientRunResult> TFBackupLoad::RunStep(const std::vector<std::string>& statements,
                                                     RunGuard& guard) {
    const std::optional<ClientScriptRequest> req = StepRequest(statements);
    if (!req || guard.Cancelled()) return std::nullopt;
    ClientRunOptions options;
    options.workDir = Dir();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    stepCancel_ = cancel;
    struct State {
        std::atomic<bool> done{false};
        ClientRunResult result;
    };
    auto state = std::make_shared<State>();
    StartWorkerThread([state, cancel, req = *req, options]() mutable {
        options.cancel = cancel.get();
        state->result = RunClientScript(req, options);
        state->done = true;
    });
    const RunWaitEnd end = WaitWhileRunning(
        guard, [state] { return state->done.load(); }, std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return std::nullopt;
    stepCancel_.reset();
    if (end != RunWaitEnd::Done) return std::nullopt;
    return state->result;
}

std::optional<ClientRunResult> TFBackupLoad::RequiredStep(const std::vector<std::string>& sql,
                                                          const std::string& what, RunGuard& guard) {
    QPointer<TFBackupLoad> self(this);
    std::optional<ClientRunResult> r = RunStep(sql, guard);
    if (!self) return std::nullopt;
    if (!r) {
        SetStatus(0, "Process Stopped");
        return std::nullopt;
    }
    if (!StepOk(r, what)) {
        SetStatus(0, "Process Failed");
        return std::nullopt;
    }
    return r;
}

bool TFBackupLoad::StepOk(const std::optional<ClientRunResult>& r, const std::string& what) {
    if (!r) return false;
    std::string why;
    if (!r->status.ok())
        why = r->status.message();
    else if (r->error) {
        for (const std::string& l : r->errorLines) why += (why.empty() ? "" : "\n") + l;
    }
    if (why.empty()) return true;
    const std::string line = DateTimeToStr(Now()) + "->" + what + " failed: " + why;
    Log(Mask(line));
    Message(what + " failed:\n" + why);
    return false;
}

std::vector<std::vector<std::string>> TFBackupLoad::Rows(const ClientRunResult& r) const {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : r.lines) rows.push_back(SplitFields(line, "~"));
    return rows;
}

void TFBackupLoad::SBRunClick() {
    if (panelCode_.empty()) return;
    std::string refusal;
    RunGuard guard = TryBeginRun(
        kRunWhat,
        [this] {
            if (stepCancel_) *stepCancel_ = true;
            if (final_) final_->stop = true;
        },
        &refusal);
    if (!guard) return Message(refusal);
    if (panelCode_ == "M" && RBFLOnly->isChecked())
        return Message(
            "A file list is not a statement: choose an operation and pick the definition to run.");
    ReloadSession();
    const std::string nowKind = Session().TypeCode;
    if (!loaded_ || nowKind != serverKind_ || loaded_->srvrname != Session().Server) {
        const std::string def = loaded_ ? loaded_->srvrname + " (" + serverKind_ + ")" : "none";
        Message("The definition belongs to server " + def + ", but this window's session is now on " +
                Session().Server + " (" + nowKind + "): Run refused.");
        return;
    }
    runStart_ = NowSeconds();
    DeleteFileIfExists(InDir(WorkOutFile()));
    gridRowBase_ = 0;
    shownLines_ = 0;
    monitorState_ = 0;
    runLog_.clear();
    progressLines_.clear();
    errorLines_.clear();
    ShowGrid(true);
    SBRun->setEnabled(false);
    SBModify->setEnabled(false);
    SBDelete->setEnabled(false);
    StringGrid& g = SG1->Grid();
    g.Clear();
    g.SetColCount(2);
    g.SetRowCount(2);
    g.SetRows(0, {"Sr#", "Output"});
    SG1->setColumnWidth(1, 600);
    runName_ = loaded_->name;
    runOperation_ = operationCode_;
    QPointer<TFBackupLoad> self(this);
    if (serverKind_ == "SYB")
        RunAse(guard);
    else if (serverKind_ == "SQL")
        RunMss(guard);
    else if (serverKind_ == "ORA")
        RunOracle(guard);
    else
        Message("Runs of this server kind are not built yet.");
    if (!self) return;
    if (monitorState_ != 1) SBRun->setEnabled(true);
}

void TFBackupLoad::RunAse(RunGuard& guard) {
    const std::string db = S(CBDatabaseS->currentText());
    const std::string op = operationCode_;
    runDatabase_ = db;
    if (Status st = CheckBackupName("database", db); !st) return Message(st.message());
    const std::string word = op == "LD"   ? "LOAD DATABASE "
                             : op == "DT" ? "DUMP TRAN "
                             : op == "LT" ? "LOAD TRAN "
                                          : "DUMP DATABASE ";
    SetStatus(0, word);
    QPointer<TFBackupLoad> self(this);
    const auto step = [&](const std::vector<std::string>& sql, const std::string& what) {
        return RequiredStep(sql, what, guard);
    };
    if (op != "LD" && !step(DatabaseCheckQuery(db), "The database check")) return;
    sizeEstimate_ = 0;
    std::vector<std::string> kills;
    std::string question = "Start Process ?";
    const std::vector<std::string> statement = ApplySuffix(NonBlank(EditLines(RESyntax)), suffixValue_);
    retainUsers_ = op == "LD" && !loadOptionOnly_ && CBoxAGUS->isChecked();
    onlineAfterLoad_ = op == "LD" && !loadOptionOnly_ && CBoxOnlineS->isChecked();
    if (!loadOptionOnly_ && (op == "DD" || op == "LD")) {
        const auto size = step(AseRunSizeQuery(op, db), "The size query");
        if (!size) return;
        std::optional<long long> estimate;
        for (const auto& row : Rows(*size))
            if (!row.empty()) estimate = SizeEstimateOf(row[0], op == "DD");
        if (!estimate) {
            SetStatus(0, "Process Failed");
            return Message("The size of " + db + " did not read as a number.");
        }
        sizeEstimate_ = *estimate;
    }
    if (!loadOptionOnly_ && op == "LD") {
        std::vector<std::string> header = statement;
        header.push_back("with headeronly");
        const auto head = step(header, "The header check");
        if (!head) return;
        const long long source = HeaderSourcePages(head->lines);
        if (source / 512 > sizeEstimate_ / 1024) {
            const std::string text =
                "Size Mismatch, Target DBSize: " + std::to_string(sizeEstimate_ / 1024) +
                " MB, Source DBSize: " + std::to_string(source / 512) + " MB";
            AddGridRow(text);
            SetStatus(0, "Process Failed");
            return Message(text);
        }
        const auto sessions = step(AseSessionQuery(db), "The session list");
        if (!sessions) return;
        std::vector<std::string> refused;
        kills = KillScript(ClientKind::Sybase, Rows(*sessions), &refused);
        std::string named;
        for (const auto& row : Rows(*sessions))
            if (row.size() >= 1) named += "\n  " + row[0] + (row.size() > 1 ? " (" + row[1] + ")" : "");
        if (!named.empty()) question += "\nSessions on " + db + " to be killed:" + named;
        if (retainUsers_)
            question +=
                "\nThe copies tempdb.." + db + "_alias, _users, _attrib and _grants are made again.";
    }
    if (AppDialogs().MessageBox(question, "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) !=
        DialogButton::Yes) {
        SetStatus(0, "");
        return;
    }
    if (!self) return;
    if (!kills.empty()) {
        AddGridRow("Killing Sessions...");
        SetStatus(2, "Killing Sessions...");
        if (!step(kills, "The session kill")) return;
        SetStatus(2, "");
    }
    if (retainUsers_ && !CopyRetained(guard, AseRetainedTables())) return;
    if (!self) return;
    if (!suffixValue_.empty())
        for (const std::string& l : statement) AddGridRow(l);
    gridRowBase_ = SG1->Grid().RowCount() - 1;
    StartClientRun(statement, std::move(guard));
}

void TFBackupLoad::RunMss(RunGuard& guard) {
    const std::string db = S(CBDatabaseM->currentText());
    const std::string op = operationCode_;
    runDatabase_ = db;
    if (Status st = CheckBackupName("database", db); !st) return Message(st.message());
    SetStatus(0, op == "LD"   ? "LOAD DATABASE "
                 : op == "DT" ? "DUMP TRAN "
                 : op == "LT" ? "LOAD TRAN "
                              : "DUMP DATABASE ");
    QPointer<TFBackupLoad> self(this);
    const auto step = [&](const std::vector<std::string>& sql, const std::string& what) {
        return RequiredStep(sql, what, guard);
    };
    if (!step(DatabaseCheckQuery(db), "The database check")) return;
    std::string question = "Start Process ?";
    std::vector<std::string> kills;
    if (op == "LD") {
        const auto sessions = step(MssSessionQuery(db), "The session list");
        if (!sessions) return;
        kills = KillScript(ClientKind::SqlServer, Rows(*sessions));
        std::string named;
        for (const auto& row : Rows(*sessions))
            if (!row.empty()) named += "\n  " + row[0] + (row.size() > 1 ? " (" + row[1] + ")" : "");
        if (!named.empty()) question += "\nSessions on " + db + " to be killed:" + named;
    }
    std::vector<RetainedTable> keep;
    for (const RetainedTable& t : MssRetainedTables())
        if ((t.copySuffix == "_users" && CBoxAGUM->isChecked()) ||
            (t.copySuffix == "_grants" && CBoxGrantM->isChecked()))
            keep.push_back(t);
    if (!keep.empty())
        question += "\nThe copies of " + db + "'s users and permissions in tempdb are made again.";
    if (AppDialogs().MessageBox(question, "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) !=
        DialogButton::Yes) {
        if (self) SetStatus(0, "");
        return;
    }
    if (!self) return;
    if (!kills.empty()) {
        SetStatus(2, "Killing Sessions...");
        // A session gone meanwhile fails its kill; the restore goes on.
        std::optional<ClientRunResult> r = RunStep(kills, guard);
        if (!self) return;
        if (!r) return SetStatus(0, "Process Stopped");
        SetStatus(2, "");
    }
    retained_.clear();
    retainUsers_ = op == "LD" && !keep.empty();
    onlineAfterLoad_ = false;
    if (!keep.empty() && !CopyRetained(guard, keep)) return;
    if (!self) return;
    const std::vector<std::string> statement = ApplySuffix(NonBlank(EditLines(RESyntax)), suffixValue_);
    if (!suffixValue_.empty())
        for (const std::string& l : statement) AddGridRow(l);
    gridRowBase_ = SG1->Grid().RowCount() - 1;
    StartClientRun(statement, std::move(guard));
}

bool TFBackupLoad::CopyRetained(RunGuard& guard, const std::vector<RetainedTable>& tables) {
    const std::string db = runDatabase_;
    QPointer<TFBackupLoad> self(this);
    retained_.clear();
    for (const RetainedTable& t : tables) {
        Log(DateTimeToStr(Now()) + ": Copying " + db + ".." + t.source);
        std::optional<ClientRunResult> r = RunStep(CopyTableScript(db, t), guard);
        if (!self) return false;
        if (!r) {
            SetStatus(0, "Process Stopped");
            return false;
        }
        if (!StepOk(r, "The copy of " + t.source)) {
            retained_.clear();
            if (AppDialogs().MessageBox(
                    "The users and grants of " + db + " could not be copied. Load without keeping them?",
                    "Confirm", dlg::kYesNo, MsgDlgType::Warning) != DialogButton::Yes) {
                if (self) SetStatus(0, "Process Stopped");
                return false;
            }
            return static_cast<bool>(self);
        }
        retained_.push_back(t);
    }
    return true;
}

void TFBackupLoad::StartClientRun(const std::vector<std::string>& lines, RunGuard&& guard) {
    const std::optional<ClientScriptRequest> request = StepRequest(lines);
    if (!request) return;
    const std::string dir = Dir();
    FinalWork work = [req = *request, dir](const std::atomic<bool>* stop) {
        ClientRunOptions options;
        options.workDir = dir;
        // A dump can take hours: no bound.
        options.timeout = std::chrono::milliseconds(0);
        options.cancel = stop;
        return RunClientScript(req, options);
    };
    // The log keeps the client's command line as run (its password goes on standard input).
    StartFinalRun(lines, std::move(guard), work, request->login.program,
                  request->login.kind == ClientKind::SqlServer
                      ? CommandLineText(ClientScriptInvocation(*request))
                      : std::string());
}

void TFBackupLoad::StartFinalRun(const std::vector<std::string>& lines, RunGuard&& guard, FinalWork work,
                                 const std::string& tool, const std::string& commandLine) {
    sentLines_ = lines;
    const std::string logName = SafeFileComponent(runName_);
    if (!logName.empty()) {
        std::vector<std::string> masked;
        for (const std::string& l : lines) masked.push_back(Mask(l));
        if (!commandLine.empty()) masked.push_back(Mask(commandLine));
        WriteTextLines(InDir(logName + ".log9"), masked);
    }
    auto state = std::make_shared<FinalRun>();
    state->receiver = receiver_;
    state->tool = tool;
    final_ = state;
    runGuard_ = std::move(guard);
    runGuard_.OnAbandon([state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->receiver = nullptr;
        state->stop = true;
    });
    // The tail must not read the last step's answer before the client replaces it.
    DeleteFileIfExists(InDir(WorkOutFile()));
    tail_.Reset(InDir(WorkOutFile()));
    ProgressBar1->setMaximum(
        static_cast<int>(std::min<long long>(sizeEstimate_ > 0 ? sizeEstimate_ : 100, INT32_MAX)));
    ProgressBar1->setValue(0);
    toolProgress_ = 0;
    monitorState_ = 1;
    Timer25->start();
    StartWorkerThread([this, state, work]() {
        ClientRunResult result = work(&state->stop);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->result = std::move(result);
        state->done = true;
        // `this` is only carried: the call runs while the receiver, a child of the window, exists.
        if (state->receiver)
            QMetaObject::invokeMethod(
                state->receiver,
                [this, state] {
                    if (state == final_) FinalRunReturned();
                },
                Qt::QueuedConnection);
    });
}

void TFBackupLoad::FinalRunReturned() {
    if (!final_ || monitorState_ != 1) return;
    const ClientRunResult& r = final_->result;
    const bool killed =
        r.cancelled || final_->stop || r.status.message().find("ended abnormally") != std::string::npos;
    if (killed) {
        std::vector<std::string> rest;
        tail_.Poll(rest, true);
        for (const std::string& l : rest) {
            Log(l);
            AddGridRow(l);
        }
        if (!ClosePending()) Message("Process Killed.....");
        EndRun("Process Killed.....", false);
    } else if (!r.status.ok()) {
        const std::string tool = final_->tool.substr(final_->tool.find_last_of('/') + 1);
        Log("no output from " + tool + ": " + r.status.message());
        AddGridRow("no output from " + tool);
        Message("no output from " + tool + ":\n" + r.status.message());
        EndRun("Process Failed", false);
    }
    // A normal end is noticed by the next tick.
}

void TFBackupLoad::Timer25Timer() {
    if (monitorState_ != 1 || !final_) return;
    Timer25->stop();
    const long long elapsed = NowSeconds() - runStart_;
    SetStatus(1, "Duration: " + DurationText(elapsed));
    const bool done = final_->done.load();
    std::vector<std::string> lines;
    tail_.Poll(lines, done);
    const std::optional<ClientKind> kind = ClientKindFromType(serverKind_);
    const std::vector<ErrorRule> rules = BackupErrorRules(kind ? *kind : ClientKind::Sybase);
    for (const std::string& line : lines) {
        Log(line);
        AddGridRow(line);
        ++shownLines_;
        if (const auto kb = AseProgressKb(line, runDatabase_))
            ProgressBar1->setValue(static_cast<int>(std::min<long long>(*kb, ProgressBar1->maximum())));
        if (OracleTableLine(line))
            ProgressBar1->setValue(std::min(++toolProgress_, ProgressBar1->maximum()));
        if (IsErrorLine(line, rules)) errorLines_.push_back(line);
        progressLines_.push_back(std::to_string(shownLines_) + "," + std::to_string(shownLines_));
    }
    if (!lines.empty()) {
        WriteProgressLog();
        SG1->SetTopRow(std::max(1, SG1->Grid().RowCount() - 5));
    }
    if (!done) {
        Timer25->start();
        return;
    }
    const ClientRunResult& r = final_->result;
    if (r.cancelled || final_->stop || !r.status.ok()) {
        FinalRunReturned();
        return;
    }
    for (const std::string& e : r.errorLines)
        if (std::find(errorLines_.begin(), errorLines_.end(), e) == errorLines_.end())
            errorLines_.push_back(e);
    if (!errorLines_.empty()) {
        Log("Errors:");
        for (const std::string& e : errorLines_) {
            Log(e);
            if (std::find(lines.begin(), lines.end(), e) == lines.end()) AddGridRow(e);
        }
        Message("The run reported errors:\n" + errorLines_.front());
        EndRun("Process Failed", true);
        return;
    }
    ProgressBar1->setValue(ProgressBar1->maximum());
    QPointer<TFBackupLoad> self(this);
    if (!FinishLoad(runGuard_)) return;
    if (!self) return;
    EndRun("Process Complete", true);
}

void TFBackupLoad::WriteProgressLog() {
    std::vector<std::string> out;
    for (const std::string& l : sentLines_) out.push_back(Mask(l));
    out.insert(out.end(), progressLines_.begin(), progressLines_.end());
    WriteTextLines(InDir("bnr.log"), out);
}

bool TFBackupLoad::FinishLoad(RunGuard& guard) {
    if (runOperation_ != "LD" || (serverKind_ != "SYB" && serverKind_ != "SQL")) return true;
    const ClientKind kind = serverKind_ == "SQL" ? ClientKind::SqlServer : ClientKind::Sybase;
    QPointer<TFBackupLoad> self(this);
    std::string failedAt;
    if (onlineAfterLoad_) {
        SetStatus(2, "Bringing Database Online");
        AddGridRow("----- Bringing Database Online");
        const std::optional<ClientRunResult> r = RunStep(OnlineDatabaseScript(runDatabase_), guard);
        if (!self) return false;
        if (!r || !StepOk(r, "online database"))
            failedAt = "online database";
        else
            for (const std::string& l : r->lines) AddGridRow(l);
    }
    if (failedAt.empty() && !retained_.empty()) failedAt = RestoreRetained(guard, kind, retained_);
    if (!self) return false;
    SetStatus(2, "");
    if (failedAt.empty()) return true;
    EndRun("Epilogue failed at " + failedAt, true);
    return false;
}

std::string TFBackupLoad::RestoreRetained(RunGuard& guard, ClientKind kind,
                                          const std::vector<RetainedTable>& tables) {
    const std::string db = runDatabase_;
    QPointer<TFBackupLoad> self(this);
    std::string failedAt;
    const auto run = [&](const std::vector<std::string>& sql, const std::string& what,
                         const std::string& status) -> std::optional<ClientRunResult> {
        SetStatus(2, status);
        AddGridRow("----- " + status);
        std::optional<ClientRunResult> r = RunStep(sql, guard);
        if (!self) return std::nullopt;
        if (!r || !StepOk(r, what)) {
            if (failedAt.empty()) failedAt = what;
            return std::nullopt;
        }
        for (const std::string& l : r->lines) {
            AddGridRow(l);
            Log(l);
        }
        return r;
    };
    std::string oldValue;
    if (const auto r = run(AllowUpdatesQuery(kind), "allow updates", "Reading allow updates")) {
        const auto rows = Rows(*r);
        if (!rows.empty() && !rows[0].empty() && SizeEstimateOf(rows[0][0], false))
            oldValue = rows[0][0];
        else
            failedAt = "allow updates";
    }
    if (!self) return failedAt;
    if (!failedAt.empty() || !run(AllowUpdatesScript("1", kind), "allow updates", "Allowing updates"))
        return self ? failedAt : "";
    for (const RetainedTable& t : tables) {
        const auto exists =
            run(CopyExistsQuery(db, t), "copy of " + t.source, "Checking " + RetainedCopyName(db, t));
        if (!self) return failedAt;
        if (!exists) break;
        const auto rows = Rows(*exists);
        if (rows.empty() || rows[0].empty() || Trim(rows[0][0]) != "1") {
            failedAt = "copy of " + t.source + " (tempdb.." + RetainedCopyName(db, t) + " is missing)";
            break;
        }
        if (!run(RestoreTableScript(db, t), "restore of " + t.source, "Restoring " + t.source)) break;
    }
    if (!self) return failedAt;
    // Back as it was, failures included.
    const std::string restoreFailed = failedAt;
    failedAt.clear();
    run(AllowUpdatesScript(oldValue, kind), "allow updates", "Setting allow updates back");
    if (!self) return restoreFailed;
    if (!restoreFailed.empty()) return restoreFailed;
    if (!failedAt.empty()) return failedAt;
    // The copies go only once they are back, so a failed step can be put right from them.
    for (const RetainedTable& t : tables) {
        if (!run(DropCopyScript(db, t), "drop of " + RetainedCopyName(db, t),
                 "Dropping " + RetainedCopyName(db, t)))
            break;
        if (!self) return failedAt;
    }
    if (failedAt.empty()) AddGridRow("----- Restored Aliases/Groups/Users/Permissions");
    return failedAt;
}

void TFBackupLoad::EndRun(const std::string& status, bool history) {
    monitorState_ = 2;
    Timer25->stop();
    SetStatus(0, status);
    const std::string logName = SafeFileComponent(runName_);
    if (!logName.empty()) {
        std::vector<std::string> masked;
        for (const std::string& l : runLog_) masked.push_back(Mask(l));
        WriteTextLines(InDir(logName + ".log"), masked);
    }
    if (history) {
        HistoryEntry e{runOperation_,
                       Session().Server,
                       runName_,
                       runDatabase_,
                       DurationText(NowSeconds() - runStart_),
                       DateTimeToStr(Now())};
        if (Status st = AppendHistoryLine(InDir("dlhist.dat"), e); !st) Message(st.message());
    }
    SBRun->setEnabled(true);
    final_.reset();
    runGuard_.Release();
}

void TFBackupLoad::SBHistClick() {
    if (!loaded_) return;
    const bool show = S(SBHist->text()) == "History";
    SBHist->setText(show ? "Clear" : "History");
    std::vector<std::string> lines;
    if (Status st = ReadHistoryFile(InDir("dlhist.dat"), lines); !st) return Message(st.message());
    HistoryEntry of{operationCode_, Session().Server, loaded_->name, loaded_->dbname, "", ""};
    std::vector<HistoryEntry> mine;
    std::vector<std::string> others;
    SplitHistory(lines, of, &mine, &others);
    ShowGrid(true);
    SBRun->setEnabled(false);
    StringGrid& g = SG1->Grid();
    g.Clear();
    g.SetColCount(3);
    g.SetRowCount(2);
    g.SetRows(0, {"Sr#", "Duration(HH:MM:SS)", "Date"});
    int row = 1;
    for (const HistoryEntry& e : mine) {
        g.SetRowCount(row + 1);
        g.SetRows(row, {std::to_string(row), e.duration, e.when});
        ++row;
    }
    if (show) return;
    if (AppDialogs().MessageBox("Are you sure, Clear History ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) == DialogButton::Yes) {
        if (Status st = WriteHistoryFile(InDir("dlhist.dat"), others); !st) Message(st.message());
        g.SetRowCount(2);
        g.ClearRow(1);
    }
}

void TFBackupLoad::SBCancelClick() {
    // During a run the close asks whether to stop it.
    CloseFrame();
}

void TFBackupLoad::SBHelpClick() {
    if (!FData || !FParams) return;
    StringList scratch;
    if (Status st = RequestHelpTopic(*FData, scratch, Dir(), "DBMS", "BackupRestore"); !st)
        Message(st.message());
}

void TFBackupLoad::EPassDblClick() {
    EPass->setEchoMode(EPass->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

bool TFBackupLoad::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EPass && event->type() == QEvent::MouseButtonDblClick) {
        EPassDblClick();
        return true;
    }
    return ModuleWindow::eventFilter(watched, event);
}

void TFBackupLoad::closeEvent(QCloseEvent* event) {
    if (CloseWaitsForRun(event)) return;
    Timer25->stop();
    ModuleWindow::closeEvent(event);
}

ModuleWindow* CreateBackupLoad(const std::string& key) { return new TFBackupLoad(key); }
