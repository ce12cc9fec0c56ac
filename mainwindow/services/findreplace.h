// Find and replace in the active editor and grid, and the conditional replace of fixed-column text:
// the searches and rewrites as pure functions over text, lines and grids. An empty search text
// matches nothing, so a replace always ends; conditional-replace positions are checked before
// anything is edited.
//
// Threading: pure; any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "platform/text/status.h"
#include "platform/text/stringlist.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/stringgrid.h"

struct FindOptions {
    bool wholeWord = false;
    bool matchCase = false;
};

// Position (0-based) of the first match at or after `from`, or -1. Whole words: the match has no
// letter, digit or "_" right before or after it. An empty search text never matches.
int FindText(const QString& text, const QString& what, int from, const FindOptions& options);

// The rich-edit find's start: behind the selection when there is one, else the beginning.
int FindStart(int selectionStart, int selectionLength);

// Grid find: from row gridFindRow + 1 down, columns 1 on, a cell containing the text (case
// included); the first match of a row ends the search. gridFindRow follows the rows searched: the
// match's row, or the row count when nothing (more) was found.
struct GridMatch {
    bool found = false;
    int col = -1;
    int row = -1;
};
GridMatch FindInGrid(const StringGrid& grid, const std::string& what, int& gridFindRow);

// Every occurrence of `what` in one line replaced (case ignored unless matchCase; the characters
// around keep their case; whole words as FindText takes them). False, and the line unchanged, when
// there is none or `what` is empty.
bool ReplaceInLine(QString& line, const QString& what, const QString& with, bool matchCase,
                   bool wholeWord = false);

enum class ReplaceMode { First, All };  // "R": the first line that matches; "A": every line
struct ReplaceScope {
    bool selectionOnly = false;  // "S"
    int selStart = 0;
    int selLength = 0;
    // Where each line stands in the document (DocumentLineSpans); without them each line is taken to
    // be followed by one line break.
    std::vector<DocumentLine> spans;
};
// Replaces in the lines as the replace step does; returns the indexes of the lines changed. With
// "S" only the lines the selection touches count (the caret's line when nothing is selected).
std::vector<int> ReplaceInLines(QStringList& lines, const QString& what, const QString& with,
                                bool matchCase, ReplaceMode mode, const ReplaceScope& scope,
                                bool wholeWord = false);

// The conditional replace: where the b characters at position a equal c, the e characters at
// position d become f (positions from 1).
struct CondRule {
    int a = 1, b = 0;
    QString c;
    int d = 1, e = 0;
    QString f;
};
// Lines 1 to 6 of the request; each number must be a whole number, positions at least 1, lengths at
// least 0. The error names the field ("Error: Column Position of IF must be a whole number from 1").
Status ParseCondRule(const StringList& request, CondRule& rule);
// The changed line, or the line itself with false when it does not match.
bool ApplyCondRule(const CondRule& rule, QString& line);
