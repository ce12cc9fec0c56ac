#include "configuration/confdlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/session/clientlogin.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "configuration/configrun.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

ConfChangeRun ConfChangeClientRequest(const ConfRequest& request, const ConfChange& change,
                                      const std::optional<ClientLogin>& session, const std::string& isql,
                                      const std::string& scriptFile, const std::string& outputFile) {
    ConfChangeRun out;
    ClientScriptRequest& r = out.request;
    r.statements = change.statements;
    r.scriptFile = scriptFile;
    r.outputFile = outputFile;
    if (request.kind == "REP" && request.origin == "Config") {
        // The RSSD's data server with the request's login, not the session's Replication Server.
        if (!IsPlainIdentifier(request.database)) {
            out.error = "The RSSD database '" + request.database + "' is not a plain name; nothing is run.";
            return out;
        }
        r.login.kind = ClientKind::Sybase;
        r.login.program = isql;
        r.login.login = request.login;
        r.login.password = request.password;
        r.login.server = request.server;
        r.ownLogin = true;
        r.database = request.database;
        r.separator = "~";
        return out;
    }
    if (!session) {
        out.error = "No client is set up for this session.";
        return out;
    }
    r.login = *session;
    if (request.kind != "ORA") r.separator = "~";
    return out;
}

ConfChangeResult RunConfChange(const ClientScriptRequest& request, bool showsAdvanced,
                               const ClientRunOptions& options, const std::atomic<bool>* cancel) {
    ConfChangeResult out;
    ClientRunOptions o = options;
    o.cancel = cancel;
    std::optional<bool> shownBefore;
    if (showsAdvanced) {
        ClientScriptRequest read = request;
        read.statements = ShowAdvancedReadStatements();
        read.readsOnly = true;
        const ClientRunResult r = RunClientScript(read, o);
        if (r.cancelled || r.timedOut) {
            out.run = r;
            return out;
        }
        // Not read: the change runs as its batch alone puts the setting back.
        if (!ClientRunFailed(r)) shownBefore = ShowAdvancedShown(r.lines);
    }
    out.run = RunClientScript(request, o);
    if (shownBefore == false && (out.run.cancelled || out.run.timedOut)) {
        // Not the user's stop: a close after the Cancel waits for this short run at most.
        ClientRunOptions back = options;
        back.cancel = nullptr;
        back.timeout = std::chrono::seconds(15);
        ClientScriptRequest restore = request;
        restore.statements = ShowAdvancedRestoreStatements();
        const ClientRunResult b = RunClientScript(restore, back);
        out.afterStop = ClientRunFailed(b) ? "'show advanced options' may still be on: " + ClientFailureText(b)
                                           : "'show advanced options' was turned off again.";
    }
    return out;
}

