// The command dispatcher of TFMain: the 20 ms tick that serves the requests of the module windows,
// republishes the selected window's session and keeps velmora.log.
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextCursor>
#include <QTextEdit>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/modulewindow/usertext.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"

namespace {

constexpr const char* kPaneHeightRemFile = "velmora.rem";
// Written by OpenScriptInSqlWindow before it posts "ShowRunSql".
constexpr const char* kReportFile = kReportFileName;
constexpr const char* kSqlWindowKind = "SQL";

}  // namespace

void TFMain::RegisterSlotWord(const std::string& word, SlotWordHandler handler, bool anywhere) {
    for (SlotWord& w : slotWords_) {
        if (w.word == word) {
            w = {word, std::move(handler), anywhere};
            return;
        }
    }
    // Words matched anywhere in the text go first, in the order registered ("ShowCmp" before the
    // rest), as the slot's longer forms carry arguments after the word.
    if (anywhere) {
        auto it = slotWords_.begin();
        while (it != slotWords_.end() && it->anywhere) ++it;
        slotWords_.insert(it, {word, std::move(handler), anywhere});
    } else {
        slotWords_.push_back({word, std::move(handler), anywhere});
    }
}

void TFMain::RegisterFileWord(const std::string& word, FileWordHandler handler, bool setsHandled) {
    fileWords_[word] = {std::move(handler), setsHandled};
}

void TFMain::RefreshActiveChild() {
    QMdiSubWindow* sub = MdiArea->currentSubWindow();
    if (!sub) return;
    ActiveChild = sub;
    if (sub->widget()) ActiveChildName = sub->widget()->objectName().toStdString();
}

void TFMain::Timer1Timer() {
    // A handler called from the tick may switch the timer on and process events; a tick must not
    // start inside another, nor inside a wait for a server or kvosql.
    if (tickRunning_ || waitDepth_ > 0) return;
    tickRunning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{tickRunning_};

    if (FileExists(kPaneHeightRemFile)) DeleteFileIfExists(kPaneHeightRemFile);

    CBDataSrc->setToolTip(CBDataSrc->currentText());
    CBDatabase->setToolTip(CBDatabase->currentText());
    SetBusyCursor(false);
    SetTimer(false);
    RequestHandled = false;
    PasswordReplyHandled = false;
    Session.NoPasswordPrompt = false;
    if (QuitWithoutAsking) return;

    RefreshActiveChild();
    ServeSlotRequest();
    ServeFileRequest();

    if (!MainInstallDir.empty()) QDir::setCurrent(QString::fromStdString(MainInstallDir));
    ActiveChildPrefix = ActiveChildName.substr(0, 5);

    const bool anyWindow = ModuleWindowCount() > 0;
    for (QAction* a : {Cascade1, TileHorizontally1, TileVertically1, MinimizeAll1, CloseAll1})
        a->setEnabled(anyWindow);

    const bool noticeServed = !FData->CloseNoticeSlot.Empty();
    ServeCloseNotice();
    if (!noticeServed) {
        if (QMdiSubWindow* sub = MdiArea->currentSubWindow()) {
            FParams->MChildCap.Clear();
            FParams->MChildCap.Add("D1" + sub->windowTitle().toStdString());
        }
    }

    if (Session.SelectedWindowKey != HandledWindowKey) RunWindowChange();
    DropReport();
    if (RequestHandled) FParams->MOther.Clear();
    SaveLogIfChanged();
    SetTimer(true);
}

void TFMain::ServeSlotRequest() {
    if (FData->CommandSlot.Empty()) return;
    const std::string text = FData->CommandSlot.Take();
    for (const SlotWord& w : slotWords_) {
        const bool match = w.anywhere ? text.find(w.word) != std::string::npos : text == w.word;
        if (!match) continue;
        RequestHandled = true;
        w.handler(text);
        break;
    }
    RefreshActiveChild();
}

