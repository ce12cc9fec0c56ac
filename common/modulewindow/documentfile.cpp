#include "common/modulewindow/documentfile.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <mutex>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/runpanel.h"
#include "common/modulewindow/usertext.h"
#include "common/modulewindow/workerrun.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/richtext.h"

namespace {

constexpr const char* kFileProperty = "velmoraCurrentFile";
constexpr const char* kLatin1Property = "velmoraLatin1";
constexpr const char* kBomProperty = "velmoraBom";
constexpr const char* kLineEndProperty = "velmoraLineEnd";
constexpr const char* kFinalBreakProperty = "velmoraFinalBreak";
constexpr const char* kWideProperty = "velmoraWideText";
constexpr const char* kLineEndsProperty = "velmoraLineEnds";
constexpr const char* kRichProperty = "velmoraRichText";
constexpr const char* kKeptFileProperty = "velmoraKeptFile";

QTextDocument* DocumentOf(QWidget* editor) {
    if (auto* e = qobject_cast<QTextEdit*>(editor)) return e->document();
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) return p->document();
    return nullptr;
}

}  // namespace

std::string WindowFileName(const QWidget* window) {
    return window ? window->property(kFileProperty).toString().toStdString() : std::string();
}

void SetWindowFileName(QWidget* window, const std::string& name) {
    if (window) window->setProperty(kFileProperty, QString::fromStdString(name));
}

TextFormat NewDocumentFormat() {
    TextFormat f;
    f.finalBreak = false;
    return f;
}

TextFormat WindowTextFormat(const QWidget* window) {
    const QVariant end = window ? window->property(kLineEndProperty) : QVariant();
    if (!end.isValid()) return NewDocumentFormat();
    TextFormat f;
    f.latin1 = window->property(kLatin1Property).toBool();
    f.bom = window->property(kBomProperty).toBool();
    f.lineEnd = end.toString().toStdString();
    f.finalBreak = window->property(kFinalBreakProperty).toBool();
    f.wide = static_cast<WideText>(window->property(kWideProperty).toInt());
    for (const QString& e : window->property(kLineEndsProperty).toStringList())
        f.lineEnds.push_back(e.toStdString());
    return f;
}

void SetWindowTextFormat(QWidget* window, const TextFormat& f) {
    if (!window) return;
    window->setProperty(kLatin1Property, f.latin1);
    window->setProperty(kBomProperty, f.bom);
    window->setProperty(kLineEndProperty, QString::fromStdString(f.lineEnd));
    window->setProperty(kFinalBreakProperty, f.finalBreak);
    window->setProperty(kWideProperty, static_cast<int>(f.wide));
    QStringList ends;
    for (const std::string& e : f.lineEnds) ends << QString::fromStdString(e);
    window->setProperty(kLineEndsProperty, ends);
}

bool RichDocument(const QWidget* window) { return window && window->property(kRichProperty).toBool(); }

std::string KeptFile(const QWidget* window) {
    return window ? window->property(kKeptFileProperty).toString().toStdString() : std::string();
}

void ClearKeptFile(QWidget* window) {
    if (window) window->setProperty(kKeptFileProperty, QString());
}

LoadedDocument DecodeDocument(const std::string& bytes, bool richAllowed, const std::atomic<bool>* stop) {
    LoadedDocument d;
    // Only a file that really is RTF is shown as its text and written back as RTF.
    d.rich = richAllowed && bytes.compare(0, 5, "{\\rtf") == 0;
    if (d.rich) {
        d.paragraphs = ReadRtfParagraphs(bytes);
        // Either form this program writes comes back whole: formatted runs, or plain paragraphs.
        StringList texts;
        for (const RtfParagraph& p : d.paragraphs) texts.Add(p.Text());
        std::string again = WriteRtf(d.paragraphs);
        if (again != bytes) again = WriteRtf(texts);
        d.kept = again != bytes;
        return d;
    }
    // An editor cannot hold NUL bytes, so a binary file never comes back whole.
    d.kept = LooksBinary(bytes);
    std::vector<std::string> lines = DecodeTextLines(bytes, d.format);
    if (stop && stop->load()) return d;
    const std::string joined = JoinEditorText(lines);
    lines.clear();
    lines.shrink_to_fit();
    if (stop && stop->load()) return d;
    d.text = QString::fromStdString(joined);
    return d;
}

