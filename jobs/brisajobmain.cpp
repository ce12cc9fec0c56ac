#include "jobs/brisajobmain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <filesystem>
#include <tuple>

#include "common/client/clienttimeout.h"
#include "common/jobs/jobtypes.h"
#include "common/jobs/outputnames.h"
#include "common/jobs/repofiles.h"
#include "common/jobs/reposql.h"
#include "common/modulewindow/messagerelay.h"
#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourcelookup.h"
#include "common/session/sessionrecord.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

ModuleWindow* CreateBrisaJobMain(const std::string& key) { return new TFBrisaJobMain(key); }

namespace {

using Lines = std::vector<std::string>;

// Held once for the whole program, as every job window shares them: the highest job id handed out
// and the remembered cell and sort counter of the grids.
long long MaxJobId = 0;
SortableGridState& JobGridState() {
    static SortableGridState state;
    return state;
}

enum GridKind { kHostGrid, kProcGrid, kSchGrid, kNotiGrid };

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }
void SetText(QComboBox* box, const std::string& text) { box->setEditText(QString::fromStdString(text)); }
void SetText(QLineEdit* edit, const std::string& text) { edit->setText(QString::fromStdString(text)); }

void SetItems(QComboBox* box, const Lines& items) {
    const QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    for (const std::string& item : items) box->addItem(QString::fromStdString(item));
    box->setEditText(typed);
}

void SetSortedItems(QComboBox* box, const Lines& items) {
    SetItems(box, items);
    box->model()->sort(0);
}

DropDownComboBox* Combo(QWidget* parent, const char* name, bool sorted = true) {
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    if (sorted) box->model()->sort(0);
    box->setMinimumWidth(140);
    return box;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(name);
    return button;
}

StringGridView* Grid(QWidget* parent, const char* name, const QFont& font, bool rowSelect) {
    auto* grid = new StringGridView(parent);
    grid->setObjectName(name);
    grid->setFont(font);
    grid->SetRowSelect(rowSelect);
    grid->SetColSizing(true);
    StringGrid& g = grid->Grid();
    g.SetDefaultColWidth(48);
    g.SetColCount(5);
    g.SetRowCount(2);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    return grid;
}

// Fields of an answer line, split at "~" and trimmed.
Lines Fields(const std::string& line) { return SplitFields(line, "~", FieldTrim::All); }

std::string Field(const Lines& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// A statement the repository must find again by these values.
Status CheckConditions(const std::string& kind,
                       const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [field, value] : values) {
        if (Status s = CheckRepoCondition(kind, field, value); !s.ok()) return s;
    }
    return Status::Ok();
}

std::string Created() { return DateTimeToStr(Now()); }

// The names of the hosts a host row list holds.
Lines HostNamesOf(const Lines& hostRows) {
    Lines names;
    for (const std::string& line : hostRows) names.push_back(Field(Fields(line), 1));
    return names;
}

// The kind of the host named `name`, left as it is when no row names it.
void TakeHostType(const Lines& hostRows, const std::string& name, std::string& type) {
    for (const std::string& line : hostRows) {
        const Lines f = Fields(line);
        if (Field(f, 1) == name) type = Field(f, 0);
    }
}

// The first field of each line, each value once, in the order met.
Lines DistinctFirstFields(const Lines& lines) {
    Lines values;
    for (const std::string& line : lines) {
        const std::string value = Field(Fields(line), 0);
        if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
    }
    return values;
}

// What finds a stored host again.
std::vector<std::pair<std::string, std::string>> HostKeys(const std::string& type, const std::string& name,
                                                          const std::string& login) {
    return {{"HostType", type}, {"HostName", name}, {"Login", login}};
}

// The job id picked in `box`; none when the box is empty or holds no whole number (said).
std::optional<std::string> PickedJobId(const QComboBox* box) {
    const std::string id = Trim(Text(box));
    if (id.empty()) return std::nullopt;
    if (Status s = CheckWholeNumber("JobID", id); !s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return std::nullopt;
    }
    return id;
}

}  // namespace

