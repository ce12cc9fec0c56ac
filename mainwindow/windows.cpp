// The module-window registry of TFMain: opening and registering windows, the tab bar, the Windows
// menu and the removal of a closed window's entries.
#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTimer>

#include "common/modulewindow/modulewindow.h"
#include "mainwindow/mainform.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/shutdown.h"
#include "mainwindow/toolbarboxes.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/framekeys.h"
#include "platform/ui/guard.h"
#include "session/connect.h"

namespace {

// The Windows menu's five commands and separator come before the window items.
constexpr int kFixedWindowItems = 6;

std::string Caption(const QMdiSubWindow* w) { return w->windowTitle().toStdString(); }

}  // namespace

void TFMain::NameAfterClass(QWidget* window) const {
    // Windows are told apart by the first five letters of their component name ("FSqlR", "FBris"):
    // the class name without its "T", with "_1", "_2" ... for further instances.
    const QString cls = window->metaObject()->className();
    if (!cls.startsWith('T')) return;
    const QString base = cls.mid(1);
    int others = 0;
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (w->widget() && w->widget()->metaObject()->className() == cls) ++others;
    window->setObjectName(others == 0 ? base : base + "_" + QString::number(others));
}

std::string TFMain::OpenMenuItem(const std::string& kind) {
    // The password prompt is never registered.
    if (kind.compare(0, 5, "DBDlg") == 0) return {};
    SetTimer(false);
    CurrentFileName.clear();
    if (!MainInstallDir.empty()) QDir::setCurrent(QString::fromStdString(MainInstallDir));

    std::string lockProblem;
    const std::string key =
        IsLockedKeyKind(kind) && !MainInstallDir.empty()
            ? Registry.NextKey(
                  kind,
                  [&](const std::string& k) { return KeyLocks.Take(MainInstallDir, k, &lockProblem); })
            : Registry.NextKey(kind);
    if (!lockProblem.empty()) AddMessageLine("Error:" + lockProblem);
    Registry.Add(key, Session.ConnectedDsnName);
    const std::string label = WindowLabel(key, Session.ConnectedDsnName);
    {
        QSignalBlocker block(TabSet1);
        TabSet1->insertTab(0, QString::fromStdString(label));
        TabSet1->setCurrentIndex(0);
    }
    TabSet1Click();
    AddWindowMenuItem(label);
    AddMessageLine("InfoOpening MenuItem .. " + key);
    SessionContext ctx = Context();
    GetClient(ctx);
    if (FData) FData->WindowKeySlot = key;
    if (Session.CurrentEntry.autoConnect == "Y" || (FData && FData->AutoConnectSlot == "Y")) setparam();
    SetTimer(true);
    return key;
}

ModuleWindow* TFMain::OpenModuleWindow(const std::string& kind, bool maximised) {
    const std::string key = OpenMenuItem(kind);
    if (key.empty()) return nullptr;
    ModuleWindow* window = CreateModuleWindow(kind, key);
    if (!window) {
        REError.Add("Error:No module window of the kind " + kind + " is available");
        AddMessageLine("");
        return nullptr;
    }
    NameAfterClass(window);
    QMdiSubWindow* sub = MdiArea->addSubWindow(window);
    KeepFrameKeysApart(sub);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(QString::fromStdString(key));
    window->setWindowTitle(QString::fromStdString(key));
    sub->show();
    sub->raise();
    if (maximised) sub->showMaximized();
    MdiArea->setActiveSubWindow(sub);
    return window;
}

QMdiSubWindow* TFMain::FindModuleWindow(const std::string& key) const {
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (Caption(w) == key) return w;
    return nullptr;
}

int TFMain::ModuleWindowCount() const { return static_cast<int>(MdiArea->subWindowList().size()); }

void TFMain::AddWindowMenuItem(const std::string& label) {
    QAction* item = Windows1->addAction(QString::fromStdString(label).replace("&", "&&"));
    item->setData(QString::fromStdString(label));
    connect(item, &QAction::triggered, this,
            Guarded([this, item] { WindowMenuItemClick(item->data().toString().toStdString()); }));
}

void TFMain::WindowMenuItemClick(const std::string& caption) {
    MenuPickCaption = caption;
    TabSet1Click();
}

void TFMain::RemoveWindowEntries(const std::string& key) {
    if (!Registry.Remove(key)) return;
    const QList<QAction*> items = Windows1->actions();
    for (int i = kFixedWindowItems; i < items.size(); ++i) {
        if (KeyOfLabel(items[i]->data().toString().toStdString()) == key) {
            Windows1->removeAction(items[i]);
            items[i]->deleteLater();
            break;
        }
    }
    for (int i = 0; i < TabSet1->count(); ++i) {
        if (KeyOfLabel(TabSet1->tabText(i).toStdString()) == key) {
            TabSet1->removeTab(i);
            break;
        }
    }
    // The closed window's session goes with it: a key given again finds no stale block.
    Session.Blocks.Drop(key);
    // Its work files go, then its key: a workbench that takes the key next finds none of them, and
    // windows opened and closed for weeks hold no descriptor or lock file each.
    const ShutdownResult removed = DeleteWindowWorkFiles(MainInstallDir, key);
    for (const std::string& e : removed.errors) AddMessageLine(e);
    KeyLocks.Release(key);
}

