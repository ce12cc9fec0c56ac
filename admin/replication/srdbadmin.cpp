#include "admin/replication/srdbadmin.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "admin/common/adminwidgets.h"
#include "common/session/datasourcelookup.h"
#include "common/session/rssdlookup.h"
#include "common/session/sessionrecord.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

TFSRDBAdmin* FSRDBAdmin = nullptr;

namespace {

const char* const kAllTables = "All_Tables_Marked_For_Replication";

using adminui::Items;
using adminui::Named;
using adminui::Q;
using adminui::S;
using adminui::Text;
using adminui::Uncheck;

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    return Named(new QRadioButton(caption, parent), name);
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    return Named(new QCheckBox(caption, parent), name);
}

DropDownComboBox* Combo(QWidget* parent, const char* name) {
    auto* b = Named(new DropDownComboBox(parent), name);
    b->setEditable(true);
    b->setInsertPolicy(QComboBox::NoInsert);
    b->setMinimumWidth(160);
    return b;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = Named(new QPushButton(caption, parent), name);
    b->setFlat(true);
    return b;
}

void SetText(QComboBox* box, const std::string& text) {
    const QSignalBlocker block(box);
    box->setEditText(Q(text));
}

std::vector<std::string> Entries(const QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(S(list->item(i)->text()));
    return out;
}

// A sorted box's items: case ignored, as the form library sorted them.
std::vector<std::string> SortedItems(std::vector<std::string> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return items;
}

}  // namespace

TFSRDBAdmin::TFSRDBAdmin(const std::string& key, QWidget* parent)
    : AdminFormPattern("SRDBAdmin", key, parent) {
    setObjectName("FSRDBAdmin");
    setWindowTitle(Q(key));
    // The top bar holds Run, Cancel and Help; the list buttons of the other administration windows
    // have no use here.
    SBGet->hide();
    SBOK->hide();
    LRowCount->hide();
    SBRun = Named(new QPushButton("Run", Panel1), "SBRun");
    SBRun->setFixedSize(60, 25);
    SBRun->setFlat(true);
    auto* bar = static_cast<QHBoxLayout*>(Panel1->layout());
    bar->insertWidget(2, SBRun);
    // The hidden count label held the bar's stretch: the buttons stay together on the left.
    bar->addStretch(1);
    SBCancel->setFixedSize(60, 25);
    SBHelp->setFixedSize(60, 25);

    Panel2 = Named(new QWidget(this), "Panel2");
    auto* p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(0, 0, 0, 0);
    Splitter1 = Named(new QSplitter(Qt::Horizontal, Panel2), "Splitter1");
    Splitter1->setHandleWidth(3);
    Panel3 = Named(new QWidget(Splitter1), "Panel3");
    auto* p3 = new QVBoxLayout(Panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    PageControl1 = Named(new QTabWidget(Panel3), "PageControl1");
    p3->addWidget(PageControl1);
    DatabaseRepDef = BuildDatabasePage();
    ReplicationDefinition = BuildRepDefPage();
    Subscription = BuildSubscriptionPage();
    PageControl1->addTab(DatabaseRepDef, "DatabaseRepDef");
    PageControl1->addTab(ReplicationDefinition, "ReplicationDefinition");
    PageControl1->addTab(Subscription, "Subscription");
    RichEdit1 = Named(new QPlainTextEdit(Splitter1), "RichEdit1");
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSize(10);
    RichEdit1->setFont(courier);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setTabStopDistance(8 * QFontMetrics(courier).horizontalAdvance(' '));
    Splitter1->addWidget(Panel3);
    Splitter1->addWidget(RichEdit1);
    Splitter1->setSizes({768, 400});
    p2->addWidget(Splitter1);
    SetBody(Panel2);
    PageControl1->setCurrentWidget(Subscription);
    connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this](int i) { PageChanged(i); }));
    connect(SBRun, &QPushButton::clicked, this, Guarded(this, &TFSRDBAdmin::SBRunClick));
    runControls_ = {SBRun,        SBDGenSyntax, SBDPopulate,  SBRGenSyntax, SBSGenSyntax,
                    CBDName,      CBDPServer,   CBDPDatabase, CBRName,      CBRPServer,
                    CBRPDatabase, CBROwner,     CBRTable,     CBSName,      CBSRDName,
                    CBSPServer,   CBSPDatabase, CBSRServer,   CBSRDatabase};
    FSRDBAdmin = this;
}

TFSRDBAdmin::~TFSRDBAdmin() {
    if (FSRDBAdmin == this) FSRDBAdmin = nullptr;
}

ModuleWindow* CreateSRDBAdmin(const std::string& key) { return new TFSRDBAdmin(key); }

QWidget* TFSRDBAdmin::BuildDatabasePage() {
    auto* page = new QWidget;
    page->setObjectName("DatabaseRepDef");
    auto* layout = new QHBoxLayout(page);
    auto* params = new QGroupBox("Parameters", page);
    auto* form = new QVBoxLayout(params);
    auto* boxes = new QFormLayout;
    CBDName = Combo(params, "CBDName");
    CBDPServer = Combo(params, "CBDPServer");
    CBDPDatabase = Combo(params, "CBDPDatabase");
    boxes->addRow("Name", CBDName);
    boxes->addRow("Primary Server", CBDPServer);
    boxes->addRow("Primary Database", CBDPDatabase);
    form->addLayout(boxes);
    auto* replicate = Named(new QGroupBox(" Replicate ", params), "GroupBox2");
    auto* grid = new QGridLayout(replicate);
    CBoxFunctions = Check(replicate, "CBoxFunctions", "Functions");
    CBoxSysProcs = Check(replicate, "CBoxSysProcs", "System Procedures");
    CBoxTransactions = Check(replicate, "CBoxTransactions", "Transactions");
    CBoxTables = Check(replicate, "CBoxTables", "Tables");
    CBoxDDL = Check(replicate, "CBoxDDL", "DDL");
    LFunctions = Named(new QLabel(replicate), "LFunctions");
    LSysProcs = Named(new QLabel(replicate), "LSysProcs");
    LTransactions = Named(new QLabel(replicate), "LTransactions");
    LTables = Named(new QLabel(replicate), "LTables");
    int row = 0;
    for (auto [box, label] : {std::pair<QCheckBox*, QLabel*>{CBoxFunctions, LFunctions},
                              {CBoxSysProcs, LSysProcs},
                              {CBoxTransactions, LTransactions},
                              {CBoxTables, LTables}}) {
        grid->addWidget(box, row, 0);
        grid->addWidget(label, row++, 1);
        label->hide();
    }
    grid->addWidget(CBoxDDL, row, 0);
    form->addWidget(replicate);
    auto* option = Named(new QGroupBox("Option", params), "GroupBox3");
    auto* ol = new QHBoxLayout(option);
    RBDCreate = Radio(option, "RBDCreate", "Create");
    RBDAlter = Radio(option, "RBDAlter", "Alter");
    RBDDrop = Radio(option, "RBDDrop", "Drop");
    for (QRadioButton* b : {RBDCreate, RBDAlter, RBDDrop}) ol->addWidget(b);
    form->addWidget(option);
    SBDPopulate = Button(params, "SBDPopulate", "Populate SourceList");
    SBDGenSyntax = Button(params, "SBDGenSyntax", "GenerateSyntax");
    form->addWidget(SBDPopulate);
    form->addWidget(SBDGenSyntax);
    form->addStretch(1);
    layout->addWidget(params);
    auto* area = new QGroupBox("Selection Area", page);
    auto* al = new QVBoxLayout(area);
    al->addWidget(Named(new QLabel("SourceList                SelectionList", area), "Label4"));
    auto* split = Named(new QSplitter(Qt::Horizontal, area), "Splitter2");
    ListBox1 = Named(new QListWidget(split), "ListBox1");
    ListBox2 = Named(new QListWidget(split), "ListBox2");
    al->addWidget(split, 1);
    layout->addWidget(area, 1);

    CBDName->OnDropDown = [this] { RunGuarded([this] { CBDNameDropDown(); }); };
    CBDPServer->OnDropDown = [this] { RunGuarded([this] { CBDPServerDropDown(); }); };
    CBDPDatabase->OnDropDown = [this] { RunGuarded([this] { CBDPDatabaseDropDown(); }); };
    CBDName->installEventFilter(this);
    connect(SBDPopulate, &QPushButton::clicked, this, Guarded(this, &TFSRDBAdmin::SBDPopulateClick));
    connect(SBDGenSyntax, &QPushButton::clicked, this, Guarded(this, &TFSRDBAdmin::SBDGenSyntaxClick));
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox1DblClick(); }));
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox2DblClick(); }));
    return page;
}

