// Where the session routines report: the main window implements this with its message pane, tests
// with a recorder. The routines never touch a widget; they hand over finished lines with secrets
// already masked.
//
// Threading: called on the thread that runs the routine; the main window's implementation expects
// the user-interface thread.
#pragma once

#include <string>
#include <vector>

class MessageSink {
  public:
    virtual ~MessageSink() = default;
    // One line as AddMessageLine(text) writes it: numbered and stamped; a text that begins with
    // "Info" loses those four letters and shows in blue.
    virtual void AddMessageLine(const std::string& text) = 0;
    // Lines for the batch buffer, written as AddMessageLine("") writes them: "Error:" lines in red,
    // "Info:" lines in green, each without its prefix and without a stamp.
    virtual void AddBatch(const std::vector<std::string>& lines) = 0;
    // A message box (the original's ShowMessage); the main window routes it through Dialogs.
    virtual void ShowMessage(const std::string& text) = 0;
    // The current date and time in the program's format, for the text of batch lines.
    virtual std::string Stamp() const = 0;
};

// Writes a trace line (masked) when the debug switch is on.
class TFData;
void TraceLine(MessageSink& sink, const TFData& data, const std::string& text);
