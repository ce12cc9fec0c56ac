#include "platform/ui/qtdialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/ui/uicall.h"

namespace {

// The window a dialog is shown over: the active one, unless it may go while the dialog is open (one
// deleted on its close, as the start-up splash is by its timer): a dialog on the stack whose parent
// is deleted under its exec is deleted with it.
QWidget* DialogParent() {
    QWidget* active = QApplication::activeWindow();
    if (!active || active->testAttribute(Qt::WA_DeleteOnClose) || active->windowType() == Qt::SplashScreen)
        return nullptr;
    return active;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool CanShow() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The lock and the condition every worker's question to the UI thread is handed over under. Made
// once, before the first question: ThreadSanitizer sees this lock, not the one inside Qt's queue, so
// it is what orders what the worker prepared before the dialog and what the dialog answered before
// the worker reads it.
std::mutex& HandOverMutex() {
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& Answered() {
    static std::condition_variable answered;
    return answered;
}

// Runs a dialog on the UI thread; a worker waits for it there.
template <class F>
auto OnUiThread(F f) -> decltype(f()) {
    if (QThread::currentThread() == qApp->thread()) return f();
    std::mutex& mutex = HandOverMutex();
    bool done = false;
    decltype(f()) result{};
    // Released after everything the dialog reads was written.
    { std::lock_guard<std::mutex> prepared(mutex); }
    PostToUiThread(nullptr, [&] {
        { std::lock_guard<std::mutex> taken(mutex); }
        // Not held while the dialog is up: other workers' questions wait on the same lock.
        auto answer = f();
        std::lock_guard<std::mutex> lock(mutex);
        result = std::move(answer);
        done = true;
        Answered().notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    Answered().wait(lock, [&done] { return done; });
    return result;
}

const std::pair<DialogButton, QMessageBox::StandardButton> kButtonMap[] = {
    {DialogButton::Ok, QMessageBox::Ok},           {DialogButton::Cancel, QMessageBox::Cancel},
    {DialogButton::Yes, QMessageBox::Yes},         {DialogButton::No, QMessageBox::No},
    {DialogButton::Abort, QMessageBox::Abort},     {DialogButton::Retry, QMessageBox::Retry},
    {DialogButton::Ignore, QMessageBox::Ignore},   {DialogButton::All, QMessageBox::YesToAll},
    {DialogButton::YesToAll, QMessageBox::YesToAll}, {DialogButton::NoToAll, QMessageBox::NoToAll},
    {DialogButton::Close, QMessageBox::Close},     {DialogButton::Help, QMessageBox::Help},
};

QMessageBox::StandardButton ToQt(DialogButton b) {
    for (const auto& [ours, qt] : kButtonMap)
        if (ours == b) return qt;
    return QMessageBox::NoButton;
}

QMessageBox::Icon ToQtIcon(MsgDlgType type) {
    switch (type) {
        case MsgDlgType::Warning:
            return QMessageBox::Warning;
        case MsgDlgType::Error:
            return QMessageBox::Critical;
        case MsgDlgType::Information:
            return QMessageBox::Information;
        case MsgDlgType::Confirmation:
            return QMessageBox::Question;
        case MsgDlgType::None:
            break;
    }
    return QMessageBox::NoIcon;
}

DialogButton FirstOffered(DialogButtons buttons) {
    for (const auto& [ours, qt] : kButtonMap)
        if (buttons.Has(ours)) return ours;
    return DialogButton::Ok;
}

// The buttons a box shows: the offered ones in the map's order; All and YesToAll share Qt's button,
// the first one offered wins.
std::vector<DialogButton> ShownButtons(DialogButtons buttons) {
    std::vector<DialogButton> shown;
    for (const auto& [ours, qt] : kButtonMap) {
        if (!buttons.Has(ours)) continue;
        if (ours == DialogButton::YesToAll && buttons.Has(DialogButton::All)) continue;
        shown.push_back(ours);
    }
    return shown;
}

QStyle::StandardPixmap StyleIcon(MsgDlgType type) {
    switch (type) {
        case MsgDlgType::Warning:
            return QStyle::SP_MessageBoxWarning;
        case MsgDlgType::Error:
            return QStyle::SP_MessageBoxCritical;
        case MsgDlgType::Information:
            return QStyle::SP_MessageBoxInformation;
        case MsgDlgType::Confirmation:
        case MsgDlgType::None:
            break;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// A text too long for QMessageBox (it grows past the screen and hides its buttons): the same icon,
// caption and buttons around a read-only editor that scrolls, in a box the user can resize.
DialogButton ShowLongMessageBox(const MessageRequest& request, DialogButtons buttons, DialogButton def) {
    QDialog box(DialogParent());
    box.setObjectName("LongMessageBox");
    box.setWindowTitle(Q(request.caption));
    box.setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(&box);
    auto* row = new QHBoxLayout;
    if (request.type != MsgDlgType::None) {
        auto* icon = new QLabel(&box);
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        icon->setPixmap(
            box.style()->standardIcon(StyleIcon(request.type), nullptr, &box).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    auto* text = new QPlainTextEdit(&box);
    text->setObjectName("MessageText");
    text->setReadOnly(true);
    // Scripts keep their lines; the box scrolls sideways instead.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(Q(request.text));
    row->addWidget(text, 1);
    layout->addLayout(row, 1);

    auto* buttonBox = new QDialogButtonBox(&box);
    DialogButton pressed = DismissButton(buttons);
    for (DialogButton ours : ShownButtons(buttons)) {
        // QDialogButtonBox and QMessageBox number their standard buttons alike.
        QPushButton* button =
            buttonBox->addButton(static_cast<QDialogButtonBox::StandardButton>(ToQt(ours)));
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &pressed, ours] {
            pressed = ours;
            box.done(QDialog::Accepted);
        });
        if (ours == def) {
            button->setDefault(true);
            button->setFocus();
        }
    }
    layout->addWidget(buttonBox);

    QSize size(720, 480);
    if (QScreen* screen = box.screen()) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    box.resize(size);
    // Escape and the close box reject: the dismiss answer stays.
    box.exec();
    return pressed;
}

DialogButton ShowMessageBox(const MessageRequest& request) {
    DialogButtons buttons = request.buttons.Bits() ? request.buttons : dlg::kOk;
    DialogButton def = request.defaultButton != DialogButton::None && buttons.Has(request.defaultButton)
                           ? request.defaultButton
                           : FirstOffered(buttons);
    if (IsLongMessage(request.text)) return ShowLongMessageBox(request, buttons, def);
    QMessageBox box(ToQtIcon(request.type), Q(request.caption), Q(request.text), QMessageBox::NoButton,
                    DialogParent());
    // Server and tool messages may hold "<" and "&": never read them as markup.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, DialogButton>> added;
    for (DialogButton ours : ShownButtons(buttons)) added.emplace_back(box.addButton(ToQt(ours)), ours);
    box.setDefaultButton(ToQt(def));
    box.setEscapeButton(box.button(ToQt(DismissButton(buttons))));
    box.exec();
    for (const auto& [button, ours] : added)
        if (box.clickedButton() == button) return ours;
    return DismissButton(buttons);
}

QString FilterPatterns(const QString& patterns) {
    QStringList parts = patterns.split(u';', Qt::SkipEmptyParts);
    for (QString& p : parts) p = p.trimmed();
    return parts.join(u' ');
}

}  // namespace

QString QtFileFilter(const std::string& filter) {
    QString f = Q(filter);
    if (f.isEmpty()) return {};
    if (!f.contains(u'|')) return f;
    QStringList parts = f.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // "Text files (*.txt)" already names its patterns; Qt reads the last parenthesised group.
        if (description.endsWith(u')') && description.contains(u'('))
            description = description.left(description.lastIndexOf(u'(')).trimmed();
        if (description.isEmpty()) description = parts[i + 1];
        out << description + " (" + FilterPatterns(parts[i + 1]) + ")";
    }
    return out.join(";;");
}

QString QtFilterEntry(const QString& qtFilter, int index) {
    QStringList entries = qtFilter.split(";;", Qt::SkipEmptyParts);
    if (index < 1 || index > entries.size()) return {};
    return entries[index - 1];
}

int QtFilterIndex(const QString& qtFilter, const QString& entry, int otherwise) {
    const qsizetype at = qtFilter.split(";;", Qt::SkipEmptyParts).indexOf(entry);
    return at < 0 ? otherwise : static_cast<int>(at) + 1;
}

QColor ColorFromNumber(int color) {
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

int NumberFromColor(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

DialogButton QtDialogs::Ask(const MessageRequest& request) {
    if (!CanShow()) {
        std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
        return DismissButton(request.buttons);
    }
    return OnUiThread([&] { return ShowMessageBox(request); });
}

bool QtDialogs::AskText(const TextRequest& request, std::string& value) {
    if (!CanShow()) return false;
    return OnUiThread([&] {
        QInputDialog dialog(DialogParent());
        dialog.setWindowTitle(Q(request.caption));
        dialog.setLabelText(Q(request.prompt));
        dialog.setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
        dialog.setTextValue(Q(value));
        if (dialog.exec() != QDialog::Accepted) return false;
        value = dialog.textValue().toStdString();
        return true;
    });
}

bool QtDialogs::AskFile(const FileRequest& request, std::vector<std::string>& files) {
    if (!CanShow()) return false;
    return OnUiThread([&] {
        QString filter = QtFileFilter(request.filter);
        QFileDialog dialog(DialogParent(), Q(request.title), Q(request.initialDir), filter);
        switch (request.kind) {
            case FileDialogKind::Open:
                dialog.setFileMode(QFileDialog::ExistingFile);
                break;
            case FileDialogKind::OpenMany:
                dialog.setFileMode(QFileDialog::ExistingFiles);
                break;
            case FileDialogKind::Save:
                dialog.setFileMode(QFileDialog::AnyFile);
                dialog.setAcceptMode(QFileDialog::AcceptSave);
                dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
                break;
            case FileDialogKind::Folder:
                dialog.setFileMode(QFileDialog::Directory);
                dialog.setOption(QFileDialog::ShowDirsOnly, true);
                break;
        }
        if (!request.defaultExt.empty()) dialog.setDefaultSuffix(Q(request.defaultExt));
        QString entry = QtFilterEntry(filter, request.filterIndex);
        if (!entry.isEmpty()) dialog.selectNameFilter(entry);
        if (!request.fileName.empty()) dialog.selectFile(Q(request.fileName));
        if (dialog.exec() != QDialog::Accepted) return false;
        if (request.selectedFilter)
            *request.selectedFilter =
                QtFilterIndex(filter, dialog.selectedNameFilter(), request.filterIndex);
        files.clear();
        for (const QString& f : dialog.selectedFiles()) files.push_back(f.toStdString());
        return !files.empty();
    });
}

bool QtDialogs::AskChoice(const ChoiceRequest& request) {
    if (!CanShow()) return false;
    return OnUiThread([&] {
        QWidget* parent = DialogParent();
        switch (request.kind) {
            case ChoiceKind::Font: {
                if (!request.font) return false;
                FontChoice& f = *request.font;
                QFont initial(Q(f.name), f.size > 0 ? f.size : 10);
                initial.setBold(f.bold);
                initial.setItalic(f.italic);
                initial.setUnderline(f.underline);
                initial.setStrikeOut(f.strikeOut);
                bool ok = false;
                QFont chosen = QFontDialog::getFont(&ok, initial, parent);
                if (!ok) return false;
                f.name = chosen.family().toStdString();
                f.size = chosen.pointSize();
                f.bold = chosen.bold();
                f.italic = chosen.italic();
                f.underline = chosen.underline();
                f.strikeOut = chosen.strikeOut();
                return true;
            }
            case ChoiceKind::Color: {
                if (!request.color) return false;
                QColor chosen = QColorDialog::getColor(ColorFromNumber(*request.color), parent);
                if (!chosen.isValid()) return false;
                *request.color = NumberFromColor(chosen);
                return true;
            }
            case ChoiceKind::Print: {
                if (!request.printer) return false;
                QPrintDialog dialog(request.printer, parent);
                return dialog.exec() == QDialog::Accepted;
            }
        }
        return false;
    });
}