QWidget* TFSRDBAdmin::BuildRepDefPage() {
    auto* page = new QWidget;
    page->setObjectName("ReplicationDefinition");
    auto* layout = new QVBoxLayout(page);
    auto* params = new QGroupBox("Parameters", page);
    auto* pl = new QGridLayout(params);
    CBRName = Combo(params, "CBRName");
    CBRPServer = Combo(params, "CBRPServer");
    CBRPDatabase = Combo(params, "CBRPDatabase");
    CBROwner = Combo(params, "CBROwner");
    CBRTable = Combo(params, "CBRTable");
    ERROwner = Named(new QLineEdit(params), "ERROwner");
    ERRTable = Named(new QLineEdit(params), "ERRTable");
    auto red = [params](const char* text) {
        auto* l = new QLabel(text, params);
        l->setStyleSheet("color: red");
        return l;
    };
    pl->addWidget(new QLabel("Name", params), 0, 0);
    pl->addWidget(CBRName, 0, 1);
    pl->addWidget(new QLabel("Primary Server", params), 0, 2);
    pl->addWidget(CBRPServer, 0, 3);
    pl->addWidget(new QLabel("Primary Database", params), 1, 0);
    pl->addWidget(CBRPDatabase, 1, 1);
    pl->addWidget(new QLabel("Owner", params), 1, 2);
    pl->addWidget(CBROwner, 1, 3);
    pl->addWidget(new QLabel("Table", params), 2, 0);
    pl->addWidget(CBRTable, 2, 1);
    pl->addWidget(red("Replicate Owner"), 2, 2);
    pl->addWidget(ERROwner, 2, 3);
    pl->addWidget(red("Replicate Table name"), 3, 0);
    pl->addWidget(ERRTable, 3, 1);
    layout->addWidget(params);

    auto* options = Named(new QGroupBox("Options", page), "GroupBox5");
    auto* ol = new QHBoxLayout(options);
    auto* standby = new QGroupBox("Send StandBy Columns", options);
    auto* sl = new QHBoxLayout(standby);
    RBRSSAll = Radio(standby, "RBRSSAll", "All");
    RBRSSRepDef = Radio(standby, "RBRSSRepDef", "RepDef ");
    sl->addWidget(RBRSSAll);
    sl->addWidget(RBRSSRepDef);
    auto* columns = new QGroupBox("Replicate Columns", options);
    auto* cl = new QHBoxLayout(columns);
    RBRRMinimal = Radio(columns, "RBRRMinimal", "Minimal");
    RBRRAll = Radio(columns, "RBRRAll", "All");
    cl->addWidget(RBRRMinimal);
    cl->addWidget(RBRRAll);
    auto* what = new QGroupBox("What ", options);
    auto* wl = new QHBoxLayout(what);
    RBRCreate = Radio(what, "RBRCreate", "Create");
    RBRAlter = Radio(what, "RBRAlter", "Alter");
    RBRDrop = Radio(what, "RBRDrop", "Drop");
    for (QRadioButton* b : {RBRCreate, RBRAlter, RBRDrop}) wl->addWidget(b);
    // Flat boxes with thin margins: the selection grid below keeps the height for its rows.
    for (QGroupBox* box : {standby, columns, what}) {
        box->setFlat(true);
        box->layout()->setContentsMargins(4, 0, 4, 0);
    }
    ol->setContentsMargins(6, 2, 6, 2);
    pl->setVerticalSpacing(2);
    ol->addWidget(standby);
    ol->addWidget(columns);
    ol->addWidget(what);
    LRSuffix = Named(new QLabel("Suffix", options), "LRSuffix");
    ERSuffix = Named(new QLineEdit("_RDef", options), "ERSuffix");
    ERSuffix->setMaximumWidth(80);
    LRSuffix->hide();
    ERSuffix->hide();
    ol->addWidget(LRSuffix);
    ol->addWidget(ERSuffix);
    SBRGenSyntax = Button(options, "SBRGenSyntax", "Generate Syntax");
    ol->addWidget(SBRGenSyntax);
    layout->addWidget(options);

    auto* area = new QGroupBox("Selection Area", page);
    auto* al = new QVBoxLayout(area);
    RSG1 = Named(new StringGridView(area), "RSG1");
    RSG1->SetEditing(true);
    RSG1->Grid().SetDefaultRowHeight(21);
    al->addWidget(RSG1);
    layout->addWidget(area, 1);
    WriteGrid(EmptyRepDefGrid());

    CBRName->OnDropDown = [this] { RunGuarded([this] { CBRNameDropDown(); }); };
    CBRPServer->OnDropDown = [this] { RunGuarded([this] { CBRPServerDropDown(); }); };
    CBRPDatabase->OnDropDown = [this] { RunGuarded([this] { CBRPDatabaseDropDown(); }); };
    CBRTable->OnDropDown = [this] { RunGuarded([this] { CBRTableDropDown(); }); };
    CBRName->installEventFilter(this);
    // A pick, not every keystroke, empties the pane: typing must not lose the generated commands.
    connect(CBRPServer, &QComboBox::activated, this, Guarded([this](int) { CBRPServerChange(); }));
    connect(CBRPDatabase, &QComboBox::activated, this, Guarded([this](int) { RequestOwnerLoad(); }));
    connect(CBRPDatabase->lineEdit(), &QLineEdit::textEdited, this,
            Guarded([this](const QString&) { RequestOwnerLoad(); }));
    connect(CBRTable, &QComboBox::activated, this, Guarded([this](int) { RequestTableLoad(); }));
    connect(CBRTable->lineEdit(), &QLineEdit::textEdited, this,
            Guarded([this](const QString&) { RequestTableLoad(); }));
    connect(SBRGenSyntax, &QPushButton::clicked, this, Guarded(this, &TFSRDBAdmin::SBRGenSyntaxClick));
    return page;
}

