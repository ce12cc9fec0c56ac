#include "mainwindow/services/services.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "common/ftp/ftpfetch.h"
#include "common/ftp/localnames.h"
#include "common/gridsort/griddump.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/usertext.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourceentry.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "mainwindow/services/aboutbox.h"
#include "mainwindow/services/dialogs.h"
#include "mainwindow/services/editorcommands.h"
#include "mainwindow/services/filecommands.h"
#include "mainwindow/services/findreplace.h"
#include "mainwindow/services/launchers.h"
#include "mainwindow/services/printing.h"
#include "mainwindow/services/requests.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/qtdialogs.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/uicall.h"

namespace fs = std::filesystem;

namespace {

// The switch groups of the editor commands.
const std::map<std::string, std::pair<bool, std::vector<const char*>>>& Groups() {
    static const std::map<std::string, std::pair<bool, std::vector<const char*>>> groups = {
        {"EnableInsertMenu", {true, {"File2", "CurrentDate1", "StringToBOL1", "StringToEOL1"}}},
        {"DisableInsertMenu", {false, {"File2", "CurrentDate1", "StringToBOL1", "StringToEOL1"}}},
        {"EnableSaveCommands", {true, {"Print1", "Save1", "SaveAs1", "SBPrint", "SBSave"}}},
        {"DisableSaveCommands", {false, {"Save1", "SaveAs1", "SBPrint", "SBSave", "SaveResult1"}}},
        {"EnableFileCommands",
         {true, {"New1", "SBNew", "Open1", "SBOpen", "Undo1", "SBUndo", "Redo1", "WordWrap1"}}},
        {"DisableFileCommands",
         {false,
          {"New1", "SBNew", "Open1", "SBOpen", "Undo1", "SBUndo", "Redo1", "WordWrap1", "GetRemoteFile1"}}},
        {"EnableFontCommands", {true, {"Font1", "Color1", "SelectAll1", "SBFont", "SBColor"}}},
        {"DisableFormatCommands",
         {false,
          {"Font1",      "Color1",      "GridFont1",    "GridColor1", "Bullet1",  "Bold1",    "Italics1",
           "Underline1", "AlignRight1", "AlignCenter1", "AlignLeft1", "SBFont",   "SBColor",  "SBBold",
           "SBItalics",  "SBUnderline", "SBLAlign",     "SBCAlign",   "SBRAlign", "WordWrap1"}}},
        {"DisableEditorCommands",
         {false,
          {"File2",          "CurrentDate1", "StringToBOL1", "StringToEOL1", "Print1",       "SBPrint",
           "Save1",          "SaveAs1",      "SBSave",       "SaveResult1",  "New1",         "SBNew",
           "Open1",          "SBOpen",       "Undo1",        "SBUndo",       "Redo1",        "WordWrap1",
           "GetRemoteFile1", "Font1",        "Color1",       "GridFont1",    "GridColor1",   "Bullet1",
           "Bold1",          "Italics1",     "Underline1",   "AlignRight1",  "AlignCenter1", "AlignLeft1",
           "SBFont",         "SBColor",      "SBBold",       "SBItalics",    "SBUnderline",  "SBLAlign",
           "SBCAlign",       "SBRAlign",     "Replace1",     "SBFind"}}},
    };
    return groups;
}

QTextDocument* Document(QWidget* editor) {
    if (auto* t = qobject_cast<QTextEdit*>(editor)) return t->document();
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) return p->document();
    return nullptr;
}

QTextCursor EditorCursor(QWidget* editor) {
    if (auto* t = qobject_cast<QTextEdit*>(editor)) return t->textCursor();
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) return p->textCursor();
    return {};
}

void SetEditorCursor(QWidget* editor, const QTextCursor& c) {
    if (auto* t = qobject_cast<QTextEdit*>(editor)) {
        t->setTextCursor(c);
        t->ensureCursorVisible();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) {
        p->setTextCursor(c);
        p->ensureCursorVisible();
    }
}

std::string Stamp() { return DateTimeToStr(Now()); }

// The theme icons of the toolbar buttons, by freedesktop names where the naming standard has one
// that fits and the names themes share where it has none; the first the theme holds is shown.
const std::map<std::string, std::vector<std::string>>& ButtonIconNames() {
    static const std::map<std::string, std::vector<std::string>> names = {
        // Editor row.
        {"SBNew", {"document-new"}},
        {"SBOpen", {"document-open"}},
        {"SBSave", {"document-save"}},
        {"SBPrint", {"document-print"}},
        {"SBCut", {"edit-cut"}},
        {"SBCopy", {"edit-copy"}},
        {"SBPaste", {"edit-paste"}},
        {"SBUndo", {"edit-undo"}},
        {"SBFont", {"preferences-desktop-font"}},
        {"SBColor", {"format-text-color", "preferences-desktop-color"}},
        {"SBBold", {"format-text-bold"}},
        {"SBItalics", {"format-text-italic"}},
        {"SBUnderline", {"format-text-underline"}},
        {"SBRAlign", {"format-justify-right"}},
        {"SBCAlign", {"format-justify-center"}},
        {"SBLAlign", {"format-justify-left"}},
        {"SBFind", {"edit-find"}},
        // Module row.
        {"SBRun", {"document-edit", "accessories-text-editor"}},
        {"SBConfig", {"configure", "preferences-system"}},
        {"SBHelpdb", {"office-chart-pie", "drive-harddisk"}},
        {"SBDBAdmin", {"server-database", "network-server"}},
        {"SBSchema", {"view-list-tree", "x-office-document"}},
        {"SBBpLoad", {"backup", "drive-removable-media"}},
        {"SBFindCol", {"object-columns", "system-search"}},
        {"SBGlobview", {"globe", "applications-internet"}},
        {"SBMigrate", {"document-send", "go-next"}},
        {"SBMonitor", {"view-process-all", "utilities-system-monitor"}},
        {"SBSQLBuilder", {"run-build", "applications-development"}},
        {"SBFileCmp", {"view-split-left-right", "kompare"}},
        {"SBDataGraph", {"office-chart-line", "x-office-spreadsheet"}},
        {"SBETL", {"exchange-positions", "document-import"}},
        {"SBERD", {"umbrello_diagram_entityrelationship", "x-office-drawing"}},
        {"SBTopMon", {"speedometer", "utilities-system-monitor"}},
    };
    return names;
}

QIcon ButtonIcon(const std::string& button, const std::string& hint) {
    auto it = ButtonIconNames().find(button);
    return ThemeIcon(it == ButtonIconNames().end() ? std::vector<std::string>{} : it->second, hint);
}

}  // namespace

WorkbenchServices::WorkbenchServices(WorkbenchHost& host, QObject* parent) : QObject(parent), host_(host) {
    SetTextSaver([this](QWidget* window, QWidget* editor) { SaveDocument({window, editor, host_.InstallDir()}); });
}

WorkbenchServices::~WorkbenchServices() { SetTextSaver({}); }