TFBrisaJobMain::TFBrisaJobMain(const std::string& key, QWidget* parent)
    : ModuleWindow("BrisaJobClient", key, parent) {
    setWindowTitle("BrisaJob");
    resize(656, 446);
    const QFont courier9("Courier New", 9);

    Panel1 = new QWidget(this);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    auto button = [this, bar](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(name);
        b->setFlat(true);
        bar->addWidget(b);
        return b;
    };
    SBAdd = button("SBAdd", "Add");
    SBEdit = button("SBEdit", "Edit");
    SBDelete = button("SBDelete", "Delete");
    SBList = button("SBList", "List");
    SBCancel = button("SBCancel", "Cancel");
    SBHelp = button("SBHelp", "Help");
    bar->addStretch();
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);

    PageControl7 = new QTabWidget(this);
    PageControl7->setObjectName("PageControl7");
    auto page = [this](const char* name, const char* caption) {
        auto* p = new QWidget;
        p->setObjectName(name);
        PageControl7->addTab(p, caption);
        return p;
    };
    TSHost = page("TSHost", "Host");
    TSProcess = page("TSProcess", "Process");
    TSSchedule = page("TSSchedule", "Schedule");
    TSNotify = page("TSNotify", "Notify");
    TSHistory = page("TSHistory", "History");

    // Host
    {
        auto* group = new QGroupBox("Parameters", TSHost);
        auto* g = new QGridLayout(group);
        CBHHostType = Combo(group, "CBHHostType", false);
        CBHHostName = Combo(group, "CBHHostName");
        CBHLogin = Edit(group, "CBHLogin");
        EHPassword = Edit(group, "EHPassword");
        EHPassword->setEchoMode(QLineEdit::Password);
        EHPassword->installEventFilter(this);
        g->addWidget(new QLabel("HostType", group), 0, 0);
        g->addWidget(CBHHostType, 0, 1);
        g->addWidget(new QLabel("HostName", group), 0, 2);
        g->addWidget(CBHHostName, 0, 3);
        g->addWidget(new QLabel("Login", group), 1, 0);
        g->addWidget(CBHLogin, 1, 1);
        g->addWidget(new QLabel("Password", group), 1, 2);
        g->addWidget(EHPassword, 1, 3);
        HostGrid = Grid(TSHost, "HostGrid", courier9, true);
        auto* v = new QVBoxLayout(TSHost);
        v->addWidget(group);
        v->addWidget(HostGrid, 1);
    }
    // Process
    {
        auto* types = new QGroupBox("Server Type", TSProcess);
        auto* t = new QVBoxLayout(types);
        RBPSybase = Radio(types, "RBPSybase", "Sybase");
        RBPOracle = Radio(types, "RBPOracle", "Oracle");
        RBPSqlServer = Radio(types, "RBPSqlServer", "SqlServer");
        RBPSybase->setChecked(true);
        t->addWidget(RBPSybase);
        t->addWidget(RBPOracle);
        t->addWidget(RBPSqlServer);

        auto* params = new QGroupBox("Parameters", TSProcess);
        auto* g = new QGridLayout(params);
        CBPJobID = Combo(params, "CBPJobID");
        CBPProcType = Combo(params, "CBPProcType");
        CBPDataSrc = Combo(params, "CBPDataSrc");
        CBPJobName = Combo(params, "CBPJobName");
        CBPJobName->installEventFilter(this);
        CBPJobName->lineEdit()->installEventFilter(this);
        Label7 = new QLabel("DataSource", params);
        CBoxSaveHist = new QCheckBox("SaveHistory", params);
        CBoxSaveHist->setObjectName("CBoxSaveHist");
        CBoxSaveHist->setLayoutDirection(Qt::RightToLeft);
        CBoxSaveHist->setChecked(true);
        g->addWidget(new QLabel("JobID", params), 0, 0);
        g->addWidget(CBPJobID, 0, 1);
        g->addWidget(new QLabel("ProcessType", params), 0, 2);
        g->addWidget(CBPProcType, 0, 3);
        g->addWidget(Label7, 1, 0);
        g->addWidget(CBPDataSrc, 1, 1);
        g->addWidget(new QLabel("JobName", params), 1, 2);
        g->addWidget(CBPJobName, 1, 3);
        g->addWidget(CBoxSaveHist, 2, 3);

        CBAddlparm = new QGroupBox("Additional Parameters", TSProcess);
        auto* a = new QGridLayout(CBAddlparm);
        Lbl1 = new QLabel(CBAddlparm);
        CBPParam1 = Combo(CBAddlparm, "CBPParam1");
        SBLbl1 = new QPushButton("...", CBAddlparm);
        Lbl2 = new QLabel(CBAddlparm);
        EPParam2 = Edit(CBAddlparm, "EPParam2");
        SBLbl2 = new QPushButton("...", CBAddlparm);
        LOutFmt = new QLabel("Output Format", CBAddlparm);
        CBPOutFmt = new QComboBox(CBAddlparm);
        CBPOutFmt->setObjectName("CBPOutFmt");
        CBPOutFmt->setEditable(true);
        for (const std::string& f : ReportFormats()) CBPOutFmt->addItem(QString::fromStdString(f));
        CBPOutFmt->setEditText(".htm");
        for (QPushButton* b : {SBLbl1, SBLbl2}) b->setFixedWidth(28);
        a->addWidget(Lbl1, 0, 0);
        a->addWidget(CBPParam1, 0, 1);
        a->addWidget(SBLbl1, 0, 2);
        a->addWidget(Lbl2, 1, 0);
        a->addWidget(EPParam2, 1, 1);
        a->addWidget(SBLbl2, 1, 2);
        a->addWidget(LOutFmt, 2, 0);
        a->addWidget(CBPOutFmt, 2, 1);
        a->setColumnStretch(1, 1);
        CBAddlparm->hide();

        auto* status = new QGroupBox("Status", TSProcess);
        auto* s = new QVBoxLayout(status);
        RBActive = Radio(status, "RBActive", "Enable");
        RBInActive = Radio(status, "RBInActive", "Disable");
        RBActive->setChecked(true);
        s->addWidget(RBActive);
        s->addWidget(RBInActive);

        GBoxPOpt = new QGroupBox("Apply Status Change To All", TSProcess);
        auto* o = new QGridLayout(GBoxPOpt);
        RBPAll = Radio(GBoxPOpt, "RBPAll", "Processes");
        RBPAllDSN = Radio(GBoxPOpt, "RBPAllDSN", "DataSouces");
        RBPAllProcessType = Radio(GBoxPOpt, "RBPAllProcessType", "ProcessType");
        RBPAllJobName = Radio(GBoxPOpt, "RBPAllJobName", "JobNames");
        o->addWidget(RBPAll, 0, 0);
        o->addWidget(RBPAllDSN, 0, 1);
        o->addWidget(RBPAllProcessType, 1, 0);
        o->addWidget(RBPAllJobName, 1, 1);
        GBoxPOpt->setEnabled(false);

        auto* top = new QHBoxLayout;
        top->addWidget(types);
        top->addWidget(params);
        auto* right = new QVBoxLayout;
        right->addWidget(status);
        right->addWidget(GBoxPOpt);
        top->addLayout(right);
        top->addStretch();
        ProcGrid = Grid(TSProcess, "ProcGrid", QFont("MS Sans Serif", 8), false);
        ProcGrid->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col,
                                      int row) {
            const StringGrid& grid = ProcGrid->Grid();
            DrawSortableGridCell(painter, option.rect, option.palette, grid.Cells(col, row), col, row,
                                 IsTitleCell(grid, col, row), JobGridState());
            return true;
        };
        auto* v = new QVBoxLayout(TSProcess);
        v->addLayout(top);
        v->addWidget(CBAddlparm);
        v->addWidget(ProcGrid, 1);
    }
    // Schedule
    {
        auto* params = new QGroupBox("Parameters", TSSchedule);
        auto* p = new QHBoxLayout(params);
        CBSJobID = Combo(params, "CBSJobID");
        p->addWidget(new QLabel("JobID", params));
        p->addWidget(CBSJobID);
        auto* occurs = new QGroupBox("Occurance", TSSchedule);
        auto* oc = new QVBoxLayout(occurs);
        RBDaily = Radio(occurs, "RBDaily", "Daily");
        RBWeekly = Radio(occurs, "RBWeekly", "Weekly");
        RBMonthly = Radio(occurs, "RBMonthly", "Monthly");
        RBOnce = Radio(occurs, "RBOnce", "Once");
        for (QRadioButton* b : {RBDaily, RBWeekly, RBMonthly, RBOnce}) oc->addWidget(b);
        GBDaily = new QGroupBox("Daily", TSSchedule);
        auto* d = new QGridLayout(GBDaily);
        CBSun = new QCheckBox("Sun", GBDaily);
        CBMon = new QCheckBox("Mon", GBDaily);
        CBTue = new QCheckBox("Tue", GBDaily);
        CBWed = new QCheckBox("Wed", GBDaily);
        CBThu = new QCheckBox("Thu", GBDaily);
        CBFri = new QCheckBox("Fri", GBDaily);
        CBSat = new QCheckBox("Sat", GBDaily);
        int day = 0;
        for (QCheckBox* c : {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat}) {
            d->addWidget(c, day / 4, day % 4);
            ++day;
        }
        LMonthly = new QLabel("On Day", GBDaily);
        EMonthly = new QSpinBox(GBDaily);
        EMonthly->setObjectName("EMonthly");
        EMonthly->setRange(1, 31);
        LDate = new QLabel("On (MM/DD/YYYY)", GBDaily);
        DateTimePicker4 = new QDateEdit(QDate::currentDate(), GBDaily);
        DateTimePicker4->setObjectName("DateTimePicker4");
        DateTimePicker4->setDisplayFormat("MM/dd/yyyy");
        DateTimePicker4->setCalendarPopup(true);
        d->addWidget(LMonthly, 2, 0);
        d->addWidget(EMonthly, 2, 1);
        d->addWidget(LDate, 3, 0, 1, 2);
        d->addWidget(DateTimePicker4, 3, 2, 1, 2);

        auto* freq = new QGroupBox("Frequency", TSSchedule);
        auto* f = new QGridLayout(freq);
        RBOccurOnce = Radio(freq, "RBOccurOnce", "Once at");
        DateTimePicker1 = new QTimeEdit(freq);
        RBOccursEvery = Radio(freq, "RBOccursEvery", "Every");
        EFreq = new QSpinBox(freq);
        EFreq->setObjectName("EFreq");
        EFreq->setRange(1, EveryMaximum(false));
        CBSHM = new QComboBox(freq);
        CBSHM->setObjectName("CBSHM");
        CBSHM->addItems({"Hour(s)", "Minute(s)"});
        CBSHM->setCurrentText("Minute(s)");
        LBetween = new QLabel("Between", freq);
        DateTimePicker2 = new QTimeEdit(freq);
        LAnd = new QLabel("and", freq);
        DateTimePicker3 = new QTimeEdit(freq);
        for (QTimeEdit* t : {DateTimePicker1, DateTimePicker2, DateTimePicker3}) {
            t->setDisplayFormat("HH:mm:ss");
            t->setMinimumWidth(100);
        }
        CBSHM->setMinimumWidth(100);
        EFreq->setMinimumWidth(60);
        DateTimePicker4->setMinimumWidth(120);
        CBSJobID->setMinimumWidth(90);
        f->addWidget(RBOccurOnce, 0, 0);
        f->addWidget(DateTimePicker1, 0, 1);
        f->addWidget(RBOccursEvery, 1, 0);
        f->addWidget(EFreq, 1, 1);
        f->addWidget(CBSHM, 1, 2);
        f->addWidget(LBetween, 2, 0);
        f->addWidget(DateTimePicker2, 2, 1);
        f->addWidget(LAnd, 2, 2);
        f->addWidget(DateTimePicker3, 2, 3);
        DateTimePicker1->hide();

        auto* top = new QHBoxLayout;
        top->addWidget(params);
        top->addWidget(occurs);
        top->addWidget(GBDaily);
        top->addWidget(freq);
        top->addStretch();
        SchGrid = Grid(TSSchedule, "SchGrid", courier9, false);
        auto* v = new QVBoxLayout(TSSchedule);
        v->addLayout(top);
        v->addWidget(SchGrid, 1);
    }
    // Notify
    {
        auto* params = new QGroupBox("Parameters", TSNotify);
        auto* g = new QGridLayout(params);
        CBNJobID = Combo(params, "CBNJobID");
        CBNToEmail = Combo(params, "CBNToEmail");
        CBNFromEmail = Combo(params, "CBNFromEmail");
        ENMailHost = Edit(params, "ENMailHost");
        ENSubject = Edit(params, "ENSubject");
        ENAttempts = Edit(params, "ENAttempts");
        ENAttempts->setText("3");
        g->addWidget(new QLabel("JobID", params), 0, 0);
        g->addWidget(CBNJobID, 0, 1);
        g->addWidget(new QLabel("To Email", params), 0, 2);
        g->addWidget(CBNToEmail, 0, 3);
        g->addWidget(new QLabel("From Email", params), 1, 2);
        g->addWidget(CBNFromEmail, 1, 3);
        g->addWidget(new QLabel("Mail Host", params), 1, 0);
        g->addWidget(ENMailHost, 1, 1);
        g->addWidget(new QLabel("Subject", params), 2, 0);
        g->addWidget(ENSubject, 2, 1, 1, 3);
        g->addWidget(new QLabel("Max Failed Attempts", params), 3, 0);
        g->addWidget(ENAttempts, 3, 1);
        auto* when = new QGroupBox("Notify When Job", TSNotify);
        auto* w = new QVBoxLayout(when);
        RBFailed = Radio(when, "RBFailed", "Failed");
        RBSuccessful = Radio(when, "RBSuccessful", "Successful");
        RBBoth = Radio(when, "RBBoth", "Both");
        RBBoth->setChecked(true);
        w->addWidget(RBFailed);
        w->addWidget(RBSuccessful);
        w->addWidget(RBBoth);
        SBAll = new QPushButton("Change MailHost For All Jobs", TSNotify);
        SBAll->setObjectName("SBAll");
        SBAll->setEnabled(false);
        auto* top = new QHBoxLayout;
        top->addWidget(params);
        auto* right = new QVBoxLayout;
        right->addWidget(when);
        right->addWidget(SBAll);
        top->addLayout(right);
        top->addStretch();
        NotiGrid = Grid(TSNotify, "NotiGrid", courier9, false);
        auto* v = new QVBoxLayout(TSNotify);
        v->addLayout(top);
        v->addWidget(NotiGrid, 1);
    }
    // History
    {
        auto* type = new QGroupBox("Type", TSHistory);
        auto* t = new QVBoxLayout(type);
        RBJobHist = Radio(type, "RBJobHist", "Job");
        RBDtlHist = Radio(type, "RBDtlHist", "Job Detailed");
        RBEMailHist = Radio(type, "RBEMailHist", "EMail");
        RBJobHist->setChecked(true);
        t->addWidget(RBJobHist);
        t->addWidget(RBDtlHist);
        t->addWidget(RBEMailHist);
        auto* select = new QGroupBox("Select", TSHistory);
        auto* s = new QGridLayout(select);
        EDate = Edit(select, "EDate");
        LHPType = new QLabel("ProcessType", select);
        CBHPType = Combo(select, "CBHPType");
        CBHJobID = Combo(select, "CBHJobID");
        s->addWidget(new QLabel("Date", select), 0, 0);
        s->addWidget(EDate, 0, 1);
        s->addWidget(LHPType, 0, 2);
        s->addWidget(CBHPType, 0, 3);
        s->addWidget(new QLabel("JobID", select), 0, 4);
        s->addWidget(CBHJobID, 0, 5);
        auto* top = new QHBoxLayout;
        top->addWidget(type);
        top->addWidget(select);
        top->addStretch();
        HistGrid = Grid(TSHistory, "HistGrid", QFont("Courier New", 8), true);
        auto* v = new QVBoxLayout(TSHistory);
        v->addLayout(top);
        v->addWidget(HistGrid, 1);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl7, 1);
    PageControl7->setCurrentWidget(TSProcess);

    connect(SBAdd, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBAddClick));
    connect(SBEdit, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBEditClick));
    connect(SBDelete, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBDeleteClick));
    connect(SBList, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBListClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBCancelClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBHelpClick));
    connect(PageControl7, &QTabWidget::currentChanged, this, Guarded([this] {
                QWidget* shown = PageControl7->currentWidget();
                if (shown == TSHost) TSHostShow();
                if (shown == TSProcess) TSProcessShow();
                if (shown == TSSchedule) TSScheduleShow();
                if (shown == TSNotify) TSNotifyShow();
                if (shown == TSHistory) TSHistoryShow();
            }));
    // A change typed or picked; the loads by job id run when one is picked or the box is left.
    auto onChange = [this](DropDownComboBox* box, void (TFBrisaJobMain::*handler)()) {
        connect(box, &QComboBox::activated, this, Guarded([this, handler] {
                    if (!loading_) (this->*handler)();
                }));
        connect(box->lineEdit(), &QLineEdit::textEdited, this, Guarded([this, handler] {
                    if (!loading_) (this->*handler)();
                }));
    };
    auto onPickOrLeave = [this](DropDownComboBox* box, void (TFBrisaJobMain::*handler)()) {
        connect(box, &QComboBox::activated, this, Guarded([this, handler] {
                    if (!loading_) (this->*handler)();
                }));
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, Guarded([this, handler] {
                    if (!loading_) (this->*handler)();
                }));
    };
    CBHHostType->OnDropDown = [this] { CBHHostTypeDropDown(); };
    CBHHostName->OnDropDown = [this] { CBHHostNameDropDown(); };
    onChange(CBHHostName, &TFBrisaJobMain::CBHHostNameChange);
    connect(RBPSybase, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) ServerTypeClick("SYBASE");
            }));
    connect(RBPOracle, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) ServerTypeClick("ORACLE");
            }));
    connect(RBPSqlServer, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) ServerTypeClick("SQLSERVER");
            }));
    CBPJobID->OnDropDown = [this] { CBPJobIDDropDown(); };
    onPickOrLeave(CBPJobID, &TFBrisaJobMain::CBPJobIDChange);
    onChange(CBPProcType, &TFBrisaJobMain::CBPProcTypeChange);
    CBPDataSrc->OnDropDown = [this] { CBPDataSrcDropDown(); };
    onChange(CBPDataSrc, &TFBrisaJobMain::CBPDataSrcChange);
    CBPJobName->OnDropDown = [this] { CBPJobNameDropDown(); };
    CBPParam1->OnDropDown = [this] { CBPParam1DropDown(); };
    onChange(CBPParam1, &TFBrisaJobMain::CBPParam1Change);
    connect(SBLbl1, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBLbl1Click));
    connect(SBLbl2, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBLbl2Click));
    CBSJobID->OnDropDown = [this] { CBSJobIDDropDown(); };
    onPickOrLeave(CBSJobID, &TFBrisaJobMain::CBSJobIDChange);
    const std::vector<std::pair<QRadioButton*, Occurrence>> occurrences = {{RBDaily, Occurrence::Daily},
                                                                           {RBWeekly, Occurrence::Weekly},
                                                                           {RBMonthly, Occurrence::Monthly},
                                                                           {RBOnce, Occurrence::Once}};
    for (const auto& [b, o] : occurrences) {
        connect(b, &QRadioButton::toggled, this, Guarded([this, o = o](bool on) {
                    if (on) OccurrenceClick(o);
                }));
    }
    connect(RBOccurOnce, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) RBOccurOnceClick();
            }));
    connect(RBOccursEvery, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) RBOccursEveryClick();
            }));
    connect(CBSHM, &QComboBox::currentTextChanged, this, Guarded(this, &TFBrisaJobMain::CBSHMChange));
    CBNJobID->OnDropDown = [this] { CBNJobIDDropDown(); };
    onPickOrLeave(CBNJobID, &TFBrisaJobMain::CBNJobIDChange);
    connect(SBAll, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBAllClick));
    CBNToEmail->OnDropDown = [this] { CBNToEmailDropDown(); };
    CBNFromEmail->OnDropDown = [this] { CBNFromEmailDropDown(); };
    for (QRadioButton* b : {RBJobHist, RBDtlHist, RBEMailHist})
        connect(b, &QRadioButton::toggled, this, Guarded([this](bool on) {
                    if (on) HistoryViewClick();
                }));
    CBHPType->OnDropDown = [this] { CBHPTypeDropDown(); };
    connect(CBHPType, &QComboBox::currentTextChanged, this, [this] { CBHJobID->setEditText(""); });
    CBHJobID->OnDropDown = [this] { CBHJobIDDropDown(); };
    onPickOrLeave(CBHJobID, &TFBrisaJobMain::CBHJobIDChange);
    for (StringGridView* g : {HostGrid, ProcGrid, SchGrid, NotiGrid, HistGrid}) {
        g->OnSelectCell = [](int col, int row, bool& canSelect) {
            RememberGridCell(JobGridState(), col, row, canSelect);
        };
        connect(g, &StringGridView::DblClick, this, Guarded([g] {
                    GridSortOptions options;
                    options.requireTitle = false;
                    SortGridByColumn(g->Grid(), JobGridState(), options);
                }));
    }

    TSProcessShow();
    OccurrenceClick(Occurrence::Daily);
    QTimer::singleShot(0, this, Guarded(this, &TFBrisaJobMain::FormCreate));
}