TFConfDlg::TFConfDlg(const std::string& key, QWidget* parent) : ModuleWindow(kConfDlgKind, key, parent) {
    setObjectName("FConfDlg");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(name, this);
        e->setObjectName(name);
        e->setReadOnly(true);
        return e;
    };
    Label1 = label("Label1", "Parameter");
    Label2 = label("Label2", "Default-Value");
    Label3 = label("Label3", "Run-Value");
    Label4 = label("Label4", "Dynamic");
    Label5 = label("Label5", "Config-Value");
    EParam = edit("EParam");
    EDefValue = edit("EDefValue");
    ERunValue = edit("ERunValue");
    EDynamic = edit("EDynamic");
    EConfigVal = new QLineEdit(this);
    EConfigVal->setObjectName("EConfigVal");
    EConfigVal->setStyleSheet("QLineEdit { background: #ffff80; }");
    const std::pair<QLabel*, QLineEdit*> rows[] = {{Label1, EParam},
                                                   {Label2, EDefValue},
                                                   {Label3, ERunValue},
                                                   {Label4, EDynamic},
                                                   {Label5, EConfigVal}};
    int row = 0;
    for (const auto& [l, e] : rows) {
        grid->addWidget(l, row, 0);
        grid->addWidget(e, row++, 1);
    }
    layout->addLayout(grid);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    SBOK = new QPushButton("OK", this);
    SBOK->setObjectName("SBOK");
    SBCancel = new QPushButton("Cancel", this);
    SBCancel->setObjectName("SBCancel");
    buttons->addStretch();
    buttons->addWidget(SBOK);
    buttons->addWidget(SBCancel);
    layout->addLayout(buttons);
    resize(434, 330);
    connect(SBOK, &QPushButton::clicked, this, Guarded([this] { SBOKClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
}

void TFConfDlg::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // The dialog stays above the other module windows of the workbench.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
        frame && !(frame->windowFlags() & Qt::WindowStaysOnTopHint)) {
        frame->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        frame->show();
    }
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TFConfDlg::FormShow() {
    Label2->setText("Default-Value");
    Label4->setText("Dynamic");
    const std::string dir = SessionInstallDir();
    const std::string path = (std::filesystem::path(dir) / "confval9").string();
    std::vector<std::string> lines;
    // The request may hold the RSSD password: it lives in memory only from here on.
    const HandoffTake take = TakeHandoffFile(path, lines);
    if (!take.taken) {
        if (!take.status.ok()) Memo1->setPlainText(QString::fromStdString(take.status.message()));
        SBOK->setEnabled(false);
        return;
    }
    request_ = ReadConfRequest(lines);
    auto set = [](QLineEdit* e, const std::string& text) { e->setText(QString::fromStdString(text)); };
    set(EParam, request_.parameter);
    const std::string& kind = request_.kind;
    if (kind == "ORA") {
        Label2->setText("SESSION_MOD");
        Label4->setText("SYSTEM_MOD");
        set(EDefValue, request_.runValue);
        set(ERunValue, request_.defaultValue);
        set(EDynamic, request_.dynamic);
        EConfigVal->clear();
    } else if (kind == "SYB" || kind == "SQL" || kind == "REP") {
        if (kind == "REP") Label4->setText("NA");
        set(EDefValue, request_.defaultValue);
        set(ERunValue, request_.runValue);
        set(EDynamic, request_.dynamic);
        set(EConfigVal, request_.value);
        Label5->setText(kind == "SYB" && request_.origin != "Config" ? "Config-Value (MB) "
                                                                     : "Config-Value");
    }
    EConfigVal->setFocus();
}

void TFConfDlg::SBOKClick() {
    const std::string value = EConfigVal->text().toStdString();
    const ConfChange change = ConfChangeStatements(request_, value);
    if (!change.error.empty()) {
        AppDialogs().ShowMessage(change.error);
        return;
    }
    const ConfChangeRun run =
        ConfChangeClientRequest(request_, change, SessionClientLogin(Session(), FData ? *FData : TFData()),
                                FData ? FData->IsqlSlot : std::string(), WorkSqlFile(), WorkOutFile());
    if (!run.error.empty()) {
        AppDialogs().ShowMessage(run.error);
        return;
    }
    std::string text;
    for (const std::string& s : change.statements) text += (text.empty() ? "" : "\n") + s;
    if (!change.note.empty()) text += "\n\n" + change.note;
    if (!AppDialogs().Confirm(text, "Execute ?")) return;
    ClientRunOptions options;
    options.workDir = SessionInstallDir();
    auto work = [req = run.request, options, advanced = change.showsAdvanced](WorkerStop& stop) {
        return RunConfChange(req, advanced, options, &stop.flag);
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The change", work,
            [this](RunOutcome<ConfChangeResult>&& outcome) { ShowResult(outcome); }, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    SBOK->setEnabled(false);
    EConfigVal->setEnabled(false);
    Memo1->setPlainText("Running ...");
}

void TFConfDlg::SBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

void TFConfDlg::ShowResult(const RunOutcome<ConfChangeResult>& outcome) {
    if (outcome.closing) return;
    const ClientRunResult& r = outcome.result.run;
    std::string text;
    // Only a run stopped before it ended may be tried again; after a run the answer stays shown.
    bool again = false;
    if (!outcome.failure.empty()) {
        text = outcome.failure;
    } else if (outcome.cancelled) {
        text = "Cancelled";
        if (!outcome.result.afterStop.empty()) text += "\n" + outcome.result.afterStop;
        again = true;
    } else if (!r.status.ok()) {
        text = r.status.message();
    } else {
        for (const std::string& l : r.lines) text += l + "\n";
        if (r.error) text = "Error: the change was not made\n" + text;
    }
    SBOK->setEnabled(again);
    EConfigVal->setEnabled(again);
    Memo1->setPlainText(QString::fromStdString(MaskSecrets(text, {request_.password, Session().Password})));
}

ModuleWindow* CreateConfDlg(const std::string& key) { return new TFConfDlg(key); }
