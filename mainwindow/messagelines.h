// The lines of the main window's message pane as plain data: numbering, the single-line and batch
// forms with their colours, and the masking of secrets that every line gets before it is shown or
// logged. The pane widget only paints what these functions return. Pure; UI thread in practice.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"

enum class LineColour { Black, Blue, Red, Green, Maroon };

struct PaneLine {
    std::string text;
    LineColour colour = LineColour::Black;
};

// The number right-aligned in three places followed by "> " ("  9> ", " 10> ", "100> ").
std::string MessageNumberPrefix(int number);

// One line of the single-line form: number, stamp ("date time: "), text. A text starting with
// "Info" loses those four letters and is blue; anything else is black and unchanged.
PaneLine SingleMessageLine(int number, const std::string& stamp, const std::string& text);

// The lines of a message batch (the lines of the error buffer), numbered from number + 1; number is
// advanced by the lines written. "mesg9", "GENERAL SQL ERROR." and "CATALOG." lines and lines that
// are empty once their "Error:" / "Info:" prefix is gone write nothing.
std::vector<PaneLine> BatchMessageLines(int& number, const StringList& batch);