QAction* WorkbenchServices::Action(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void WorkbenchServices::Enable(const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
}

void WorkbenchServices::Enable(std::initializer_list<const char*> names, bool on) {
    for (const char* n : names) Enable(n, on);
}

QAction* WorkbenchServices::AddItem(QMenu* menu, const char* name, const char* caption,
                                    const char* shortcut, std::function<void()> handler) {
    QAction* item = nullptr;
    if (menu) {
        for (QAction* a : menu->actions())
            if (a->objectName() == name) item = a;
    }
    if (item) {
        // An item the main window made already moves to its place in the order given here.
        menu->removeAction(item);
        menu->addAction(item);
    } else {
        item = menu ? menu->addAction(caption) : new QAction(caption, this);
        item->setObjectName(name);
        if (shortcut && *shortcut) item->setShortcut(QKeySequence(shortcut));
        if (shortcut && *shortcut) item->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (handler) connect(item, &QAction::triggered, this, Guarded(std::move(handler)));
    actions_[name] = item;
    return item;
}

QAction* WorkbenchServices::AddButton(QWidget* row, const char* name, const char* hint,
                                      std::function<void()> handler) {
    auto* action = new QAction(hint, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    if (handler) connect(action, &QAction::triggered, this, Guarded(std::move(handler)));
    actions_[name] = action;
    if (row) {
        auto* button = new QToolButton(row);
        button->setObjectName(name);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        action->setIcon(ButtonIcon(name, hint));
        if (auto* layout = qobject_cast<QBoxLayout*>(row->layout())) {
            // Before a trailing stretch, so buttons line up from the left.
            const int at = layout->count() > 0 && layout->itemAt(layout->count() - 1)->spacerItem()
                               ? layout->count() - 1
                               : layout->count();
            layout->insertWidget(at, button);
        }
    }
    return action;
}

void WorkbenchServices::BuildMenus(const ServiceMenus& m) {
    BuildEditorMenus(m);
    BuildLaunchers(m);
}

void WorkbenchServices::BuildLaunchers(const ServiceMenus& m) {
    auto menuOf = [&](const std::string& title) -> QMenu* {
        if (title == "&DataSource") return m.DataSource1;
        if (title == "&Set") return m.Set1;
        if (title == "DB&MS") return m.DBMS1;
        if (title == "Brisa&Universe") return m.QryWorld1;
        if (title == "&Tools") return m.Tools1;
        if (title == "&Help") return m.Help1;
        return nullptr;
    };
    QMenu* jobs = nullptr;
    for (const LauncherItem& item : LauncherItems()) {
        const std::string name = item.name;
        std::function<void()> handler = [this, name] { Launch(name); };
        QMenu* menu = menuOf(item.menu);
        if (name == "VelmoraClient1" && m.Tools1) {
            jobs = m.Tools1->addMenu("BrisaJob");
            jobs->setObjectName("BrisaJob1");
            menu = jobs;
        }
        AddItem(menu, item.name, item.caption, "", handler);
        if (*item.button) AddButton(m.ModuleButtonRow, item.button, item.hint, handler);
    }
    AddItem(jobs, "BrisaJobSetup1", "Setup", "", [this] { BrisaJobSetup1Click(); });
    AddItem(jobs, "kvoagent1", AgentItemCaption(host_.InstallDir()).c_str(), "", [this] { kvoagent1Click(); });
    if (m.Tools1) connect(m.Tools1, &QMenu::aboutToShow, this, Guarded([this] { Tools1Click(); }));
    AddItem(m.Set1, "SetRow1", "Set RowSelect Mode", "Ctrl+R", [this] {
        SetRow1Click();
    })->setEnabled(false);
    AddItem(m.Set1, "SetCol1", "Set ColumnSelect Mode", "Ctrl+Q", [this] { SetCol1Click(); });
}

void WorkbenchServices::BuildEditorMenus(const ServiceMenus& m) {
    struct Item {
        QMenu* menu;
        const char* name;
        const char* caption;
        const char* shortcut;
        const char* button;
        const char* hint;
        void (WorkbenchServices::*handler)();
        bool visible;
    };
    const Item items[] = {
        {m.File1, "New1", "&New", "Ctrl+N", "SBNew", "New", &WorkbenchServices::New1Click, true},
        {m.File1, "Open1", "&Open", "Ctrl+O", "SBOpen", "Open", &WorkbenchServices::Open1Click, true},
        {m.File1, "Save1", "&Save", "Ctrl+S", "SBSave", "Save", &WorkbenchServices::Save1Click, true},
        {m.File1, "SaveAs1", "Save&As", "", "", "", &WorkbenchServices::SaveAs1Click, true},
        {m.File1, "SaveResult1", "Save&Result", "Ctrl+W", "", "", &WorkbenchServices::SaveResult1Click,
         true},
        {m.File1, "GetRemoteFile1", "&GetRemoteFile", "", "", "", &WorkbenchServices::GetRemoteFile1Click,
         true},
        {m.File1, "Print1", "&Print", "Ctrl+P", "SBPrint", "Print", &WorkbenchServices::Print1Click, true},
        {m.File1, "PrinteScreen1", "PrintScreen", "", "", "", &WorkbenchServices::PrinteScreen1Click, true},
        {m.File1, "CaptureScreen1", "CaptureScreen", "Ctrl+Z", "", "",
         &WorkbenchServices::CaptureScreen1Click, true},
        {m.Edit1, "Cut1", "&Cut", "Ctrl+X", "SBCut", "Cut", &WorkbenchServices::Cut1Click, true},
        {m.Edit1, "Copy1", "C&opy", "Ctrl+C", "SBCopy", "Copy", &WorkbenchServices::Copy1Click, true},
        {m.Edit1, "Paste1", "&Paste", "Ctrl+V", "SBPaste", "Paste", &WorkbenchServices::Paste1Click, true},
        {m.Edit1, "SelectAll1", "Select&All", "Ctrl+A", "", "", &WorkbenchServices::SelectAll1Click, true},
        {m.Edit1, "Undo1", "&Undo", "", "SBUndo", "Undo", &WorkbenchServices::Undo1Click, false},
        {m.Edit1, "Redo1", "&Redo", "", "", "", nullptr, false},
        {m.Edit1, "Font1", "&Font", "", "SBFont", "Font", &WorkbenchServices::Font1Click, true},
        {m.Edit1, "Color1", "&Color", "", "SBColor", "Color", &WorkbenchServices::Color1Click, true},
        {m.Edit1, "GridFont1", "GridFont", "", "", "", &WorkbenchServices::GridFont1Click, false},
        {m.Edit1, "GridColor1", "GridColor", "", "", "", &WorkbenchServices::GridColor1Click, false},
        {m.Edit1, "WordWrap1", "&WordWrap", "", "", "", &WorkbenchServices::WordWrap1Click, false},
        {m.Edit1, "Bold1", "&Bold", "", "SBBold", "Bold", &WorkbenchServices::Bold1Click, true},
        {m.Edit1, "Italics1", "&Italics", "", "SBItalics", "Italics", &WorkbenchServices::Italics1Click,
         true},
        {m.Edit1, "Underline1", "Under&line", "", "SBUnderline", "Underline",
         &WorkbenchServices::Underline1Click, true},
        {m.Edit1, "AlignRight1", "Align Right", "", "SBRAlign", "Align Right",
         &WorkbenchServices::AlignRight1Click, true},
        {m.Edit1, "AlignCenter1", "Align Center", "", "SBCAlign", "Align Center",
         &WorkbenchServices::AlignCenter1Click, true},
        {m.Edit1, "AlignLeft1", "Align Left", "", "SBLAlign", "Align Left",
         &WorkbenchServices::AlignLeft1Click, true},
        {m.Edit1, "Bullet1", "Bullet", "", "", "", nullptr, false},
        {m.Insert1, "File2", "&File", "", "", "", &WorkbenchServices::File2Click, true},
        {m.Insert1, "CurrentDate1", "Current &Date", "", "", "", &WorkbenchServices::CurrentDate1Click,
         true},
        {m.Insert1, "StringToBOL1", "String To &BOL", "", "", "", &WorkbenchServices::StringToBOL1Click,
         true},
        {m.Insert1, "StringToEOL1", "String To &EOL", "", "", "", &WorkbenchServices::StringToEOL1Click,
         true},
        {m.Search1, "Find1", "&Find", "Ctrl+F", "SBFind", "Find", &WorkbenchServices::Find1Click, true},
        {m.Search1, "Replace1", "&Replace", "Ctrl+H", "", "", &WorkbenchServices::Replace1Click, true},
        {m.Search1, "ConditionalReplace1", "&Conditional Replace", "", "", "",
         &WorkbenchServices::ConditionalReplace1Click, true},
    };
    for (const Item& it : items) {
        std::function<void()> handler;
        if (it.handler) handler = [this, h = it.handler] { (this->*h)(); };
        // The file menu keeps Exit last.
        QAction* before = nullptr;
        if (it.menu == m.File1 && m.File1) {
            for (QAction* a : m.File1->actions())
                if (a->objectName() == "Exit1") before = a;
        }
        QAction* item = AddItem(before ? nullptr : it.menu, it.name, it.caption, it.shortcut, handler);
        if (before) {
            m.File1->insertAction(before, item);
        }
        item->setVisible(it.visible);
        // The button of Align Right has no action of its own.
        if (*it.button)
            AddButton(m.EditorButtonRow, it.button, it.hint,
                      std::string(it.button) == "SBRAlign" ? std::function<void()>() : handler);
    }
}

void WorkbenchServices::RegisterWords(
    const std::function<void(const std::string&, SlotHandler, bool)>& slotWord,
    const std::function<void(const std::string&, FileHandler, bool)>& fileWord) {
    slotWord(
        "ShowMGCmp", [this](const std::string& t) { ServeCompare(t, true); }, true);
    slotWord(
        "ShowCmp", [this](const std::string& t) { ServeCompare(t, false); }, true);
    for (const char* word :
         {"ShowWHAdd", "ShowWHSelect", "ShowPopup", "ShowHelp", "ShowRunSql", "ShowERD", "ShowDBECustomize",
          "ShowSQLCustomize", "ShowPMCustomize", "ShowConfDlg", "ShowDBDlg", "ShowBEdit"}) {
        const std::string w = word;
        slotWord(
            w, [this, w](const std::string& text) { ServeSlotWord(w, text); }, false);
    }
    fileWord(
        "dbedsn.19", [this](const StringList& l) { ServeDataSourceSwitch(l); }, true);
    fileWord(
        "dbedb.19", [this](const StringList& l) { ServeDatabaseSwitch(l); }, true);
    fileWord(
        "redsn9.txt",
        [this](const StringList&) {
            if (FParams) FParams->MMisc = StringList{"redsn91.txt"};
            host_.ReloadDataSources();
        },
        true);
    fileWord(
        "ftpparam99", [this](const StringList& l) { ServeFtpFetch(l); }, true);
    fileWord(
        "find9.txt",
        [this](const StringList& l) {
            const FindRequest f = ReadFindRequest(l);
            FindText = f.text;
            if (f.restart) GridFindRow = 0;
            FindWholeWord = f.wholeWord ? "W" : "F";
            FindMatchCase = f.matchCase ? "M" : "F";
            FindDialog1Find();
        },
        true);
    fileWord(
        "repl9.txt",
        [this](const StringList& l) {
            const ReplaceRequest r = ReadReplaceRequest(l);
            ReplaceMode = std::string(1, r.mode);
            FindWholeWord = r.wholeWord ? "W" : "F";
            FindMatchCase = r.matchCase ? "M" : "F";
            ReplaceScope = r.selectionOnly ? "S" : "G";
            ReplaceWith = r.with;
            if (r.mode == 'F') {
                FindText = r.text;
                FindDialog1Find();
            } else {
                FindText = r.text;
                ReplaceDialog1Replace();
            }
        },
        true);
    fileWord(
        "condparm9", [this](const StringList& l) { ConditionalReplace(l); }, true);
    fileWord(
        kPasswordReplyWord, [this](const StringList& l) { ServePasswordReply(l); }, true);
    fileWord(
        "FTP_FOR_BEDIT", [this](const StringList&) { OpenFtpDialog(true, ""); }, true);
    fileWord(
        "FTP", [this](const StringList& l) { OpenFtpDialog(false, l.LineOrEmpty(1), l.LineOrEmpty(2)); },
        true);
}

// ---------------------------------------------------------------- launchers

QWidget* WorkbenchServices::ActiveWindow() { return host_.ActiveModuleWindow(); }

QWidget* WorkbenchServices::FocusedControl() {
    QWidget* window = ActiveWindow();
    if (!window) return nullptr;
    // The window's last focused control counts also while a dialog of its own has the focus.
    QWidget* focus = window->focusWidget();
    if (!focus) return nullptr;
    return CommandTarget(focus);
}

QWidget* WorkbenchServices::OpenWindow(const std::string& kind, bool maximised) {
    QWidget* w = host_.OpenModuleWindow(kind, maximised);
    if (w && !maximised) CentreSubWindow(w);
    return w;
}

void WorkbenchServices::CentreSubWindow(QWidget* window) {
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub || !sub->mdiArea()) return;
    const QRect area = sub->mdiArea()->viewport()->rect();
    sub->move(std::max(0, (area.width() - sub->width()) / 2),
              std::max(0, (area.height() - sub->height()) / 2));
}

void WorkbenchServices::ReportError(const std::string& message) {
    host_.AddBatch({message.rfind("Error:", 0) == 0 ? message : "Error:" + message});
}

void WorkbenchServices::Launch(const std::string& itemName) {
    const LauncherItem* item = FindLauncher(itemName);
    if (!item) return;
    const std::string kind = item->kind;
    if (kind == "*Admin") return DBAdmin1Click();
    if (kind.empty()) return AboutVelmora1Click();
    if (kind == "ServerEntry" || kind == "DataSource") {
        for (QWidget* w : host_.ModuleWindows()) {
            if (CaptionOfKind(w->windowTitle().toStdString(), kind)) {
                AppDialogs().ShowMessage("Module is already open");
                return;
            }
        }
    }
    if (item->pause) host_.SetTimerEnabled(false);
    OpenWindow(kind, true);
    if (item->pause) host_.SetTimerEnabled(true);
}

void WorkbenchServices::DBAdmin1Click() {
    host_.SetTimerEnabled(false);
    const std::string kind = AdminKindFor(host_.Context().session.CurrentTypeCode);
    for (QWidget* w : host_.ModuleWindows()) {
        if (CaptionOfKind(w->windowTitle().toStdString(), kind)) {
            AppDialogs().ShowMessage("Admin Module is already open");
            host_.SetTimerEnabled(true);
            return;
        }
    }
    OpenWindow(kind, true);
    host_.SetTimerEnabled(true);
}

void WorkbenchServices::AboutVelmora1Click() {
    auto* about = new TFAbout(host_.InstallDir(), FData ? FData->DateOrderSlot : std::string());
    about->adjustSize();
    CentreOver(about, host_.MainWidget());
    about->show();
}

void WorkbenchServices::BrisaJobSetup1Click() {
    const Status st = StartJobProgram(host_.InstallDir(), "brisajobsetup");
    if (!st.ok()) ReportError(st.message());
}

void WorkbenchServices::kvoagent1Click() {
    QAction* item = Action("kvoagent1");
    if (!item) return;
    const AgentClick click = ClickAgentItem(item->text().toStdString(), host_.InstallDir());
    item->setText(QString::fromStdString(click.caption));
    if (!click.status.ok()) ReportError(click.status.message());
}

void WorkbenchServices::Tools1Click() {
    Enable("kvoagent1", AgentItemEnabled(host_.InstallDir()));
    // An agent may have been started or stopped elsewhere since.
    if (QAction* item = Action("kvoagent1"))
        item->setText(QString::fromStdString(AgentItemCaption(host_.InstallDir())));
}

void WorkbenchServices::SetRow1Click() {
    auto* grid = qobject_cast<StringGridView*>(FocusedControl());
    if (!grid) return;
    Enable("SetCol1", true);
    Enable("SetRow1", false);
    grid->SetRowSelect(true);
}

void WorkbenchServices::SetCol1Click() {
    auto* grid = qobject_cast<StringGridView*>(FocusedControl());
    if (!grid) return;
    Enable("SetRow1", true);
    Enable("SetCol1", false);
    grid->SetRowSelect(false);
}

void WorkbenchServices::EnableServerMenus(const std::string& serverGroup) {
    for (const auto& [name, on] : ServerMenuStates(serverGroup)) Enable(name.c_str(), on);
}

// ---------------------------------------------------------------- editor commands

void WorkbenchServices::SwitchGroup(const std::string& group) {
    auto it = Groups().find(group);
    if (it == Groups().end()) return;
    for (const char* name : it->second.second) Enable(name, it->second.first);
}

void WorkbenchServices::UpdateEditorMenus() {
    QWidget* window = ActiveWindow();
    if (!window) return;
    QWidget* control = FocusedControl();
    const ControlKind kind = ClassifyControl(control);
    if (kind != ControlKind::None) FocusedControlKind = ControlKindName(kind);
    const bool clipboardText = !QApplication::clipboard()->text().isEmpty();
    Enable({"Paste1", "SBPaste"}, clipboardText);
    Enable("SaveResult1", false);
    bool copy = false;
    switch (kind) {
        case ControlKind::RichEdit: {
            Enable({"Replace1", "ConditionalReplace1"}, true);
            QTextCursor c = EditorCursor(control);
            copy = c.hasSelection();
            if (LastFocusedKind != "RichEdit") {
                LastFocusedKind = "RichEdit";
                for (const char* g :
                     {"EnableSaveCommands", "EnableFontCommands", "EnableInsertMenu", "EnableFileCommands"})
                    SwitchGroup(g);
                Enable({"SelectAll1", "SBFind", "Find1", "Replace1", "Bullet1", "Bold1", "Italics1",
                        "Underline1", "AlignRight1", "AlignCenter1", "AlignLeft1", "SBBold", "SBUnderline",
                        "SBItalics", "SBLAlign", "SBCAlign", "SBRAlign", "SBUndo", "ConditionalReplace1"},
                       true);
                Enable({"GridFont1", "GridColor1", "SaveResult1"}, false);
            }
            break;
        }
        case ControlKind::Edit:
            copy = static_cast<QLineEdit*>(control)->hasSelectedText();
            Enable({"Save1", "SaveAs1"}, false);
            break;
        case ControlKind::ComboBox: {
            auto* combo = static_cast<QComboBox*>(control);
            copy = combo->lineEdit() && combo->lineEdit()->hasSelectedText();
            Enable({"Save1", "SaveAs1"}, false);
            break;
        }
        case ControlKind::StringGrid: {
            LastFocusedKind = "StringGrid";
            SwitchGroup("DisableSaveCommands");
            Enable("SelectAll1", true);
            Enable({"Save1",      "SaveAs1",    "Bullet1",     "Bold1",
                    "Italics1",   "Underline1", "AlignRight1", "AlignCenter1",
                    "AlignLeft1", "SBBold",     "SBUnderline", "SBItalics",
                    "SBLAlign",   "SBCAlign",   "SBRAlign",    "ConditionalReplace1",
                    "SBFind",     "Replace1",   "Undo1",       "SBUndo",
                    "Redo1",      "Font1",      "Color1",      "WordWrap1"},
                   false);
            Enable({"GridFont1", "GridColor1", "SaveResult1"}, true);
            const WindowKind wk = WindowKindOfWidget(window);
            if (wk == WindowKind::Sql) {
                SwitchGroup("DisableEditorCommands");
                SwitchGroup("EnableFileCommands");
                Enable({"SaveResult1", "GridFont1", "GridColor1", "Print1", "SBPrint"}, true);
                Enable("GetRemoteFile1", false);
            } else if (wk == WindowKind::BrisaEdit) {
                SwitchGroup("EnableFileCommands");
                Enable({"SaveResult1", "GetRemoteFile1", "GridFont1", "GridColor1", "Print1", "SBPrint"},
                       true);
            }
            // A grid's selection can always be copied; cutting cells is not offered.
            copy = true;
            break;
        }
        case ControlKind::None:
            break;
    }
    Enable({"Cut1", "Copy1", "SBCut", "SBCopy"}, copy);
    if (kind == ControlKind::StringGrid) Enable({"Cut1", "SBCut"}, false);
}

void WorkbenchServices::WindowChanged(const std::string& name) {
    SwitchGroup("DisableEditorCommands");
    // The selected window's kind decides; a window that is not a module window goes by its name.
    QWidget* window = ActiveWindow();
    const WindowKind kind = window ? WindowKindOfWidget(window) : WindowKindOf(name);
    if (kind == WindowKind::BrisaEdit || UpperCase(name.substr(0, 4)) == "FBRI") {
        SwitchGroup("EnableFileCommands");
        SwitchGroup("EnableSaveCommands");
        Enable("GetRemoteFile1", !FileExists((fs::path(host_.InstallDir()) / "wphost9.txt").string()));
    } else if (kind == WindowKind::Sql) {
        SwitchGroup("EnableFileCommands");
        SwitchGroup("EnableSaveCommands");
    }
}

void WorkbenchServices::Cut1Click() {
    if (!ActiveWindow()) return;
    RunGuarded([this] { CutSelection(FocusedControl()); });
}

void WorkbenchServices::Copy1Click() {
    if (!ActiveWindow()) return;
    RunGuarded([this] { CopySelection(FocusedControl()); });
}

void WorkbenchServices::Paste1Click() {
    host_.SetTimerEnabled(false);
    if (ActiveWindow()) {
        // With a find or replace dialog open, Ctrl+V fills its focused search box.
        QWidget* dialog = OpenFindDlg ? static_cast<QWidget*>(OpenFindDlg.data())
                                      : static_cast<QWidget*>(OpenReplaceDlg.data());
        if (dialog && dialog->isVisible()) {
            if (auto* combo = qobject_cast<QComboBox*>(CommandTarget(dialog->focusWidget())))
                combo->setEditText(QApplication::clipboard()->text());
        } else {
            RunGuarded([this] { PasteClipboard(FocusedControl()); });
        }
    }
    host_.SetTimerEnabled(true);
}

void WorkbenchServices::SelectAll1Click() {
    const QAction* setRow = Action("SetRow1");
    SelectAllIn(FocusedControl(), setRow && setRow->isEnabled());
}

void WorkbenchServices::Undo1Click() { UndoIn(FocusedControl()); }

void WorkbenchServices::Font1Click() {
    QWidget* control = FocusedControl();
    FontChoice font;
    if (auto* t = qobject_cast<QTextEdit*>(control)) {
        const QFont f = t->currentFont();
        font.name = f.family().toStdString();
        font.size = f.pointSize();
    }
    if (!AppDialogs().FontDialog(font)) return;
    QFont chosen(QString::fromStdString(font.name), font.size);
    chosen.setBold(font.bold);
    chosen.setItalic(font.italic);
    chosen.setUnderline(font.underline);
    chosen.setStrikeOut(font.strikeOut);
    ApplyFont(FocusedControl(), chosen, ColorFromNumber(font.color));
}

void WorkbenchServices::Color1Click() {
    int colour = 0xFFFFFF;
    if (!AppDialogs().ColorDialog(colour)) return;
    if (auto* t = qobject_cast<QTextEdit*>(FocusedControl())) {
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, ColorFromNumber(colour));
        t->setPalette(pal);
    }
}

void WorkbenchServices::GridFont1Click() {
    FontChoice font;
    if (!AppDialogs().FontDialog(font)) return;
    if (auto* g = qobject_cast<StringGridView*>(FocusedControl())) {
        QFont f(QString::fromStdString(font.name), font.size);
        f.setBold(font.bold);
        f.setItalic(font.italic);
        g->setFont(f);
    }
}

void WorkbenchServices::GridColor1Click() {
    int colour = 0xFFFFFF;
    if (!AppDialogs().ColorDialog(colour)) return;
    if (auto* g = qobject_cast<StringGridView*>(FocusedControl())) {
        QPalette pal = g->palette();
        pal.setColor(QPalette::Base, ColorFromNumber(colour));
        g->setPalette(pal);
    }
}

void WorkbenchServices::WordWrap1Click() {
    wordWrap_ = !wordWrap_;
    if (QAction* a = Action("WordWrap1")) {
        a->setCheckable(true);
        a->setChecked(wordWrap_);
    }
    SetWordWrap(FocusedControl(), wordWrap_);
}

void WorkbenchServices::Bold1Click() { ToggleStyle(FocusedControl(), TextStyle::Bold); }

void WorkbenchServices::Italics1Click() { ToggleStyle(FocusedControl(), TextStyle::Italic); }

void WorkbenchServices::Underline1Click() { ToggleStyle(FocusedControl(), TextStyle::Underline); }

void WorkbenchServices::AlignRight1Click() { AlignParagraph(FocusedControl(), Qt::AlignRight); }

void WorkbenchServices::AlignCenter1Click() { AlignParagraph(FocusedControl(), Qt::AlignHCenter); }

void WorkbenchServices::AlignLeft1Click() { AlignParagraph(FocusedControl(), Qt::AlignLeft); }

void WorkbenchServices::File2Click() {
    const std::string dir = host_.InstallDir();
    FileRequest request;
    request.kind = FileDialogKind::Open;
    request.filter = "SQL File (*.SQL)|*.SQL|All Files (*.*)|*.*";
    request.initialDir = (fs::path(dir) / "data").string();
    std::vector<std::string> files;
    if (AppDialogs().AskFile(request, files) && !files.empty()) {
        const Status st =
            WriteTextLines((fs::path(dir) / "childinsert9").string(), {files[0]}, kSecretFileMode);
        if (!st.ok()) ReportError(st.message());
    }
    if (!dir.empty()) QDir::setCurrent(QString::fromStdString(dir));
}

void WorkbenchServices::CurrentDate1Click() {
    QWidget* control = FocusedControl();
    if (ClassifyControl(control) != ControlKind::RichEdit) return;
    SetWordWrap(control, true);
    InsertLineAtCaret(control, DateToStr(Now()));
}

void WorkbenchServices::StringToBOL1Click() {
    std::string text;
    if (!AppDialogs().InputQuery("Enter Text", "Add to Beginning of Line", text)) return;
    AddToLines(FocusedControl(), text, false);
}

void WorkbenchServices::StringToEOL1Click() {
    std::string text;
    if (!AppDialogs().InputQuery("Enter Text", "Add to End of Line", text)) return;
    AddToLines(FocusedControl(), text, true);
}

void WorkbenchServices::GetRemoteFile1Click() {
    if (FParams) FParams->MOther = StringList{"FTP_FOR_BEDIT"};
    PostCommandFile({"FTP_FOR_BEDIT"});
    Enable("GetRemoteFile1", false);
}

// ---------------------------------------------------------------- files, results, printing

void WorkbenchServices::New1Click() { NewDocument({ActiveWindow(), FocusedControl(), host_.InstallDir()}); }

void WorkbenchServices::Open1Click() {
    OpenDocument({ActiveWindow(), FocusedControl(), host_.InstallDir()});
    if (!host_.InstallDir().empty()) QDir::setCurrent(QString::fromStdString(host_.InstallDir()));
}

void WorkbenchServices::Save1Click() {
    SaveDocument({ActiveWindow(), FocusedControl(), host_.InstallDir()});
}

void WorkbenchServices::SaveAs1Click() {
    SaveAsCommand({ActiveWindow(), FocusedControl(), host_.InstallDir()});
}

void WorkbenchServices::SaveResult1Click() {
    QWidget* control = FocusedControl();
    if (!ActiveWindow() || !qobject_cast<StringGridView*>(control)) return;
    const std::string dir = host_.InstallDir();
    StringList cust;
    const std::string custFile = (fs::path(dir) / "sqlcust.dat").string();
    const bool haveCust = FileExists(custFile) && cust.LoadFromFile(custFile).ok();
    const SaveSwitches switches =
        ReadSaveSwitches(haveCust ? &cust : nullptr, host_.Context().session.CurrentTypeCode);
    ResultInfo info{host_.DataSourceText(), host_.DatabaseText(), Stamp(), {}};
    // The statement comes from the window whose grid is saved, as that grid's result was run.
    if (auto* module = qobject_cast<ModuleWindow*>(ActiveWindow()); switches.sqlText && module)
        for (const std::string& line : module->ResultStatement(control)) info.sqlText.Add(line);
    SaveResultCommand({ActiveWindow(), control, dir}, switches, info);
    if (!dir.empty()) QDir::setCurrent(QString::fromStdString(dir));
}

void WorkbenchServices::Print1Click() {
    QWidget* control = FocusedControl();
    if (!ActiveWindow()) return;
    auto* grid = qobject_cast<StringGridView*>(control);
    const bool editor = ClassifyControl(control) == ControlKind::RichEdit;
    if (!editor && !grid) return;
    if (const std::string refused = grid ? StandInRefusal(grid->Grid(), "Print") : std::string();
        !refused.empty()) {
        AppDialogs().ShowMessage(refused);
        return;
    }
    QPrinter printer;
    StringList lines;
    if (editor)
        for (const QString& l : EditorLines(control)) lines.Add(l.toStdString());
    const std::string header = PrintHeaderText(host_.DataSourceText(), host_.DatabaseText(),
                                               host_.Context().session.CurrentTypeCode, Stamp());
    // Laid out for the page the printer has: again after the dialog, which may change the paper. A
    // grid is laid out anew for the page's width, so its wrapped columns fit their bands.
    auto layout = [&] {
        PrintText t = editor ? EditorPrintText(lines, PrintWidthOf(false))
                             : GridPrintText(grid->Grid(), PrintWidthOf(false));
        const int width = PrinterPrintWidth(printer, t.lines);
        if (editor)
            FitPrintText(t, width);
        else if (width != t.pageWidth)
            t = GridPrintText(grid->Grid(), width);
        t.header = header;
        return t;
    };
    PrintText text = layout();
    const int perPage = PrinterLinesPerPage(printer);
    const int pages = PageCount(text, perPage);
    printer.setFromTo(1, pages);
    printer.setDocName("Velmora Printing ");
    if (!AppDialogs().PrintDialog(&printer)) return;
    // The dialog may have changed the paper: the pages are counted again in the text laid out for it.
    text = layout();
    const int linesPerPage = PrinterLinesPerPage(printer);
    const PrintChoice choice = printer.printRange() == QPrinter::Selection   ? PrintChoice::Selection
                               : printer.printRange() == QPrinter::PageRange ? PrintChoice::Pages
                                                                             : PrintChoice::All;
    const PrintRange range = ChosenPrintRange(choice, printer.fromPage(), printer.toPage(),
                                              PageCount(text, linesPerPage), printer.copyCount(),
                                              printer.collateCopies());
    // The copies are laid out here; the printer prints each sheet once.
    printer.setCopyCount(1);
    const Status st = PrintSheetsTo(printer, PrintSheets(text, linesPerPage, range));
    if (!st.ok()) ReportError(st.message());
}

namespace {

QPixmap MainWindowPicture(QWidget* main) {
    if (QScreen* screen = main->screen()) {
        const QRect r = main->frameGeometry();
        QPixmap shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height());
        if (!shot.isNull()) return shot;
    }
    return main->grab();
}

}  // namespace