QWidget* TFSRDBAdmin::BuildSubscriptionPage() {
    auto* page = new QWidget;
    page->setObjectName("Subscription");
    auto* layout = new QVBoxLayout(page);
    auto* params = new QGroupBox("Parameters", page);
    auto* pl = new QVBoxLayout(params);
    auto* kind = new QGroupBox("Subscription For", params);
    auto* kl = new QHBoxLayout(kind);
    RBSRepDef = Radio(kind, "RBSRepDef", "Replication Definition");
    RBSDBRepDef = Radio(kind, "RBSDBRepDef", "Database RepDef");
    RBSPublication = Radio(kind, "RBSPublication", "Publication");
    for (QRadioButton* b : {RBSRepDef, RBSDBRepDef, RBSPublication}) kl->addWidget(b);
    RBSRepDef->setChecked(true);
    pl->addWidget(kind);
    auto* boxes = new QGridLayout;
    CBSName = Combo(params, "CBSName");
    CBSRDName = Combo(params, "CBSRDName");
    CBSPServer = Combo(params, "CBSPServer");
    CBSPDatabase = Combo(params, "CBSPDatabase");
    CBSRServer = Combo(params, "CBSRServer");
    CBSRDatabase = Combo(params, "CBSRDatabase");
    Label16 = Named(new QLabel("Primary Server", params), "Label16");
    Label17 = Named(new QLabel("Primary Database", params), "Label17");
    boxes->addWidget(new QLabel("Name", params), 0, 0);
    boxes->addWidget(CBSName, 0, 1);
    boxes->addWidget(new QLabel("RepDef Name", params), 0, 2);
    boxes->addWidget(CBSRDName, 0, 3);
    boxes->addWidget(Label16, 1, 0);
    boxes->addWidget(CBSPServer, 1, 1);
    boxes->addWidget(Label17, 1, 2);
    boxes->addWidget(CBSPDatabase, 1, 3);
    boxes->addWidget(new QLabel("Replicate Server", params), 2, 0);
    boxes->addWidget(CBSRServer, 2, 1);
    boxes->addWidget(new QLabel("Replicate Database", params), 2, 2);
    boxes->addWidget(CBSRDatabase, 2, 3);
    pl->addLayout(boxes);
    auto* groups = new QHBoxLayout;
    GBTTable = Named(new QGroupBox("Options", params), "GBTTable");
    CheckBox1 = Check(GBTTable, "CheckBox1", "subscribe to truncate table");
    (new QVBoxLayout(GBTTable))->addWidget(CheckBox1);
    GBMaterialization = Named(new QGroupBox("Materialization", params), "GBMaterialization");
    auto* ml = new QVBoxLayout(GBMaterialization);
    RBWOHoldlock = Radio(GBMaterialization, "RBWOHoldlock", "WithOut Holdlock");
    RBIncreamentally = Radio(GBMaterialization, "RBIncreamentally", "Increamentally");
    RBWOMaterialization = Radio(GBMaterialization, "RBWOMaterialization", "WithOut Materialization");
    for (QRadioButton* b : {RBWOHoldlock, RBIncreamentally, RBWOMaterialization}) ml->addWidget(b);
    RBWOMaterialization->setChecked(true);
    GBSDrop = Named(new QGroupBox("Drop", params), "GBSDrop");
    auto* dl = new QVBoxLayout(GBSDrop);
    RBSWOPurge = Radio(GBSDrop, "RBSWOPurge", "Without Purge");
    RBSWPurge = Radio(GBSDrop, "RBSWPurge", "With Purge");
    dl->addWidget(RBSWOPurge);
    dl->addWidget(RBSWPurge);
    RBSWOPurge->setChecked(true);
    GBSDrop->hide();
    auto* waht = new QGroupBox("Waht", params);
    auto* wl = new QVBoxLayout(waht);
    RBSCreate = Radio(waht, "RBSCreate", "Create");
    RBSDrop = Radio(waht, "RBSDrop", "Drop");
    RBSDefine = Radio(waht, "RBSDefine", "Define");
    for (QRadioButton* b : {RBSCreate, RBSDrop, RBSDefine}) wl->addWidget(b);
    for (QWidget* w : std::initializer_list<QWidget*>{GBTTable, GBMaterialization, GBSDrop, waht})
        groups->addWidget(w);
    pl->addLayout(groups);
    auto* bottom = new QHBoxLayout;
    LSSuffix = Named(new QLabel("Suffix", params), "LSSuffix");
    ESSuffix = Named(new QLineEdit("_Sub", params), "ESSuffix");
    ESSuffix->setMaximumWidth(80);
    LSSuffix->hide();
    ESSuffix->hide();
    SBSGenSyntax = Button(params, "SBSGenSyntax", "Generate Syntax");
    bottom->addWidget(LSSuffix);
    bottom->addWidget(ESSuffix);
    bottom->addStretch(1);
    bottom->addWidget(SBSGenSyntax);
    pl->addLayout(bottom);
    layout->addWidget(params);
    layout->addStretch(1);

    CBSName->OnDropDown = [this] { RunGuarded([this] { CBSNameDropDown(); }); };
    CBSRDName->OnDropDown = [this] { RunGuarded([this] { CBSRDNameDropDown(); }); };
    CBSPServer->OnDropDown = [this] { RunGuarded([this] { CBSPServerDropDown(); }); };
    CBSRServer->OnDropDown = [this] { RunGuarded([this] { CBSRServerDropDown(); }); };
    CBSPDatabase->OnDropDown = [this] { RunGuarded([this] { CBSPDatabaseDropDown(); }); };
    CBSRDatabase->OnDropDown = [this] { RunGuarded([this] { CBSRDatabaseDropDown(); }); };
    CBSName->installEventFilter(this);
    connect(CBSRDName, &QComboBox::activated, this, Guarded([this](int) { CBSRDNameChange(); }));
    connect(CBSRDName->lineEdit(), &QLineEdit::textEdited, this,
            Guarded([this](const QString&) { CBSRDNameChange(); }));
    connect(RBSRepDef, &QRadioButton::clicked, this, Guarded(this, &TFSRDBAdmin::RBSRepDefClick));
    connect(RBSDBRepDef, &QRadioButton::clicked, this, Guarded(this, &TFSRDBAdmin::RBSDBRepDefClick));
    connect(RBSPublication, &QRadioButton::clicked, this, Guarded(this, &TFSRDBAdmin::RBSPublicationClick));
    connect(RBSCreate, &QRadioButton::clicked, this, Guarded(this, &TFSRDBAdmin::RBSCreateClick));
    connect(RBSDefine, &QRadioButton::clicked, this, Guarded(this, &TFSRDBAdmin::RBSDefineClick));
    connect(RBSDrop, &QRadioButton::clicked, this, Guarded(this, &TFSRDBAdmin::RBSDropClick));
    connect(SBSGenSyntax, &QPushButton::clicked, this, Guarded(this, &TFSRDBAdmin::SBSGenSyntaxClick));
    return page;
}

// --- frame --------------------------------------------------------------------------------------

void TFSRDBAdmin::showEvent(QShowEvent* event) {
    AdminFormPattern::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
    PageChanged(PageControl1->currentIndex());
}

void TFSRDBAdmin::FormShow() { RichEdit1->clear(); }