LoadedDocument ReadLoadedDocument(const std::string& path, bool richAllowed, const std::atomic<bool>* stop,
                                  const std::function<void(int)>& step) {
    std::string bytes;
    if (Status read = ReadFileText(path, bytes); !read.ok()) {
        LoadedDocument d;
        d.status = read;
        return d;
    }
    if (step) step(300);
    if (stop && stop->load()) return {};
    LoadedDocument d = DecodeDocument(bytes, richAllowed, stop);
    if (step) step(1000);
    return d;
}

LoadedDocument ReadInsertedDocument(const std::string& path, bool richAllowed, const std::atomic<bool>* stop,
                                    const std::function<void(int)>& step) {
    LoadedDocument d;
    std::string bytes;
    if (Status read = ReadFileText(path, bytes); !read.ok()) {
        d.status = read;
        return d;
    }
    if (step) step(300);
    if (stop && stop->load()) return d;
    std::vector<std::string> lines;
    d.status = DecodeInsertedText(path, bytes, richAllowed, lines);
    if (!d.status.ok()) return d;
    bytes.clear();
    bytes.shrink_to_fit();
    std::string joined;
    for (const std::string& l : lines) {
        joined += l;
        joined += '\n';
    }
    lines.clear();
    lines.shrink_to_fit();
    if (stop && stop->load()) return d;
    d.text = QString::fromStdString(joined);
    if (step) step(1000);
    return d;
}

namespace {

// What the editor keeps of the file once its text is in: how to write it back, whether it came whole.
void NoteDocument(QWidget* window, QWidget* editor, const std::string& name, const LoadedDocument& d) {
    if (QTextDocument* doc = DocumentOf(editor)) doc->setModified(false);
    SetWindowTextFormat(window, d.format);
    if (window) {
        window->setProperty(kRichProperty, d.rich);
        window->setProperty(kKeptFileProperty, QString::fromStdString(d.kept ? name : std::string()));
        NoteFileOnDisk(window, name);
    }
}

}  // namespace

namespace {

std::mutex loadHookMutex;
std::function<void()> loadHook;

std::function<void()> LoadHook() {
    std::lock_guard<std::mutex> lock(loadHookMutex);
    return loadHook;
}

constexpr const char* kLoaderName = "velmoraDocumentLoad";
// The text that goes into the editor in one turn of the event loop.
constexpr qsizetype kInsertStep = 256 * 1024;

// The window's load: one at a time, held by the window as a child so it goes with it.
class DocumentLoader : public QObject {
  public:
    explicit DocumentLoader(ModuleWindow& window) : QObject(&window), window_(window) {
        setObjectName(kLoaderName);
        stepTimer_.setInterval(0);
        connect(&stepTimer_, &QTimer::timeout, this, [this] { Step(); });
        progressTimer_.setInterval(100);
        connect(&progressTimer_, &QTimer::timeout, this, [this] {
            if (panel_) panel_->SetPermille(permille_->load() / 2);
        });
    }

    bool Running() const { return read_.Running() || static_cast<bool>(insert_); }

    // `insert`: the file's lines go in before the caret's line (DecodeInsertedText); else the file
    // replaces the editor's text.
    bool Start(QWidget* editor, const std::string& path, const std::string& name, bool richAllowed,
               bool insert, std::function<void(const Status&)> loaded) {
        auto permille = permille_;
        permille->store(0);
        auto work = [path, richAllowed, insert, permille, hook = LoadHook()](WorkerStop& stop) {
            const auto step = [&](int p) {
                permille->store(p);
                if (p == 300 && hook) hook();
            };
            return insert ? ReadInsertedDocument(path, richAllowed, &stop.flag, step)
                          : ReadLoadedDocument(path, richAllowed, &stop.flag, step);
        };
        QPointer<QWidget> target(editor);
        auto done = [this, target, name, insert, loaded](RunOutcome<LoadedDocument>&& out) {
            Read(target, name, insert, loaded, std::move(out));
        };
        std::string refusal;
        if (!read_.Start(window_, insert ? "The insert" : "The load", work, done, &refusal)) {
            AppDialogs().ShowMessage(refusal);
            return false;
        }
        delete panel_;
        panel_ = new RunPanel(window_, editor, insert ? "Inserting the file" : "Loading the file");
        progressTimer_.start();
        return true;
    }