void WorkbenchServices::PrinteScreen1Click() {
    const QPixmap picture = MainWindowPicture(host_.MainWidget());
    QPrinter printer;
    QPainter painter;
    if (!painter.begin(&printer)) return ReportError("Unable to start the print job");
    painter.drawPixmap(1, 1, picture);
    painter.end();
}

void WorkbenchServices::CaptureScreen1Click() {
    const QPixmap picture = MainWindowPicture(host_.MainWidget());
    const std::string code = host_.Context().session.CurrentTypeCode;
    const char* letter = code == "SYB" ? "S" : code == "ORA" ? "O" : code == "SQL" ? "M" : "R";
    const std::string name = letter + host_.Context().session.SelectedWindowKey + ".bmp";
    const std::string path = (fs::path(host_.InstallDir()) / name).string();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP")) return ReportError("Unable to write " + name);
    // Whole or not at all, and a file kept from before keeps its mode.
    if (const Status written = WriteUserFile(path, bytes.toStdString()); !written)
        return ReportError(written.message());
    host_.AddMessageLine("InfoImage saved to < " + name + " >");
}

// ---------------------------------------------------------------- find and replace

void WorkbenchServices::Find1Click() {
    QWidget* over = ActiveWindow();
    const std::string key = host_.OpenMenuItem("FindDlg");
    auto* dialog = new TFFindDlg(host_.InstallDir());
    dialog->CloseWith(over);
    dialog->OwnKey = key;
    dialog->setWindowTitle(QString::fromStdString(key));
    OpenFindDlg = dialog;
    dialog->show();
}

