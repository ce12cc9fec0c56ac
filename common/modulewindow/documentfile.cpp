#include "common/modulewindow/documentfile.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariant>

#include "common/modulewindow/usertext.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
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

// A U+2028 or U+2029 inside a line of the file stays that character when the file is saved again.
void SetPlainText(QWidget* editor, const std::string& text) {
    const QString qtext = QString::fromStdString(text);
    if (auto* e = qobject_cast<QTextEdit*>(editor))
        SetPlainTextKeepingSeparators(e->document(), qtext, [e](const QString& t) { e->setPlainText(t); });
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor))
        SetPlainTextKeepingSeparators(p->document(), qtext, [p](const QString& t) { p->setPlainText(t); });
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

void LoadDocument(QWidget* window, QWidget* editor, const std::string& name, const std::string& bytes,
                  bool richAllowed) {
    // Only a file that really is RTF is shown as its text and written back as RTF.
    const bool rich = richAllowed && bytes.compare(0, 5, "{\\rtf") == 0;
    TextFormat format;
    std::string again;
    if (rich) {
        const std::vector<RtfParagraph> paragraphs = ReadRtfParagraphs(bytes);
        // Either form this program writes comes back whole: formatted runs, or plain paragraphs.
        StringList texts;
        for (const RtfParagraph& p : paragraphs) texts.Add(p.Text());
        again = WriteRtf(paragraphs);
        if (again != bytes) again = WriteRtf(texts);
        SetDocumentParagraphs(DocumentOf(editor), paragraphs);
    } else {
        SetPlainText(editor, JoinEditorText(DecodeTextLines(bytes, format)));
    }
    if (QTextDocument* doc = DocumentOf(editor)) doc->setModified(false);
    SetWindowTextFormat(window, format);
    if (window) {
        window->setProperty(kRichProperty, rich);
        // An editor cannot hold NUL bytes, so a binary file never comes back whole.
        const bool dropped = rich ? again != bytes : LooksBinary(bytes);
        window->setProperty(kKeptFileProperty, QString::fromStdString(dropped ? name : std::string()));
        NoteFileOnDisk(window, name);
    }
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

Status InsertFileAtCaret(QTextEdit* editor, const std::string& path, bool richAllowed) {
    std::string bytes;
    if (Status read = ReadFileText(path, bytes); !read.ok()) return read;
    std::vector<std::string> lines;
    if (Status decoded = DecodeInsertedText(path, bytes, richAllowed, lines); !decoded.ok()) return decoded;
    QTextCursor cursor = editor->textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    QString text;
    for (const std::string& l : lines) text += QString::fromStdString(l) + "\n";
    cursor.insertText(text);
    return Status::Ok();
}