TFBrisaJobMain::~TFBrisaJobMain() = default;

std::string TFBrisaJobMain::InstallDir() const {
    if (FData && !FData->InstallDirSlot.empty()) return FData->InstallDirSlot;
    return QDir::currentPath().toStdString();
}

std::string TFBrisaJobMain::DataFolder() const { return InstallDir() + "/Data"; }

void TFBrisaJobMain::SetBusy(bool busy) {
    PageControl7->setEnabled(!busy);
    for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBList, SBHelp})
        b->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
}

std::optional<Lines> TFBrisaJobMain::Await(const std::string& what, Work work, bool server, bool& gone) {
    gone = false;
    struct State {
        std::atomic<bool> flag{false};
        OdbcCancel odbc;
        std::atomic<bool> done{false};
        RepoAnswer answer;
    };
    auto state = std::make_shared<State>();
    auto stop = [state] {
        state->flag = true;
        SendOdbcCancel(std::shared_ptr<OdbcCancel>(state, &state->odbc));
    };
    std::string refusal;
    RunGuard guard = TryBeginRun(what, stop, &refusal);
    if (!guard) {
        if (!ClosePending() && !ModuleWindowsClosing()) AppDialogs().ShowMessage(refusal);
        return std::nullopt;
    }
    SetBusy(true);
    StartWorkerThread([state, work = std::move(work)] {
        RepoAnswer answer = work(RepoStop{&state->flag, &state->odbc});
        state->answer = std::move(answer);
        state->done = true;
    });
    std::chrono::milliseconds limit{70000};
    if (server) limit = std::chrono::seconds(ReadClientTimeoutSetting().value_or(std::chrono::seconds(60)));
    const RunWaitEnd end = WaitWhileRunning(
        guard, [state] { return state->done.load(); }, limit);
    if (end == RunWaitEnd::WindowGone) {
        gone = true;
        return std::nullopt;
    }
    SetBusy(false);
    abandoned_ = end != RunWaitEnd::Done;
    if (end == RunWaitEnd::TimedOut) {
        stop();
        guard.Release();
        AppDialogs().ShowMessage("The repository gave no answer within " +
                                 std::to_string(limit.count() / 1000) + " s; the run was cancelled.");
        return std::nullopt;
    }
    guard.Release();
    if (end != RunWaitEnd::Done) return std::nullopt;
    const RepoAnswer& a = state->answer;
    if (!a.status.ok()) {
        if (a.cancelled) return std::nullopt;
        // The engine's failure quotes its whole answer, whose echoed rows carry stored passwords.
        AppDialogs().ShowMessage(FailureWithoutEchoedRows(a.status.message()));
        return std::nullopt;
    }
    return a.lines;
}