void WorkbenchServices::Replace1Click() {
    QWidget* over = ActiveWindow();
    const std::string key = host_.OpenMenuItem("ReplaceDlg");
    auto* dialog = new TFReplaceDlg(host_.InstallDir());
    dialog->CloseWith(over);
    dialog->OwnKey = key;
    dialog->setWindowTitle(QString::fromStdString(key));
    OpenReplaceDlg = dialog;
    dialog->show();
}

void WorkbenchServices::ConditionalReplace1Click() {
    QWidget* over = ActiveWindow();
    const std::string key = host_.OpenMenuItem("CondDlg");
    auto* dialog = new TFCondDlg();
    dialog->CloseWith(over);
    dialog->OwnKey = key;
    dialog->setWindowTitle(QString::fromStdString(key));
    dialog->adjustSize();
    CentreOver(dialog, host_.MainWidget());
    dialog->show();
}

void WorkbenchServices::FindDialog1Find() {
    QWidget* control = FocusedControl();
    if (ClassifyControl(control) == ControlKind::RichEdit) {
        QTextCursor c = EditorCursor(control);
        const QString text = Document(control)->toPlainText();
        const int start = FindStart(c.selectionStart(), c.selectionEnd() - c.selectionStart());
        const QString what = QString::fromStdString(FindText);
        const int at = FindText.empty()
                           ? -1
                           : ::FindText(text, what, start, {FindWholeWord == "W", FindMatchCase == "M"});
        if (at < 0) {
            c.setPosition(0);
            SetEditorCursor(control, c);
            AppDialogs().ShowMessage("Finished Search.");
            return;
        }
        c.setPosition(at);
        c.setPosition(at + what.size(), QTextCursor::KeepAnchor);
        control->setFocus();
        SetEditorCursor(control, c);
    } else if (auto* grid = qobject_cast<StringGridView*>(control)) {
        const GridMatch m = FindInGrid(grid->Grid(), FindText, GridFindRow);
        if (!m.found) return;
        grid->FocusCell(m.col, m.row);
        grid->SetSelection({m.col, m.row, m.col, m.row});
    }
}

