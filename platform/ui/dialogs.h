// Dialogs: the one way the program asks the user anything — message boxes, confirmations, input
// and password boxes, file, folder, font, colour and print dialogs. Forms call AppDialogs(); the
// program runs with QtDialogs, tests install a ScriptedDialogs that answers from a queue and keeps
// every question asked.
//
// The convenience calls funnel into four virtual ones (Ask, AskText, AskFile, AskChoice) that an
// implementation provides. QtDialogs may be called from any thread: a worker's question is shown on
// the UI thread and the worker waits for the answer.
#pragma once

#include <string>
#include <vector>

class QPrinter;

// Buttons of a message box; several are or-ed into DialogButtons. The answer is one button.
enum class DialogButton : unsigned {
    None = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    YesToAll = 1u << 8,
    NoToAll = 1u << 9,
    Close = 1u << 10,
    Help = 1u << 11,
};

class DialogButtons {
public:
    constexpr DialogButtons() = default;
    constexpr DialogButtons(DialogButton b) : bits_(static_cast<unsigned>(b)) {}
    constexpr bool Has(DialogButton b) const { return (bits_ & static_cast<unsigned>(b)) != 0; }
    constexpr unsigned Bits() const { return bits_; }
    constexpr DialogButtons operator|(DialogButtons o) const { return FromBits(bits_ | o.bits_); }
    constexpr bool operator==(const DialogButtons&) const = default;
    static constexpr DialogButtons FromBits(unsigned bits) {
        DialogButtons b;
        b.bits_ = bits;
        return b;
    }

private:
    unsigned bits_ = 0;
};
constexpr DialogButtons operator|(DialogButton a, DialogButton b) {
    return DialogButtons(a) | DialogButtons(b);
}

namespace dlg {
inline constexpr DialogButtons kOk = DialogButton::Ok;
inline constexpr DialogButtons kOkCancel = DialogButton::Ok | DialogButton::Cancel;
inline constexpr DialogButtons kYesNo = DialogButton::Yes | DialogButton::No;
inline constexpr DialogButtons kYesNoCancel = DialogButton::Yes | DialogButton::No | DialogButton::Cancel;
}  // namespace dlg

// Icon and default caption of a message box: "Warning", "Error", "Information", "Confirm";
// None shows no icon and the application's title.
enum class MsgDlgType { Warning, Error, Information, Confirmation, None };

struct MessageRequest {
    std::string text;
    std::string caption;  // empty: the type's caption
    MsgDlgType type = MsgDlgType::None;
    DialogButtons buttons = dlg::kOk;
    DialogButton defaultButton = DialogButton::None;  // None: the first offered
};

struct TextRequest {
    std::string caption;
    std::string prompt;
    bool password = false;  // the edit masks what is typed
};

enum class FileDialogKind { Open, OpenMany, Save, Folder };

struct FileRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string title;
    // "Text files (*.txt)|*.txt|All files (*.*)|*.*" as the forms write it; empty: all files.
    std::string filter;
    int filterIndex = 1;      // 1-based entry of the filter shown first
    std::string defaultExt;   // without the dot; added to a typed name that has no extension
    std::string initialDir;
    std::string fileName;     // proposed name
    bool overwritePrompt = true;  // Save: ask before replacing an existing file
    // When set, AskFile stores there the 1-based filter entry chosen when the dialog was accepted.
    int* selectedFilter = nullptr;
};

struct FontChoice {
    std::string name;
    int size = 10;  // points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int color = 0;  // the forms' colour number, 0x00BBGGRR
};

enum class ChoiceKind { Font, Color, Print };

// A font, colour or print-set-up question; the dialog edits the fields in place.
struct ChoiceRequest {
    ChoiceKind kind = ChoiceKind::Font;
    FontChoice* font = nullptr;
    int* color = nullptr;         // 0x00BBGGRR
    QPrinter* printer = nullptr;  // set up by the print dialog
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // What implementations provide.
    virtual DialogButton Ask(const MessageRequest& request) = 0;
    virtual bool AskText(const TextRequest& request, std::string& value) = 0;
    // Fills `files` with the chosen path(s) (one entry for Open, Save and Folder).
    virtual bool AskFile(const FileRequest& request, std::vector<std::string>& files) = 0;
    virtual bool AskChoice(const ChoiceRequest& request) = 0;

    // What forms call.
    void ShowMessage(const std::string& text);
    DialogButton MessageDlg(const std::string& text, MsgDlgType type, DialogButtons buttons,
                            DialogButton defaultButton = DialogButton::None);
    DialogButton MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                            MsgDlgType icon = MsgDlgType::None,
                            DialogButton defaultButton = DialogButton::None);
    // True when answered with Yes.
    bool Confirm(const std::string& text, const std::string& caption,
                 MsgDlgType icon = MsgDlgType::Confirmation);
    // value holds the proposed text and, on OK, the answer; Cancel leaves it unchanged.
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
    // The answer, or `defaultValue` when cancelled.
    std::string InputBox(const std::string& caption, const std::string& prompt,
                         const std::string& defaultValue);
    bool PasswordQuery(const std::string& caption, const std::string& prompt, std::string& value);

    bool GetOpenFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName,
                         const std::string& title = {}, const std::string& initialDir = {});
    bool GetOpenFileNames(const std::string& filter, std::vector<std::string>& fileNames,
                          const std::string& title = {}, const std::string& initialDir = {});
    bool GetSaveFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName,
                         const std::string& title = {}, const std::string& initialDir = {});
    // The save dialog of every Save: a name whose last part holds "*" or "?" (a pattern left in
    // the name box) is refused with a message, and nothing is chosen.
    bool AskSaveFile(const FileRequest& request, std::vector<std::string>& files);
    // Open or save dialog proposing fileName; on OK fileName is the choice.
    bool PromptForFileName(std::string& fileName, const std::string& filter = {},
                           const std::string& defaultExt = {}, const std::string& title = {},
                           const std::string& initialDir = {}, bool saveDialog = false);
    bool SelectDirectory(const std::string& caption, std::string& directory);
    bool FontDialog(FontChoice& font);
    bool ColorDialog(int& color);
    bool PrintDialog(QPrinter* printer);
};

// The dialogs the program uses now. Never null: QtDialogs unless a test installed its own.
Dialogs& AppDialogs();
// Installs `dialogs` (not owned); nullptr restores QtDialogs.
void SetAppDialogs(Dialogs* dialogs);

// Installs dialogs for a scope and restores the previous ones at its end.
class ScopedAppDialogs {
public:
    explicit ScopedAppDialogs(Dialogs* dialogs);
    ~ScopedAppDialogs();
    ScopedAppDialogs(const ScopedAppDialogs&) = delete;
    ScopedAppDialogs& operator=(const ScopedAppDialogs&) = delete;

private:
    Dialogs* previous_;
};

// The caption a message box of this type carries when none is given.
std::string DefaultCaption(MsgDlgType type);
// The title of the running program (the Qt application's display name), or "" without one.
std::string ApplicationTitle();
// The answer a box gives when dismissed with Escape or its close box: Cancel, else No, else Ok,
// else the first offered button.
DialogButton DismissButton(DialogButtons buttons);
// True when a message is too long for a plain message box (a confirmation listing a whole script):
// QtDialogs shows it in a scrolling, resizable box with the same buttons.
bool IsLongMessage(const std::string& text);
// Adds ".ext" to a name whose last path part has no extension; unchanged when ext is empty.
std::string AddDefaultExt(const std::string& fileName, const std::string& ext);
