/*
 * Finds and replaces text in a string, a list of lines or a grid, and rewrites fixed-column lines
 * by a parsed rule. ReplaceInLines picks the lines its scope allows and hands each to
 * ReplaceInLine, which walks the matches FindText reports. ParseCondRule has to succeed before its
 * rule goes to ApplyCondRule, which checks no ranges itself. Nothing is remembered between calls:
 * the grid search's progress lives in the caller's gridFindRow.
 */
#include "mainwindow/services/findreplace.h"

#include "platform/text/strings.h"

namespace {

bool WordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

bool ReadWhole(const std::string& text, int minimum, int& value) {
    if (!TryStrToInt(Trim(text), value)) return false;
    return value >= minimum;
}

}  // namespace

int FindText(const QString& text, const QString& what, int from, const FindOptions& options) {
    if (what.isEmpty()) return -1;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int at = text.indexOf(what, std::max(0, from), cs);
    while (at >= 0 && options.wholeWord) {
        const bool before = at > 0 && WordChar(text[at - 1]);
        const int end = at + what.size();
        const bool after = end < text.size() && WordChar(text[end]);
        if (!before && !after) break;
        // Steps on by one character, not by the match's length, so overlapping candidates are
        // tried too. Whole word "cat" in "concat cat": 3 is refused for the "n" before it, then 7
        // is accepted.
        at = text.indexOf(what, at + 1, cs);
    }
    return at;
}

int FindStart(int selectionStart, int selectionLength) {
    return selectionLength != 0 ? selectionStart + selectionLength : 0;
}

GridMatch FindInGrid(const StringGrid& grid, const std::string& what, int& gridFindRow) {
    GridMatch m;
    // The row passed in counts as already searched, so -1 starts at row 0 and a second call
    // continues below the last match.
    gridFindRow += 1;
    if (what.empty()) {
        gridFindRow = grid.RowCount();
        return m;
    }
    for (int r = std::max(gridFindRow, 0); r < grid.RowCount(); ++r) {
        for (int c = 1; c < grid.ColCount(); ++c) {
            if (grid.CellView(c, r).find(what) != std::string_view::npos) {
                m = {true, c, r};
                // A match in the last row leaves the search at its end, as the find always did.
                gridFindRow = r == grid.RowCount() - 1 ? grid.RowCount() : r;
                return m;
            }
        }
    }
    gridFindRow = grid.RowCount();
    return m;
}

bool ReplaceInLine(QString& line, const QString& what, const QString& with, bool matchCase,
                   bool wholeWord) {
    if (what.isEmpty()) return false;
    const FindOptions options{wholeWord, matchCase};
    QString result;
    int from = 0;
    bool replaced = false;
    // Matches are sought in the unchanged line while the result grows apart, so inserted text is
    // never searched: "a" to "aa" makes "aabaa" of "aba" and ends.
    for (int at = FindText(line, what, 0, options); at >= 0; at = FindText(line, what, from, options)) {
        result += line.mid(from, at - from);
        result += with;
        from = at + what.size();
        replaced = true;
    }
    if (!replaced) return false;
    result += line.mid(from);
    line = result;
    return true;
}

std::vector<int> ReplaceInLines(QStringList& lines, const QString& what, const QString& with,
                                bool matchCase, ReplaceMode mode, const ReplaceScope& scope,
                                bool wholeWord) {
    std::vector<int> changed;
    const int s = scope.selStart;
    const int e = s + scope.selLength;
    int position = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const DocumentLine span = static_cast<size_t>(i) < scope.spans.size()
                                      ? scope.spans[i]
                                      : DocumentLine{position, static_cast<int>(lines[i].size())};
        // Advanced before the line is edited, so positions stay those the selection was taken in.
        // Lines "ab" and "cde" run 0 to 2 and 3 to 6; a selection at 0 of length 3 touches just
        // the first, since 3 < 3 fails.
        position = span.position + span.length + 1;
        if (scope.selectionOnly) {
            // The line runs to its line break; a selection that ends where a line starts leaves it out.
            const int end = span.position + span.length;
            const bool touched =
                scope.selLength > 0 ? span.position < e && end >= s : span.position <= s && s <= end;
            if (!touched) continue;
        }
        // A touched line is replaced over its full length, also outside the selection.
        if (!ReplaceInLine(lines[i], what, with, matchCase, wholeWord)) continue;
        changed.push_back(i);
        if (mode == ReplaceMode::First) break;
    }
    return changed;
}

Status ParseCondRule(const StringList& request, CondRule& rule) {
    struct Field {
        int line;
        int minimum;
        int* value;
        const char* name;
    };
    const Field fields[] = {{1, 1, &rule.a, "Column Position of IF"},
                            {2, 0, &rule.b, "Length of IF"},
                            {4, 1, &rule.d, "Column Position of Then Replace"},
                            {5, 0, &rule.e, "Length of Then Replace"}};
    for (const Field& f : fields) {
        if (!ReadWhole(request.LineOrEmpty(f.line), f.minimum, *f.value)) {
            return Status::Error(std::string("Error: ") + f.name + " must be a whole number from " +
                                 IntToStr(f.minimum) + ", not '" + request.LineOrEmpty(f.line) + "'");
        }
    }
    rule.c = QString::fromStdString(request.LineOrEmpty(3));
    rule.f = QString::fromStdString(request.LineOrEmpty(6));
    return Status::Ok();
}

bool ApplyCondRule(const CondRule& rule, QString& line) {
    if (line.mid(rule.a - 1, rule.b) != rule.c) return false;
    const qsizetype keep = rule.d - 1;
    // Counted without adding the two numbers, which may each be as large as an int holds.
    const bool rest = line.size() > keep && line.size() - keep > rule.e;
    // With d = 4, e = 2 and f = "XYZ", "AB-12-9" keeps "AB-", drops "12" and becomes "AB-XYZ-9". A
    // line that ends before column d gets f straight at its end, without padding.
    line = line.left(keep) + rule.f + (rest ? line.mid(keep + rule.e) : QString());
    return true;
}
