// The message pane of TFMain: AddMessageLine in its two forms, and the log file it keeps.
#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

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

void TFMain::WritePaneLine(const PaneLine& line) {
    QTextCursor cursor(REMsg->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(ColourOf(line.colour));
    if (!REMsg->document()->isEmpty()) cursor.insertBlock();
    const std::string text = MaskSecrets(line.text);
    cursor.insertText(QString::fromStdString(text), format);
    REMsg->setTextCursor(cursor);
    REMsg->ensureCursorVisible();
    paneLines_.Add(text);
    paneChanged_ = true;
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
    SetTimer(true);
}

void TFMain::AddBatch(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) REError.Add(line);
    AddMessageLine("");
}

void TFMain::ShowMessage(const std::string& text) { AppDialogs().ShowMessage(MaskSecrets(text)); }

void TFMain::SaveLogIfChanged() {
    if (!paneChanged_) return;
    const Status saved = WriteTextLines(kLogFile, paneLines_.Lines(), kPlainFileMode);
    if (saved.ok()) {
        paneChanged_ = false;
        logFailureShown_ = false;
        return;
    }
    // Said once per failure, not on every tick; the pane stays marked changed so the next tick
    // tries again.
    if (!logFailureShown_) {
        logFailureShown_ = true;
        AppDialogs().ShowMessage("Multiple Velmora sessions are not supported.");
    }
}