void TFSRDBAdmin::PageChanged(int index) {
    QWidget* page = PageControl1->widget(index);
    if (page == DatabaseRepDef) DatabaseRepDefShow();
    if (page == ReplicationDefinition) ReplicationDefinitionShow();
    if (page == Subscription) SubscriptionShow();
}

bool TFSRDBAdmin::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a name box reads the name; a popup or another window taking the focus, or the
    // disabling of the controls for a run, is no leaving of the box.
    const bool left = event->type() == QEvent::FocusOut &&
                      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
                      static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason;
    if (left && !runActive_ && !closing_ && isVisible()) {
        if (watched == CBDName) RunGuarded([this] { CBDNameExit(); });
        if (watched == CBRName) RunGuarded([this] { CBRNameExit(); });
        if (watched == CBSName) RunGuarded([this] { CBSNameExit(); });
    }
    return AdminFormPattern::eventFilter(watched, event);
}

void TFSRDBAdmin::closeEvent(QCloseEvent* event) {
    AdminFormPattern::closeEvent(event);
    // Focus leaving a name box while the window goes reads nothing.
    closing_ = event->isAccepted();
}

void TFSRDBAdmin::SetRunControlsEnabled(bool on) {
    for (QWidget* w : runControls_) w->setEnabled(on);
}

bool TFSRDBAdmin::RunClientScript(RsRunTarget target, bool headings, bool report) {
    RsRunRequest r;
    r.isql = FData ? FData->IsqlSlot : std::string();
    r.target = target;
    r.login = target == RsRunTarget::RepServer ? RepServer : target == RsRunTarget::Rssd ? Rssd : Primary;
    r.database = target == RsRunTarget::Rssd ? RssdDatabase : PrimaryDatabase;
    r.headings = headings;
    r.statements = ScriptList;
    r.scriptFile = WorkSqlFile();
    r.outputFile = WorkOutFile();
    r.keepFiles = FData && FData->DebugOn();
    ClientRunOptions options;
    options.workDir = FData ? FData->InstallDirSlot : std::string();
    SetBusyAnimation("E");
    runActive_ = true;
    SetRunControlsEnabled(false);
    std::optional<RsRunOutcome> ran = RunAway([r, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        return RunRsClient(r, o);
    });
    SetRunControlsEnabled(true);
    runActive_ = false;
    SetBusyAnimation("D");
    if (!ran) {
        ran = RsRunOutcome{};
        ran->message = "Cancelled";
        ran->cancelled = true;
    }
    // A stopped read answered nothing: what depends on it does not go on.
    if (ran->cancelled) {
        ran->error = true;
        ran->ok = false;
        ran->message = "Cancelled";
        ran->lines.clear();
        ran->answer = {};
    }
    last_ = std::move(*ran);
    OutputList = last_.lines;
    OutputRows = last_.answer.rows;
    // A close waits for this run: nothing more is loaded or shown.
    if (ClosePending() || ModuleWindowsClosing()) return false;
    if ((tablePending_ || ownersPending_) && !loadScheduled_) {
        loadScheduled_ = true;
        QTimer::singleShot(0, this, Guarded([this] { LoadPending(); }));
    }
    if (!last_.error) return true;
    if (last_.cancelled) {
        // The user stopped it: a line in the pane, no box.
        REMesg.Add("Error:" + ResultStamp() + ": Cancelled");
        return false;
    }
    if (report) {
        std::string text = last_.message;
        for (const std::string& l : last_.errorLines) text += (text.empty() ? "" : "\n") + l;
        AppDialogs().ShowMessage(text);
    }
    return false;
}

bool TFSRDBAdmin::LocateRssd() {
    ReloadSession();
    RepServer = {Session().Server, Session().Login, Session().Password};
    ScriptList = {kRssdNameCommand};
    if (!RunClientScript(RsRunTarget::RepServer, false)) {
        Rssd = {};
        RssdDatabase.clear();
        return false;
    }
    const StringList dataSrc = FParams ? FParams->MDataSrc : StringList();
    const RssdLogin found = ReadRssdLogin(OutputList, dataSrc, "", RepServer.server);
    if (!found.ok) {
        // Nothing of an earlier lookup carries over to another server.
        Rssd = {};
        RssdDatabase.clear();
        AppDialogs().ShowMessage(found.error);
        return false;
    }
    Rssd = {found.server, found.login, found.password};
    RssdDatabase = found.database;
    // The entry is registered under the name the Replication Server answered.
    const std::string answered = RsFields(OutputList.empty() ? std::string() : OutputList[0])[0];
    const RegisteredServerLookup entry = ::FindRegisteredServer(dataSrc, answered);
    if (entry.status == DataSourceLookupStatus::NoAutoConnect) AppDialogs().ShowMessage(entry.message);
    return true;
}

bool TFSRDBAdmin::FindRegisteredServer(const std::string& name) {
    const RegisteredServerLookup found =
        ::FindRegisteredServer(FParams ? FParams->MDataSrc : StringList(), name);
    Primary = {found.entry.server, found.entry.login, found.entry.password};
    if (!found.message.empty()) AppDialogs().ShowMessage(found.message);
    return found.status != DataSourceLookupStatus::NotFound;
}

void TFSRDBAdmin::AppendPane(const RsLines& lines) {
    for (const std::string& l : lines) RichEdit1->appendPlainText(Q(l));
}

void TFSRDBAdmin::FillBox(QComboBox* box, const std::vector<std::string>& items) {
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    AddItems(box, items);
    box->setEditText(text);
}

void TFSRDBAdmin::ListRegistered(QComboBox* box) {
    const StringList dataSrc = FParams ? FParams->MDataSrc : StringList();
    FillBox(box, SortedItems(ListRegisteredNames(dataSrc, "SYBASE")));
}

void TFSRDBAdmin::CheckRadio(QRadioButton* radio) {
    const bool was = radio->isChecked();
    radio->setChecked(true);
    if (was) return;
    if (radio == RBSCreate) RBSCreateClick();
    if (radio == RBSDefine) RBSDefineClick();
    if (radio == RBSDrop) RBSDropClick();
}

void TFSRDBAdmin::SBRunClick() {
    if (RunInProgress()) return;
    BusyCursorScope busy;
    const QString text = RichEdit1->toPlainText();
    if (text.isEmpty()) return;
    // The run and the readings after it are one action: a Cancel of it leaves the definitions to be
    // read again before an Alter is generated from them.
    ActionScope scope(*this);
    if (!scope) return;
    RsLines pane;
    for (const QString& l : text.split('\n')) pane.push_back(S(l));
    ReloadSession();
    RepServer = {Session().Server, Session().Login, Session().Password};
    ScriptList = UnsentScript(pane);
    bool any = false;
    for (const std::string& l : ScriptList) any = any || !Trim(l).empty();
    if (!any) {
        AppDialogs().ShowMessage("Nothing to run: the pane holds no command below the last answer");
        return;
    }
    RunClientScript(RsRunTarget::RepServer, true, false);
    if (ClosePending() || ModuleWindowsClosing()) return;
    RsLines answer = {kRsResultMarker};
    if (!last_.ok) {
        answer.push_back(last_.message);
    } else {
        const RsLines& shown = last_.answer.shown;
        answer.insert(answer.end(), shown.begin(), shown.end());
        for (const std::string& e : last_.errorLines)
            if (std::find(shown.begin(), shown.end(), Trim(e)) == shown.end()) answer.push_back(e);
    }
    // What a Generate appends later stands below this line, and a Run sends only that.
    answer.push_back(kRsResultEndMarker);
    AppendPane(answer);
    // Whatever ran, failed or was stopped, the pages compare with what the RSSD holds now: a
    // definition read before the run is read again, its boxes, marks and options with it.
    ReadSnapshotAgain(DbSnapshot, [this] {
        SetText(CBDName, DbSnapshot.Object());
        CBDNameExit();
    });
    ReadSnapshotAgain(RepSnapshot, [this] {
        SetText(CBRName, RepSnapshot.Object());
        CBRNameExit();
    });
}

