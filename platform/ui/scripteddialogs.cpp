#include "platform/ui/scripteddialogs.h"

#include <bit>

DialogAnswer DialogAnswer::Button(DialogButton button) {
    DialogAnswer a;
    a.button = button;
    a.accepted = button == DialogButton::Ok || button == DialogButton::Yes;
    return a;
}

DialogAnswer DialogAnswer::Cancel() { return DialogAnswer(); }

DialogAnswer DialogAnswer::Accept() {
    DialogAnswer a;
    a.accepted = true;
    return a;
}

DialogAnswer DialogAnswer::Accept(std::string value) {
    DialogAnswer a = Accept();
    a.values.push_back(std::move(value));
    return a;
}

DialogAnswer DialogAnswer::Files(std::vector<std::string> paths) {
    DialogAnswer a = Accept();
    a.values = std::move(paths);
    return a;
}

DialogAnswer DialogAnswer::File(std::string path, int filterIndex) {
    DialogAnswer a = Accept(std::move(path));
    a.filterIndex = filterIndex;
    return a;
}

DialogAnswer DialogAnswer::Font(FontChoice font) {
    DialogAnswer a = Accept();
    a.font = std::move(font);
    return a;
}

DialogAnswer DialogAnswer::Color(int color) {
    DialogAnswer a = Accept();
    a.color = color;
    return a;
}

void ScriptedDialogs::Answer(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

void ScriptedDialogs::Answer(std::initializer_list<DialogAnswer> answers) {
    std::lock_guard lock(mutex_);
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

bool ScriptedDialogs::TakeAnswer(const std::string& what, DialogAnswer& answer) {
    if (answers_.empty()) {
        problems_.push_back("no answer left for: " + what);
        return false;
    }
    answer = std::move(answers_.front());
    answers_.pop_front();
    return true;
}

void ScriptedDialogs::Record(AskedDialog asked) { asked_.push_back(std::move(asked)); }

DialogButton ScriptedDialogs::Ask(const MessageRequest& request) {
    std::lock_guard lock(mutex_);
    AskedDialog asked;
    asked.kind = DialogKind::Message;
    asked.caption = request.caption;
    asked.text = request.text;
    asked.type = request.type;
    asked.buttons = request.buttons.Bits() ? request.buttons : dlg::kOk;
    asked.defaultButton = request.defaultButton;
    DialogButton result = DismissButton(asked.buttons);
    if (std::popcount(asked.buttons.Bits()) == 1) {
        // A notice: nothing to decide.
        result = static_cast<DialogButton>(asked.buttons.Bits());
        asked.answered = true;
    } else if (DialogAnswer answer; TakeAnswer(request.text, answer)) {
        asked.answered = true;
        if (answer.meanwhile) answer.meanwhile();
        if (answer.button != DialogButton::None) {
            if (asked.buttons.Has(answer.button)) {
                result = answer.button;
            } else {
                problems_.push_back("answer not offered by the box: " + request.text);
            }
        } else if (answer.accepted) {
            result = asked.buttons.Has(DialogButton::Yes)  ? DialogButton::Yes
                     : asked.buttons.Has(DialogButton::Ok) ? DialogButton::Ok
                                                           : result;
        }
    }
    asked.answerButton = result;
    Record(std::move(asked));
    return result;
}

bool ScriptedDialogs::AskText(const TextRequest& request, std::string& value) {
    std::lock_guard lock(mutex_);
    AskedDialog asked;
    asked.kind = request.password ? DialogKind::Password : DialogKind::Text;
    asked.caption = request.caption;
    asked.text = request.prompt;
    asked.value = value;
    DialogAnswer answer;
    bool ok = TakeAnswer(request.caption + ": " + request.prompt, answer) && answer.accepted;
    if (ok && !answer.values.empty()) value = answer.values.front();
    asked.answered = ok;
    asked.answerButton = ok ? DialogButton::Ok : DialogButton::Cancel;
    Record(std::move(asked));
    return ok;
}

bool ScriptedDialogs::AskFile(const FileRequest& request, std::vector<std::string>& files) {
    std::lock_guard lock(mutex_);
    AskedDialog asked;
    switch (request.kind) {
        case FileDialogKind::Open:
            asked.kind = DialogKind::OpenFile;
            break;
        case FileDialogKind::OpenMany:
            asked.kind = DialogKind::OpenFiles;
            break;
        case FileDialogKind::Save:
            asked.kind = DialogKind::SaveFile;
            break;
        case FileDialogKind::Folder:
            asked.kind = DialogKind::Folder;
            break;
    }
    asked.caption = request.title;
    asked.text = request.title;
    asked.value = request.kind == FileDialogKind::Folder ? request.initialDir : request.fileName;
    asked.filter = request.filter;
    asked.filterIndex = request.filterIndex;
    DialogAnswer answer;
    bool ok = TakeAnswer("file dialog " + request.title, answer) && answer.accepted;
    if (ok) {
        if (request.selectedFilter)
            *request.selectedFilter = answer.filterIndex > 0 ? answer.filterIndex : request.filterIndex;
        files = answer.values;
        if (files.empty() && !asked.value.empty()) files.push_back(asked.value);
        if (files.empty()) {
            problems_.push_back("file dialog accepted without a path: " + request.title);
            ok = false;
        }
    }
    asked.answered = ok;
    asked.answerButton = ok ? DialogButton::Ok : DialogButton::Cancel;
    Record(std::move(asked));
    return ok;
}

bool ScriptedDialogs::AskChoice(const ChoiceRequest& request) {
    std::lock_guard lock(mutex_);
    AskedDialog asked;
    asked.kind = request.kind == ChoiceKind::Font    ? DialogKind::Font
                 : request.kind == ChoiceKind::Color ? DialogKind::Color
                                                     : DialogKind::Print;
    DialogAnswer answer;
    bool ok = TakeAnswer("choice dialog", answer) && answer.accepted;
    if (ok && request.kind == ChoiceKind::Font && request.font) *request.font = answer.font;
    if (ok && request.kind == ChoiceKind::Color && request.color) *request.color = answer.color;
    asked.answered = ok;
    asked.answerButton = ok ? DialogButton::Ok : DialogButton::Cancel;
    Record(std::move(asked));
    return ok;
}

std::vector<AskedDialog> ScriptedDialogs::Asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

std::vector<std::string> ScriptedDialogs::Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& a : asked_)
        if (a.kind == DialogKind::Message) texts.push_back(a.text);
    return texts;
}

AskedDialog ScriptedDialogs::Last() const {
    std::lock_guard lock(mutex_);
    return asked_.empty() ? AskedDialog() : asked_.back();
}

std::vector<std::string> ScriptedDialogs::Problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

size_t ScriptedDialogs::PendingAnswers() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

void ScriptedDialogs::Reset() {
    std::lock_guard lock(mutex_);
    answers_.clear();
    asked_.clear();
    problems_.clear();
}
