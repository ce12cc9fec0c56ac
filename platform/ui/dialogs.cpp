#include "platform/ui/dialogs.h"

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "platform/ui/qtdialogs.h"

namespace {

std::atomic<Dialogs*> installed{nullptr};

Dialogs& DefaultDialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Both keep `value` unchanged unless the dialog was accepted.
bool AskTextInto(Dialogs& dialogs, const TextRequest& request, std::string& value) {
    std::string answer = value;
    if (!dialogs.AskText(request, answer)) return false;
    value = std::move(answer);
    return true;
}

bool AskOneFile(Dialogs& dialogs, const FileRequest& request, std::string& path) {
    std::vector<std::string> files;
    if (!dialogs.AskFile(request, files) || files.empty()) return false;
    path = files.front();
    return true;
}

}  // namespace

Dialogs& AppDialogs() {
    Dialogs* d = installed.load();
    return d ? *d : DefaultDialogs();
}

void SetAppDialogs(Dialogs* dialogs) { installed.store(dialogs); }

ScopedAppDialogs::ScopedAppDialogs(Dialogs* dialogs) : previous_(installed.load()) {
    SetAppDialogs(dialogs);
}

ScopedAppDialogs::~ScopedAppDialogs() { SetAppDialogs(previous_); }

std::string ApplicationTitle() {
    if (!QCoreApplication::instance()) return {};
    return QGuiApplication::applicationDisplayName().toStdString();
}

std::string DefaultCaption(MsgDlgType type) {
    switch (type) {
        case MsgDlgType::Warning:
            return "Warning";
        case MsgDlgType::Error:
            return "Error";
        case MsgDlgType::Information:
            return "Information";
        case MsgDlgType::Confirmation:
            return "Confirm";
        case MsgDlgType::None:
            break;
    }
    return ApplicationTitle();
}

bool IsLongMessage(const std::string& text) {
    // A plain box grows with its text and, past about this much, runs off the screen with its
    // buttons.
    constexpr std::size_t kMaxLines = 20;
    constexpr std::size_t kMaxChars = 2000;
    if (text.size() > kMaxChars) return true;
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= kMaxLines;
}

DialogButton DismissButton(DialogButtons buttons) {
    for (DialogButton b : {DialogButton::Cancel, DialogButton::No, DialogButton::Ok})
        if (buttons.Has(b)) return b;
    for (unsigned bit = 1; bit != 0 && bit <= static_cast<unsigned>(DialogButton::Help); bit <<= 1)
        if (buttons.Bits() & bit) return static_cast<DialogButton>(bit);
    return DialogButton::Ok;
}

std::string AddDefaultExt(const std::string& fileName, const std::string& ext) {
    std::string e = ext;
    while (!e.empty() && e.front() == '.') e.erase(0, 1);
    if (e.empty() || fileName.empty() || fileName.back() == '/') return fileName;
    size_t slash = fileName.find_last_of('/');
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (base.find('.') != std::string::npos) return fileName;
    return fileName + "." + e;
}

void Dialogs::ShowMessage(const std::string& text) {
    Ask({text, ApplicationTitle(), MsgDlgType::None, dlg::kOk, DialogButton::None});
}

DialogButton Dialogs::MessageDlg(const std::string& text, MsgDlgType type, DialogButtons buttons,
                                 DialogButton defaultButton) {
    return Ask({text, DefaultCaption(type), type, buttons, defaultButton});
}

DialogButton Dialogs::MessageBox(const std::string& text, const std::string& caption,
                                 DialogButtons buttons, MsgDlgType icon, DialogButton defaultButton) {
    return Ask({text, caption, icon, buttons, defaultButton});
}

bool Dialogs::Confirm(const std::string& text, const std::string& caption, MsgDlgType icon) {
    return MessageBox(text, caption, dlg::kYesNo, icon) == DialogButton::Yes;
}

bool Dialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return AskTextInto(*this, {caption, prompt, false}, value);
}

std::string Dialogs::InputBox(const std::string& caption, const std::string& prompt,
                              const std::string& defaultValue) {
    std::string value = defaultValue;
    InputQuery(caption, prompt, value);
    return value;
}

bool Dialogs::PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return AskTextInto(*this, {caption, prompt, true}, value);
}

bool Dialogs::GetOpenFileName(const std::string& filter, const std::string& defaultExt,
                              std::string& fileName, const std::string& title,
                              const std::string& initialDir) {
    FileRequest request{FileDialogKind::Open, title, filter, 1, defaultExt, initialDir, fileName, true};
    if (!AskOneFile(*this, request, fileName)) return false;
    // A name typed without its extension means the file with the default one, when that exists.
    std::string withExt = AddDefaultExt(fileName, defaultExt);
    if (!FileExists(fileName) && FileExists(withExt)) fileName = withExt;
    return true;
}

bool Dialogs::GetOpenFileNames(const std::string& filter, std::vector<std::string>& fileNames,
                               const std::string& title, const std::string& initialDir) {
    FileRequest request{FileDialogKind::OpenMany, title, filter, 1, {}, initialDir, {}, true};
    std::vector<std::string> files;
    if (!AskFile(request, files) || files.empty()) return false;
    fileNames = std::move(files);
    return true;
}

bool Dialogs::AskSaveFile(const FileRequest& request, std::vector<std::string>& files) {
    if (!AskFile(request, files) || files.empty()) return false;
    const std::string name = std::filesystem::path(files.front()).filename().string();
    if (name.find_first_of("*?") == std::string::npos) return true;
    ShowMessage(files.front() + " is a pattern, not a file name: nothing was saved.");
    files.clear();
    return false;
}

bool Dialogs::GetSaveFileName(const std::string& filter, const std::string& defaultExt,
                              std::string& fileName, const std::string& title,
                              const std::string& initialDir) {
    FileRequest request{FileDialogKind::Save, title, filter, 1, defaultExt, initialDir, fileName, true};
    std::vector<std::string> files;
    if (!AskSaveFile(request, files)) return false;
    fileName = files.front();
    fileName = AddDefaultExt(fileName, defaultExt);
    return true;
}

bool Dialogs::PromptForFileName(std::string& fileName, const std::string& filter,
                                const std::string& defaultExt, const std::string& title,
                                const std::string& initialDir, bool saveDialog) {
    return saveDialog ? GetSaveFileName(filter, defaultExt, fileName, title, initialDir)
                      : GetOpenFileName(filter, defaultExt, fileName, title, initialDir);
}

bool Dialogs::SelectDirectory(const std::string& caption, std::string& directory) {
    FileRequest request{FileDialogKind::Folder, caption, {}, 1, {}, directory, {}, false};
    return AskOneFile(*this, request, directory);
}

bool Dialogs::FontDialog(FontChoice& font) {
    return AskChoice({ChoiceKind::Font, &font, nullptr, nullptr});
}

bool Dialogs::ColorDialog(int& color) { return AskChoice({ChoiceKind::Color, nullptr, &color, nullptr}); }

bool Dialogs::PrintDialog(QPrinter* printer) {
    return AskChoice({ChoiceKind::Print, nullptr, nullptr, printer});
}