// --- database replication definitions ----------------------------------------------------------

void TFSRDBAdmin::DatabaseRepDefShow() {
    for (QComboBox* b : {static_cast<QComboBox*>(CBDName), static_cast<QComboBox*>(CBDPServer),
                         static_cast<QComboBox*>(CBDPDatabase)})
        SetText(b, "");
    for (QLabel* l : {LFunctions, LTransactions, LSysProcs, LTables}) l->hide();
}

void TFSRDBAdmin::CBDNameDropDown() {
    BusyCursorScope busy;
    for (QLabel* l : {LFunctions, LTransactions, LSysProcs, LTables}) l->hide();
    if (!LocateRssd()) return;
    FillBox(CBDName, {});
    ScriptList = DbRepDefListQuery(RepServer.server);
    if (!RunClientScript(RsRunTarget::Rssd, true)) return;
    FillBox(CBDName, SortedItems(FirstFields(OutputRows, true)));
}

void TFSRDBAdmin::CBDNameExit() {
    BusyCursorScope busy;
    if (!LocateRssd()) return;
    const std::string name = Text(CBDName);
    DbSnapshot.Begin(name);
    ScriptList = DbRepDefReadQuery(RepServer.server, name);
    if (!RunClientScript(RsRunTarget::Rssd, true)) return DbSnapshot.Failed();
    DbFound = 0;
    const DbRepDefReading r = ReadDbRepDef(OutputRows);
    if (r.found) {
        DbFound = 1;
        // A second reading must not add the subsets again, nor keep marks of the first.
        ListBox2->clear();
        for (int i = 0; i < ListBox1->count(); ++i) {
            QString t = ListBox1->item(i)->text();
            while (t.startsWith("->")) t = t.mid(2);
            ListBox1->item(i)->setText(t);
        }
        SetText(CBDPServer, r.pserver);
        SetText(CBDPDatabase, r.pdatabase);
        if (r.ddl) CBoxDDL->setChecked(*r.ddl);
        QLabel* labels[] = {LFunctions, LTransactions, LSysProcs, LTables};
        QCheckBox* checks[] = {CBoxFunctions, CBoxTransactions, CBoxSysProcs, CBoxTables};
        for (int i = 0; i < 4; ++i) {
            labels[i]->show();
            if (r.labels[i]) labels[i]->setText(Q(*r.labels[i]));
            if (r.checks[i]) checks[i]->setChecked(*r.checks[i]);
        }
        AddItems(ListBox2, r.subsets);
        DbSnapshot.Set("flags", DbRepDefFlagWord({CBoxDDL->isChecked(), CBoxFunctions->isChecked(),
                                                  CBoxTransactions->isChecked(), CBoxSysProcs->isChecked(),
                                                  CBoxTables->isChecked()}));
        DbSnapshot.Loaded();
    } else {
        DbSnapshot.Clear();
    }
    if (r.found) {
        RBDCreate->setEnabled(false);
        Uncheck(RBDCreate);
        RBDAlter->setEnabled(true);
        RBDDrop->setEnabled(true);
        Uncheck(RBDAlter);
        Uncheck(RBDDrop);
    } else {
        SetActionRadios(false, RBDCreate, {RBDAlter, RBDDrop});
    }
}

void TFSRDBAdmin::CBDPServerDropDown() {
    ListRegistered(CBDPServer);
    LocateRssd();
}

void TFSRDBAdmin::CBDPDatabaseDropDown() {
    BusyCursorScope busy;
    FillBox(CBDPDatabase, {});
    if (!FindRegisteredServer(Text(CBDPServer))) return;
    PrimaryDatabase = "master";
    ScriptList = PrimaryDatabasesQuery();
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    FillBox(CBDPDatabase, FirstFields(OutputRows, false));
}

void TFSRDBAdmin::SBDPopulateClick() {
    BusyCursorScope busy;
    if (!CBoxTables->isChecked()) return;
    ListBox1->clear();
    if (!FindRegisteredServer(Text(CBDPServer))) return;
    PrimaryDatabase = Text(CBDPDatabase);
    ScriptList = ObjectNamesQuery(false);
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    AddItems(ListBox1, FirstFields(OutputRows, false));
}

void TFSRDBAdmin::ListBox1DblClick() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return;
    ListBox2->addItem((DbFound != 0 ? "->" : "") + item->text());
    delete ListBox1->takeItem(ListBox1->row(item));
}

void TFSRDBAdmin::ListBox2DblClick() {
    QListWidgetItem* item = ListBox2->currentItem();
    if (!item) return;
    ListBox1->addItem("->" + item->text());
    delete ListBox2->takeItem(ListBox2->row(item));
}

void TFSRDBAdmin::SBDGenSyntaxClick() {
    RichEdit1->clear();
    DbRepDefInput in;
    in.name = Text(CBDName);
    in.pserver = Text(CBDPServer);
    in.pdatabase = Text(CBDPDatabase);
    in.flags = {CBoxDDL->isChecked(), CBoxFunctions->isChecked(), CBoxTransactions->isChecked(),
                CBoxSysProcs->isChecked(), CBoxTables->isChecked()};
    in.source = Entries(ListBox1);
    in.selection = Entries(ListBox2);
    if (RBDCreate->isChecked()) AppendPane(DbRepDefCreateText(in));
    if (RBDAlter->isChecked()) {
        // The alter goes from the definition as the RSSD holds it now.
        if (const std::string why = DbSnapshot.Refusal("Database replication definition", in.name);
            !why.empty()) {
            AppDialogs().ShowMessage(why);
            return;
        }
        const RsLines lines = DbRepDefAlterText(in, DbSnapshot.Value("flags"));
        DbFound = lines.empty() ? 0 : 1;
        AppendPane(lines);
    }
    if (RBDDrop->isChecked()) AppendPane(DbRepDefDropText(in));
}

// --- table replication definitions -------------------------------------------------------------

RsGrid TFSRDBAdmin::ReadGrid() const {
    RsGrid g;
    const StringGrid& s = RSG1->Grid();
    for (int r = 0; r < s.RowCount(); ++r) {
        std::vector<std::string> row = s.Rows(r);
        row.resize(std::max<size_t>(row.size(), 9));
        g.push_back(row);
    }
    return g;
}

