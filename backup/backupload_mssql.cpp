// The SQL Server panel of the backup window (PSqlServer): backup and restore composer, the file list
// and the replacing restore, and the run's checks, kills and copies before the final run.
#include <QGridLayout>
#include <QVBoxLayout>

#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "common/session/servertype.h"
#include "common/sqltext/dumpstatement.h"
#include "common/sqltext/retainedusers.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

using namespace backupui;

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
    if (Status st = file ? CheckBackupLocation(location) : CheckBackupDevice("device", location); !st)
        return Message(st.message());
    std::string with;
    for (QRadioButton* b : {RB1M, RB2M, RB3M})
        if (!b->isHidden() && b->isChecked()) with = S(b->text());
    const bool fileList = RBFLOnly->isChecked();
    if (!fileList)
        if (Status st = CheckBackupName("database", db, "SQL"); !st) return Message(st.message());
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

void TFBackupLoad::RunMss(RunGuard& guard) {
    const std::string box = S(CBDatabaseM->currentText());
    const std::string op = operationCode_;
    const std::vector<std::string> composed = NonBlank(EditLines(RESyntax));
    // The sessions ended and the users kept are the statement's database's.
    const std::optional<std::string> target = RunTarget("SQL", box, composed);
    if (!target) return;
    const std::string db = *target;
    runDatabase_ = db;
    SetStatus(0, op == "LD"   ? "LOAD DATABASE "
                 : op == "DT" ? "DUMP TRAN "
                 : op == "LT" ? "LOAD TRAN "
                              : "DUMP DATABASE ");
    QPointer<TFBackupLoad> self(this);
    const auto step = [&](const std::vector<std::string>& sql, const std::string& what) {
        return RequiredStep(sql, what, guard);
    };
    if (!DatabaseCheck(db, "SQL", 0, op, guard)) return;
    std::string question = "Start Process ?";
    std::vector<std::string> kills;
    if (op == "LD") {
        const auto sessions = step(MssSessionQuery(db), "The session list");
        if (!sessions) return;
        kills = KillScript(ClientKind::SqlServer, 0, Rows(*sessions));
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
    if (op == "LD" && !keep.empty()) {
        // Refused before anything runs: the restore would go through and its epilogue fail after it.
        const std::string problem = MssRetainedUsersProblem(VersionNumber(Session().Version));
        if (!problem.empty()) {
            AppDialogs().ShowMessage(problem);
            SetStatus(0, "");
            return;
        }
    }
    if (!keep.empty())
        question += "\nThe copies of " + db + "'s users and permissions in tempdb are made again.";
    if (AppDialogs().MessageBox(question, "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) !=
        DialogButton::Yes) {
        if (self) SetStatus(0, "");
        return;
    }
    if (!self) return;
    if (!kills.empty() && !KillSessions(kills, guard)) return;
    retained_.clear();
    retainUsers_ = op == "LD" && !keep.empty();
    onlineAfterLoad_ = false;
    if (!keep.empty() && !CopyRetained(guard, keep)) return;
    if (!self) return;
    const std::vector<std::string> statement = PlaceFileSuffix(composed, RunSuffix(), "SQL");
    if (!suffixValue_.empty())
        for (const std::string& l : statement) AddGridRow(l);
    gridRowBase_ = SG1->Grid().RowCount() - 1;
    StartClientRun(statement, std::move(guard));
}
