// The Oracle panel of the backup window (POracle): export and import parameter lines, the tool by the
// server's version (Data Pump from 10g).
#include <QGridLayout>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>

#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "common/client/clientfiles.h"
#include "common/client/clientrunner.h"
#include "common/install/installfiles.h"
#include "common/session/clientlogin.h"
#include "common/sqltext/dumpstatement.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

using namespace backupui;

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
        if (Status st = CheckBackupName("user", user, "ORA"); !st) return Message(st.message());
        FillFromClient(CBTable, {"select table_name from all_tables where owner =" + QuotedStr(user) +
                                 " order by 1;"});
    };
    connect(CBUser, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { CBUserChange(); }));
    connect(CBTable, &QComboBox::editTextChanged, this, Guarded([this](const QString& t) {
                if (!loaded_ && UsesDataPump(OracleVersion()) && !t.isEmpty()) EFile->setText(t + ".dmp");
            }));
    ConnectFileBrowse(this, SpeedButton1, EFile);
    connect(SBLocO, &QPushButton::clicked, this, Guarded([this] { SBLocOClick(); }));
    CBNameO->OnDropDown = [this] { NameDropDown(); };
    connect(CBNameO, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { NameChange(); }));
    return p;
}

int TFBackupLoad::OracleVersion() const { return StrToIntDef(Trim(Session().Version), 0); }

void TFBackupLoad::CBUserChange() {
    const QString user = CBUser->currentText();
    CBFUser->setEditText(user);
    if (!loaded_ && UsesDataPump(OracleVersion()) && RBAllTbl->isChecked() && !user.isEmpty())
        EFile->setText(user + ".dmp");
}

void TFBackupLoad::SBLocOClick() {
    OracleCompose c;
    c.exportOp = RBExp->isChecked();
    c.version = OracleVersion();
    c.user = S(CBUser->currentText());
    c.file = S(EFile->text());
    c.table = S(CBTable->currentText());
    c.fromUser = S(CBFUser->currentText());
    c.login = Session().Login;
    c.server = Session().Server;
    c.singleTable = RBSingleTbl->isChecked();
    if (c.file.empty()) return Message("Enter Location");
    if (c.user.empty()) return Message("Enter User");
    if (EPass->text().isEmpty()) return Message("Enter Password");
    if (c.version <= 0)
        return Message("The server version " + Session().Version + " is not a whole number.");
    for (const auto& [field, name] :
         std::vector<std::pair<std::string, std::string>>{{"user", c.user},
                                                          {"from-user", c.exportOp ? c.user : c.fromUser},
                                                          {"table", c.singleTable ? c.table : c.user}})
        if (Status st = CheckBackupName(field, name, "ORA"); !st) return Message(st.message());
    if (c.file.find_first_of(" \r\n'\"") != std::string::npos)
        return Message("The file name may not hold a blank, a quote or a line break.");
    for (const std::string& l : OracleParameterLines(c)) RESyntax->appendPlainText(Q(l));
    if (ComposesDataPump(c)) {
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

void TFBackupLoad::EPassDblClick() {
    EPass->setEchoMode(EPass->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}