void TFSRDBAdmin::WriteGrid(const RsGrid& grid) {
    StringGrid& g = RSG1->Grid();
    g.BeginUpdate();
    g.Clear();
    const int cols = grid.empty() ? 9 : static_cast<int>(grid[0].size());
    g.SetColCount(cols);
    g.SetRowCount(std::max<int>(2, static_cast<int>(grid.size())));
    for (size_t r = 0; r < grid.size(); ++r) g.SetRows(static_cast<int>(r), grid[r]);
    g.SetCells(0, 0, "Sr#");
    const std::vector<int> widths = RsColumnWidths(grid);
    for (int c = 0; c < cols && c < static_cast<int>(widths.size()); ++c) g.SetColWidths(c, widths[c]);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.EndUpdate();
}

RepDefInput TFSRDBAdmin::RepDefValues() const {
    RepDefInput in;
    in.name = Text(CBRName);
    in.pserver = Text(CBRPServer);
    in.pdatabase = Text(CBRPDatabase);
    in.owner = Text(CBROwner);
    in.table = Text(CBRTable);
    in.rowner = Text(ERROwner);
    in.rtable = Text(ERRTable);
    in.options = {RBRSSAll->isChecked(), RBRSSRepDef->isChecked(), RBRRMinimal->isChecked(),
                  RBRRAll->isChecked()};
    return in;
}

void TFSRDBAdmin::ReplicationDefinitionShow() {
    for (QComboBox* b : {CBRName, CBRPServer, CBRPDatabase, CBROwner}) SetText(b, "");
    ERROwner->clear();
    SetText(CBRTable, "");
    ERRTable->clear();
    RsGrid g = ReadGrid();
    for (auto& row : g) row.resize(9);
    g[0] = RepDefGridTitles();
    WriteGrid(g);
}

void TFSRDBAdmin::CBRNameDropDown() {
    BusyCursorScope busy;
    if (!LocateRssd()) return;
    FillBox(CBRName, {});
    ScriptList = RepDefListQuery(RepServer.server);
    if (!RunClientScript(RsRunTarget::Rssd, true)) return;
    std::vector<std::string> names = FirstFields(OutputRows, true);
    if (!names.empty()) names.push_back("ALL");
    FillBox(CBRName, SortedItems(names));
}

void TFSRDBAdmin::CBRNameExit() {
    BusyCursorScope busy;
    WriteGrid(EmptyRepDefGrid());
    const std::string name = Text(CBRName);
    if (name != "ALL") {
        RsGrid g = EmptyRepDefGrid();
        g.resize(8, std::vector<std::string>(9));
        WriteGrid(g);
        if (!LocateRssd()) return;
        RepFound = 0;
        RepSnapshot.Begin(name);
        ScriptList = RepDefReadQuery(RepServer.server, name);
        if (!RunClientScript(RsRunTarget::Rssd, true)) return RepSnapshot.Failed();
        const RepDefReading r = ReadRepDef(OutputRows);
        if (r.found) {
            RepFound = 1;
            SetText(CBRPServer, r.pserver);
            SetText(CBRPDatabase, r.pdatabase);
            SetText(CBROwner, r.owner);
            SetText(CBRTable, r.table);
            WriteGrid(r.grid);
            // Every option as the definition holds it, the ones it leaves off too: nothing of the
            // definition read before stays checked.
            (r.minimal ? RBRRMinimal : RBRRAll)->setChecked(true);
            if (r.standbyAll)
                RBRSSAll->setChecked(true);
            else if (r.standbyRepDef)
                RBRSSRepDef->setChecked(true);
            else
                for (QRadioButton* b : {RBRSSAll, RBRSSRepDef}) Uncheck(b);
        }
    }
    if (RepFound != 0) {
        SetActionRadios(true, RBRCreate, {RBRAlter, RBRDrop});
        // "ALL" names no table: its reading only offers the drop of every definition.
        if (name != "ALL") CBRTableChange();
    } else {
        SetActionRadios(false, RBRCreate, {RBRAlter, RBRDrop});
    }
    if (name == "ALL") {
        RBRCreate->setEnabled(false);
        Uncheck(RBRCreate);
        RBRAlter->setEnabled(false);
        RBRDrop->setEnabled(true);
        RBRDrop->setChecked(true);
        SetText(CBROwner, "");
        SetText(CBRTable, "");
    }
    RSG1->Grid().SetCells(0, 0, "Sr#");
    if (RepFound != 0 && name != "ALL") {
        RepSnapshot.SetHeld("options", RepDefOptionWords(RepDefValues().options));
        RepSnapshot.Loaded();
    } else if (!RepSnapshot.ReadFailed()) {
        RepSnapshot.Clear();
    }
}

void TFSRDBAdmin::CBRPServerDropDown() {
    ListRegistered(CBRPServer);
    LocateRssd();
}

void TFSRDBAdmin::CBRPServerChange() { RichEdit1->clear(); }

void TFSRDBAdmin::CBRPDatabaseDropDown() {
    BusyCursorScope busy;
    FillBox(CBRPDatabase, {});
    if (!FindRegisteredServer(Text(CBRPServer))) return;
    PrimaryDatabase = "master";
    ScriptList = PrimaryDatabasesQuery();
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    FillBox(CBRPDatabase, FirstFields(OutputRows, false));
    RepFound = 0;
}

void TFSRDBAdmin::CBRPDatabaseChange() {
    BusyCursorScope busy;
    FillBox(CBROwner, {});
    if (!FindRegisteredServer(Text(CBRPServer))) return;
    PrimaryDatabase = Text(CBRPDatabase);
    ScriptList = OwnerListQuery();
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    const std::vector<std::string> owners = FirstFields(OutputRows, false);
    FillBox(CBROwner, owners);
    if (owners.size() == 1) {
        SetText(CBROwner, owners[0]);
        ERROwner->setText(Q(owners[0]));
    }
}

void TFSRDBAdmin::CBRTableDropDown() {
    BusyCursorScope busy;
    FillBox(CBRTable, {});
    if (!FindRegisteredServer(Text(CBRPServer))) return;
    PrimaryDatabase = Text(CBRPDatabase);
    ScriptList = TableListQuery(Text(CBROwner));
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    std::vector<std::string> tables = FirstFields(OutputRows, false);
    if (!tables.empty()) tables.insert(tables.begin(), kAllTables);
    FillBox(CBRTable, tables);
}

void TFSRDBAdmin::RequestTableLoad() {
    tablePending_ = true;
    ScheduleLoad();
}

void TFSRDBAdmin::RequestOwnerLoad() {
    ownersPending_ = true;
    ScheduleLoad();
}

void TFSRDBAdmin::ScheduleLoad() {
    if (runActive_ || loadScheduled_) return;
    loadScheduled_ = true;
    QTimer::singleShot(0, this, Guarded([this] { LoadPending(); }));
}

void TFSRDBAdmin::LoadPending() {
    loadScheduled_ = false;
    if (runActive_) return;
    if (ownersPending_) {
        ownersPending_ = false;
        CBRPDatabaseChange();
    }
    if (tablePending_ && !runActive_) {
        tablePending_ = false;
        CBRTableChange();
    }
}