void TFMain::TabSet1Click() {
    if (TabSet1->currentIndex() < 0 && MenuPickCaption == "F") return;
    SetTimer(false);
    BusyCursorScope busy;
    const std::string text =
        MenuPickCaption != "F" ? MenuPickCaption : TabSet1->tabText(TabSet1->currentIndex()).toStdString();
    const std::string key = KeyOfLabel(text);
    if (const SessionBlock* block = Session.Blocks.Find(key))
        Session.CurrentEnvType = (*block)[BlockItem::EnvType];
    Session.SelectedWindowKey = key;
    if (QMdiSubWindow* w = FindModuleWindow(key)) {
        w->show();
        w->raise();
        MdiArea->setActiveSubWindow(w);
        w->setFocus();
        if (w->widget()) ActiveChildName = w->widget()->objectName().toStdString();
        ActiveChildPrefix.assign(ActiveChildName, 0, std::min<std::size_t>(5, ActiveChildName.size()));
    }
    MenuPickCaption = "F";
    SetTabBarColour(ColoursOfEnvironment(Session.CurrentEnvType).text);
    SetTimer(true);
}

void TFMain::MarkTabOfWindow(QMdiSubWindow* window) {
    if (!window) return;
    const std::string key = Caption(window);
    for (int i = 0; i < TabSet1->count(); ++i) {
        if (KeyOfLabel(TabSet1->tabText(i).toStdString()) != key) continue;
        // The tab's own handler takes the window's session; the window is active already.
        if (i != TabSet1->currentIndex()) TabSet1->setCurrentIndex(i);
        return;
    }
}

void TFMain::SetTabBarColour(std::uint32_t colour) {
    if (colour == tabColour_ && !TabSet1->styleSheet().isEmpty()) return;
    tabColour_ = colour;
    TabSet1->setStyleSheet(
        QString("QTabBar { background: #%1; }"
                "QTabBar::tab { background: lightgrey; color: black; padding: 2px 10px; }"
                "QTabBar::tab:selected { background: teal; color: black; }")
            .arg(colour, 6, 16, QChar('0')));
}

void TFMain::Cascade1Click() { MdiArea->cascadeSubWindows(); }

void TFMain::TileHorizontally1Click() {
    // Windows stacked one above the other, each the full width.
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (windows.isEmpty()) return;
    const QRect area = MdiArea->viewport()->rect();
    const int h = area.height() / static_cast<int>(windows.size());
    int y = 0;
    for (QMdiSubWindow* w : windows) {
        w->showNormal();
        w->setGeometry(0, y, area.width(), h);
        y += h;
    }
}

void TFMain::TileVertically1Click() {
    // Windows side by side, each the full height.
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (windows.isEmpty()) return;
    const QRect area = MdiArea->viewport()->rect();
    const int w = area.width() / static_cast<int>(windows.size());
    int x = 0;
    for (QMdiSubWindow* sub : windows) {
        sub->showNormal();
        sub->setGeometry(x, 0, w, area.height());
        x += w;
    }
}

void TFMain::MinimizeAll1Click() {
    SetTimer(false);
    for (QMdiSubWindow* w : MdiArea->subWindowList()) {
        const std::string caption = Caption(w);
        if (caption == "DBExplore1" || Trim(caption).empty()) continue;
        RunGuarded([w] { w->showMinimized(); });
    }
    SetTimer(true);
}

void TFMain::CloseAll1Click() {
    SetTimer(false);
    const std::vector<OpenWindowEntry> windows = Registry.Windows();
    for (const OpenWindowEntry& entry : windows) {
        const std::string key = Trim(entry.key);
        if (key.empty() || key == "DBExplore1") continue;
        // The entries go only once the window has gone: one that refuses (a run under way) keeps
        // its tab, menu item and session. A key left with no window loses them all the same.
        bool closed = true;
        for (QMdiSubWindow* w : MdiArea->subWindowList()) {
            if (Trim(Caption(w)) != key) continue;
            bool done = false;
            if (!RunGuarded([w, &done] { done = w->close(); }) || !done) {
                closed = false;
                break;
            }
        }
        if (closed) RunGuarded([&] { RemoveWindowEntries(entry.key); });
    }
    // A window left alone after tiling keeps its tile's size in an empty area: it takes the area.
    const QList<QMdiSubWindow*> left = MdiArea->subWindowList();
    int open = 0;
    QMdiSubWindow* only = nullptr;
    for (QMdiSubWindow* w : left) {
        if (w->isHidden()) continue;
        ++open;
        only = w;
    }
    if (open == 1 && !only->isMinimized()) only->showMaximized();
    SetTimer(true);
}