void WorkbenchServices::ReplaceDialog1Replace() {
    QWidget* control = FocusedControl();
    if (ClassifyControl(control) != ControlKind::RichEdit || IsReadOnlyTarget(control)) return;
    QTextDocument* doc = Document(control);
    QStringList lines = EditorLines(control);
    const QTextCursor c = EditorCursor(control);
    ::ReplaceScope scope{ReplaceScope != "G", c.selectionStart(), c.selectionEnd() - c.selectionStart(),
                         DocumentLineSpans(doc)};
    const std::vector<int> changed = ReplaceInLines(
        lines, QString::fromStdString(FindText), QString::fromStdString(ReplaceWith), FindMatchCase == "M",
        ReplaceMode == "A" ? ::ReplaceMode::All : ::ReplaceMode::First, scope, FindWholeWord == "W");
    ReplaceDocumentLines(doc, changed, lines);
}

void WorkbenchServices::ConditionalReplace(const StringList& request) {
    QWidget* control = FocusedControl();
    if (!ActiveWindow() || ClassifyControl(control) != ControlKind::RichEdit || IsReadOnlyTarget(control))
        return;
    CondRule rule;
    const Status parsed = ParseCondRule(request, rule);
    if (!parsed.ok()) return ReportError(parsed.message());
    QStringList lines = EditorLines(control);
    std::vector<int> changed;
    for (int i = 0; i < lines.size(); ++i) {
        if (ApplyCondRule(rule, lines[i])) changed.push_back(i);
    }
    ReplaceDocumentLines(Document(control), changed, lines);
}