  private:
    void Read(QPointer<QWidget> editor, const std::string& name, bool insert,
              std::function<void(const Status&)> loaded, RunOutcome<LoadedDocument>&& out) {
        if (out.closing || !editor) return Finish();
        const std::string what = insert ? "The insert" : "The load";
        Status st = Status::Ok();
        if (!out.failure.empty())
            st = Status::Error(out.failure);
        else if (out.cancelled || out.givenUp)
            st = Status::Error(what + " of " + name + " was cancelled: the editor is as it was.");
        else
            st = out.result.status;
        if (!st.ok()) {
            Finish();
            if (loaded) loaded(st);
            return;
        }
        // The text goes in on the window's thread, in steps, under a run of its own.
        std::string refusal;
        insert_ = window_.TryBeginRun(
            what, [this] { stopInsert_ = true; }, &refusal);
        if (!insert_) {
            Finish();
            if (loaded) loaded(Status::Error(refusal));
            return;
        }
        insert_.OnAbandon([this] { stepTimer_.stop(); });
        stopInsert_ = false;
        editor_ = editor;
        name_ = name;
        inserting_ = insert;
        loaded_ = std::move(loaded);
        text_ = std::move(out.result);
        at_ = 0;
        SetReadOnly(true);
        QTextDocument* doc = DocumentOf(editor);
        if (inserting_) {
            // Before the caret's line, as one step of the editor's undo.
            if (auto* e = qobject_cast<QTextEdit*>(editor.data())) cursor_ = e->textCursor();
            if (auto* p = qobject_cast<QPlainTextEdit*>(editor.data())) cursor_ = p->textCursor();
            cursor_.clearSelection();
            cursor_.movePosition(QTextCursor::StartOfBlock);
            from_ = cursor_.position();
            firstStep_ = true;
        } else if (text_.rich) {
            SetDocumentParagraphs(doc, text_.paragraphs);
            at_ = text_.text.size();
        } else {
            if (auto* e = qobject_cast<QTextEdit*>(editor.data())) e->clear();
            if (auto* p = qobject_cast<QPlainTextEdit*>(editor.data())) p->clear();
            doc->setUndoRedoEnabled(false);
        }
        stepTimer_.start();
    }

    void Step() {
        QTextDocument* doc = editor_ ? DocumentOf(editor_) : nullptr;
        if (!doc) return EndInsert(Status::Error("The editor went before the file was in."));
        if (stopInsert_ && inserting_) {
            // The lines in so far go again, within the insert's own undo step: the editor is as it was.
            if (!firstStep_) {
                cursor_.joinPreviousEditBlock();
                cursor_.setPosition(from_, QTextCursor::KeepAnchor);
                cursor_.removeSelectedText();
                cursor_.endEditBlock();
            }
            return EndInsert(
                Status::Error("The insert of " + name_ + " was cancelled: the editor is as it was."));
        }
        if (stopInsert_) {
            // Half a file is no file: the editor is left empty, naming no file, so no Save writes the
            // half over the file it came from.
            doc->clear();
            doc->setModified(false);
            SetWindowFileName(&window_, "");
            ForgetFileOnDisk(&window_);
            SetWindowTextFormat(&window_, NewDocumentFormat());
            ClearKeptFile(&window_);
            return EndInsert(
                Status::Error("The load of " + name_ + " was cancelled: the editor is empty."));
        }
        const QString& text = text_.text;
        if (at_ < text.size()) {
            qsizetype end = std::min(text.size(), at_ + kInsertStep);
            // A step ends after a line: no character pair is cut in two.
            if (end < text.size()) {
                const qsizetype lf = text.indexOf(u'\n', end);
                end = lf < 0 ? text.size() : lf + 1;
            }
            const QString piece = QStringView(text).mid(at_, end - at_).toString();
            if (inserting_) {
                if (firstStep_)
                    cursor_.beginEditBlock();
                else
                    cursor_.joinPreviousEditBlock();
                firstStep_ = false;
                InsertLinesKeepingSeparators(cursor_, piece);
                cursor_.endEditBlock();
            } else {
                QTextCursor c(doc);
                c.movePosition(QTextCursor::End);
                InsertLinesKeepingSeparators(c, piece);
            }
            at_ = end;
            if (panel_)
                panel_->SetPermille(500 +
                                    static_cast<int>(500.0 * at_ / std::max<qsizetype>(text.size(), 1)));
            if (at_ < text.size()) return;
        }
        if (inserting_) return EndInsert(Status::Ok());
        doc->setUndoRedoEnabled(true);
        // The caret at the start, as a text set at once leaves it.
        if (auto* e = qobject_cast<QTextEdit*>(editor_.data())) e->setTextCursor(QTextCursor(doc));
        if (auto* p = qobject_cast<QPlainTextEdit*>(editor_.data())) p->setTextCursor(QTextCursor(doc));
        NoteDocument(&window_, editor_, name_, text_);
        EndInsert(Status::Ok());
    }