bool TFSRDBAdmin::CBRTableChange() {
    const std::string table = Text(CBRTable);
    if (table.empty()) return true;
    BusyCursorScope busy;
    if (!FindRegisteredServer(Text(CBRPServer))) return false;
    PrimaryDatabase = Text(CBRPDatabase);
    if (table == kAllTables) {
        CheckRadio(RBRCreate);
        RBRCreate->setEnabled(true);
        RBRAlter->setEnabled(false);
        RBRDrop->setEnabled(false);
        LRSuffix->show();
        ERSuffix->show();
        DeferredList.clear();
        WriteGrid({{"Sr#", "", "", ""}, {"", "", "", ""}});
        ScriptList = MarkedTablesQuery();
        if (!RunClientScript(RsRunTarget::Primary, true)) return false;
        const MarkedTables m =
            ReadMarkedTables(last_.answer.titles.empty() ? RsRow{} : last_.answer.titles[0], OutputRows);
        DeferredList = m.tables;
        WriteGrid(m.grid);
        return true;
    }
    const std::string owner = Text(CBROwner);
    LRSuffix->hide();
    ERSuffix->hide();
    RsGrid grid = ReadGrid();
    for (auto& row : grid) row.resize(9);
    grid[0] = RepDefGridTitles();
    if (RepFound == 0) {
        ERRTable->setText(Q(table));
        RBRRMinimal->setChecked(true);
        for (QRadioButton* b : {RBRSSAll, RBRSSRepDef}) Uncheck(b);
        grid = EmptyRepDefGrid();
    }
    WriteGrid(grid);
    ScriptList = TableColumnsQuery(table, owner);
    if (!RunClientScript(RsRunTarget::Primary, true)) return false;
    MergeTableColumns(grid, OutputRows, RepFound == 0);
    WorkList.clear();
    ScriptList = DeclaredKeyQuery(table, owner);
    if (!RunClientScript(RsRunTarget::Primary, true)) return false;
    WorkList = DeclaredKeyColumns(OutputRows);
    if (WorkList.empty()) {
        ScriptList = UniqueIndexQuery(table, owner);
        if (!RunClientScript(RsRunTarget::Primary, true)) return false;
        if (const auto id = UniqueIndexId(OutputRows)) {
            ScriptList = IndexColumnsQuery(table, owner, *id);
            if (!RunClientScript(RsRunTarget::Primary, true)) return false;
            WorkList = IndexKeyColumns(OutputRows);
        }
    }
    MarkKeyColumns(grid, WorkList);
    WriteGrid(grid);
    return true;
}

void TFSRDBAdmin::GenerateRepDefSyntax(int fromTable) {
    if (fromTable == 1) SetText(CBRName, Text(CBRTable) + Text(ERSuffix));
    AppendPane(RepDefCreateText(RepDefValues(), ReadGrid(), RBRCreate->isChecked()));
}

void TFSRDBAdmin::SBRGenSyntaxClick() {
    SBRun->setEnabled(true);
    if (Text(CBRTable) == kAllTables) {
        const RsLines tables = DeferredList;
        for (const std::string& table : tables) {
            WriteGrid(EmptyRepDefGrid());
            RepFound = 0;
            SetText(CBRTable, table);
            if (!CBRTableChange()) break;
            GenerateRepDefSyntax(1);
        }
        LRSuffix->hide();
        ERSuffix->hide();
        SetText(CBRTable, kAllTables);
    } else if (RBRCreate->isChecked()) {
        GenerateRepDefSyntax(0);
    }
    if (RBRAlter->isChecked()) {
        // The alter goes from the definition as the RSSD holds it now.
        if (const std::string why = RepSnapshot.Refusal("Replication definition", Text(CBRName));
            !why.empty()) {
            AppDialogs().ShowMessage(why);
            return;
        }
        WorkList.clear();
        const RepDefAlter a = RepDefAlterText(RepDefValues(), ReadGrid(), RepSnapshot.Held("options"));
        RepFound = a.changed ? 2 : 0;
        if (!a.changed)
            AppDialogs().ShowMessage("Nothing Changed ?...");
        else
            AppendPane(a.lines);
    }
    if (RBRDrop->isChecked()) {
        const std::string name = Text(CBRName);
        if (name != "ALL") {
            AppendPane(RepDefDropText(name));
            return;
        }
        if (Text(CBRPServer).empty()) {
            AppDialogs().ShowMessage("you must select Primary Server");
            return;
        }
        if (Text(CBRPDatabase).empty()) {
            AppDialogs().ShowMessage("you must select Primary Database");
            return;
        }
        if (!LocateRssd()) return;
        ScriptList = DropAllRepDefsQuery(RepServer.server, Text(CBRPServer), Text(CBRPDatabase));
        if (!RunClientScript(RsRunTarget::Rssd, true)) return;
        AppendPane(DropAllText(OutputRows));
    }
}

// --- subscriptions ------------------------------------------------------------------------------

SubKind TFSRDBAdmin::CurrentSubKind() const {
    if (RBSRepDef->isChecked()) return SubKind::RepDef;
    if (RBSDBRepDef->isChecked()) return SubKind::DbRepDef;
    return SubKind::Publication;
}

void TFSRDBAdmin::SubscriptionShow() {
    for (QComboBox* b : {CBSName, CBSRDName, CBSRServer, CBSRDatabase, CBSPServer, CBSPDatabase})
        SetText(b, "");
}

void TFSRDBAdmin::CBSNameDropDown() {
    BusyCursorScope busy;
    if (!LocateRssd()) return;
    FillBox(CBSName, {});
    ScriptList = CurrentSubKind() == SubKind::DbRepDef ? DbSubscriptionQuery()
                                                       : SubscriptionListQuery(RepServer.server);
    if (!RunClientScript(RsRunTarget::Rssd, true)) return;
    std::vector<std::string> names = FirstFields(OutputRows, true);
    if (!names.empty()) names.push_back("ALL");
    FillBox(CBSName, names);
}

bool TFSRDBAdmin::ReadSubscriptionNamed(const std::string& name) {
    // The RSSD of this window's session, looked up now: a lookup left by nothing reads nowhere.
    if (!LocateRssd()) return false;
    SubFound = 0;
    ScriptList = CurrentSubKind() == SubKind::DbRepDef ? DbSubscriptionReadQuery(name)
                                                       : SubscriptionReadQuery(RepServer.server, name);
    if (!RunClientScript(RsRunTarget::Rssd, true)) return false;
    const SubscriptionReading r = ReadSubscription(OutputRows);
    if (r.found) {
        SubFound = 1;
        SetText(CBSRDName, r.repdef);
        SetText(CBSPServer, r.pserver);
        SetText(CBSPDatabase, r.pdatabase);
        SetText(CBSRServer, r.rserver);
        SetText(CBSRDatabase, r.rdatabase);
        CheckBox1->setChecked(r.truncate);
        Uncheck(RBSCreate);
        RBSCreate->setEnabled(false);
        RBSDefine->setEnabled(false);
        RBSDrop->setEnabled(true);
    } else {
        RBSCreate->setEnabled(true);
        CheckRadio(RBSCreate);
        RBSDefine->setEnabled(true);
        RBSDrop->setEnabled(false);
    }
    return true;
}

void TFSRDBAdmin::CBSNameExit() {
    BusyCursorScope busy;
    const std::string name = Text(CBSName);
    if (!ReadSubscriptionNamed(name)) return;
    if (name == "ALL") {
        Uncheck(RBSCreate);
        RBSCreate->setEnabled(false);
        RBSDefine->setEnabled(false);
        RBSDrop->setEnabled(true);
        CheckRadio(RBSDrop);
    }
}