// ---------------------------------------------------------------- command words

void WorkbenchServices::ServeSlotWord(const std::string& word, const std::string&) {
    struct Target {
        const char* word;
        const char* kind;
        bool maximised;
    };
    static const Target targets[] = {
        {"ShowWHAdd", "WHAdd", true},
        {"ShowWHSelect", "WHSelect", true},
        {"ShowPopup", "Popup", true},
        {"ShowHelp", "Help", true},
        {"ShowRunSql", "SQL", true},
        {"ShowERD", "ERDiagram", true},
        {"ShowDBECustomize", "DBECust", false},
        {"ShowSQLCustomize", "SqlCust", false},
        {"ShowPMCustomize", "PMCust", true},
        {"ShowConfDlg", "ConfDlg", false},
        {"ShowBEdit", "BEdit", true},
    };
    if (word == "ShowDBDlg") {
        // No parent: the prompt must stay usable while the main window is disabled.
        auto* prompt = new TFDBDlg();
        prompt->adjustSize();
        CentreOver(prompt, host_.MainWidget());
        prompt->setWindowTitle("Database Connection Dialog Box");
        prompt->show();
        host_.SetMainEnabled(false);
        return;
    }
    for (const Target& t : targets) {
        if (word == t.word) {
            OpenWindow(t.kind, t.maximised);
            return;
        }
    }
}

