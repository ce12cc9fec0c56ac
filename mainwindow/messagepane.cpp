// The message pane of TFMain: AddMessageLine in its two forms, and the log file it keeps.
#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "common/text/secrets.h"
#include "mainwindow/mainform.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/ui/dialogs.h"

namespace {

QColor ColourOf(LineColour colour) {
    switch (colour) {
        case LineColour::Blue:
            return QColor(0, 0, 255);
        case LineColour::Red:
            return QColor(255, 0, 0);
        case LineColour::Green:
            return QColor(0, 128, 0);
        case LineColour::Maroon:
            return QColor(128, 0, 0);
        case LineColour::Black:
            break;
    }
    return QColor(0, 0, 0);
}

constexpr const char* kLogFile = "velmora.log";

}  // namespace

std::string TFMain::Stamp() const { return DateTimeToStr(Now()); }

namespace {

// A slice of lines is inserted as one edit with one layout and one scroll, and the event loop runs
// between slices. Its size follows what the last one cost, so a slice takes about this long on any
// machine.
constexpr std::chrono::milliseconds kPaneSliceTime{40};
constexpr size_t kPaneSliceMin = 50;
constexpr size_t kPaneSliceMax = 5000;

}  // namespace

void TFMain::WritePaneLine(const PaneLine& line) {
    const std::string text = MaskSecrets(line.text);
    paneLines_.Add(text);
    paneChanged_ = true;
    panePending_.push_back({text, line.colour});
    if (!paneFeed_->isActive()) paneFeed_->start();
}

void TFMain::FeedPane() {
    if (PanePendingLines() == 0) return;
    const auto start = std::chrono::steady_clock::now();
    QTextDocument* doc = REMsg->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const size_t end = std::min(panePending_.size(), panePendingNext_ + paneSlice_);
    const size_t count = end - panePendingNext_;
    for (; panePendingNext_ < end; ++panePendingNext_) {
        const PaneLine& line = panePending_[panePendingNext_];
        QTextCharFormat format;
        format.setForeground(ColourOf(line.colour));
        if (!doc->isEmpty()) cursor.insertBlock();
        cursor.insertText(QString::fromStdString(line.text), format);
    }
    cursor.endEditBlock();
    REMsg->setTextCursor(cursor);
    REMsg->ensureCursorVisible();
    const auto took = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
               .count());
    const long long fitting =
        static_cast<long long>(count) *
        std::chrono::duration_cast<std::chrono::microseconds>(kPaneSliceTime).count() / took;
    paneSlice_ = std::clamp<size_t>(static_cast<size_t>(fitting), kPaneSliceMin, kPaneSliceMax);
    if (panePendingNext_ < panePending_.size()) {
        paneFeed_->start();
        return;
    }
    panePending_.clear();
    panePendingNext_ = 0;
}

void TFMain::ClearPane() {
    REMsg->clear();
    panePending_.clear();
    panePendingNext_ = 0;
    paneLines_.Clear();
    paneChanged_ = true;
    logRewrite_ = true;
    logWritten_ = 0;
}

void TFMain::AddMessageLine(const std::string& text) {
    SetTimer(false);
    if (!text.empty()) {
        ++MessageNumber;
        WritePaneLine(SingleMessageLine(MessageNumber, Stamp() + ": ", text));
    } else {
        for (const PaneLine& line : BatchMessageLines(MessageNumber, REError)) WritePaneLine(line);
        REError.Clear();
    }
    // The first slice at once, the rest from the event loop.
    FeedPane();
    SetTimer(true);
}

void TFMain::AddBatch(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) REError.Add(line);
    AddMessageLine("");
}

void TFMain::ShowMessage(const std::string& text) { AppDialogs().ShowMessage(MaskSecrets(text)); }

void TFMain::SaveLogIfChanged() {
    if (!paneChanged_) return;
    const std::vector<std::string>& lines = paneLines_.Lines();
    // Only what was added goes to the end of the log: rewriting a log of megabytes at every message
    // would cost in proportion to all the session's messages.
    bool rewrite = logRewrite_ || logWritten_ > static_cast<int>(lines.size());
    // The log is rewritten only while no other workbench of this folder adds to it; otherwise the
    // pane's lines not yet in it are added.
    if (rewrite && (logOnlyAdded_ || (sessionLock_ && !sessionLock_->Alone()))) {
        rewrite = false;
        logWritten_ = std::min(logWritten_, static_cast<int>(lines.size()));
    }
    const Status saved = rewrite ? WriteTextLines(kLogFile, lines, kPlainFileMode)
                                 : AppendToFile(kLogFile, JoinCrLf(std::vector<std::string>(
                                                              lines.begin() + logWritten_, lines.end())));
    if (saved.ok()) {
        paneChanged_ = false;
        logFailureShown_ = false;
        logRewrite_ = false;
        logWritten_ = static_cast<int>(lines.size());
        return;
    }
    // A failed append may have written part of the lines: the next try writes the log whole.
    logRewrite_ = true;
    // Said once per failure, not on every tick; the pane stays marked changed so the next tick
    // tries again. Nothing here locks the file: the reason is the system's (a full disk, a folder in
    // its place, no right to write).
    if (!logFailureShown_) {
        logFailureShown_ = true;
        AppDialogs().ShowMessage("The message log was not saved: " + saved.message());
    }
}