void TFSRDBAdmin::CBSRDNameDropDown() {
    BusyCursorScope busy;
    if (!LocateRssd()) return;
    FillBox(CBSRDName, {});
    const SubKind kind = CurrentSubKind();
    ScriptList = kind == SubKind::DbRepDef      ? DbRepDefListQuery(RepServer.server)
                 : kind == SubKind::Publication ? PublicationListQuery(RepServer.server)
                                                : RepDefListQuery(RepServer.server);
    if (!RunClientScript(RsRunTarget::Rssd, true)) return;
    std::vector<std::string> names = FirstFields(OutputRows, true);
    if (!names.empty()) names.push_back("ALL");
    FillBox(CBSRDName, SortedItems(names));
}

void TFSRDBAdmin::CBSRDNameChange() {
    if (Text(CBSRDName) == "ALL") {
        LSSuffix->show();
        ESSuffix->show();
        RBSCreate->setEnabled(true);
        CheckRadio(RBSCreate);
        RBSDefine->setEnabled(true);
        RBSDrop->setEnabled(false);
    } else {
        LSSuffix->hide();
        ESSuffix->hide();
    }
}

void TFSRDBAdmin::CBSPServerDropDown() {
    ListRegistered(CBSPServer);
    LocateRssd();
}

void TFSRDBAdmin::CBSRServerDropDown() {
    ListRegistered(CBSRServer);
    LocateRssd();
}

void TFSRDBAdmin::CBSPDatabaseDropDown() {
    BusyCursorScope busy;
    FillBox(CBSPDatabase, {});
    if (!FindRegisteredServer(Text(CBSPServer))) return;
    PrimaryDatabase = "master";
    ScriptList = PrimaryDatabasesQuery();
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    FillBox(CBSPDatabase, FirstFields(OutputRows, false));
}

void TFSRDBAdmin::CBSRDatabaseDropDown() {
    BusyCursorScope busy;
    FillBox(CBSRDatabase, {});
    if (!FindRegisteredServer(Text(CBSRServer))) return;
    PrimaryDatabase = "master";
    ScriptList = PrimaryDatabasesQuery();
    if (!RunClientScript(RsRunTarget::Primary, true)) return;
    FillBox(CBSRDatabase, SortedItems(FirstFields(OutputRows, false)));
}

void TFSRDBAdmin::RBSRepDefClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{Label16, Label17, CBSPServer, CBSPDatabase})
        w->setEnabled(false);
}

void TFSRDBAdmin::RBSDBRepDefClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{Label16, Label17, CBSPServer, CBSPDatabase})
        w->setEnabled(true);
}

void TFSRDBAdmin::RBSPublicationClick() { RBSDBRepDefClick(); }

void TFSRDBAdmin::RBSCreateClick() {
    GBSDrop->hide();
    GBMaterialization->show();
    GBTTable->show();
    Uncheck(RBWOHoldlock);
    Uncheck(RBIncreamentally);
    RBWOMaterialization->setChecked(true);
}

void TFSRDBAdmin::RBSDefineClick() {
    GBSDrop->hide();
    GBMaterialization->show();
    GBTTable->show();
    for (QRadioButton* b : {RBWOHoldlock, RBIncreamentally, RBWOMaterialization}) Uncheck(b);
}

void TFSRDBAdmin::RBSDropClick() {
    GBSDrop->show();
    GBMaterialization->hide();
    GBTTable->hide();
}

bool TFSRDBAdmin::GenerateSubscriptionSyntax() {
    SubscriptionInput in;
    in.kind = CurrentSubKind();
    in.op = RBSCreate->isChecked()   ? SubOperation::Create
            : RBSDefine->isChecked() ? SubOperation::Define
            : RBSDrop->isChecked()   ? SubOperation::Drop
                                     : SubOperation::None;
    in.name = Text(CBSName);
    in.repdef = Text(CBSRDName);
    in.pserver = Text(CBSPServer);
    in.pdatabase = Text(CBSPDatabase);
    in.rserver = Text(CBSRServer);
    in.rdatabase = Text(CBSRDatabase);
    in.withoutMaterialization = RBWOMaterialization->isChecked();
    in.withoutHoldlock = RBWOHoldlock->isChecked();
    in.incrementally = RBIncreamentally->isChecked();
    in.truncateTable = CheckBox1->isChecked();
    in.withoutPurge = RBSWOPurge->isChecked();
    const SubscriptionText t = SubscriptionCommands(in);
    if (!t.problem.empty()) {
        AppDialogs().ShowMessage(t.problem);
        return false;
    }
    AppendPane(t.pane);
    WorkList.insert(WorkList.end(), t.validate.begin(), t.validate.end());
    return true;
}

void TFSRDBAdmin::SBSGenSyntaxClick() {
    SBRun->setEnabled(true);
    const bool define = RBSDefine->isChecked();
    if (define) WorkList.clear();
    const SubKind kind = CurrentSubKind();
    if (Text(CBSName) == "ALL") {
        DeferredList.clear();
        for (const std::string& n : Items(CBSName))
            if (n != "ALL") DeferredList.push_back(n);
        const RsLines names = DeferredList;
        for (const std::string& n : names) {
            SetText(CBSName, n);
            if (!ReadSubscriptionNamed(n)) break;
            if (!GenerateSubscriptionSyntax()) break;
        }
        SetText(CBSName, "ALL");
    } else if (Text(CBSRDName) == "ALL") {
        DeferredList.clear();
        if (!LocateRssd()) return;
        ScriptList.clear();
        std::vector<std::pair<std::string, const char*>> checks;
        if (kind == SubKind::DbRepDef) {
            checks.push_back({Text(CBSPServer), "you must select Primary Server"});
            checks.push_back({Text(CBSPDatabase), "you must select Primary Database"});
        }
        checks.push_back({Text(CBSRServer), "you must select Replicate Server"});
        checks.push_back({Text(CBSRDatabase), "you must select Replicate Database"});
        for (const auto& [value, message] : checks)
            if (value.empty()) {
                AppDialogs().ShowMessage(message);
                return;
            }
        ScriptList = kind == SubKind::DbRepDef      ? DbRepDefListQuery(RepServer.server)
                     : kind == SubKind::Publication ? PublicationListQuery(RepServer.server)
                                                    : RepDefLoopQuery(RepServer.server);
        if (!RunClientScript(RsRunTarget::Rssd, true)) return;
        // Each entry's values as the RSSD holds them, whatever they hold (a name with a comma).
        const RsRows entries = LoopEntries(OutputRows);
        for (const RsRow& f : entries) DeferredList.push_back(f[0] + "," + f[1] + "," + f[2]);
        for (const RsRow& f : entries) {
            if (kind == SubKind::RepDef) {
                SetText(CBSName, f[2] + Text(ESSuffix));
            } else {
                // Each block names its own subscription and its own primary database.
                SetText(CBSName, f[0] + Text(ESSuffix));
                SetText(CBSPServer, f[1]);
                SetText(CBSPDatabase, f[2]);
            }
            SetText(CBSRDName, f[0]);
            if (!GenerateSubscriptionSyntax()) break;
        }
        SetText(CBSRDName, "ALL");
    } else {
        GenerateSubscriptionSyntax();
    }
    if (define) AppendPane(WorkList);
}
