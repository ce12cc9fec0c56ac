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

#include "common/session/sessionrecord.h"
#include "mainwindow/services/aboutbox.h"
#include "mainwindow/services/filecommands.h"
#include "mainwindow/services/helpviewer.h"
#include "platform/files/files.h"
#include "platform/text/textformat.h"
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

StatusPanels MakePanels(QWidget* parent, int count) {
    StatusPanels s;
    s.bar = new QStatusBar(parent);
    s.bar->setObjectName("StatusBar1");
    s.bar->setSizeGripEnabled(false);
    for (int i = 0; i < count; ++i) {
        auto* l = new QLabel(parent);
        s.panels.push_back(l);
        s.bar->addWidget(l, i + 1 == count ? 1 : 0);
    }
    return s;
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
        {"DBOption", "FDBOption", "Database options", "", false},
        {"Config", "FConfig", "Server configuration", "", false},
        {"CfgDiff", "FConfigDiff", "Configuration comparison", "", false},
        {"HelpDB", "FHelpDB", "Database space", "", false},
        {"BackupLoad", "FBackupLoad", "Backup and restore", "", false},
        {"FindColumn", "FFindColumn", "Find columns", "", false},
        {"Migrate", "FMigrate", "Table data migration", "", false},
        {"Process", "FProcessMon", "Process monitor", "", false},
        {"Table", "FTable", "Table designer", "", false},
        {"Ftp", "FFtp", "FTP client", "", false},
        {"DiffCmp", "FDiffCmp", "File comparison", "AutoCmp", true},
        {"ETL", "FETL", "Extract transform load", "", false},
        {"ERDiagram", "FERD", "ER diagram", "erd.txt", true},
        {"Dashboard", "FTopMonS", "Server health dashboard", "", false},
        {"ShrinkDB", "FDBShrink", "Database rebuild", "", false},
        {"BrisaJobClient", "FBrisaJobMain", "Scheduled jobs", "", false},
        {"SqlCust", "FSqlCust", "SQL window settings", "sqlcust.dat", false},
        {"PMCust", "FPMCust", "Process monitor settings", "", false},
        {"ConfDlg", "FConfDlg", "Change a configuration parameter", "confval9", true},
    };
    return kinds;
}

const StandInKind* FindStandInKind(const std::string& kind) {
    for (const StandInKind& k : StandInKinds())
        if (kind == k.kind) return &k;
    return nullptr;
}

std::string StandInRequestText(const StandInKind& kind, const std::string& text) {
    if (std::string(kind.kind) != "ConfDlg") return text;
    std::vector<std::string> lines = SplitTextLines(text);
    if (lines.size() <= 9 || lines[7] != "Config") return text;
    lines[9] = "********";
    std::string shown;
    for (const std::string& l : lines) shown += l + "\n";
    return shown;
}

void StatusPanels::SetText(int panel, const std::string& text) {
    if (panel >= 0 && panel < static_cast<int>(panels.size()))
        panels[panel]->setText(QString::fromStdString(text));
}

std::string StatusPanels::Text(int panel) const {
    if (panel < 0 || panel >= static_cast<int>(panels.size())) return {};
    return panels[panel]->text().toStdString();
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
    Memo1->setPlainText(QString::fromStdString(StandInRequestText(kind_, text)));
    if (kind_.consumes) DeleteFileIfExists(path);
}

bool InsertFileAtCaret(QTextEdit* editor, const std::string& path) {
    std::string bytes;
    if (!ReadFileText(path, bytes).ok()) return false;
    TextFormat format;
    const std::vector<std::string> lines = DecodeTextLines(bytes, format);
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    QString text;
    for (const std::string& l : lines) text += QString::fromStdString(l) + "\n";
    cursor.insertText(text);
    return true;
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
    StatusBar1 = MakePanels(this, 6);
    layout->addWidget(StatusBar1.bar);
    Timer11 = new QTimer(this);
    Timer11->setInterval(2000);
    connect(Timer11, &QTimer::timeout, this, Guarded(this, &SqlRunStandIn::Timer11Timer));
    Timer11->start();
    RichEdit1->setFocus();
}

void SqlRunStandIn::Timer11Timer() {
    const std::string request = InDir(installDir_, "childinsert9");
    if (!FileExists(request)) return;
    StringList lines;
    lines.LoadFromFile(request);
    DeleteFileIfExists(request);
    InsertFileAtCaret(RichEdit1, lines.LineOrEmpty(0));
}

BrisaEditStandIn::BrisaEditStandIn(const std::string& key, const std::string& installDir, QWidget* parent)
    : ModuleWindow("BEdit", key, parent), installDir_(installDir) {
    setObjectName("FBrisaEdit");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = Editor(this);
    layout->addWidget(RichEdit1, 1);
    StatusBar1 = MakePanels(this, 2);
    layout->addWidget(StatusBar1.bar);
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, [this] {
        const QTextCursor c = RichEdit1->textCursor();
        StatusBar1.SetText(1, "Line: " + std::to_string(c.blockNumber() + 1) + " , " +
                                  std::to_string(c.positionInBlock() + 1));
    });
    Timer1 = new QTimer(this);
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &BrisaEditStandIn::Timer1Timer));
    Timer1->start();
}

void BrisaEditStandIn::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void BrisaEditStandIn::FormShow() {
    const std::string request = InDir(installDir_, "histfile9");
    if (!FileExists(request)) return;
    StringList lines;
    lines.LoadFromFile(request);
    DeleteFileIfExists(request);
    const std::string file = lines.LineOrEmpty(1);
    if (lines.LineOrEmpty(0) != "HistFile" || !FileExists(file)) return;
    std::string text;
    if (!ReadFileText(file, text).ok()) return;
    LoadDocument(this, RichEdit1, file, text, true);
    StatusBar1.SetText(0, file);
}

void BrisaEditStandIn::Timer1Timer() {
    const std::string request = InDir(installDir_, "childinsert91");
    if (!FileExists(request)) return;
    StringList lines;
    lines.LoadFromFile(request);
    DeleteFileIfExists(request);
    const std::string name = lines.LineOrEmpty(0);
    InsertFileAtCaret(RichEdit1, fs::path(name).is_absolute() ? name : InDir(installDir_, name));
}

std::vector<std::string> ServiceWindowKinds() {
    std::vector<std::string> kinds = {"SQL", "BEdit", kHelpKind, kSybDateKind};
    for (const StandInKind& k : StandInKinds()) kinds.push_back(k.kind);
    return kinds;
}

ModuleWindow* CreateServiceWindow(const std::string& kind, const std::string& key) {
    const std::string dir = InstallDirNow();
    if (kind == "SQL") return new SqlRunStandIn(key, dir);
    if (kind == "BEdit") return new BrisaEditStandIn(key, dir);
    if (kind == kHelpKind) return new TFHelp(key, dir);
    if (kind == kSybDateKind) return new TFSybDate(key);
    if (const StandInKind* k = FindStandInKind(kind)) return new StandInWindow(*k, key, dir);
    return nullptr;
}
