#include "mainwindow/services/filecommands.h"

#include <QLabel>
#include <QPointer>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextEdit>
#include <QVariant>
#include <filesystem>

#include "common/export/exportrun.h"
#include "common/install/installfiles.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/gridbuild.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/usertext.h"
#include "mainwindow/services/editorcommands.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"
#include "platform/text/textformat.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/richtext.h"
#include "platform/ui/stringgridview.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSqlFilter = "SQL Files(*.sql)|*.sql|All Files(*.*)|*.*";
constexpr const char* kEditFilter =
    "Text Files(*.txt)|*.txt|Document Files(*.doc)|*.doc|All Files(*.*)|*.*";
constexpr const char* kOpenFilter = "SQL Files|*.SQL|All Files|*.*";

std::string DataDir(const std::string& installDir) { return (fs::path(installDir) / "data").string(); }

WindowKind KindOf(const QWidget* window) { return WindowKindOfWidget(window); }

// The window's status bar: the one named StatusBar1, else its first.
QStatusBar* StatusBarOf(const QWidget* window) {
    if (!window) return nullptr;
    if (auto* bar = window->findChild<QStatusBar*>("StatusBar1")) return bar;
    return window->findChild<QStatusBar*>();
}

QWidget* Editor(const FileTarget& t) {
    QWidget* target = CommandTarget(t.focus);
    return ClassifyControl(target) == ControlKind::RichEdit ? target : nullptr;
}

QWidget* WindowEditor(const FileTarget& t) {
    if (!t.window) return nullptr;
    if (auto* e = t.window->findChild<QTextEdit*>("RichEdit1")) return e;
    return t.window->findChild<QPlainTextEdit*>("RichEdit1");
}

void SetModified(QWidget* editor, bool on) {
    if (auto* e = qobject_cast<QTextEdit*>(editor)) e->document()->setModified(on);
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) p->document()->setModified(on);
}

// The text as its file will hold it: soft line breaks are line ends, other characters as typed.
std::string EditorText(QWidget* editor) { return DocumentText(EditorDocument(editor)); }

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    return a == b || fs::equivalent(a, b, ec);
}

bool EndsWithText(const std::string& name, const std::string& ext) {
    return name.size() >= ext.size() && SameText(name.substr(name.size() - ext.size()), ext);
}

bool AskOverwrite(const std::string& text) {
    return AppDialogs().MessageBox(text, "Warning", dlg::kYesNo, MsgDlgType::Warning) == DialogButton::Yes;
}

}  // namespace

void SetStatusPanel(QWidget* window, int panel, const std::string& text) {
    QStatusBar* bar = StatusBarOf(window);
    if (!bar) return;
    const QList<QLabel*> panels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (panel >= 0 && panel < panels.size()) panels[panel]->setText(QString::fromStdString(text));
}

std::string StatusPanel(const QWidget* window, int panel) {
    QStatusBar* bar = StatusBarOf(window);
    if (!bar) return {};
    const QList<QLabel*> panels = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    return panel >= 0 && panel < panels.size() ? panels[panel]->text().toStdString() : std::string();
}

