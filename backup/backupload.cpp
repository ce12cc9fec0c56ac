// The backup and restore window's form: toolbar, panels side by side with the command text and the
// run grid, the status bar, the History, Cancel and Help buttons, and the helpers its units share.
#include "backup/backupload.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>

#include "backup/backupload_parts.h"
#include "common/modulewindow/messagerelay.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

using namespace backupui;

namespace {

const std::vector<std::string> kSuffixFormats = {
    "DD",   "DDMM",   "DDMMYY",   "DDMMYYHH",   "DDMMYYHHMI", "HH",     "HHMI",     "MI",        "MM",
    "MMDD", "MMDDYY", "MMDDYYHH", "MMDDYYHHMI", "YY",         "YYMMDD", "YYMMDDHH", "YYMMDDHHMI"};

void FillSuffixes(QComboBox* box) {
    box->clear();
    box->addItem("");
    AddItems(box, kSuffixFormats);
    box->setCurrentIndex(0);
}

}  // namespace

namespace backupui {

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

DropDownComboBox* Combo(const char* name, QWidget* parent, bool editable) {
    auto* c = new DropDownComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->setMaxVisibleItems(15);
    return c;
}

void GridRow(QGridLayout* g, int& r, QWidget* label, QWidget* field) {
    g->addWidget(label, r, 0);
    g->addWidget(field, r++, 1, 1, 2);
}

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

void ConnectOperationRadios(QWidget* context,
                            std::initializer_list<std::pair<QRadioButton*, const char*>> radios,
                            std::function<void(const std::string&)> operationSwitch) {
    for (const auto& [button, code] : radios)
        QObject::connect(button, &QRadioButton::toggled, context,
                         Guarded([operationSwitch, code = code](bool on) {
                             if (on) operationSwitch(code);
                         }));
}

void ConnectFileBrowse(QWidget* context, QPushButton* button, QLineEdit* location) {
    QObject::connect(button, &QPushButton::clicked, context, Guarded([location] {
                         std::string file = S(location->text());
                         if (AppDialogs().GetOpenFileName("", "", file)) location->setText(Q(file));
                     }));
}

const char* const kDatabaseListSql = "select name from master..sysdatabases order by 1";

std::string DeviceListSql(bool dumpDevices) {
    return std::string("select name from master..sysdevices where cntrltype = ") +
           (dumpDevices ? "2" : "3");
}

}  // namespace backupui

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
    // The panels scroll: the ASE panel with every option shown is taller than a small screen.
    PanelScroll = new QScrollArea(this);
    PanelScroll->setObjectName("PanelScroll");
    PanelScroll->setWidgetResizable(true);
    PanelScroll->setFrameShape(QFrame::NoFrame);
    PanelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panels = new QWidget(PanelScroll);
    auto* column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget* p : {PSybase, PSqlServer, POracle, static_cast<QWidget*>(LNoPanel)}) {
        p->setParent(panels);
        column->addWidget(p);
    }
    PanelScroll->setWidget(panels);
    int widest = 0;
    for (QWidget* p : {PSybase, PSqlServer, POracle}) widest = std::max(widest, p->sizeHint().width());
    PanelScroll->setMinimumWidth(widest + PanelScroll->verticalScrollBar()->sizeHint().width());
    PanelScroll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    body->addWidget(PanelScroll);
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

void TFBackupLoad::SBHistClick() {
    if (!loaded_) return;
    const bool show = S(SBHist->text()) == "History";
    SBHist->setText(show ? "Clear" : "History");
    std::vector<std::string> lines;
    if (Status st = ReadHistoryFile(InDir("dlhist.dat"), lines); !st) return Message(st.message());
    // The key the run writes: the database or user its statement acts on.
    HistoryEntry of{operationCode_, Session().Server, loaded_->name, HistoryTarget(*loaded_), "", "", ""};
    std::vector<HistoryEntry> mine;
    SplitHistory(lines, of, &mine, nullptr);
    ShowGrid(true);
    SBRun->setEnabled(false);
    StringGrid& g = SG1->Grid();
    g.Clear();
    g.SetColCount(4);
    g.SetRowCount(2);
    g.SetRows(0, {"Sr#", "Duration(HH:MM:SS)", "Date", "Outcome"});
    int row = 1;
    for (const HistoryEntry& e : mine) {
        g.SetRowCount(row + 1);
        g.SetRows(row, {std::to_string(row), e.duration, e.when, e.outcome});
        ++row;
    }
    if (show) return;
    if (AppDialogs().MessageBox("Are you sure, Clear History ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) == DialogButton::Yes) {
        // From what the file holds now: a run may have ended while the question was open.
        if (Status st = ClearHistory(InDir("dlhist.dat"), of); !st) Message(st.message());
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