void WorkbenchServices::ServeCompare(const std::string& text, bool twoResults) {
    std::string first, second;
    if (!ReadCompareWord(text, twoResults ? "ShowMGCmp" : "ShowCmp", first, second)) return;
    const fs::path dir(host_.InstallDir());
    StringList autoCmp;
    if (twoResults) {
        autoCmp = {first + ".txt", second + ".txt"};
    } else {
        const std::vector<QWidget*> windows = host_.ModuleWindows();
        for (QWidget* w : windows) {
            if (w->windowTitle().toStdString() != first) continue;
            if (auto* grid = w->findChild<StringGridView*>("SG1")) {
                StringList dump;
                Status st = GridDumpLines(grid->Grid(), dump);
                // A grid of words standing for values is no result to compare.
                if (!st.ok()) return ReportError(st.message());
                st = WriteTextLines((dir / (first + ".txt")).string(), dump.Lines(), kSecretFileMode);
                if (!st.ok()) ReportError(st.message());
            }
        }
        autoCmp = {second, first + ".txt"};
        // Without any module window there is nothing to compare with: no request is written.
        if (windows.empty()) autoCmp.Clear();
    }
    if (!autoCmp.Empty()) {
        const Status st = WriteTextLines((dir / "AutoCmp").string(), autoCmp.Lines(), kSecretFileMode);
        if (!st.ok()) ReportError(st.message());
    }
    OpenWindow("DiffCmp", true);
}

void WorkbenchServices::ServePasswordReply(const StringList& lines) {
    host_.SetMainEnabled(true);
    host_.MarkPasswordReplyHandled();
    const PasswordReply reply = ReadPasswordReply(lines);
    SessionContext ctx = host_.Context();
    MainSession& s = ctx.session;
    TFData& d = ctx.data;
    // The session that was current before the choice stays: the selected window's block, else the
    // data source connected last.
    auto keepPreviousSession = [&] {
        const std::string droppedKey = DataSourceKey(reply.dataSource);
        if (s.Blocks.Has(s.SelectedWindowKey)) {
            host_.ApplyUpdate(MakeBlockCurrent(ctx));
        } else if (!s.ConnectedDsnName.empty()) {
            BuildSessionConnection(ctx, s.ConnectedDsnName, host_.DatabaseText());
        }
        if (d.DsnKeySlot == droppedKey) d.DsnKeySlot.clear();
        if (s.ConnectedDsnName.empty()) {
            host_.SetDataSourceText("");
        } else {
            host_.SelectDataSource(s.ConnectedDsnName);
        }
        d.ConnResultSlot = "Err";
        d.SwitchStateSlot = "Y";
    };
    if (reply.cancelled) {
        keepPreviousSession();
        host_.AddMessageLine("InfoConnection to " + reply.dataSource + " cancelled");
        return;
    }
    // A reply that names no server kind (a stray or empty file, a prompt opened without a request)
    // cannot be connected: no server was asked, so nothing may read as connected.
    if (!IsServerGroup(reply.serverGroup)) {
        ReportError("Error:" + ctx.sink.Stamp() + ": DataSource " + reply.dataSource +
                    " not connected: unknown server group '" + reply.serverGroup + "'");
        keepPreviousSession();
        return;
    }
    s.CurrentServerGroup = reply.serverGroup;
    s.CurrentEntry.envType = reply.envType;
    s.CurrentEntry.login = reply.login;
    s.CurrentEntry.password = reply.password;
    s.CurrentTypeCode = reply.serverGroup.substr(0, 3);
    host_.SetDataSourceText(reply.dataSource);
    d.PasswordSlot = reply.password;
    std::string connStr, clientCmd;
    if (RebuildSessionStrings(d, s, connStr, clientCmd)) {
        d.ConnStrSlot = connStr;
        d.ClientCmdSlot = clientCmd;
        s.CurrentConnStr = connStr;
    }
    d.DsnKeySlot = DataSourceKey(reply.dataSource);

    const std::string previous = s.ConnectedDsnName;
    ToolbarUpdate update = ConnectDataSource(ctx, reply.dataSource);
    // The way back after a failure is taken below, once.
    update.commandFile.clear();
    host_.ApplyUpdate(update);
    host_.SelectDataSource(reply.dataSource);
    if (s.QueryStatus == 1) {
        host_.AddMessageLine("Error: " + s.QueryErrorText);
        d.DsnKeySlot.clear();
    }
    if (s.QueryStatus != 0) {
        s.ConnectedDsnName = previous;
        if (!previous.empty() && previous != reply.dataSource) {
            host_.AddMessageLine("Info" + s.QueryErrorText + " , swiching back to -> " + previous);
            host_.SelectDataSource(previous);
            host_.DataSourceChange();
        } else {
            s.ConnectedDsnName.clear();
            host_.SetDataSourceText("");
        }
    } else {
        s.ConnectedDsnName = reply.dataSource;
        if (s.CurrentEntry.autoConnect != "Y" && FParams) {
            s.CurrentEntry.autoConnect = "Y";
            const DataSourceLookup found = LookupDataSource(FParams->MDataSrc, reply.dataSource);
            // The typed password serves the later connects of this run; it is kept in memory only.
            if (found.status != DataSourceLookupStatus::NotFound) {
                FParams->MDataSrc.Set(found.keyLine + 2, reply.password);
                FParams->MDataSrc.Set(found.keyLine + 4, "Y");
            }
            d.AutoConnectSlot = "Y";
        }
        if (s.CurrentTypeCode != "REP") {
            GetUserRole(ctx);
            host_.AddMessageLine(d.RoleSlot.empty()
                                     ? "User < " + reply.login + " > connected with no role "
                                     : "User < " + reply.login + " > connected with role : " + d.RoleSlot);
        }
    }
    d.SwitchStateSlot = "Y";
}