int FilterIndexOfName(const std::string& filter, const std::string& name, int proposed) {
    StringList parts;
    size_t from = 0;
    for (size_t bar = filter.find('|');; bar = filter.find('|', from)) {
        parts.Add(filter.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    for (int i = 1; i < parts.Count(); i += 2) {
        const std::string pattern = Trim(parts[i]);
        if (pattern.size() > 2 && pattern.rfind("*.", 0) == 0 && pattern != "*.*" &&
            EndsWithText(name, pattern.substr(1)))
            return (i + 1) / 2;
    }
    return proposed;
}

std::string SaveAsName(const std::string& chosen, bool sqlWindow, bool brisaEdit, int filterIndex) {
    std::string ext;
    if (sqlWindow && filterIndex == 1) ext = ".sql";
    if (brisaEdit && filterIndex == 1) ext = ".txt";
    if (brisaEdit && filterIndex == 2) ext = ".doc";
    if (ext.empty() || EndsWithText(chosen, ext)) return chosen;
    return chosen + ext;
}

namespace {

// The bytes of the editor's text in the document's format; fits is false when its Latin-1 cannot
// hold the text.
std::string DocumentBytes(const QWidget* window, QWidget* editor, const std::string& text, bool& fits) {
    fits = true;
    if (RichDocument(window)) return WriteRtf(DocumentParagraphs(EditorDocument(editor)));
    const std::vector<std::string> lines = SplitEditorText(text);
    std::string bytes;
    fits = EncodeTextLines(lines, WindowTextFormat(window), bytes);
    return bytes;
}

// The file the editor's panel 0 names; "Untitled" is a new text that has none.
std::string PanelFile(const QWidget* window) {
    const std::string shown = StatusPanel(window, 0);
    return shown == "Untitled" ? std::string() : shown;
}

}  // namespace

Status WriteDocument(const FileTarget& t, bool fromSaveAs) {
    const WindowKind kind = KindOf(t.window);
    QWidget* editor = nullptr;
    if (kind == WindowKind::Sql) {
        editor = Editor(t);
    } else if (kind == WindowKind::BrisaEdit) {
        if (!fromSaveAs) {
            const std::string shown = PanelFile(t.window);
            if (!shown.empty()) SetWindowFileName(t.window, shown);
        }
        editor = WindowEditor(t);
    }
    if (!editor) return Status::Ok();
    const std::string name = WindowFileName(t.window);
    if (name.empty()) return Status::Ok();
    // Save As asked about an existing file already.
    if (!fromSaveAs && !ConfirmOverwriteChanged(t.window, name)) return Status::Error("Not saved: " + name);
    // A plain file cannot hold what the editor shows: the user decides before it goes.
    if (kind == WindowKind::BrisaEdit && !RichDocument(t.window) &&
        HasFormatting(DocumentParagraphs(EditorDocument(editor))) &&
        AppDialogs().MessageBox(name +
                                    " is saved as plain text: its bold, italic, underline, colours, fonts "
                                    "and alignment are not kept. Save it as plain text?",
                                "Warning", dlg::kYesNo, MsgDlgType::Warning) != DialogButton::Yes)
        return Status::Error("Not saved: " + name);
    const std::string text = EditorText(editor);
    bool fits = true;
    std::string bytes = DocumentBytes(t.window, editor, text, fits);
    if (!fits) {
        const DialogButton answer =
            AppDialogs().MessageBox(name +
                                        " is Latin-1 text, and the text now holds characters Latin-1 "
                                        "cannot hold. Save it as UTF-8?",
                                    "Warning", dlg::kYesNo, MsgDlgType::Warning);
        if (answer != DialogButton::Yes) return Status::Error("Not saved: " + name);
        TextFormat utf8 = WindowTextFormat(t.window);
        utf8.latin1 = false;
        EncodeTextLines(SplitEditorText(text), utf8, bytes);
        SetWindowTextFormat(t.window, utf8);
    }
    const Status st = WriteUserFile(name, bytes);
    if (st.ok()) {
        SetModified(editor, false);
        ClearKeptFile(t.window);
        NoteFileOnDisk(t.window, name);
    }
    return st;
}

bool SaveDocumentAs(const FileTarget& t) {
    const WindowKind kind = KindOf(t.window);
    const bool sql = kind == WindowKind::Sql;
    const bool edit = kind == WindowKind::BrisaEdit;
    const std::string filter = sql ? kSqlFilter : edit ? kEditFilter : "All Files(*.*)|*.*";
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.filter = filter;
    request.filterIndex = 1;
    request.initialDir = DataDir(t.installDir);
    request.overwritePrompt = false;
    int chosen = 1;
    request.selectedFilter = &chosen;
    std::vector<std::string> files;
    if (!AppDialogs().AskSaveFile(request, files)) return true;
    const int index = FilterIndexOfName(filter, files[0], chosen);
    const std::string name = SaveAsName(files[0], sql, edit, index);
    if (FileExists(name) && !AskOverwrite("File Already Exists, Overwrite IT ?")) return true;
    const std::string before = WindowFileName(t.window);
    SetWindowFileName(t.window, name);
    const Status st = WriteDocument(t, true);
    if (!st.ok()) {
        SetWindowFileName(t.window, before);
        AppDialogs().ShowMessage(st.message());
        return true;
    }
    if (edit) SetStatusPanel(t.window, 0, name);
    if (sql) SetStatusPanel(t.window, 5, name);
    return false;
}

bool SaveDocument(const FileTarget& t) {
    const bool panelNamed = KindOf(t.window) == WindowKind::BrisaEdit && !PanelFile(t.window).empty();
    if (WindowFileName(t.window).empty() && !panelNamed) return SaveDocumentAs(t);
    const std::string target = panelNamed ? PanelFile(t.window) : WindowFileName(t.window);
    if (SameFile(target, KeptFile(t.window))) {
        AppDialogs().ShowMessage(
            target +
            " holds formatting or data this editor does not keep. Save the text under a "
            "new name.");
        return SaveDocumentAs(t);
    }
    const Status st = WriteDocument(t, false);
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
    return false;
}

void SaveAsCommand(const FileTarget& t) {
    QWidget* editor = Editor(t);
    if (!editor) return;
    // Only an empty document is refused; a first line left blank is part of the text.
    if (Trim(EditorText(editor)).empty()) {
        AppDialogs().ShowMessage("No Text To Save ");
        return;
    }
    SaveDocumentAs(t);
}

bool NewDocument(const FileTarget& t) {
    QWidget* editor = Editor(t);
    if (!editor) return false;
    if (!ConfirmDropText(t.window, editor, [&t] { SaveDocument(t); })) return false;
    if (auto* e = qobject_cast<QTextEdit*>(editor)) e->clear();
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) p->clear();
    SetModified(editor, false);
    SetWindowFileName(t.window, "");
    ForgetFileOnDisk(t.window);
    SetWindowTextFormat(t.window, NewDocumentFormat());
    ClearKeptFile(t.window);
    return true;
}

void OpenDocument(const FileTarget& t) {
    const WindowKind kind = KindOf(t.window);
    QWidget* target = CommandTarget(t.focus);
    const bool loads = ClassifyControl(target) == ControlKind::RichEdit &&
                       (kind == WindowKind::Sql || kind == WindowKind::BrisaEdit);
    if (loads && !ConfirmDropText(t.window, target, [&t] { SaveDocument(t); })) return;
    FileRequest request;
    request.kind = FileDialogKind::Open;
    request.filter = kOpenFilter;
    request.initialDir = DataDir(t.installDir);
    std::vector<std::string> files;
    if (!AppDialogs().AskFile(request, files) || files.empty()) return;
    const std::string name = files[0];
    auto* module = qobject_cast<ModuleWindow*>(t.window);
    if (loads) {
        if (!module) return;
        // Read and decoded off the window's thread, the text put in step by step.
        QPointer<QWidget> window(t.window);
        const bool sql = kind == WindowKind::Sql;
        StartDocumentLoad(*module, target, name, name, !sql, [window, name, sql](const Status& loaded) {
            if (!window) return;
            // A load stopped half-way leaves an empty editor that names no file.
            if (!loaded.ok() && WindowFileName(window).empty()) SetStatusPanel(window, sql ? 5 : 0, "");
            if (!loaded.ok()) return AppDialogs().ShowMessage("Error9: " + loaded.message());
            SetWindowFileName(window, name);
            SetStatusPanel(window, sql ? 5 : 0, name);
        });
        return;
    }
    if (auto* grid = qobject_cast<StringGridView*>(target)) {
        if (!module) return;
        // Read and parsed off the window's thread; the grid takes the rows whole.
        auto build = [name](StringGrid& built, WorkerStop& stop, RunProgress& progress) {
            return ImportDelimitedFile(name, built, &stop.flag, [&progress](int p) { progress.Set(p); });
        };
        QPointer<QWidget> window(t.window);
        StartGridBuild(*module, *grid, "The import of " + name, "Reading the file", build,
                       [window, name](const Status& st) {
                           if (!st.ok()) return AppDialogs().ShowMessage("Error9: " + st.message());
                           if (window) SetWindowFileName(window, name);
                       });
        return;
    }
    // Any other control loads nothing: the file's first bytes only show that it can be read.
    std::string head;
    if (const Status read = ReadFileHead(name, 5, head); !read.ok()) {
        AppDialogs().ShowMessage("Error9: " + read.message());
        return;
    }
    SetWindowFileName(t.window, name);
}

void SaveResultCommand(const FileTarget& t, const SaveSwitches& switches, const ResultInfo& info) {
    auto* grid = qobject_cast<StringGridView*>(CommandTarget(t.focus));
    if (!grid) return;
    if (const std::string refused = StandInRefusal(grid->Grid(), "Save Result"); !refused.empty()) {
        AppDialogs().ShowMessage(refused);
        return;
    }
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.filter = kResultFilter;
    request.filterIndex = 4;
    request.fileName = kResultProposedName;
    request.initialDir = DataDir(t.installDir);
    request.overwritePrompt = false;
    int chosen = request.filterIndex;
    request.selectedFilter = &chosen;
    std::vector<std::string> files;
    if (!AppDialogs().AskSaveFile(request, files)) return;
    const ResultFormat format = ResultFormatOfIndex(FilterIndexOfName(kResultFilter, files[0], chosen));
    const std::string name = ResultFileName(files[0], format);
    if (Status own = CheckNotInstallOwnFile(name, t.installDir); !own) {
        AppDialogs().ShowMessage("The result is not saved: " + own.message() + " Nothing was written.");
        return;
    }
    if (FileExists(name) && !AskOverwrite("File Already Exists, Overwrite It ?")) return;
    auto* module = qobject_cast<ModuleWindow*>(t.window);
    if (!module) {
        const Status st = WriteResultFile(name, GridResultLines(grid->Grid(), format, switches, info));
        if (!st.ok()) AppDialogs().ShowMessage(st.message());
        return;
    }
    // A whole file put in place as the user's own (a link followed, a replaced file's mode kept).
    auto run = std::make_shared<ExportRun>(
        ResultFileFormat(format, switches, info, ResultRowValues(grid->Grid(), 0, switches)), name,
        kPlainFileMode);
    // The window's run: its Cancel and its close stop the save, and no run of its own refills the
    // grid while the rows are read.
    std::string refusal;
    RunGuard guard = module->TryBeginRun("The save", [run] { run->Cancel(); }, &refusal);
    if (!guard) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    std::string failure;
    if (!run->Start(failure)) {
        AppDialogs().ShowMessage(failure);
        return;
    }
    QPointer<StringGridView> view(grid);
    QPointer<QWidget> window(t.window);
    const std::string shownBefore = StatusPanel(t.window, 2);
    // The grid stays as it is while the window's run lasts: its result rows are picked once.
    const std::vector<int> rows = ResultDataRows(grid->Grid());
    const int last = static_cast<int>(rows.size());
    const std::string total = std::to_string(last);
    int next = 1;
    long long shown = -1;
    // The rows are read here a batch at a time while the worker writes the ones before.
    const RunWaitEnd end = WaitWhileRunning(
        guard,
        [&] {
            if (!view) {
                run->Cancel();
                return run->Ended();
            }
            FeedExport(
                *run, next, last,
                [&](int r) { return ResultRowValues(view->Grid(), rows[static_cast<size_t>(r - 1)], switches); },
                std::chrono::milliseconds(20));
            if (const long long written = run->Written(); written != shown && window) {
                shown = written;
                SetStatusPanel(window, 2, "Rows Saved: " + std::to_string(written) + " of " + total);
            }
            return run->Ended();
        },
        std::chrono::milliseconds(0));
    if (end == RunWaitEnd::WindowGone) return;
    if (end != RunWaitEnd::Done) {
        // Cancel, or the window closes: the worker stops at its next batch and leaves no part of the file.
        run->Cancel();
        run->WaitEnded(2000);
    }
    if (window) SetStatusPanel(window, 2, shownBefore);
    const Status outcome = run->Outcome();
    guard.Release();
    if (!outcome.ok() && !ModuleWindowsClosing()) AppDialogs().ShowMessage(outcome.message());
}
