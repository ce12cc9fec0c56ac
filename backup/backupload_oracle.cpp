// The Oracle panel of the backup window (POracle): export and import parameter lines, and the run:
// checks, session kills, the user rebuilt before a whole-schema import, the tool on its parameter file.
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
                if (!loaded_ && OracleVersion() > 90 && !t.isEmpty()) EFile->setText(t + ".dmp");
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
    if (!loaded_ && OracleVersion() > 90 && RBAllTbl->isChecked() && !user.isEmpty())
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

void TFBackupLoad::EPassDblClick() {
    EPass->setEchoMode(EPass->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

void TFBackupLoad::RunOracle(RunGuard& guard) {
    const std::string box = S(CBUser->currentText());
    const bool exportOp = RBExp->isChecked();
    const std::vector<std::string> composed = NonBlank(EditLines(RESyntax));
    // The sessions ended and the user dropped and re-created are the parameter file's.
    const std::optional<std::string> target = RunTarget("ORA", box, composed, !exportOp);
    if (!target) return;
    const std::string user = *target;
    runDatabase_ = user;
    const int version = OracleVersion();
    // The stored lines hold the passwords masked; the parameter file gets them, nothing else does.
    const std::vector<std::string> shown = PlaceFileSuffix(composed, RunSuffix(), "ORA");
    std::vector<std::string> parfile;
    if (Status st =
            FillUseridPasswords(shown, Session().Login, Session().Password, S(EPass->text()), parfile);
        !st) {
        SetStatus(0, "Process Failed");
        return Message(st.message());
    }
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
        kills = KillScript(ClientKind::Oracle, 0, Rows(*sessions));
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
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(Session(), *FData) : std::nullopt;
    if (!login) return;
    const bool dataPump = version > 90;
    ClientInvocation tool;
    tool.program =
        login->program.substr(0, login->program.find_last_of('/') + 1) + OracleTool(exportOp, version);
    tool.args = {"parfile=" + WorkSqlFile()};
    if (rebuild && !CheckImportDump(guard, tool, parfile, dataPump)) return;
    if (!self) return;
    if (!kills.empty()) {
        if (!KillSessions(kills, guard)) return;
        // A session marked for kill (ORA-00031) goes by itself: a moment for it.
        QThread::msleep(1500);
    }
    if (rebuild && !RebuildOracleUser(guard, user)) return;
    if (!self) return;
    const std::string logLine = (dataPump ? "logfile=" : "log=") + WorkOutFile();
    parfile.push_back(logLine);
    std::vector<std::string> logged = MaskUseridLines(shown);
    logged.push_back(logLine);
    if (!suffixValue_.empty())
        for (const std::string& l : logged) AddGridRow(l);
    gridRowBase_ = SG1->Grid().RowCount() - 1;
    StartFinalRun(logged, std::move(guard), OracleToolWork(tool, parfile, dataPump), tool.program, "", true);
}

TFBackupLoad::FinalWork TFBackupLoad::OracleToolWork(const ClientInvocation& tool,
                                                     const std::vector<std::string>& parfile,
                                                     bool dataPump) const {
    const std::string dir = Dir(), parfilePath = InDir(WorkSqlFile()), answer = WorkOutFile();
    const std::string dumpWork = WorkSqlFile() + kDumpWorkEnding;
    return [tool, dir, parfilePath, parfile, dataPump, answer, dumpWork](const std::atomic<bool>* stop) {
        ClientRunResult r;
        // exp and imp open their dump files themselves: one where another user could plant a link
        // or a file goes through a work file here (Data Pump's are the server's).
        std::vector<std::string> lines = parfile;
        StagedFiles staged;
        const bool exporting = std::filesystem::path(tool.program).filename().string().rfind("exp", 0) == 0;
        if (!dataPump)
            if (Status st = StageParameterFile(lines, dir, exporting, dumpWork, "", staged); !st) {
                r.status = st;
                return r;
            }
        if (Status st = WriteTextLines(parfilePath, lines, kSecretFileMode); !st) {
            EndStagedFiles(staged, false);
            r.status = st;
            return r;
        }
        ClientRunOptions options;
        options.workDir = dir;
        options.timeout = std::chrono::milliseconds(0);
        options.cancel = stop;
        options.keepFds = staged.KeepFds();
        // Data Pump logs on the server; its console carries the same lines.
        if (dataPump) options.consoleFile = answer;
        r = RunClientCommand(tool, options, dataPump ? "" : answer, BackupErrorRules(ClientKind::Oracle));
        DeleteFileIfExists(parfilePath);
        // The tool's own verdict, from its log (Data Pump's console, which carries the same lines): an
        // export with warnings got through, its dump is kept and the warnings said.
        std::vector<std::string> log;
        if (r.status.ok() && r.started && !r.cancelled && !r.timedOut) {
            ReadTextLines(dir.empty() ? answer : dir + "/" + answer, log);
            const ToolVerdict verdict =
                JudgeToolRun(exporting ? BulkTool::Export : BulkTool::Import, log, r.exitCode, r.signal);
            r.error = verdict.failed;
            r.errorLines = verdict.errors;
            if (verdict.failed && r.errorLines.empty()) r.errorLines.push_back(verdict.reason);
            r.warnings = verdict.warnings;
        }
        if (Status placed = EndStagedFiles(staged, !ClientRunFailed(r)); !placed) {
            r.error = true;
            r.errorLines.push_back(placed.message());
        }
        return r;
    };
}

bool TFBackupLoad::CheckImportDump(RunGuard& guard, const ClientInvocation& tool,
                                   std::vector<std::string> parfile, bool dataPump) {
    QPointer<TFBackupLoad> self(this);
    SetStatus(2, "Reading the dump");
    // SHOW=Y and SQLFILE= read the whole dump and import nothing.
    parfile.push_back(dataPump ? "SQLFILE=" + WorkSqlFile() + ".check" : "SHOW=Y");
    parfile.push_back((dataPump ? "logfile=" : "log=") + WorkOutFile());
    const std::optional<ClientRunResult> r = RunWork(OracleToolWork(tool, parfile, dataPump), guard);
    if (!self) return false;
    SetStatus(2, "");
    if (!r) {
        SetStatus(0, "Process Stopped");
        return false;
    }
    if (r->status.ok() && !r->error) return true;
    SetStatus(0, "Process Failed");
    std::string why = r->status.ok() ? "" : r->status.message();
    for (const std::string& e : r->errorLines) why += (why.empty() ? "" : "\n") + e;
    Log("The dump could not be read: " + why);
    Message("The dump could not be read; the user is not dropped and nothing is imported:\n" + why);
    return false;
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