void WorkbenchServices::ServeDataSourceSwitch(const StringList& lines) {
    TFData* d = FData;
    if (!d) return;
    const std::string name = lines.LineOrEmpty(1);
    if (d->DebugOn()) host_.AddPaneLine("dbedsn " + name, PaneColour::Black);
    d->SwitchStateSlot = "R";
    host_.SelectDataSource(name);
    host_.DataSourceChange();
    SessionContext ctx = host_.Context();
    const DataSourceLookup found = FParams ? LookupDataSource(FParams->MDataSrc, name) : DataSourceLookup{};
    if (found.status == DataSourceLookupStatus::NotFound || !IsServerGroup(found.entry.serverGroup)) {
        // The explorer waits for an answer; a name that cannot be connected gets one at once (the
        // connect has reported a bad server group itself).
        if (found.status == DataSourceLookupStatus::NotFound) {
            ReportError("Error: DataSource " + name + " is not registered");
        }
        d->ConnResultSlot = "Err";
        d->SwitchStateSlot = "Y";
    } else if (ctx.session.CurrentEntry.autoConnect == "Y") {
        d->SwitchStateSlot = "Y";
    }
    if (d->DebugOn()) host_.AddPaneLine("dbedsn-end " + name, PaneColour::Black);
}

void WorkbenchServices::ServeDatabaseSwitch(const StringList& lines) {
    TFData* d = FData;
    if (!d) return;
    SessionContext ctx = host_.Context();
    ctx.session.NoPasswordPrompt = true;
    const std::string database = lines.LineOrEmpty(1);
    const std::string dsn = lines.LineOrEmpty(2);
    const std::string group = lines.LineOrEmpty(3);
    if (dsn != host_.DataSourceText()) {
        if (d->DebugOn()) host_.AddMessageLine("dbedb " + dsn + "," + database);
        d->SwitchStateSlot = "R";
        host_.SelectDataSource(dsn);
        host_.DataSourceChange();
        // No password prompt runs for this switch, so no reply will end the explorer's wait.
        d->SwitchStateSlot = "Y";
    }
    host_.SetDatabaseText(database);
    host_.DatabaseChange();
    ctx.session.CurrentServerGroup = group;
    host_.SetDatabaseEnabled(group != "REPSYBASE" && group != "ORACLE");
    host_.EnableServerMenus();
}

void WorkbenchServices::ServeFtpFetch(const StringList& lines) {
    FtpRequest request;
    Status st = ReadFtpRequest(lines, request);
    std::string name;
    const fs::path dir = fs::path(host_.InstallDir()) / "data";
    if (st.ok()) st = FetchLocalName(request.remotePath, name, dir.string(), host_.InstallDir());
    if (!st.ok()) return ReportError(st.message());
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string local = (dir / name).string();
    const std::string relative = "data/" + name;
    if (fetching_.count(local)) return ReportError("Error: " + relative + " is still being fetched");
    // Each fetch downloads into a file of its own; the name is taken only once the file is whole.
    std::string temp;
    st = CreateTempFile(local, temp);
    if (!st.ok()) return ReportError("Error: unable to save " + relative + ": " + st.message());
    fetching_.insert(local);
    const std::string handoff = (fs::path(host_.InstallDir()) / "childinsert91").string();
    host_.AddMessageLine("InfoFetching " + request.remotePath + " from " + request.host);
    // Everything the fetch carries is made here; only its outcome is made on the worker, and it
    // crosses under the job's own lock (Qt's queue is no ordering the thread checker can see).
    struct FetchJob {
        QPointer<WorkbenchServices> self;
        FtpRequest request;
        std::string local, temp, handoff, relative;
        std::mutex mutex;
        Status fetched;
    };
    auto job = std::make_shared<FetchJob>();
    job->self = this;
    job->request = request;
    job->local = local;
    job->temp = temp;
    job->handoff = handoff;
    job->relative = relative;
    std::thread([job] {
        Status fetched = FetchFtpFile(job->request, job->temp);
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->fetched = std::move(fetched);
        }
        PostToUiThread(nullptr, [job] {
            QPointer<WorkbenchServices>& self = job->self;
            const std::string& local = job->local;
            const std::string& temp = job->temp;
            const std::string& handoff = job->handoff;
            const std::string& relative = job->relative;
            const FtpRequest& request = job->request;
            Status fetched;
            {
                std::lock_guard<std::mutex> lock(job->mutex);
                fetched = job->fetched;
            }
            if (!self) return (void)DeleteFileIfExists(temp);
            Status done = fetched;
            if (done.ok() && FileExists(local) &&
                AppDialogs().MessageBox("File Already Exists, Overwrite It ?", "Warning", dlg::kYesNo,
                                        MsgDlgType::Warning) != DialogButton::Yes) {
                DeleteFileIfExists(temp);
                if (self) self->fetching_.erase(local);
                return;
            }
            if (done.ok()) {
                if (Status moved = MoveFileIntoPlace(temp, local); !moved.ok())
                    done = Status::Error("Error: unable to save " + relative + ": " + moved.message());
            }
            if (done.ok()) done = WriteTextLines(handoff, {relative}, kSecretFileMode);
            if (!done.ok()) DeleteFileIfExists(temp);
            if (!self) return;
            self->fetching_.erase(local);
            if (done.ok()) {
                self->host_.AddMessageLine("Info" + request.remotePath + " saved as " + relative);
            } else {
                self->ReportError(done.message());
            }
        });
    }).detach();
}

void WorkbenchServices::OpenFtpDialog(bool forEditor, const std::string& side, const std::string& ftpKey) {
    if (FParams) FParams->MMisc = forEditor ? StringList{"FTPFORBEDIT"} : StringList{"FTPFORFTP", side};
    const std::string key = host_.OpenMenuItem("FtpDlg");
    auto* dialog = new TFFtpDlg(host_.InstallDir());
    dialog->OwnKey = key;
    // The FTP window's pane travels in the hidden file field, which it reads as the side.
    if (!forEditor) dialog->EFile->setText(QString::fromStdString(side));
    dialog->TargetKey = ftpKey;
    dialog->adjustSize();
    CentreOver(dialog, host_.MainWidget());
    dialog->show();
}
