#include "configuration/confdlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/client/clientrunner.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

ConfRequest ReadConfRequest(const std::vector<std::string>& lines) {
    auto l = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    ConfRequest r{l(0), l(1), l(2), l(3), l(4), l(5), l(6), l(7), "", "", ""};
    if (r.origin == "Config") {
        r.login = l(8);
        r.password = l(9);
    }
    if (lines.size() > 9) r.database = l(10);
    return r;
}

std::vector<std::string> RsConfigureStatements(const ConfRequest& request, const std::string& value) {
    return {"rs_configure " + QuotedStr(request.parameter) + "," + QuotedStr(value)};
}

TFConfDlg::TFConfDlg(const std::string& key, QWidget* parent) : ModuleWindow(kConfDlgKind, key, parent) {
    setObjectName("FConfDlg");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LParam = new QLabel(this);
    LDefault = new QLabel(this);
    LRun = new QLabel(this);
    LServer = new QLabel(this);
    EValue = new QLineEdit(this);
    EValue->setObjectName("EValue");
    form->addRow("Parameter", LParam);
    form->addRow("Default value", LDefault);
    form->addRow("Run value", LRun);
    form->addRow("Server", LServer);
    form->addRow("New value", EValue);
    layout->addLayout(form);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    BBOK = new QPushButton("OK", this);
    BBOK->setObjectName("BBOK");
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    buttons->addStretch();
    buttons->addWidget(BBOK);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);
    connect(BBOK, &QPushButton::clicked, this, Guarded([this] { BBOKClick(); }));
    connect(BBCancel, &QPushButton::clicked, this, Guarded([this] { BBCancelClick(); }));
}

void TFConfDlg::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TFConfDlg::FormShow() {
    const std::string dir = FData ? FData->InstallDirSlot : std::string();
    const std::string path = (std::filesystem::path(dir) / "confval9").string();
    std::vector<std::string> lines;
    // The request may hold the RSSD password: it lives in memory only from here on.
    const HandoffTake take = TakeHandoffFile(path, lines);
    if (!take.taken) {
        if (!take.status.ok()) Memo1->setPlainText(QString::fromStdString(take.status.message()));
        return;
    }
    request_ = ReadConfRequest(lines);
    LParam->setText(QString::fromStdString(request_.parameter));
    LDefault->setText(QString::fromStdString(request_.defaultValue));
    LRun->setText(QString::fromStdString(request_.runValue));
    LServer->setText(QString::fromStdString(request_.server));
    EValue->setText(QString::fromStdString(request_.value));
    BBOK->setEnabled(request_.kind == "REP");
    if (request_.kind != "REP") Memo1->setPlainText("Changes to this server kind are not made here yet.");
}

void TFConfDlg::BBOKClick() {
    if (request_.kind != "REP") return;
    const std::string value = Trim(EValue->text().toStdString());
    if (!AppDialogs().Confirm("Execute ?", "Confirm")) return;
    ClientScriptRequest req;
    req.login.kind = ClientKind::Sybase;
    req.login.program = FData ? FData->IsqlSlot : std::string();
    req.login.login = request_.login;
    req.login.password = request_.password;
    req.login.server = request_.server;
    req.ownLogin = true;
    req.headings = true;
    req.database = request_.database;
    req.statements = RsConfigureStatements(request_, value);
    req.scriptFile = WorkSqlFile();
    req.outputFile = WorkOutFile();
    ClientRunOptions options;
    options.workDir = FData ? FData->InstallDirSlot : std::string();
    auto work = [req, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        return RunClientScript(req, o);
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The change", work,
            [this](RunOutcome<ClientRunResult>&& outcome) { ShowResult(outcome); }, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    BBOK->setEnabled(false);
    EValue->setEnabled(false);
}

void TFConfDlg::BBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

void TFConfDlg::ShowResult(const RunOutcome<ClientRunResult>& outcome) {
    BBOK->setEnabled(true);
    EValue->setEnabled(true);
    if (outcome.closing) return;
    const ClientRunResult& r = outcome.result;
    std::string text;
    if (!outcome.failure.empty()) {
        text = outcome.failure;
    } else if (outcome.cancelled) {
        text = "Cancelled";
    } else if (!r.status.ok()) {
        text = r.status.message();
    } else {
        for (const std::string& l : r.lines) text += l + "\n";
        if (r.error) text = "Error: the change was not made\n" + text;
    }
    Memo1->setPlainText(QString::fromStdString(MaskSecrets(text, {request_.password})));
}

ModuleWindow* CreateConfDlg(const std::string& key) { return new TFConfDlg(key); }
