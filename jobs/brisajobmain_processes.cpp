// The Process tab of TFBrisaJobMain: a job of any job type with its server type, data source or
// host, name, parameters and output format, and a stored job loaded by its id.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <tuple>

#include "common/jobs/jobtypes.h"
#include "common/jobs/outputnames.h"
#include "common/jobs/reposql.h"
#include "common/kvo/bnrdefinitions.h"
#include "common/sqltext/dumploadplan.h"
#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourcelookup.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "jobs/brisajobmain.h"
#include "jobs/brisajobparts.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

using namespace brisajob;

void TFBrisaJobMain::BuildProcessTab() {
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
    AddItems(CBPOutFmt, ReportFormats());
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
    RBPAllDSN = Radio(GBoxPOpt, "RBPAllDSN", "DataSources");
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
    ProcGrid->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        const StringGrid& grid = ProcGrid->Grid();
        DrawSortableGridCell(painter, option.rect, option.palette, grid.Cells(col, row), col, row,
                             IsTitleCell(grid, col, row), JobGridState());
        return true;
    };
    auto* v = new QVBoxLayout(TSProcess);
    v->addLayout(top);
    v->addWidget(CBAddlparm);
    v->addWidget(ProcGrid, 1);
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
    OnPickOrLeave(CBPJobID, &TFBrisaJobMain::CBPJobIDChange);
    OnChange(CBPProcType, &TFBrisaJobMain::CBPProcTypeChange);
    CBPDataSrc->OnDropDown = [this] { CBPDataSrcDropDown(); };
    OnChange(CBPDataSrc, &TFBrisaJobMain::CBPDataSrcChange);
    CBPJobName->OnDropDown = [this] { CBPJobNameDropDown(); };
    CBPParam1->OnDropDown = [this] { CBPParam1DropDown(); };
    OnChange(CBPParam1, &TFBrisaJobMain::CBPParam1Change);
    connect(SBLbl1, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBLbl1Click));
    connect(SBLbl2, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBLbl2Click));
}

void TFBrisaJobMain::ResetProcessTypes() { SetItems(CBPProcType, JobTypeWords()); }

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

void TFBrisaJobMain::ServerTypeClick(const std::string& type) {
    JobServerType = type;
    ResetProcessTypes();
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
        const Lines batch =
            DefinitionSelectStatements(BnrTableOf(kindCode), ds, t->definitionKind, kindCode);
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
    ConnectionInput in;
    const std::string type = TypeCodeOf(found.entry.serverGroup);
    // Where the server's client entry says it is now; one gone from it is not reached.
    if (Status located = EntryConnectionInput(found.entry, FData ? SessionDriverOf(*FData, type) : "", in);
        !located.ok())
        return AppDialogs().ShowMessage(located.message());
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
    // A bulk copy's direction is stored as bcp and the agent read it, folded; anything else is no copy.
    if (const JobTypeInfo* type = FindJobType(Text(CBPProcType)); type && type->outFormat == JobOutFormat::Direction) {
        const std::optional<std::string> direction = BcpDirection(values.back().value);
        if (!direction)
            return Status::Error("in/out: '" + values.back().value + "' is no direction of a bulk copy; choose in or out");
        values.back().value = *direction;
    }
    // The agent refuses these names too; saying so now saves a failed run.
    if (JobOutputIsParam2(Text(CBPProcType)))
        if (Status output = CheckJobOutputName(Text(EPParam2), InstallDir(),
                                                    JobInputFiles(Text(CBPProcType), Text(CBPParam1)));
            !output) return output;
    return CheckTabValues(Kind(), "qj_procs", values, NarrowColumns());
}

Status TFBrisaJobMain::DatedLoadRefusal(bool& gone, const std::string& jobId) {
    gone = false;
    const JobTypeInfo* t = FindJobType(Text(CBPProcType));
    if (!t || t->list != JobParamList::Definitions) return Status::Ok();
    const std::string op = t->definitionKind;
    // A transaction dump's schedule, where the job has one already.
    std::optional<int> gap;
    if (op == "DT" && !jobId.empty() && CheckWholeNumber("JobID", jobId).ok()) {
        std::optional<Lines> answer = RunRepo({"select * from qj_schs where jobid =" + jobId}, true, gone);
        if (gone) return Status::Ok();
        for (const std::string& line : answer ? DataLines(*answer) : Lines{})
            if (ScheduleInput in; ReadScheduleRow(Fields(line), in).ok()) gap = ShortestRunGap(in);
    }
    return DefinitionRefusal(op, Text(CBPDataSrc), Text(CBPParam1), JobServerType, gap, gone);
}

