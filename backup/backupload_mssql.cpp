// The SQL Server panel of the backup window (PSqlServer): backup and restore composer, the file list
// and the replacing restore.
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
    // A Backup Log offers only what the server takes (no_log and truncate_only went in 2008).
    const std::vector<std::vector<std::string>> captions = {
        {}, {"recovery", "norecovery", "replace"}, MssBackupLogOptions(VersionNumber(Session().Version)),
        {"recovery", "norecovery"}};
    const size_t at = op == "LD" ? 1 : op == "DT" ? 2 : op == "LT" ? 3 : 0;
    QRadioButton* with[3] = {RB1M, RB2M, RB3M};
    for (int i = 0; i < 3; ++i) {
        with[i]->setAutoExclusive(false);
        with[i]->setChecked(false);
        with[i]->setAutoExclusive(true);
        const bool shown = static_cast<size_t>(i) < captions[at].size();
        with[i]->setText(shown ? Q(captions[at][i]) : "");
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