void TFMain::ServeFileRequest() {
    // A writer that saved the command file still reaches the queue; it no longer replaces a
    // request that waits there.
    if (FileExists(kCommandFileName)) {
        StringList lines;
        if (lines.LoadFromFile(kCommandFileName).ok()) PostCommandFile(lines);
        DeleteFileIfExists(kCommandFileName);
    }
    std::optional<StringList> lines = TakeCommandFile();
    if (!lines) return;
    auto it = fileWords_.find(lines->LineOrEmpty(0));
    if (it == fileWords_.end()) return;
    if (it->second.setsHandled) RequestHandled = true;
    it->second.handler(*lines);
}

void TFMain::ServeMessagesAtExit() {
    auto messages = fileWords_.find("mesg9");
    while (std::optional<StringList> lines = TakeCommandFile()) {
        if (messages != fileWords_.end() && lines->LineOrEmpty(0) == messages->first)
            messages->second.handler(*lines);
    }
    SaveLogIfChanged();
}

void TFMain::ServeCloseNotice() {
    if (FData->CloseNoticeSlot.Empty()) return;
    const std::string key = FData->CloseNoticeSlot.Take();
    // The explorer stays registered for the whole run.
    if (key != "DBExplore1") {
        AddMessageLine("Session ( " + key + " ) Closed");
        RemoveWindowEntries(key);
        CurrentFileName.clear();
    }
    HandledWindowKey.clear();
}

void TFMain::RunWindowChange() {
    if (OnWindowChange) OnWindowChange();
    if (!PasswordReplyHandled) getparam();
    HandledWindowKey = Session.SelectedWindowKey;
}

QTextEdit* TFMain::FreeSqlEditor() const {
    QMdiSubWindow* sub = MdiArea->currentSubWindow();
    auto* window = sub ? qobject_cast<ModuleWindow*>(sub->widget()) : nullptr;
    if (!window || window->Kind() != kSqlWindowKind) return nullptr;
    auto* editor = qobject_cast<QTextEdit*>(window->TypedTextEditor());
    return editor && !HoldsUnsavedText(editor) ? editor : nullptr;
}

void TFMain::DropReport() {
    if (!FileExists(kReportFile)) return;
    // Another workbench on the folder: its script is its own SQL window's.
    if (!SqlHandoffAwaited() && sessionLock_ && !sessionLock_->Alone()) return;
    // A script is SQL for a SQL window: never another editor's document, whose Save would write it
    // over that document's file, and never typed text nobody saved. The SQL window shown takes it
    // when it is free, else a new one.
    QTextEdit* editor = FreeSqlEditor();
    if (!editor && OpenModuleWindow(kSqlWindowKind, true)) editor = FreeSqlEditor();
    if (!editor) return;
    std::string text;
    const HandoffTake take = TakeHandoffFile(kReportFile, text);
    if (take.taken) {
        SqlHandoffTaken();
        editor->setPlainText(QString::fromStdString(text));
    }
    if (!take.status.ok()) AddMessageLine("Error: " + take.status.message());
}

void TFMain::BuildDefaultWords() {
    // A message batch of a module window: its lines go into the pane numbered and coloured.
    RegisterFileWord(
        "mesg9",
        [this](const StringList& lines) {
            REError = lines;
            if (REError.Count() > 0) REError.Delete(0);
            AddMessageLine("");
        },
        false);
    // The way back after a failed connect: the data source connected before.
    RegisterFileWord("ReConnect", [this](const StringList& lines) {
        const std::string name = lines.LineOrEmpty(1);
        PaneLine line{
            MessageNumberPrefix(MessageNumber) + Stamp() + ": Reconnecting back to < " + name + " > ",
            LineColour::Maroon};
        WritePaneLine(line);
        SelectDataSource(name);
        CBDataSrcChange();
        FData->ConnResultSlot = "Err";
        FData->SwitchStateSlot = "Y";
    });
}
