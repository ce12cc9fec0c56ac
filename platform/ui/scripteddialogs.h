// ScriptedDialogs: the Dialogs a test installs. Questions are answered in order from a queue the test
// fills; every box shown is recorded with its kind, caption, text and buttons so the test can assert
// what the user would have seen. A message offering only one button is a notice: it is recorded and
// answered with that button without taking an answer from the queue.
//
// A question with no answer left, or an answer that does not fit (a button the box does not offer),
// is dismissed (Cancel / No / false) and noted in Problems(), so a test sees it instead of hanging.
// Thread-safe: workers may ask too.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/dialogs.h"

struct DialogAnswer {
    DialogButton button = DialogButton::None;  // for message boxes
    bool accepted = false;                     // OK / Cancel of the other dialogs
    std::vector<std::string> values;           // typed text, chosen file(s) or folder
    int filterIndex = 0;  // file dialogs: the filter entry chosen; 0 keeps the proposed
    FontChoice font;
    int color = 0;
    // Runs while a message box is open, before it is answered: what happens meanwhile (another
    // run ending, a file changing).
    std::function<void()> meanwhile;

    static DialogAnswer Button(DialogButton button);
    static DialogAnswer Yes() { return Button(DialogButton::Yes); }
    static DialogAnswer No() { return Button(DialogButton::No); }
    static DialogAnswer Ok() { return Button(DialogButton::Ok); }
    // Cancel: the Cancel button of a message box (No when it has none), or a cancelled dialog.
    static DialogAnswer Cancel();
    // OK with this text (input box) or path (file and folder dialogs); no text keeps the proposal.
    static DialogAnswer Accept();
    static DialogAnswer Accept(std::string value);
    static DialogAnswer Files(std::vector<std::string> paths);
    // A file chosen with the filter entry (1-based) picked in the dialog.
    static DialogAnswer File(std::string path, int filterIndex);
    static DialogAnswer Font(FontChoice font);
    static DialogAnswer Color(int color);
};

enum class DialogKind { Message, Text, Password, OpenFile, OpenFiles, SaveFile, Folder, Font, Color, Print };

struct AskedDialog {
    DialogKind kind = DialogKind::Message;
    std::string caption;  // as shown (the type's caption filled in)
    std::string text;     // message text, input prompt, or file dialog title
    MsgDlgType type = MsgDlgType::None;
    DialogButtons buttons;
    DialogButton defaultButton = DialogButton::None;  // what Enter answers; None: the first offered
    std::string value;    // proposed input text or file name
    std::string filter;   // file dialogs, as given
    int filterIndex = 0;  // file dialogs: the entry proposed
    DialogButton answerButton = DialogButton::None;
    bool answered = false;  // accepted (non-message dialogs) or the answer was taken from the queue
};

class ScriptedDialogs : public Dialogs {
public:
    void Answer(DialogAnswer answer);
    void Answer(std::initializer_list<DialogAnswer> answers);

    DialogButton Ask(const MessageRequest& request) override;
    bool AskText(const TextRequest& request, std::string& value) override;
    bool AskFile(const FileRequest& request, std::vector<std::string>& files) override;
    bool AskChoice(const ChoiceRequest& request) override;

    std::vector<AskedDialog> Asked() const;
    // Texts of the recorded message boxes, in order.
    std::vector<std::string> Messages() const;
    AskedDialog Last() const;  // empty record when none
    std::vector<std::string> Problems() const;
    size_t PendingAnswers() const;
    void Reset();

private:
    bool TakeAnswer(const std::string& what, DialogAnswer& answer);
    void Record(AskedDialog asked);

    mutable std::mutex mutex_;
    std::deque<DialogAnswer> answers_;
    std::vector<AskedDialog> asked_;
    std::vector<std::string> problems_;
};
