#include "mainwindow/services/standins.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "common/modulewindow/documentfile.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/services/aboutbox.h"
#include "mainwindow/services/helpviewer.h"
#include "platform/files/files.h"
#include "platform/text/textformat.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

namespace fs = std::filesystem;

namespace {

std::string InstallDirNow() {
    if (FData && !FData->InstallDirSlot.empty()) return FData->InstallDirSlot;
    return QDir::currentPath().toStdString();
}

std::string InDir(const std::string& dir, const std::string& name) {
    return (fs::path(dir) / name).string();
}

QTextEdit* Editor(QWidget* parent) {
    auto* e = new QTextEdit(parent);
    e->setObjectName("RichEdit1");
    e->setAcceptRichText(false);
    e->setLineWrapMode(QTextEdit::NoWrap);
    e->setFont(QFont("Courier New", 10));
    return e;
}

int sqlInstances = 0;

}  // namespace

const std::vector<StandInKind>& StandInKinds() {
    static const std::vector<StandInKind> kinds = {
        {"ServerEntry", "FClient", "Server entries of the client tools' files", "", false},
        {"DataSource", "FDataSource", "Registered data sources", "", false},
        {"SqlCust", "FSqlCust", "SQL window settings", "sqlcust.dat", false},
    };
    return kinds;
}

const StandInKind* FindStandInKind(const std::string& kind) {
    for (const StandInKind& k : StandInKinds())
        if (kind == k.kind) return &k;
    return nullptr;
}

StandInWindow::StandInWindow(const StandInKind& kind, const std::string& key, const std::string& installDir,
                             QWidget* parent)
    : ModuleWindow(kind.kind, key, parent), kind_(kind), installDir_(installDir) {
    setObjectName(kind.formName);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QString::fromStdString(std::string(kind.title)), this);
    Label1->setObjectName("Label1");
    QFont f = Label1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    Label1->setFont(f);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    layout->addWidget(Label1);
    layout->addWidget(Memo1, 1);
}

void StandInWindow::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (!*kind_.requestFile) return;
    const std::string path = InDir(installDir_, kind_.requestFile);
    std::string text;
    if (!FileExists(path) || !ReadFileText(path, text).ok()) return;
    Memo1->setPlainText(QString::fromStdString(text));
    if (kind_.consumes) DeleteFileIfExists(path);
}

SqlRunStandIn::SqlRunStandIn(const std::string& key, const std::string& installDir, QWidget* parent)
    : ModuleWindow("SQL", key, parent), installDir_(installDir) {
    setObjectName(sqlInstances++ == 0 ? "FSqlRun" : QString("FSqlRun_%1").arg(sqlInstances - 1));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, this);
    RichEdit1 = Editor(split);
    SG1 = new StringGridView(split);
    SG1->setObjectName("SG1");
    SG1->SetRangeSelect(true);
    split->addWidget(RichEdit1);
    split->addWidget(SG1);
    layout->addWidget(split, 1);
    StatusBar1 = MakeStatusPanels(this, 6);
    layout->addWidget(StatusBar1.bar);
    Timer11 = new QTimer(this);
    Timer11->setInterval(2000);
    connect(Timer11, &QTimer::timeout, this, Guarded(this, &SqlRunStandIn::Timer11Timer));
    Timer11->start();
    RichEdit1->setFocus();
}

void SqlRunStandIn::Timer11Timer() {
    const std::string request = InDir(installDir_, "childinsert9");
    if (!FileExists(request) || RunActive()) return;
    StringList lines;
    lines.LoadFromFile(request);
    DeleteFileIfExists(request);
    StartInsertAtCaret(*this, RichEdit1, lines.LineOrEmpty(0), false, [](const Status& inserted) {
        if (!inserted.ok()) AppDialogs().ShowMessage(inserted.message());
    });
}

std::vector<std::string> ServiceWindowKinds() {
    std::vector<std::string> kinds = {"SQL", kHelpKind, kSybDateKind};
    for (const StandInKind& k : StandInKinds()) kinds.push_back(k.kind);
    return kinds;
}

ModuleWindow* CreateServiceWindow(const std::string& kind, const std::string& key) {
    const std::string dir = InstallDirNow();
    if (kind == "SQL") return new SqlRunStandIn(key, dir);
    if (kind == kHelpKind) return new TFHelp(key, dir);
    if (kind == kSybDateKind) return new TFSybDate(key);
    if (const StandInKind* k = FindStandInKind(kind)) return new StandInWindow(*k, key, dir);
    return nullptr;
}