Status TFBrisaJobMain::ScheduleDumpRefusal(const std::string& jobId, bool& gone) {
    gone = false;
    const std::optional<int> gap = ShortestRunGap(ScheduleChoices());
    if (!gap || !CheckWholeNumber("JobID", jobId).ok()) return Status::Ok();
    std::optional<Lines> answer = RunRepo({"select * from qj_procs where jobid=" + jobId}, true, gone);
    if (gone || !answer) return Status::Ok();
    for (const std::string& line : DataLines(*answer)) {
        // jobid, server_type, dsn_name, proctype, jobname, savehist, status, param1 ...
        const Lines f = Fields(line);
        if (f.size() < 8) continue;
        const JobTypeInfo* t = FindJobType(f[3]);
        if (!t || t->list != JobParamList::Definitions || t->definitionKind != "DT") continue;
        return DefinitionRefusal("DT", f[2], f[7], f[1], gap, gone);
    }
    return Status::Ok();
}

Status TFBrisaJobMain::DefinitionRefusal(const std::string& op, const std::string& ds,
                                         const std::string& name, const std::string& serverType,
                                         std::optional<int> shortestGap, bool& gone) {
    gone = false;
    if ((op != "LD" && op != "LT" && op != "I" && op != "DT") || ds.empty() || name.empty())
        return Status::Ok();
    if (!CheckRepoCondition("BRISABASE", "DataSource", ds).ok()) return Status::Ok();
    const std::string kindCode = serverType.substr(0, 3);
    const BnrTable table = BnrTableOf(kindCode);
    const Lines batch = DefinitionSelectStatements(table, ds, op, kindCode);
    std::shared_ptr<JobRepository> repo = repo_;
    if (!repo) return Status::Ok();
    std::optional<Lines> answer = Await(
        "The definition",
        [repo, batch](const RepoStop& stop) { return repo->RunFile("velmora.sdb", batch, stop); }, false, gone);
    if (gone || !answer) return Status::Ok();
    // The kind's own rows before those a stopped modify left retired.
    const std::vector<DumpLoadDefinition> read = DefinitionsFromRows(table, DataLines(*answer));
    const DumpLoadDefinition* def = nullptr;
    for (const DumpLoadDefinition& d : read)
        if (d.name == name && (!def || d.srvrtype == kindCode)) def = &d;
    if (!def) return Status::Ok();
    // The server's version is not known here: an import's keys say which tool reads its dump.
    const std::string problem = op == "DT"
                                    ? DatedDumpScheduleProblem(kindCode, op, def->suffix, shortestGap)
                                    : DatedLoadProblem(kindCode, op, def->lines, def->suffix, 0);
    return problem.empty() ? Status::Ok() : Status::Error(problem);
}

void TFBrisaJobMain::ProcessAddition(const std::string& kind, NewJobBatch& newJob, Status& checked) {
    std::vector<TabValue> values;
    checked = ProcessValues(values, "0");
    // The id comes with the insert: one above every table holding a job id, so a deleted job's rows
    // are never inherited, nor an id another workbench or the agent's repository gave out.
    newJob = [kind, values](const std::string& jobId) {
        std::vector<TabValue> row = values;
        row[0].value = jobId;
        return InsertBatch(kind, "qj_procs", row);
    };
}

void TFBrisaJobMain::ProcessEditPlan(const std::string& kind, Lines& kept, EditPlan& plan) {
    plan.table = "qj_procs";
    std::vector<TabValue> all;
    plan.checked = ProcessValues(all, kept[0]);
    for (int c : {2, 3, 5, 6, 7, 8, 9, 12}) {
        plan.values.push_back(all[c - 1]);
        plan.columns.push_back(c);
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
        condition = column + RepoText(kind, text);
    }
    if (!condition.empty()) {
        plan.many = true;
        if (plan.checked.ok() && !field.empty()) plan.checked = CheckConditions(kind, {{field, value}});
        plan.conditions = {"where " + condition};
        plan.journalKey = condition;
    } else {
        if (plan.checked.ok()) plan.checked = CheckWholeNumber("JobID", kept[0]);
        plan.conditions = {"where jobid=" + kept[0]};
        plan.journalKey = kept[0];
    }
    plan.journal = "proc.txt";
    plan.manyStatus = all[6].value;
}
