// F1 in every module window the workbench registers: the window asks for a help topic, and the
// help viewer, opened on that request as the dispatcher opens it, finds the topic in the shipped
// help file and shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QShortcut>
#include <QTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "apps/velmora/programkinds.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/helpviewer.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "helpkey_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// The F1 shortcut every module window carries.
QShortcut* HelpShortcut(QWidget& window) {
    for (QShortcut* s : window.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::Key_F1)) return s;
    return nullptr;
}

TEST(HelpKey, EveryModuleKindOpensATopic) {
    App();
    TempDir dir("velmora-helpkey-");
    std::filesystem::create_directories(dir / "help");
    std::filesystem::copy_file(std::string(VELMORA_SOURCE_DIR) + "/help/kvohelp.hlp",
                               dir / "help/kvohelp.hlp");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path()));
    auto data = std::make_unique<TFData>();
    auto params = std::make_unique<TFParams>();
    FData = data.get();
    FParams = params.get();
    FData->InstallDirSlot = dir.path();
    ScriptedDialogs dialogs;
    ScopedAppDialogs scoped(&dialogs);
    RegisterProgramModuleKinds();
    const std::vector<std::string> kinds = RegisteredModuleKinds();
    ASSERT_GT(kinds.size(), 30u);
    // What F1 in a fresh window of the kind led to: empty when the viewer showed the topic.
    auto helpOf = [&](const std::string& kind) -> std::string {
        std::unique_ptr<ModuleWindow> window(CreateModuleWindow(kind, kind + "1"));
        if (!window) return "no window";
        QShortcut* f1 = HelpShortcut(*window);
        if (!f1) return "no F1 key";
        emit f1->activated();
        if (FData->CommandSlot.Take() != "ShowHelp") return "no ShowHelp posted";
        StringList request;
        if (!request.LoadFromFile(dir / "help9.txt").ok()) return "no help9.txt";
        const std::string topic = request.LineOrEmpty(1);
        window.reset();
        TFHelp help("Help9", dir.path());
        help.FormShow();
        if (FileExists(dir / "help9.txt")) return "help9.txt left";
        if (!help.TreeView1->currentItem()) return "topic " + topic + " not in the index";
        if (UpperCase(help.TreeView1->currentItem()->text(0).toStdString()) != UpperCase(topic))
            return "topic " + topic + " shown as " + help.TreeView1->currentItem()->text(0).toStdString();
        if (help.RichEdit1->toPlainText().toStdString().find('\n') == std::string::npos)
            return "topic " + topic + " without a body";
        return "";
    };
    for (const std::string& kind : kinds) EXPECT_EQ(helpOf(kind), "") << kind;
    EXPECT_TRUE(dialogs.Messages().empty()) << dialogs.Messages().front();
    ClearModuleKinds();
    ClearCommandFiles();
    FData = nullptr;
    FParams = nullptr;
    QDir::setCurrent(previous);
}

}  // namespace