    void EndInsert(const Status& st) {
        stepTimer_.stop();
        QTextDocument* doc = editor_ ? DocumentOf(editor_) : nullptr;
        if (doc && !inserting_) doc->setUndoRedoEnabled(true);
        cursor_ = QTextCursor();
        SetReadOnly(false);
        const bool closing = ModuleWindowsClosing() || window_.ClosePending();
        std::function<void(const Status&)> loaded = std::move(loaded_);
        loaded_ = nullptr;
        text_ = LoadedDocument();
        Finish();
        // Released last: a close put off happens from the event loop.
        insert_.Release();
        if (!closing && loaded) loaded(st);
    }

    void SetReadOnly(bool on) {
        if (auto* e = qobject_cast<QTextEdit*>(editor_.data())) {
            if (on) wasReadOnly_ = e->isReadOnly();
            e->setReadOnly(on || wasReadOnly_);
        }
        if (auto* p = qobject_cast<QPlainTextEdit*>(editor_.data())) {
            if (on) wasReadOnly_ = p->isReadOnly();
            p->setReadOnly(on || wasReadOnly_);
        }
    }

    void Finish() {
        progressTimer_.stop();
        if (panel_) panel_->deleteLater();
        panel_ = nullptr;
    }

    ModuleWindow& window_;
    WorkerRun<LoadedDocument> read_;
    RunGuard insert_;
    bool stopInsert_ = false;
    bool wasReadOnly_ = false;
    bool inserting_ = false;  // the lines go in at the caret's line, not in place of the text
    QTextCursor cursor_;      // where they go
    int from_ = 0;            // where the first went
    bool firstStep_ = true;
    QPointer<QWidget> editor_;
    std::string name_;
    std::function<void(const Status&)> loaded_;
    LoadedDocument text_;
    qsizetype at_ = 0;
    QTimer stepTimer_;
    QTimer progressTimer_;
    std::shared_ptr<std::atomic<int>> permille_ = std::make_shared<std::atomic<int>>(0);
    QPointer<RunPanel> panel_;
};

DocumentLoader* FindLoader(const ModuleWindow& window) {
    // The name is ours alone: the child so named is the loader.
    return static_cast<DocumentLoader*>(
        window.findChild<QObject*>(kLoaderName, Qt::FindDirectChildrenOnly));
}

}  // namespace

bool StartDocumentLoad(ModuleWindow& window, QWidget* editor, const std::string& path,
                       const std::string& name, bool richAllowed,
                       std::function<void(const Status&)> loaded) {
    DocumentLoader* loader = FindLoader(window);
    if (!loader) loader = new DocumentLoader(window);
    return loader->Start(editor, path, name, richAllowed, false, std::move(loaded));
}

bool StartInsertAtCaret(ModuleWindow& window, QWidget* editor, const std::string& path, bool richAllowed,
                        std::function<void(const Status&)> inserted) {
    DocumentLoader* loader = FindLoader(window);
    if (!loader) loader = new DocumentLoader(window);
    return loader->Start(editor, path, path, richAllowed, true, std::move(inserted));
}

bool DocumentLoading(const ModuleWindow& window) {
    const DocumentLoader* loader = FindLoader(window);
    return loader && loader->Running();
}

void SetDocumentLoadHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(loadHookMutex);
    loadHook = std::move(hook);
}

Status DecodeInsertedText(const std::string& name, const std::string& bytes, bool richAllowed,
                          std::vector<std::string>& lines) {
    lines.clear();
    if (richAllowed && bytes.compare(0, 5, "{\\rtf") == 0) {
        lines = ReadRtfOrPlain(bytes).Lines();
        return Status::Ok();
    }
    if (LooksBinary(bytes)) return Status::Error(name + " is no text file: nothing was inserted.");
    TextFormat format;
    lines = DecodeTextLines(bytes, format);
    return Status::Ok();
}