std::optional<Lines> TFBrisaJobMain::RunRepo(const Lines& batch, bool select, bool& gone) {
    gone = false;
    if (!repo_) return std::nullopt;
    std::shared_ptr<JobRepository> repo = repo_;
    std::optional<Lines> answer = Await(
        "The repository run",
        [repo, batch, select](const RepoStop& stop) { return repo->Run(batch, select, stop); },
        !repo->FileStore(), gone);
    if (gone) return std::nullopt;
    // A statement given up still holds its connection: the next run opens another.
    if (abandoned_ && !repo->FileStore()) repo_ = std::make_shared<JobRepository>(repo->Settings());
    ResultRows = answer ? *answer : Lines{};
    return answer;
}

void TFBrisaJobMain::FormCreate() {
    const std::string type = FData ? FData->ServerTypeSlot.substr(0, 3) : std::string();
    if (type == "SQL") RBPSqlServer->setChecked(true);
    if (type == "ORA") RBPOracle->setChecked(true);
    if (type == "SYB") RBPSybase->setChecked(true);
    std::error_code ec;
    JobRepoSettings settings;
    settings.installDir = InstallDir();
    settings.program = "bin/kvosql";
    if (FData && FData->LoginTimeout > 0) settings.loginTimeoutSeconds = FData->LoginTimeout;
    auto opener = std::make_shared<JobRepository>(settings);
    bool gone = false;
    std::optional<Lines> answer = Await(
        "The repository record",
        [opener](const RepoStop& stop) { return opener->RunFile("brisajob.sdb", {"repo"}, stop); }, false,
        gone);
    if (gone) return;
    RepoRecord record;
    Status read = answer ? ReadRepoRecord(*answer, record) : Status::Error("");
    if (!read.ok()) {
        // Without the five repository values no tab can work.
        if (!read.message().empty()) AppDialogs().ShowMessage(read.message());
        PageControl7->setEnabled(false);
        for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBList}) b->setEnabled(false);
        return;
    }
    if (Status s = WriteRepoFile(InstallDir(), record); !s.ok()) AppDialogs().ShowMessage(s.message());
    Repo = record;
    settings.record = record;
    repo_ = std::make_shared<JobRepository>(settings);
}

void TFBrisaJobMain::ShowAnswer(const Lines& lines) {
    std::string text;
    for (const std::string& l : WithoutEchoedRows(lines)) text += (text.empty() ? "" : "\n") + l;
    AppDialogs().ShowMessage(text);
}

void TFBrisaJobMain::ChangeSignal() {
    if (Status s = WriteChangeSignal(InstallDir()); !s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFBrisaJobMain::UpdateJobButtons() {
    const bool shown = RecordShown == 1;
    if (!shown) {
        const QSignalBlocker block(CBPJobID);
        CBPJobID->setEditText("");
    }
    SBAdd->setEnabled(!shown);
    SBEdit->setEnabled(shown);
    SBDelete->setEnabled(shown);
    GBoxPOpt->setEnabled(shown);
}

void TFBrisaJobMain::ResetProcessTypes() { SetItems(CBPProcType, JobTypeWords()); }

void TFBrisaJobMain::TSHostShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    SetText(CBHHostType, "Unix");
    SetText(CBHHostName, "");
    CBHLogin->clear();
    EHPassword->clear();
    SBList->setEnabled(true);
}

void TFBrisaJobMain::TSProcessShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    {
        const QSignalBlocker b1(CBPJobID), b2(CBPProcType), b3(CBPDataSrc), b4(CBPJobName), b5(CBPParam1);
        for (DropDownComboBox* box : {CBPJobID, CBPProcType, CBPDataSrc, CBPJobName, CBPParam1})
            SetText(box, "");
        EPParam2->clear();
        CBPOutFmt->setEditText("");
    }
    CBAddlparm->hide();
    ResetProcessTypes();
    SBList->setEnabled(true);
}

void TFBrisaJobMain::TSScheduleShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    SBList->setEnabled(true);
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    {
        const QSignalBlocker block(CBSJobID);
        SetText(CBSJobID, "");
    }
    LDate->hide();
    RBOccursEveryClick();
    RBOccursEvery->setChecked(true);
    if (RBDaily->isChecked()) OccurrenceClick(Occurrence::Daily);
    RBDaily->setChecked(true);
}

void TFBrisaJobMain::TSNotifyShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    SBList->setEnabled(true);
    {
        const QSignalBlocker b1(CBNJobID), b2(CBNToEmail), b3(CBNFromEmail);
        for (DropDownComboBox* box : {CBNJobID, CBNToEmail, CBNFromEmail}) SetText(box, "");
    }
    ENMailHost->clear();
    ENSubject->clear();
    for (QPushButton* b : {SBAll, SBAdd, SBEdit, SBDelete}) b->setEnabled(false);
}

void TFBrisaJobMain::TSHistoryShow() {
    SBList->setEnabled(false);
    // The date is month first here only: the workbench's short date format stays as it is.
    SetText(EDate, QDate::currentDate().toString("MM/dd/yyyy").toStdString());
    {
        const QSignalBlocker b1(CBHPType), b2(CBHJobID);
        SetText(CBHPType, "");
        SetText(CBHJobID, "");
    }
    RBJobHist->setChecked(true);
    HistoryViewClick();
}

void TFBrisaJobMain::SBCancelClick() {
    // During a run Cancel stops the run; otherwise it closes the window.
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

void TFBrisaJobMain::SBHelpClick() {
    if (!FData) return;
    const Status s = RequestHelpTopic(*FData, HelpScratch, InstallDir(), "Tools", "scheduler");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFBrisaJobMain::closeEvent(QCloseEvent* event) {
    if (CloseWaitsForRun(event)) return;
    ModuleWindow::closeEvent(event);
}

bool TFBrisaJobMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EHPassword && event->type() == QEvent::MouseButtonDblClick) EHPasswordDblClick();
    if ((watched == CBPJobName || watched == CBPJobName->lineEdit()) && event->type() == QEvent::FocusOut &&
        !CBPJobName->hasFocus() && !CBPJobName->lineEdit()->hasFocus() && !RunActive() && !loading_)
        QTimer::singleShot(0, this, Guarded(this, &TFBrisaJobMain::CBPJobNameExit));
    return ModuleWindow::eventFilter(watched, event);
}

// Host

void TFBrisaJobMain::CBHHostTypeDropDown() { SetItems(CBHHostType, {"Unix", "Windows", "Ftp"}); }

