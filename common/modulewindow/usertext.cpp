#include "common/modulewindow/usertext.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>
#include <filesystem>

#include "platform/ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKeptTextProperty = "velmoraKeptText";
constexpr const char* kDiskFileProperty = "velmoraDiskFile";
constexpr const char* kDiskStampProperty = "velmoraDiskStamp";

TextSaver& Saver() {
    static TextSaver saver;
    return saver;
}

const QTextDocument* DocumentOf(const QWidget* editor) {
    if (auto* e = qobject_cast<const QTextEdit*>(editor)) return e->document();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(editor)) return p->document();
    return nullptr;
}

// Length and hash of the text: enough to tell the kept text from an edit of it.
QString TextMark(const QString& text) {
    return QString::number(text.size()) + ":" + QString::number(qHash(text));
}

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

QVariant StampValue(const FileStamp& s) {
    return QVariantList{s.exists, s.device, s.inode, s.size, s.mtimeNs};
}

FileStamp StampOfValue(const QVariant& v) {
    const QVariantList l = v.toList();
    FileStamp s;
    if (l.size() != 5) return s;
    s.exists = l[0].toBool();
    s.device = l[1].toULongLong();
    s.inode = l[2].toULongLong();
    s.size = l[3].toULongLong();
    s.mtimeNs = l[4].toLongLong();
    return s;
}

}  // namespace

bool HoldsUnsavedText(const QWidget* editor) {
    const QTextDocument* doc = DocumentOf(editor);
    if (!doc || !doc->isModified()) return false;
    const QString text = doc->toPlainText();
    if (text.trimmed().isEmpty()) return false;
    return editor->property(kKeptTextProperty).toString() != TextMark(text);
}

void MarkTextKept(QWidget* editor) {
    if (const QTextDocument* doc = DocumentOf(editor))
        editor->setProperty(kKeptTextProperty, TextMark(doc->toPlainText()));
}

void SetTextSaver(TextSaver saver) { Saver() = std::move(saver); }

bool ConfirmDropText(QWidget* window, QWidget* editor, const std::function<void()>& save) {
    if (!HoldsUnsavedText(editor)) return true;
    QPointer<QWidget> alive(editor);
    QPointer<QWidget> owner(window);
    const DialogButton answer = AppDialogs().MessageBox("Save Changes?", "text", dlg::kYesNoCancel);
    if (!alive) return false;
    if (answer == DialogButton::No) return true;
    if (answer != DialogButton::Yes) return false;
    if (save) {
        save();
    } else if (Saver() && owner) {
        Saver()(window, editor);
    }
    // A Save cancelled or failed leaves the text modified: nothing is dropped then.
    const QTextDocument* doc = alive ? DocumentOf(alive) : nullptr;
    return doc && !doc->isModified();
}

void NoteFileOnDisk(QWidget* window, const std::string& path) {
    if (!window) return;
    window->setProperty(kDiskFileProperty, QString::fromStdString(AbsolutePath(path)));
    window->setProperty(kDiskStampProperty, StampValue(StampOfFile(path)));
}

void ForgetFileOnDisk(QWidget* window) {
    if (!window) return;
    window->setProperty(kDiskFileProperty, QVariant());
    window->setProperty(kDiskStampProperty, QVariant());
}

bool ConfirmOverwriteChanged(const std::string& path, const FileStamp& seen) {
    const FileStamp now = StampOfFile(path);
    if (!now.exists || now == seen) return true;
    return AppDialogs().MessageBox(path +
                                       " has been changed on disk since it was opened or last saved "
                                       "here.\nOverwrite it with this text?",
                                   "Warning", dlg::kYesNo, MsgDlgType::Warning,
                                   DialogButton::No) == DialogButton::Yes;
}

bool ConfirmOverwriteChanged(const QWidget* window, const std::string& path) {
    if (!window) return true;
    const QVariant noted = window->property(kDiskFileProperty);
    if (!noted.isValid() || noted.toString().toStdString() != AbsolutePath(path)) return true;
    return ConfirmOverwriteChanged(path, StampOfValue(window->property(kDiskStampProperty)));
}