void TFBrisaJobMain::CBHHostNameDropDown() {
    const std::string type = Text(CBHHostType);
    if (Status s = CheckRepoCondition(Kind(), "HostType", type); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo({"select * from qj_hosts where type=" + RepoText(Kind(), type)}, true, gone);
    if (gone) return;
    hostTabRows_ = answer ? DataLines(*answer) : Lines{};
    SetSortedItems(CBHHostName, HostNamesOf(hostTabRows_));
}

void TFBrisaJobMain::CBHHostNameChange() {
    RecordShown = 0;
    for (const std::string& line : hostTabRows_) {
        const Lines f = Fields(line);
        if (Field(f, 1) != Text(CBHHostName)) continue;
        KeptRows = f;
        SetText(CBHLogin, Field(f, 2));
        SetText(EHPassword, Field(f, 3));
        RecordShown = 1;
    }
    UpdateJobButtons();
}

void TFBrisaJobMain::EHPasswordDblClick() {
    if (++passwordClicks_ == 1) {
        EHPassword->setEchoMode(QLineEdit::Normal);
    } else {
        EHPassword->setEchoMode(QLineEdit::Password);
        passwordClicks_ = 0;
    }
}

// Process

void TFBrisaJobMain::ServerTypeClick(const std::string& type) {
    JobServerType = type;
    ResetProcessTypes();
}

bool TFBrisaJobMain::FillJobIds(DropDownComboBox* box) {
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select jobid from qj_procs"}, true, gone);
    if (gone) return false;
    SetSortedItems(box, answer ? DataLines(*answer) : Lines{});
    return answer.has_value();
}

void TFBrisaJobMain::CBPJobIDDropDown() { FillJobIds(CBPJobID); }

void TFBrisaJobMain::CBPJobIDChange() {
    for (QRadioButton* b : {RBPAll, RBPAllDSN, RBPAllProcessType, RBPAllJobName}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    const std::optional<std::string> picked = PickedJobId(CBPJobID);
    if (!picked) return;
    const std::string& id = *picked;
    RecordShown = 0;
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select * from qj_procs where jobid=" + id}, true, gone);
    if (gone) return;
    for (const std::string& line : answer ? DataLines(*answer) : Lines{}) {
        RecordShown = 1;
        Lines f = Fields(line);
        f.resize(std::max<size_t>(f.size(), 12));
        JobServerType = f[1];
        loading_ = true;
        if (f[1] == "SYBASE") RBPSybase->setChecked(true);
        if (f[1] == "ORACLE") RBPOracle->setChecked(true);
        if (f[1] == "SQLSERVER") RBPSqlServer->setChecked(true);
        JobServerType = f[1];
        SetText(CBPDataSrc, f[2]);
        SetText(CBPProcType, f[3]);
        SetText(CBPJobName, f[4]);
        SetText(CBPParam1, f[7]);
        CBPOutFmt->setEditText(QString::fromStdString(f[11]));
        f[8] = f[8].size() > 2 ? f[8].substr(2) : std::string();
        SetText(EPParam2, f[8]);
        CBoxSaveHist->setChecked(f[5] == "Y");
        (f[6] == "A" ? RBActive : RBInActive)->setChecked(true);
        loading_ = false;
        KeptRows = f;
        Label7->setText(IsHostJob(f[3]) ? "HostName" : "DataSource");
        LoadedJobType = Text(CBPProcType);
    }
    SBLbl1->hide();
    SBLbl2->hide();
    UpdateJobButtons();
    ApplyJobTypePanel();
}

void TFBrisaJobMain::LoadHostsForJob() {
    Label7->setText("HostName");
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select * from qj_hosts"}, true, gone);
    if (gone) return;
    HostRows = answer ? DataLines(*answer) : Lines{};
    SetSortedItems(CBPDataSrc, HostNamesOf(HostRows));
}

void TFBrisaJobMain::CBPProcTypeChange() {
    {
        const QSignalBlocker block(CBPParam1);
        SetText(CBPParam1, "");
    }
    EPParam2->clear();
    ApplyJobTypePanel();
    const std::string type = Text(CBPProcType);
    if (RecordShown != 1 || type != LoadedJobType) {
        const QSignalBlocker block(CBPJobID);
        SetText(CBPJobID, "");
    }
    if (IsHostJob(type)) {
        LoadHostsForJob();
    } else {
        Label7->setText("DataSource");
    }
}

void TFBrisaJobMain::CBPDataSrcDropDown() {
    if (IsHostJob(Text(CBPProcType))) return CBPProcTypeChange();
    SetSortedItems(CBPDataSrc, FParams ? ListRegisteredNames(FParams->MDataSrc, JobServerType) : Lines{});
}

void TFBrisaJobMain::CBPDataSrcChange() {
    // A database job's data source opens no session here: the pickers open theirs.
    if (!IsHostJob(Text(CBPProcType))) return;
    TakeHostType(HostRows, Text(CBPDataSrc), JobServerType);
}

void TFBrisaJobMain::CBPJobNameDropDown() {
    const std::string ds = Text(CBPDataSrc), type = Text(CBPProcType);
    if (Status s = CheckConditions(Kind(), {{"DataSource", ds}, {"ProcessType", type}}); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    const std::string k = Kind();
    const Lines batch = {"select jobname from qj_procs where server_type=" + RepoText(k, JobServerType),
                         "and dsn_name=" + RepoText(k, ds), "and proctype=" + RepoText(k, type)};
    bool gone = false;
    std::optional<Lines> answer = RunRepo(batch, true, gone);
    if (gone) return;
    SetSortedItems(CBPJobName, answer ? DataLines(*answer) : Lines{});
}

void TFBrisaJobMain::CBPJobNameExit() {
    if (RunActive()) return;
    RecordShown = 0;
    const std::string name = Text(CBPJobName), id = Text(CBPJobID);
    if (!name.empty() && !id.empty()) {
        const std::string k = Kind(), ds = Text(CBPDataSrc), type = Text(CBPProcType);
        // A value the file repository cannot compare finds no stored job: the definition is a new one.
        if (CheckConditions(k, {{"DataSource", ds}, {"ProcessType", type}, {"JobName", name}}).ok()) {
            bool gone = false;
            std::optional<Lines> answer =
                RunRepo({"select * from qj_procs where server_type=" + RepoText(k, JobServerType),
                         "and dsn_name =" + RepoText(k, ds), "and proctype =" + RepoText(k, type),
                         "and jobname  =" + RepoText(k, name)},
                        true, gone);
            if (gone) return;
            if (answer && !DataLines(*answer).empty()) RecordShown = 1;
        }
    }
    UpdateJobButtons();
    ApplyJobTypePanel();
}

void TFBrisaJobMain::ApplyJobTypePanel() {
    LOutFmt->hide();
    CBPOutFmt->hide();
    SetItems(CBPOutFmt, ReportFormats());
    const JobTypeInfo* t = FindJobType(Text(CBPProcType));
    if (!t) return;
    Lbl1->setText(QString::fromStdString(JobCaption1(*t, JobServerType)));
    Lbl1->setVisible(t->showCaption1);
    CBPParam1->setVisible(t->showBox1);
    Lbl2->setText(QString::fromStdString(t->caption2));
    Lbl2->setVisible(t->showCaption2);
    EPParam2->setVisible(t->showBox2);
    SBLbl1->setVisible(t->dots1);
    SBLbl2->setVisible(t->dots2);
    if (t->outFormat != JobOutFormat::Hidden) {
        LOutFmt->setText(t->outFormat == JobOutFormat::Direction ? "in/out" : "Output Format");
        if (t->outFormat == JobOutFormat::Direction) SetItems(CBPOutFmt, CopyDirections());
        LOutFmt->show();
        CBPOutFmt->show();
    }
    CBAddlparm->setVisible(t->panel);
    if (RecordShown == 1) return;
    const std::string first = JobDefault1Text(*t, JobServerType);
    if (!first.empty()) {
        const QSignalBlocker block(CBPParam1);
        SetText(CBPParam1, first);
    }
    const std::string second = JobDefault2Text(DataFolder(), *t, Text(CBPDataSrc), Text(CBPParam1));
    if (!second.empty()) {
        if (t->default2 != JobDefault2::Text) MakePrivateDirectory(DataFolder());
        SetText(EPParam2, second);
    }
    if (t->outFormat == JobOutFormat::Direction) CBPOutFmt->setEditText("out");
}

void TFBrisaJobMain::CBPParam1DropDown() {
    const JobTypeInfo* t = FindJobType(Text(CBPProcType));
    const std::string ds = Text(CBPDataSrc);
    if (ds.empty()) return AppDialogs().ShowMessage("You must select DataSource First...");
    if (!t) return;
    bool gone = false;
    if (t->list == JobParamList::GetPut) return SetItems(CBPParam1, {"GET", "PUT"});
    if (t->list == JobParamList::Definitions) {
        SBLbl1->hide();
        // The definitions live in the workbench's repository file, whatever the job repository is.
        if (Status s = CheckRepoCondition("BRISABASE", "DataSource", ds); !s.ok())
            return AppDialogs().ShowMessage(s.message());
        const std::string kindCode = JobServerType.substr(0, 3);
        const Lines batch = {"select * from " + DefinitionTable(*t) + " where dltype=\"" +
                             t->definitionKind + "\" and srvrname=\"" + ds + "\" and srvrtype=\"" +
                             kindCode + "\""};
        std::shared_ptr<JobRepository> repo = repo_;
        if (!repo) return;
        std::optional<Lines> answer = Await(
            "The definition list",
            [repo, batch](const RepoStop& stop) { return repo->RunFile("velmora.sdb", batch, stop); },
            false, gone);
        if (gone) return;
        SetSortedItems(CBPParam1, DistinctFirstFields(answer ? DataLines(*answer) : Lines{}));
        return;
    }
    const std::string sql = JobParamListSql(t->list, JobServerType);
    if (sql.empty()) return;
    if (!FParams) return;
    const DataSourceLookup found = LookupDataSource(FParams->MDataSrc, ds);
    if (found.status == DataSourceLookupStatus::NotFound)
        return AppDialogs().ShowMessage("DataSource " + ds + " is not registered");
    const DataSourceEntry& e = found.entry;
    ConnectionInput in;
    in.typeCode = e.serverGroup == "SQLSERVER" ? "SQL" : e.serverGroup == "ORACLE" ? "ORA" : "SYB";
    if (FData)
        in.driver = in.typeCode == "SQL"   ? FData->MssDriverSlot
                    : in.typeCode == "ORA" ? FData->OraDriverSlot
                                           : FData->AseDriverSlot;
    in.loginFlags = e.loginFlags;
    in.server = e.server;
    in.host = e.host;
    in.port = e.port;
    in.login = e.login;
    in.password = e.password;
    const std::string connection = BuildConnectionString(in);
    const int loginTimeout = FData && FData->LoginTimeout > 0 ? FData->LoginTimeout : 30;
    std::optional<Lines> answer = Await(
        "The list",
        [connection, loginTimeout, sql](const RepoStop& stop) {
            RepoAnswer a;
            CollectingSink sink;
            OdbcRunResult ran = RunOdbc(connection, loginTimeout, sql, sink, stop.odbc);
            a.cancelled = ran.cancelled;
            if (!ran.status.ok()) {
                a.status = Status::Error(ran.diagnostics.empty()
                                             ? ran.status.message()
                                             : StripDriverPrefix(ran.diagnostics.front().message));
                return a;
            }
            for (const CollectingSink::ResultSet& set : sink.resultSets)
                for (const OdbcRow& row : set.rows)
                    a.lines.push_back(Trim(row.empty() || !row[0] ? "" : *row[0]));
            return a;
        },
        true, gone);
    if (gone || !answer) return;
    Lines items = *answer;
    items.insert(items.begin(), "ALL");
    SetItems(CBPParam1, items);
    if (t->word == "AUDITING") {
        const QSignalBlocker block(CBPParam1);
        SetText(CBPParam1, "ALL");
        SetText(EPParam2, "ALL");
    }
}

void TFBrisaJobMain::CBPParam1Change() {
    const JobTypeInfo* t = FindJobType(Text(CBPProcType));
    if (!t || !IsDefinitionJob(*t)) return;
    MakePrivateDirectory(DataFolder());
    SetText(EPParam2, JobOutputFile(DataFolder(), *t, Text(CBPDataSrc), Text(CBPParam1)));
}

void TFBrisaJobMain::SBLbl1Click() {
    std::string file;
    if (!AppDialogs().GetOpenFileName("", "", file)) return;
    const std::string format = CBPOutFmt->currentText().toStdString();
    {
        const QSignalBlocker block(CBPParam1);
        SetText(CBPParam1, file);
    }
    SetText(EPParam2, file + (format == ".htm" ? ".htm" : format == ".xls" ? ".xls" : ".out"));
}

void TFBrisaJobMain::SBLbl2Click() {
    std::string file;
    if (AppDialogs().GetOpenFileName("", "", file)) SetText(EPParam2, file);
}

// Schedule

void TFBrisaJobMain::CBSJobIDDropDown() { FillJobIds(CBSJobID); }

void TFBrisaJobMain::SetScheduleControls(const ScheduleInput& in) {
    CBSHM->setCurrentText(in.hours ? "Hour(s)" : "Minute(s)");
    EFreq->setMaximum(std::max(EveryMaximum(in.hours), std::atoi(in.every.c_str())));
    EFreq->setValue(std::atoi(in.every.c_str()));
    QRadioButton* occurrence = in.occurrence == Occurrence::Weekly    ? RBWeekly
                               : in.occurrence == Occurrence::Monthly ? RBMonthly
                               : in.occurrence == Occurrence::Once    ? RBOnce
                                                                      : RBDaily;
    occurrence->setChecked(true);
    OccurrenceClick(in.occurrence);
    const std::vector<QCheckBox*> days = {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat};
    if (in.occurrence == Occurrence::Weekly)
        for (int d = 0; d < 7; ++d) days[d]->setChecked(in.days[d]);
    if (in.occurrence == Occurrence::Monthly) EMonthly->setValue(std::atoi(in.monthDay.c_str()));
    if (in.occurrence == Occurrence::Once)
        DateTimePicker4->setDate(QDate(in.onceDate.year, in.onceDate.month, in.onceDate.day));
    if (in.onceAt) {
        RBOccurOnce->setChecked(true);
        RBOccurOnceClick();
    } else {
        RBOccursEveryClick();
        RBOccursEvery->setChecked(true);
    }
    auto time = [](DayTime t) { return QTime(t / 3600, t / 60 % 60, t % 60); };
    DateTimePicker1->setTime(time(in.onceTime));
    DateTimePicker2->setTime(time(in.start));
    DateTimePicker3->setTime(time(in.end));
}

void TFBrisaJobMain::CBSJobIDChange() {
    const std::optional<std::string> picked = PickedJobId(CBSJobID);
    if (!picked) return;
    const std::string& id = *picked;
    DateTimePicker2->setTime(QTime(0, 0));
    DateTimePicker3->setTime(QTime(23, 59));
    RecordShown = 0;
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select * from qj_schs where jobid =" + id}, true, gone);
    if (gone) return;
    for (const std::string& line : answer ? DataLines(*answer, {true, true}) : Lines{}) {
        const Lines f = Fields(line);
        KeptRows = f;
        ScheduleInput in = ScheduleChoices();
        if (Status s = ReadScheduleRow(f, in); !s.ok()) {
            AppDialogs().ShowMessage(s.message());
            break;
        }
        SetScheduleControls(in);
        RecordShown = 1;
    }
    UpdateJobButtons();
}

void TFBrisaJobMain::OccurrenceClick(Occurrence o) {
    const bool daily = o == Occurrence::Daily;
    for (QCheckBox* c : {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat})
        c->setEnabled(o == Occurrence::Weekly);
    LMonthly->setVisible(o == Occurrence::Monthly);
    EMonthly->setVisible(o == Occurrence::Monthly);
    LDate->setVisible(o == Occurrence::Once);
    DateTimePicker4->setVisible(o == Occurrence::Once);
    RBOccursEvery->setVisible(daily);
    GBDaily->setTitle(daily                      ? "Daily"
                      : o == Occurrence::Weekly  ? "Weekly"
                      : o == Occurrence::Monthly ? "Monthly"
                                                 : "Once");
    if (daily) {
        if (!RBOccursEvery->isChecked()) RBOccursEvery->setChecked(true);
        return;
    }
    RBOccurOnce->show();
    if (RBOccurOnce->isChecked()) RBOccurOnceClick();
    RBOccurOnce->setChecked(true);
}

void TFBrisaJobMain::RBOccurOnceClick() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{EFreq, CBSHM, LBetween, DateTimePicker2, LAnd, DateTimePicker3})
        w->hide();
    const QTime now = QTime::currentTime();
    DateTimePicker1->setTime(QTime(now.hour(), now.minute(), now.second()));
    DateTimePicker1->show();
}

void TFBrisaJobMain::RBOccursEveryClick() {
    EFreq->show();
    CBSHM->show();
    DateTimePicker1->hide();
    DateTimePicker2->setTime(QTime(0, 0));
    DateTimePicker3->setTime(QTime(23, 59));
    for (QWidget* w : std::initializer_list<QWidget*>{LBetween, DateTimePicker2, LAnd, DateTimePicker3})
        w->show();
}

void TFBrisaJobMain::CBSHMChange() {
    // The number typed is held to the up-down's range, so 99 minutes can never read as a single run.
    EFreq->setMaximum(EveryMaximum(CBSHM->currentText() != "Minute(s)"));
}

ScheduleInput TFBrisaJobMain::ScheduleChoices() const {
    ScheduleInput in;
    in.occurrence = RBWeekly->isChecked()    ? Occurrence::Weekly
                    : RBMonthly->isChecked() ? Occurrence::Monthly
                    : RBOnce->isChecked()    ? Occurrence::Once
                                             : Occurrence::Daily;
    const std::vector<QCheckBox*> days = {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat};
    for (int d = 0; d < 7; ++d) in.days[d] = days[d]->isChecked();
    in.monthDay = EMonthly->text().toStdString();
    const QDate date = DateTimePicker4->date();
    in.onceDate = {date.year(), date.month(), date.day()};
    in.onceAt = RBOccurOnce->isChecked();
    auto secs = [](const QTimeEdit* e) { return e->time().msecsSinceStartOfDay() / 1000; };
    in.onceTime = secs(DateTimePicker1);
    in.every = EFreq->text().toStdString();
    in.hours = CBSHM->currentText() != "Minute(s)";
    in.start = secs(DateTimePicker2);
    in.end = secs(DateTimePicker3);
    return in;
}

// Notify

void TFBrisaJobMain::CBNJobIDDropDown() {
    // A running agent reloads its job lists whenever this list is opened.
    if (FillJobIds(CBNJobID)) ChangeSignal();
}

void TFBrisaJobMain::CBNJobIDChange() {
    const std::optional<std::string> picked = PickedJobId(CBNJobID);
    if (!picked) return;
    const std::string& id = *picked;
    KeptRows.clear();
    RecordShown = 0;
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select * from qj_notis where jobid=" + id}, true, gone);
    if (gone) return;
    for (const std::string& line : answer ? DataLines(*answer, {true, true}) : Lines{}) {
        Lines f = Fields(line);
        f.resize(std::max<size_t>(f.size(), 8));
        SetText(CBNToEmail, f[1]);
        SetText(ENMailHost, f[2]);
        SetText(ENSubject, f[3]);
        SetText(CBNFromEmail, f[4]);
        SetText(ENAttempts, f[6]);
        KeptRows = f;
        (f[5] == "F" ? RBFailed : f[5] == "S" ? RBSuccessful : RBBoth)->setChecked(true);
        RecordShown = 1;
    }
    UpdateJobButtons();
}

void TFBrisaJobMain::CBNToEmailDropDown() {
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select toemail from qj_notis"}, true, gone);
    if (!gone) SetItems(CBNToEmail, answer ? DataLines(*answer) : Lines{});
}

void TFBrisaJobMain::CBNFromEmailDropDown() {
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select fromemail from qj_notis"}, true, gone);
    if (!gone) SetItems(CBNFromEmail, answer ? DataLines(*answer) : Lines{});
}

void TFBrisaJobMain::SBAllClick() {
    const std::string host = Text(ENMailHost);
    if (host.empty()) return;
    if (Status s = CheckRepoValue(Kind(), "Mail Host", host); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo({"update qj_notis", "set emailhost =" + RepoText(Kind(), host)}, false, gone);
    if (gone || !answer) return;
    for (const std::string& line : *answer)
        if (line.find("Rows Affected") != std::string::npos) AppDialogs().ShowMessage(line);
    ChangeSignal();
}

// History

namespace {

HistoryView ViewOf(const TFBrisaJobMain& w) {
    return w.RBDtlHist->isChecked()     ? HistoryView::Detailed
           : w.RBEMailHist->isChecked() ? HistoryView::Email
                                        : HistoryView::Job;
}

}  // namespace

void TFBrisaJobMain::HistoryViewClick() {
    const bool detailed = RBDtlHist->isChecked();
    CBHPType->setEnabled(detailed);
    LHPType->setEnabled(detailed);
    if (RBEMailHist->isChecked()) SetText(CBHPType, "");
}

void TFBrisaJobMain::CBHPTypeDropDown() {
    bool gone = false;
    std::optional<Lines> answer = RunRepo(HistoryTypesBatch(Kind()), true, gone);
    if (gone) return;
    Lines types;
    for (const std::string& line : answer ? DataLines(*answer) : Lines{})
        if (std::find(types.begin(), types.end(), line) == types.end()) types.push_back(line);
    SetSortedItems(CBHPType, types);
}

void TFBrisaJobMain::CBHJobIDDropDown() {
    const std::string day = Trim(Text(EDate));
    if (!day.empty()) {
        if (Status s = CheckHistoryDate(day); !s.ok()) return AppDialogs().ShowMessage(s.message());
    }
    const std::string type = CBHPType->isEnabled() ? Text(CBHPType) : std::string();
    if (Status s = CheckRepoCondition(Kind(), "ProcessType", type); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo(HistoryJobListBatch(Kind(), ViewOf(*this), day, type), true, gone);
    if (gone) return;
    SetSortedItems(CBHJobID, DistinctFirstFields(answer ? DataLines(*answer) : Lines{}));
}

void TFBrisaJobMain::CBHJobIDChange() {
    const std::string id = Trim(Text(CBHJobID));
    if (id.empty()) return;
    const std::string day = Trim(Text(EDate));
    if (Status s = CheckWholeNumber("JobID", id); !s.ok()) return AppDialogs().ShowMessage(s.message());
    if (!day.empty()) {
        if (Status s = CheckHistoryDate(day); !s.ok()) return AppDialogs().ShowMessage(s.message());
    }
    SBDelete->setEnabled(true);
    bool gone = false;
    const HistoryView view = ViewOf(*this);
    std::optional<Lines> answer = RunRepo(HistoryRowsBatch(Kind(), view, id, day), true, gone);
    if (gone) return;
    const Lines lines = answer ? DataLines(*answer, {false, false}) : Lines{};
    const bool growth = view == HistoryView::Detailed && Text(CBHPType) == "DATABASE_GROWTH";
    StringGrid& grid = HistGrid->Grid();
    grid.BeginUpdate();
    grid.Clear();
    grid.SetRowCount(std::max<int>(2, static_cast<int>(lines.size())));
    GrowthBaseline baseline;
    for (size_t j = 0; j < lines.size(); ++j) {
        const Lines f = Fields(lines[j]);
        const int row = static_cast<int>(j);
        if (j <= 1) grid.SetColCount(static_cast<int>(f.size()) + 1 + (growth && j == 1 ? 1 : 0));
        grid.SetCells(0, row, row == 0 ? "Sr#" : std::to_string(row));
        for (size_t i = 0; i < f.size() && static_cast<int>(i) + 1 < grid.ColCount(); ++i)
            grid.SetCells(static_cast<int>(i) + 1, row, f[i]);
        if (!growth) continue;
        if (j == 1) {
            const int last = grid.ColCount() - 1;
            const char* titles[] = {"DataSize", "Free", "%Full", "Growth%"};
            for (int k = 0; k < 4; ++k) grid.SetCells(last - 3 + k, 0, titles[k]);
        }
        if (j >= 1) {
            std::string error;
            const std::string cell = GrowthCell(baseline, f, error);
            if (!error.empty()) {
                AppDialogs().ShowMessage("Error: " + error);
            } else {
                grid.SetCells(grid.ColCount() - 1, row, cell);
            }
        }
    }
    const int points = HistGrid->font().pointSize();
    for (int c = 0; c < grid.ColCount(); ++c) {
        int longest = 1;
        for (int r = 0; r < grid.RowCount(); ++r) longest = std::max<int>(longest, grid.Cells(c, r).size());
        if (grid.ColWidths(c) < longest * points) grid.SetColWidths(c, longest * points);
    }
    grid.EndUpdate();
}

// The buttons

namespace {

// The host tab's values but its creation time.
std::vector<TabValue> HostFields(const TFBrisaJobMain& w) {
    return {{"type", Text(w.CBHHostType), true, true, "HostType"},
            {"name", Text(w.CBHHostName), true, true, "HostName"},
            {"login", Text(w.CBHLogin), true, true, "Login"},
            {"host_pass", Text(w.EHPassword), true, true, "Password"}};
}

// The notify tab's values but its job id and creation time.
std::vector<TabValue> NotifyFields(const TFBrisaJobMain& w) {
    return {{"toemail", Text(w.CBNToEmail), true, true, "To Email"},
            {"emailhost", Text(w.ENMailHost), true, true, "Mail Host"},
            {"subject", Text(w.ENSubject), true, true, "Subject"},
            {"fromemail", Text(w.CBNFromEmail), true, true, "From Email"},
            {"whenflag", w.RBFailed->isChecked()       ? "F"
                         : w.RBSuccessful->isChecked() ? "S"
                                                       : "B"},
            {"fattempts", Trim(Text(w.ENAttempts)), false, true, "Max Failed Attempts"}};
}

}  // namespace

Status TFBrisaJobMain::ProcessValues(std::vector<TabValue>& values, const std::string& jobId) {
    values = {{"jobid", jobId, false, false, "JobID"},
              {"server_type", JobServerType, true, true, "ServerType"},
              {"dsn_name", Text(CBPDataSrc), true, true, Label7->text().toStdString()},
              {"proctype", Text(CBPProcType), true, false, "ProcessType"},
              {"jobname", Text(CBPJobName), true, true, "JobName"},
              {"savehist", CBoxSaveHist->isChecked() ? "Y" : "N"},
              {"status", RBActive->isChecked() ? "A" : "I"},
              {"param1", Text(CBPParam1), true, true, Lbl1->text().toStdString()},
              {"param2", "->" + Text(EPParam2), true, true, Lbl2->text().toStdString()},
              {"created", Created(), true, false},
              {"spare", "1", false, false},
              {"outfmt", CBPOutFmt->currentText().toStdString(), true, true, "Output Format"}};
    // The agent refuses these names too; saying so now saves a failed run.
    if (JobOutputIsParam2(Text(CBPProcType)))
        if (Status output = CheckJobOutputName(Text(EPParam2), InstallDir()); !output) return output;
    return CheckTabValues(Kind(), values);
}

void TFBrisaJobMain::SBAddClick() {
    SBAdd->setEnabled(false);
    SBLbl2->hide();
    if (!repo_) return;
    const std::string k = Kind();
    if (Text(CBPProcType) == "FTP") TakeHostType(HostRows, Text(CBPDataSrc), JobServerType);
    QWidget* tab = PageControl7->currentWidget();
    Lines batch;
    Status checked;
    if (tab == TSHost) {
        std::vector<TabValue> values = HostFields(*this);
        values.push_back({"created", Created(), true, false});
        // A host is found again by its type, name and login.
        checked = CheckConditions(k, HostKeys(values[0].value, values[1].value, values[2].value));
        if (checked.ok()) checked = CheckTabValues(k, values);
        batch = InsertBatch(k, "qj_hosts", values);
    } else if (tab == TSProcess) {
        std::vector<TabValue> values;
        checked = ProcessValues(values, "0");
        if (checked.ok()) {
            // One above every table holding a job id, read at every Add: a deleted job's rows are
            // never inherited, nor an id another workbench or the agent's repository gave out.
            for (const std::string& table : JobIdTables()) {
                bool gone = false;
                std::optional<Lines> answer = RunRepo({JobIdStatement(k, table)}, true, gone);
                if (gone) return;
                if (!answer) return;
                MaxJobId = std::max(MaxJobId, HighestJobId(DataLines(*answer)));
            }
        }
        if (checked.ok()) {
            values[0].value = std::to_string(++MaxJobId);
            const QSignalBlocker block(CBPJobID);
            SetText(CBPJobID, values[0].value);
        }
        batch = InsertBatch(k, "qj_procs", values);
    } else if (tab == TSSchedule) {
        const std::string id = Trim(Text(CBSJobID));
        if (id.empty()) return AppDialogs().ShowMessage("select JobID");
        ScheduleValues s;
        checked = CheckWholeNumber("JobID", id);
        if (checked.ok()) checked = EncodeSchedule(ScheduleChoices(), s);
        const std::vector<TabValue> values = {{"jobid", id, false},     {"poccurs", s.poccurs},
                                              {"weekdays", s.weekdays}, {"sttime", s.sttime},
                                              {"endtime", s.endtime},   {"frequency", s.frequency, false},
                                              {"hourmin", s.hourmin},   {"ddmmyy", s.ddmmyy},
                                              {"spare", "0", false},    {"created", Created()}};
        if (checked.ok()) checked = CheckTabValues(k, values);
        batch = InsertBatch(k, "qj_schs", values);
    } else if (tab == TSNotify) {
        std::vector<TabValue> values = {{"jobid", Trim(Text(CBNJobID)), false, false, "JobID"}};
        for (const TabValue& v : NotifyFields(*this)) values.push_back(v);
        values.push_back({"created", Created()});
        checked = CheckTabValues(k, values);
        batch = InsertBatch(k, "qj_notis", values);
    } else {
        return;  // History: nothing to add
    }
    if (!checked.ok()) return AppDialogs().ShowMessage(checked.message());
    bool gone = false;
    std::optional<Lines> answer = RunRepo(batch, false, gone);
    if (gone || !answer) return;
    ChangeSignal();
    ShowAnswer(*answer);
}

void TFBrisaJobMain::SBDeleteClick() {
    if (AppDialogs().MessageBox("Are you sure, Delete Record ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes)
        return;
    SBDelete->setEnabled(false);
    if (!repo_) return;
    const std::string k = Kind();
    QWidget* tab = PageControl7->currentWidget();
    Lines batch;
    Status checked;
    auto byJobId = [&](DropDownComboBox* box, const std::string& table, const char* journal) {
        const std::string id = Trim(Text(box));
        checked = CheckWholeNumber("JobID", id);
        batch = {"delete from " + table, "where jobid =" + id};
        if (checked.ok() && journal) checked = AppendUniqueLine(InstallDir() + "/" + journal, id);
    };
    if (tab == TSHost) {
        const std::string type = Text(CBHHostType), name = Text(CBHHostName), login = Text(CBHLogin);
        checked = CheckConditions(k, HostKeys(type, name, login));
        batch = HostDeleteBatch(k, type, name, login);
    } else if (tab == TSProcess) {
        byJobId(CBPJobID, "qj_procs", "proc.txt");
    } else if (tab == TSSchedule) {
        byJobId(CBSJobID, "qj_schs", "sched.txt");
    } else if (tab == TSNotify) {
        byJobId(CBNJobID, "qj_notis", nullptr);
    } else {
        const std::string id = Trim(Text(CBHJobID)), day = Trim(Text(EDate));
        checked = CheckWholeNumber("JobID", id);
        if (checked.ok() && !day.empty()) checked = CheckHistoryDate(day);
        batch = HistoryDeleteBatch(k, ViewOf(*this), id, day);
    }
    if (!checked.ok()) return AppDialogs().ShowMessage(checked.message());
    bool gone = false;
    std::optional<Lines> answer = RunRepo(batch, false, gone);
    if (gone || !answer) return;
    ShowAnswer(*answer);
    if (tab != TSHistory) ChangeSignal();
}

void TFBrisaJobMain::SBEditClick() {
    SBEdit->setEnabled(false);
    if (!repo_) return;
    const std::string k = Kind();
    QWidget* tab = PageControl7->currentWidget();
    Lines kept = KeptRows;
    kept.resize(std::max<size_t>(kept.size(), 12));
    std::vector<TabValue> values;
    std::vector<int> columns;
    Lines conditions;
    Status checked;
    bool many = false;
    std::string table, journal, journalKey, manyStatus;
    if (tab == TSHost) {
        table = "qj_hosts";
        values = HostFields(*this);
        columns = {1, 2, 3, 4};
        checked = CheckConditions(k, HostKeys(kept[0], kept[1], kept[2]));
        if (checked.ok())
            checked = CheckConditions(k, HostKeys(values[0].value, values[1].value, values[2].value));
        conditions = HostEditConditions(k, kept[0], kept[1], kept[2]);
    } else if (tab == TSProcess) {
        table = "qj_procs";
        std::vector<TabValue> all;
        checked = ProcessValues(all, kept[0]);
        for (int c : {2, 3, 5, 6, 7, 8, 9, 12}) {
            values.push_back(all[c - 1]);
            columns.push_back(c);
        }
        // The loaded row keeps param2 without its "->".
        kept[8] = "->" + kept[8];
        std::string condition, field, value;
        if (RBPAll->isChecked()) condition = "1=1";
        const std::vector<std::tuple<QRadioButton*, std::string, std::string, std::string>> choices = {
            {RBPAllDSN, "DataSource", Text(CBPDataSrc), "dsn_name="},
            {RBPAllProcessType, "ProcessType", Text(CBPProcType), "proctype="},
            {RBPAllJobName, "JobName", Text(CBPJobName), "jobname="}};
        for (const auto& [button, name, text, column] : choices) {
            if (!button->isChecked()) continue;
            field = name;
            value = text;
            condition = column + RepoText(k, text);
        }
        if (!condition.empty()) {
            many = true;
            if (checked.ok() && !field.empty()) checked = CheckConditions(k, {{field, value}});
            conditions = {"where " + condition};
            journalKey = condition;
        } else {
            if (checked.ok()) checked = CheckWholeNumber("JobID", kept[0]);
            conditions = {"where jobid=" + kept[0]};
            journalKey = kept[0];
        }
        journal = "proc.txt";
        manyStatus = all[6].value;
    } else if (tab == TSSchedule) {
        table = "qj_schs";
        ScheduleValues s;
        checked = EncodeSchedule(ScheduleChoices(), s);
        values = {{"poccurs", s.poccurs}, {"weekdays", s.weekdays},          {"sttime", s.sttime},
                  {"endtime", s.endtime}, {"frequency", s.frequency, false}, {"hourmin", s.hourmin},
                  {"ddmmyy", s.ddmmyy}};
        columns = {2, 3, 4, 5, 6, 7, 8};
        if (checked.ok()) checked = CheckWholeNumber("JobID", kept[0]);
        conditions = {"where jobid=" + kept[0]};
        journal = "sched.txt";
        journalKey = kept[0];
    } else if (tab == TSNotify) {
        table = "qj_notis";
        values = NotifyFields(*this);
        columns = {2, 3, 4, 5, 6, 7};
        checked = CheckWholeNumber("JobID", kept[0]);
        conditions = {"where jobid=" + kept[0]};
    } else {
        return;
    }
    if (checked.ok()) checked = CheckTabValues(k, values);
    if (!checked.ok()) {
        SBEdit->setEnabled(true);
        return AppDialogs().ShowMessage(checked.message());
    }
    // A status change of many jobs sets the status alone, whatever else differs.
    const Lines assignments =
        many ? Lines{"status=" + RepoText(k, manyStatus)} : ChangedAssignments(k, values, columns, kept);
    const Lines batch = UpdateBatch(table, assignments, conditions);
    if (many && AppDialogs().MessageBox("Are you sure, Modify All Status ?", "Warning", dlg::kYesNo,
                                        MsgDlgType::Warning) != DialogButton::Yes)
        return;
    if (batch.size() == 1) {
        AppDialogs().ShowMessage("nothing changed...");
        SBEdit->setEnabled(true);
        return;
    }
    if (!journal.empty()) {
        if (Status s = AppendUniqueLine(InstallDir() + "/" + journal, journalKey); !s.ok())
            return AppDialogs().ShowMessage(s.message());
    }
    bool gone = false;
    std::optional<Lines> answer = RunRepo(batch, false, gone);
    if (gone || !answer) return;
    bool counted = false;
    for (const std::string& line : *answer) {
        if (line.find("Rows Affected") == std::string::npos) continue;
        AppDialogs().ShowMessage(line);
        counted = true;
    }
    // A failed update answers without a count: its lines are the error.
    if (!counted) ShowAnswer(*answer);
    ChangeSignal();
}

void TFBrisaJobMain::FillList(StringGridView* view, int gridKind) {
    static const char* const tables[] = {"qj_hosts", "qj_procs", "qj_schs", "qj_notis"};
    StringGrid& grid = view->Grid();
    grid.BeginUpdate();
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) grid.SetCells(c, r, " ");
    grid.EndUpdate();
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo({"select * from " + std::string(tables[gridKind]) + " "}, true, gone);
    if (gone || !answer) return;
    grid.BeginUpdate();
    int row = 0;
    for (size_t i = 0; i < answer->size(); ++i) {
        const std::string& line = (*answer)[i];
        if (line.find("Rows Affected") != std::string::npos || Trim(line).empty()) continue;
        const Lines f = Fields(line);
        if (f.empty() || f[0].empty()) continue;
        grid.SetRowCount(std::max<int>(2, static_cast<int>(answer->size())));
        grid.SetColCount(static_cast<int>(f.size()) + 1);
        for (size_t k = 0; k < f.size(); ++k) {
            std::string cell = f[k];
            if (gridKind == kHostGrid && k == 3 && row > 0) cell = "********";
            if (gridKind == kProcGrid && k == 8 && i > 0)
                cell = cell.size() > 2 ? cell.substr(2) : std::string();
            grid.SetCells(static_cast<int>(k) + 1, row, cell);
        }
        grid.SetCells(0, row, row == 0 ? "Sr#" : std::to_string(row));
        ++row;
    }
    const int points = view->font().pointSize();
    for (int c = 0; c < grid.ColCount(); ++c) {
        int longest = 0;
        for (int r = 0; r < grid.RowCount(); ++r) longest = std::max<int>(longest, grid.Cells(c, r).size());
        grid.SetColWidths(c, gridKind == kProcGrid ? ProcColumnWidth(longest, points)
                                                   : ListColumnWidth(longest, points, grid.ColWidths(c)));
    }
    grid.EndUpdate();
}

void TFBrisaJobMain::SBListClick() {
    QWidget* tab = PageControl7->currentWidget();
    if (tab == TSHost) FillList(HostGrid, kHostGrid);
    if (tab == TSProcess) FillList(ProcGrid, kProcGrid);
    if (tab == TSSchedule) FillList(SchGrid, kSchGrid);
    if (tab == TSNotify) FillList(NotiGrid, kNotiGrid);
}
