#include "common/client/clientoutput.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return !suffix.empty() && s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const std::string& s, const std::string& word) { return s.find(word) != std::string::npos; }

std::string StripFrame(const std::string& line, const OutputFilter& f) {
    const std::string& sep = f.separator;
    std::string s = line;
    bool leads = StartsWith(s, sep);
    switch (f.frame) {
        case OutputFilter::Frame::Keep:
            break;
        case OutputFilter::Frame::Both:
        case OutputFilter::Frame::BothOrLeading:
            if (leads && s.size() >= 2 * sep.size() && EndsWith(s, sep)) {
                s = s.substr(sep.size(), s.size() - 2 * sep.size());
            } else if (leads && f.frame == OutputFilter::Frame::BothOrLeading) {
                s = s.substr(sep.size());
            }
            break;
        case OutputFilter::Frame::Scan:
            if (leads) {
                s.pop_back();
                if (StartsWith(s, sep)) s = s.substr(sep.size());
            }
            break;
    }
    return s;
}

// A line made only of dashes, separators and blanks, with at least one dash. A data row may start
// with a dash too ("-5", "-5~x"): only a rule line is one.
bool IsDashRule(const std::string& stripped, const std::string& sep) {
    bool dash = false;
    for (size_t i = 0; i < stripped.size();) {
        if (!sep.empty() && stripped.compare(i, sep.size(), sep) == 0) {
            i += sep.size();
            continue;
        }
        if (stripped[i] == '-') {
            dash = true;
        } else if (stripped[i] != ' ') {
            return false;
        }
        ++i;
    }
    return dash;
}

bool IsUnderline(const std::string& raw, const std::string& stripped, const OutputFilter& f) {
    const std::string& sep = f.separator;
    switch (f.underline) {
        case OutputFilter::Underline::None:
            return false;
        case OutputFilter::Underline::Framed:
            return StartsWith(raw, sep + "-") && EndsWith(raw, "-" + sep);
        case OutputFilter::Underline::Dashes:
            return IsDashRule(stripped, sep);
    }
    return false;
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) <= 32; });
}

// osql's server message header: "Msg 8115, Level 16, State 2, Server S1, Line 1" (isql's ends at the
// state with ":" and is not framed).
bool IsOsqlMessageHeader(const std::string& line) {
    const std::string upper = UpperCase(Trim(line));
    return upper.rfind("MSG ", 0) == 0 && upper.find(", LEVEL ") != std::string::npos &&
           upper.find(", STATE ") != std::string::npos && upper.find(", LINE ") != std::string::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where `word` (as compared) may stand in `text` for a rule's first word.
bool FirstWordAt(const std::string& text, const std::string& word, ErrorRule::At at) {
    if (word.empty()) return true;
    if (at == ErrorRule::At::Anywhere) return Contains(text, word);
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    if (text.compare(start, word.size(), word) == 0) return true;
    if (at == ErrorRule::At::Start) return false;
    // "Sqlcmd: Error: ...": the word right after a leading tag that ends with ":".
    size_t tagEnd = text.find_first_of(" \t", start);
    if (tagEnd != std::string::npos && tagEnd > start && text[tagEnd - 1] == ':') {
        size_t next = text.find_first_not_of(" \t", tagEnd);
        if (next != std::string::npos && text.compare(next, word.size(), word) == 0) return true;
    }
    // "CT-LIBRARY error:": the word ends the line.
    size_t end = text.find_last_not_of(" \t");
    return end + 1 >= word.size() && end + 1 - word.size() > start &&
           text.compare(end + 1 - word.size(), word.size(), word) == 0;
}

// The level of a "Msg n, Level m, State s" line is below `minLevel`; a level that does not read as
// a number is not.
bool BelowLevel(const std::string& upperLine, int minLevel) {
    size_t at = upperLine.find("LEVEL ");
    if (at == std::string::npos) return false;
    at = upperLine.find_first_not_of(' ', at + 6);
    if (at == std::string::npos) return false;
    size_t end = upperLine.find_first_of(", ", at);
    const std::string number = upperLine.substr(at, end == std::string::npos ? end : end - at);
    int level = 0;
    for (char c : number) {
        if (!IsDigit(c) || level > 1000) return false;
        level = level * 10 + (c - '0');
    }
    return !number.empty() && level < minLevel;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    if (part.empty()) return 0;
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// A server message as the clients print it: its header "Msg N, Level L, State S" (isql ends it with
// ":" and puts "Server 'X', Line N:" under it; osql puts the server and line on it), then the lines
// that say what it is. Feed every line in turn; Holds says whether the line is one of a message's.
class ServerMessageLines {
  public:
    bool Holds(const std::string& line, bool framedRow) {
        constexpr int kMostTaken = 4;
        if (framedRow) return open_ = false;
        const std::string upper = UpperCase(Trim(line));
        if (upper.rfind("MSG ", 0) == 0 && Contains(upper, "LEVEL ") && Contains(upper, "STATE ")) {
            open_ = true;
            taken_ = 0;
            return true;
        }
        if (!open_ || upper.empty() || IsRowCountLine(line) || taken_ >= kMostTaken) return open_ = false;
        ++taken_;
        open_ = MessageGoesOnAfter(line, false);
        return true;
    }

  private:
    bool open_ = false;
    int taken_ = 0;
};

}  // namespace

bool IsRowCountLine(const std::string& line) {
    // Most lines are rows: one that cannot start a count is passed without a copy.
    const size_t first = line.find_first_not_of(" \t\r\n\f\v");
    const char c = first == std::string::npos ? '\0' : line[first];
    if (c != '(' && !IsDigit(c) && c != 'n' && c != 'N' && static_cast<unsigned char>(c) > 32) return false;
    std::string t = UpperCase(Trim(line));
    size_t p = 0;
    bool paren = !t.empty() && t[0] == '(';
    if (paren) ++p;
    size_t digits = p;
    while (p < t.size() && IsDigit(t[p])) ++p;
    if (p == digits) {
        if (t.compare(p, 2, "NO") != 0) return false;
        p += 2;
    }
    if (p >= t.size() || t[p] != ' ') return false;
    while (p < t.size() && t[p] == ' ') ++p;
    std::string rest = t.substr(p);
    for (const char* row : {"ROW(S) ", "ROWS ", "ROW "}) {
        if (rest.compare(0, std::strlen(row), row) != 0) continue;
        std::string tail = Trim(rest.substr(std::strlen(row)));
        if (tail.compare(0, 8, "AFFECTED") != 0 && tail.compare(0, 8, "SELECTED") != 0) return false;
        tail = tail.substr(8);
        if (paren) return tail == ")" || tail == ".)";
        return tail.empty() || tail == ".";
    }
    return false;
}

std::string RowCountOf(const std::string& line) {
    if (!IsRowCountLine(line)) return {};
    const std::string t = Trim(line);
    size_t p = t[0] == '(' ? 1 : 0;
    const size_t digits = p;
    while (p < t.size() && IsDigit(t[p])) ++p;
    return p == digits ? std::string("0") : t.substr(digits, p - digits);
}

std::vector<ErrorRule> ClientErrorWords(ClientKind kind) {
    using At = ErrorRule::At;
    // Levels 0 to 10 are information (a "Msg 5701, Level 10" database-context note), not errors.
    std::vector<ErrorRule> rules = {{{"MSG ", "LEVEL ", "STATE "}, true, At::Head, 11},
                                    {{"ERROR:"}, true, At::Head},
                                    {{"ORA-"}, true, At::Head}};
    // With the password on standard input a refused connect reaches the spool only as SP2-0640.
    if (kind == ClientKind::Oracle) rules.push_back({{"SP2-"}, true, At::Head});
    return rules;
}

OutputFilter RunScriptFilter(ClientKind kind, const std::string& separator) {
    OutputFilter f;
    f.separator = separator;
    f.frame = kind == ClientKind::Sybase ? OutputFilter::Frame::Both : OutputFilter::Frame::Keep;
    f.underline = OutputFilter::Underline::Framed;
    f.dropRowCounts = true;
    f.sqlplusWrapped = kind == ClientKind::Oracle;
    f.errors = ClientErrorWords(kind);
    return f;
}

OutputFilter ScanFilter(const std::string& separator) {
    OutputFilter f;
    f.separator = separator;
    f.frame = OutputFilter::Frame::Scan;
    f.underline = OutputFilter::Underline::Dashes;
    f.trimTrailing = true;
    using At = ErrorRule::At;
    f.errors = {{{"Msg ", "Level ", "State "}, false, At::Head},
                {{"ORA-"}, true, At::Head},
                {{" FAILED."}, true, At::Anywhere},
                {{"CT-LIBRARY"}, true, At::Head},
                {{"error:"}, false, At::Head}};
    return f;
}

OutputFilter LoadFilter(ClientKind kind, const std::string& separator) {
    OutputFilter f;
    f.separator = separator;
    f.frame = kind == ClientKind::Sybase || kind == ClientKind::RepServer
                  ? OutputFilter::Frame::BothOrLeading
                  : OutputFilter::Frame::Keep;
    f.dropRowCounts = true;
    f.trimTrailing = true;
    f.sqlplusWrapped = kind == ClientKind::Oracle;
    f.errors = ClientErrorWords(kind);
    return f;
}

OutputFilter WindowLoadFilter(const std::string& separator, bool keepFrame) {
    OutputFilter f;
    f.separator = separator;
    f.frame = keepFrame ? OutputFilter::Frame::Keep : OutputFilter::Frame::BothOrLeading;
    f.trimTrailing = true;
    f.dropBlank = true;
    f.errors = {{{"Msg ", "Level ", "State "}, false, ErrorRule::At::Head},
                {{"ORA-"}, true, ErrorRule::At::Head}};
    return f;
}

OutputFilter MainOutputFilter() {
    OutputFilter f;
    f.dropBlank = true;
    using At = ErrorRule::At;
    f.errors = {
        {{"error:"}, false, At::Head}, {{"ct_connect"}, false, At::Head}, {{"ORA-"}, false, At::Head}};
    return f;
}

bool IsErrorLine(const std::string& line, const std::vector<ErrorRule>& rules) {
    std::string upper = UpperCase(line);
    for (const ErrorRule& rule : rules) {
        const std::string& text = rule.anyCase ? upper : line;
        bool all = !rule.words.empty();
        for (size_t i = 0; i < rule.words.size() && all; ++i) {
            std::string w = rule.anyCase ? UpperCase(rule.words[i]) : rule.words[i];
            all = i == 0 ? FirstWordAt(text, w, rule.at) : Contains(text, w);
        }
        if (all && (rule.minLevel <= 0 || !BelowLevel(upper, rule.minLevel))) return true;
    }
    return false;
}

bool IsClientOwnErrorLine(const std::string& line) {
    const std::string upper = UpperCase(Trim(line));
    // FreeTDS numbers its own messages from 20000; they come at level 2 to 9.
    const auto clientNumber = [](const std::string& s, size_t at) {
        if (s.size() < at + 5 || s.compare(at, 2, "20") != 0) return false;
        for (size_t i = at; i < at + 5; ++i)
            if (!IsDigit(s[i])) return false;
        return s.size() == at + 5 || !IsDigit(s[at + 5]);
    };
    if (upper.rfind("MSG ", 0) == 0 && clientNumber(upper, 4)) return true;
    if (const size_t at = upper.find("MSGNO "); at != std::string::npos && clientNumber(upper, at + 6)) return true;
    for (const char* head : {"SP2-", "ORA-", "CT-LIBRARY ERROR", "DB-LIBRARY ERROR", "OPEN CLIENT MESSAGE",
                             "LOGIN FAILED", "LOGIN INCORRECT", "CAN'T CONNECT TO SERVER"})
        if (upper.rfind(head, 0) == 0) return true;
    return false;
}

bool NeverReachedServer(const std::vector<std::string>& lines) {
    const auto serverSaid = [](const std::string& line) {
        const std::string upper = UpperCase(Trim(line));
        if (upper.rfind("MSG ", 0) == 0 && upper.size() > 4 && IsDigit(upper[4])) return !IsClientOwnErrorLine(upper);
        if (upper.rfind("SERVER MESSAGE:", 0) == 0) return true;
        return upper.rfind("ORA-", 0) == 0 && !IsConnectFailureLine(upper);
    };
    return std::any_of(lines.begin(), lines.end(), IsConnectFailureLine) &&
           std::none_of(lines.begin(), lines.end(), serverSaid);
}

bool IsConnectFailureLine(const std::string& line) {
    const std::string upper = UpperCase(line);
    for (const char* number : {"20002", "20003", "20009", "20012"})
        for (const char* head : {"MSGNO ", "MSG "})
            if (const size_t at = upper.find(std::string(head) + number);
                at != std::string::npos && (at + 5 + std::strlen(head) == upper.size() ||
                                            !IsDigit(upper[at + 5 + std::strlen(head)])))
                return true;
    for (const char* words : {"UNABLE TO CONNECT", "CAN'T CONNECT TO SERVER", "CT_CONNECT()", "LOGIN TIMEOUT EXPIRED",
                              "TCP PROVIDER", "NAMED PIPES PROVIDER", "DBNETLIB", "SQL SERVER DOES NOT EXIST",
                              "ORA-12154", "ORA-12170", "ORA-12505", "ORA-12514", "ORA-12541", "ORA-12543",
                              "ORA-12545", "ORA-12560"})
        if (upper.find(words) != std::string::npos) return true;
    return false;
}

bool MessageGoesOnAfter(const std::string& line, bool header) {
    const std::string t = Trim(line);
    if (header && UpperCase(t.substr(0, 4)) == "MSG ") return true;
    return !t.empty() && t.back() == ':';
}

bool ErrorLineCollector::Add(const std::string& line, bool error, bool row) {
    // isql's header, its "Server" line and the text: a message says why in at most a few lines.
    constexpr int kMostTaken = 4;
    if (error) {
        lines.push_back(line);
        open_ = MessageGoesOnAfter(line, true);
        taken_ = 0;
        return true;
    }
    const bool blank = Trim(line).empty();
    if (!open_ || row || blank || IsRowCountLine(line) || taken_ >= kMostTaken) {
        open_ = false;
        return false;
    }
    lines.push_back(line);
    ++taken_;
    open_ = MessageGoesOnAfter(line, false);
    return true;
}

ResultSetReader::Shape ResultSetReader::ShapeOf(ClientKind kind, const std::string& separator) {
    Shape shape;
    shape.separator = separator;
    shape.framedRows = kind == ClientKind::Sybase || kind == ClientKind::RepServer;
    shape.sqlplus = kind == ClientKind::Oracle;
    shape.errors = ClientErrorWords(kind);
    return shape;
}

void ResultSetReader::Emit(std::vector<Line>& out, const std::string& text, Kind kind) {
    if (kind == Kind::Row) ++setRows_;
    if (kind == Kind::Underline) setRows_ = 0;
    Line line{text, kind, false, inSet_};
    if (kind == Kind::Message) line.error = IsErrorLine(text, shape_.errors);
    out.push_back(std::move(line));
}

void ResultSetReader::Read(const std::string& text, bool framed, std::vector<Line>& out) {
    if (inSet_) {
        InSetLine(text, framed, out);
    } else {
        Outside(text, out);
    }
}

namespace {

// A set without titles has no underline: its rows show its columns. sqlplus pads every value to its
// column's width, so the separators between the columns stand at the same places in every row; a
// value may add one, never take one away. The row with the fewest lays out the columns: a dash for
// each of its characters, its separators kept. A value holding the separator in another row stays
// in its column, and a row whose separators fit neither those places nor that count cannot be read
// (CellsByUnderline). Where every row holds one at the same place (a single row), nothing tells it.
std::string UntitledUnderline(const std::vector<std::string>& rows, const std::string& separator) {
    const std::string* fewest = nullptr;
    size_t least = 0;
    for (const std::string& row : rows) {
        const size_t n = Occurrences(row, separator);
        if (!fewest || n < least) {
            fewest = &row;
            least = n;
        }
    }
    if (!fewest) return {};
    std::string underline(fewest->size(), '-');
    for (size_t at = separator.empty() ? std::string::npos : fewest->find(separator);
         at != std::string::npos; at = fewest->find(separator, at + separator.size()))
        underline.replace(at, separator.size(), separator);
    return underline;
}

}  // namespace

// sqlplus prints a set without titles under "set heading off" or "pagesize 0": its rows stand
// outside any set until a count ("2 rows selected.") says how many of the last lines were rows; the
// lines above them (a PROMPT's) were messages, and so were all of them under any other line.
void ResultSetReader::Outside(const std::string& text, std::vector<Line>& out) {
    if (shape_.sqlplus) {
        const bool blank = IsBlank(text);
        if (blank && !held_.empty()) {
            ++heldBlanks_;
            return;
        }
        const std::string count = blank ? std::string() : RowCountOf(text);
        size_t rows = 0;
        const bool counted = !held_.empty() && !count.empty() &&
                             UpperCase(text).find("SELECTED") != std::string::npos && count.size() < 19 &&
                             (rows = std::stoull(count)) > 0 && rows <= held_.size();
        if (counted) {
            const size_t messages = held_.size() - rows;
            for (size_t i = 0; i < messages; ++i) OutsideLine(held_[i], out);
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(messages));
            Emit(out, "", Kind::Blank);
            Emit(out, UntitledUnderline(held_, shape_.separator), Kind::Underline);
            for (const std::string& row : held_) Emit(out, row, Kind::Row);
            held_.clear();
            heldBlanks_ = 0;
            lastWasOutside_ = false;
            Emit(out, "", Kind::Blank);
            return Emit(out, text, Kind::Count);
        }
        if (!blank && heldBlanks_ > 0) ReleaseHeld(out);
        // The client's error form is its own message, never a row.
        if (!blank && count.empty() && !IsDashRule(text, shape_.separator) && !IsErrorLine(text, shape_.errors)) {
            held_.push_back(text);
            return;
        }
        ReleaseHeld(out);
    }
    OutsideLine(text, out);
}

void ResultSetReader::ReleaseHeld(std::vector<Line>& out) {
    std::vector<std::string> held = std::move(held_);
    const size_t blanks = std::exchange(heldBlanks_, 0);
    held_.clear();
    for (const std::string& line : held) OutsideLine(line, out);
    for (size_t i = 0; i < blanks; ++i) OutsideLine("", out);
}

void ResultSetReader::OutsideLine(const std::string& text, std::vector<Line>& out) {
    const bool blank = IsBlank(text);
    if (!blank && IsDashRule(text, shape_.separator) && lastWasOutside_) {
        Emit(out, text, Kind::Underline);
        inSet_ = true;
        heading_ = lastOutside_;
        separators_ = Occurrences(text, shape_.separator);
        lastWasOutside_ = false;
        messageGoesOn_ = false;
        return;
    }
    lastWasOutside_ = true;
    lastOutside_ = blank ? std::string() : text;
    if (blank) return Emit(out, text, Kind::Blank);
    Emit(out, text, IsRowCountLine(text) ? Kind::Count : Kind::Message);
}

void ResultSetReader::ReleaseBlanks(size_t rows, std::vector<Line>& out) {
    for (size_t i = 0; i < rows; ++i) Emit(out, "", Kind::Row);
    blanks_ = 0;
}

void ResultSetReader::DecideOsqlHeld(const std::string* next, bool framed, std::vector<Line>& out) {
    std::vector<std::string> held = std::exchange(osqlHeld_, {});
    const bool ended = std::exchange(osqlHeldBlank_, false);
    osqlHolding_ = false;
    const std::string count = next ? RowCountOf(*next) : std::string();
    if (!count.empty() && count == std::to_string(setRows_ + held.size())) {
        for (const std::string& line : held) Emit(out, line, Kind::Row);
    } else {
        // Not counted: read as they read, the header a message of the client's.
        osqlReplaying_ = true;
        for (const std::string& line : held) {
            if (inSet_)
                InSetLine(line, framed, out);
            else
                Outside(line, out);
        }
        osqlReplaying_ = false;
    }
    if (ended && inSet_) {
        inSet_ = false;
        lastWasOutside_ = false;
        Emit(out, "", Kind::Blank);
    }
    if (!next) return;
    if (inSet_)
        InSetLine(*next, framed, out);
    else
        Outside(*next, out);
}

void ResultSetReader::InSetLine(const std::string& text, bool framed, std::vector<Line>& out) {
    const bool blank = IsBlank(text);
    if (osqlHolding_) {
        if (osqlHeldBlank_ || IsRowCountLine(text)) return DecideOsqlHeld(&text, framed, out);
        if (blank) {
            osqlHeldBlank_ = true;
            return;
        }
        osqlHeld_.push_back(text);
        return;
    }
    if (holding_) {
        holding_ = false;
        const std::string line = std::exchange(candidate_, std::string());
        if (!blank && IsDashRule(text, shape_.separator)) {
            // Blank lines, a line and its underline: the next query's set (a script's own "set
            // feedback off" prints no count between them). The blank lines were the set's end.
            blanks_ = 0;
            Emit(out, "", Kind::Blank);
            inSet_ = false;
            lastWasOutside_ = false;
            Outside(line, out);
            return Outside(text, out);
        }
        ReleaseBlanks(blanks_, out);
        InSetLine(line, false, out);
        if (!inSet_) return Outside(text, out);
    }
    if (errorWord_) {
        errorWord_ = false;
        if (UpperCase(TrimLeft(text)).rfind("ORA-", 0) == 0) {
            // sqlplus stops fetching at the error: the rows are over.
            Emit(out, "ERROR:", Kind::Message);
            inSet_ = false;
            lastWasOutside_ = false;
            return Outside(text, out);
        }
        Emit(out, "ERROR:", Kind::Row);
    }
    if (pageHeading_) {
        pageHeading_ = false;
        if (!blank && IsDashRule(text, shape_.separator) && Occurrences(text, shape_.separator) == separators_) {
            // A new page of the same set: the blank before the heading was the page's, not a row's.
            ReleaseBlanks(blanks_ > 0 ? blanks_ - 1 : 0, out);
            return;
        }
        ReleaseBlanks(blanks_, out);
        Emit(out, heading_, Kind::Row);
    }
    if (blank) {
        if (shape_.sqlplus) {
            ++blanks_;
            return;
        }
        inSet_ = false;
        lastWasOutside_ = false;
        return Emit(out, text, Kind::Blank);
    }
    const bool count = IsRowCountLine(text);
    if (blanks_ > 0) {
        if (count) {
            // The last blank line ends the rows; any before it were NULLs of a one-column set.
            ReleaseBlanks(blanks_ - 1, out);
            Emit(out, "", Kind::Blank);
            inSet_ = false;
            lastWasOutside_ = false;
            return Emit(out, text, Kind::Count);
        }
        if (text == heading_) {
            pageHeading_ = true;
            return;
        }
        if (shape_.sqlplus) {
            // A row after NULLs of a one-column set, or the next query's heading: its next line tells.
            candidate_ = text;
            holding_ = true;
            return;
        }
        ReleaseBlanks(blanks_, out);
    }
    if (shape_.sqlplus && Trim(text) == "ERROR:") {
        errorWord_ = true;
        return;
    }
    const bool rowForm = shape_.framedRows ? framed : Occurrences(text, shape_.separator) >= separators_;
    if (rowForm && !shape_.framedRows && !shape_.sqlplus && !osqlReplaying_ && IsOsqlMessageHeader(text)) {
        // A row or osql's own message: the set's count tells.
        osqlHolding_ = true;
        osqlHeld_ = {text};
        return;
    }
    const bool message = !rowForm || (messageGoesOn_ && messageLines_ < 4) ||
                         (!shape_.framedRows && IsOsqlMessageHeader(text));
    if (!message) {
        messageGoesOn_ = false;
        return Emit(out, text, Kind::Row);
    }
    if (count && !rowForm) {
        inSet_ = false;
        lastWasOutside_ = false;
        return Emit(out, text, Kind::Count);
    }
    // A message's header is followed by the lines that say what it is.
    const bool header = IsOsqlMessageHeader(text) || UpperCase(Trim(text)).rfind("MSG ", 0) == 0;
    messageLines_ = header ? 0 : messageLines_ + 1;
    messageGoesOn_ = MessageGoesOnAfter(text, header);
    Emit(out, text, Kind::Message);
}

void ResultSetReader::Finish(std::vector<Line>& out) {
    if (osqlHolding_) DecideOsqlHeld(nullptr, false, out);
    if (holding_) {
        holding_ = false;
        ReleaseBlanks(blanks_, out);
        InSetLine(std::exchange(candidate_, std::string()), false, out);
    }
    ReleaseHeld(out);
    if (errorWord_) Emit(out, "ERROR:", Kind::Row);
    if (pageHeading_) {
        ReleaseBlanks(blanks_, out);
        Emit(out, heading_, Kind::Row);
    }
    if (blanks_ > 0) {
        ReleaseBlanks(blanks_ - 1, out);
        Emit(out, "", Kind::Blank);
    }
    errorWord_ = pageHeading_ = messageGoesOn_ = false;
    inSet_ = lastWasOutside_ = false;
    blanks_ = 0;
}

std::optional<std::vector<std::string>> CellsByUnderline(const std::string& row,
                                                         const std::string& underline,
                                                         const std::string& separator) {
    std::vector<size_t> widths;
    for (size_t from = 0;;) {
        const size_t at = separator.empty() ? std::string::npos : underline.find(separator, from);
        widths.push_back((at == std::string::npos ? underline.size() : at) - from);
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    if (widths.size() < 2) return std::vector<std::string>{row};
    std::vector<std::string> cells;
    size_t pos = 0;
    bool placed = true;
    for (size_t i = 0; i + 1 < widths.size() && placed; ++i) {
        placed = row.size() >= pos + widths[i] + separator.size() &&
                 row.compare(pos + widths[i], separator.size(), separator) == 0;
        if (!placed) break;
        cells.push_back(row.substr(pos, widths[i]));
        pos += widths[i] + separator.size();
    }
    if (placed) {
        cells.push_back(row.substr(pos));
        return cells;
    }
    cells.clear();
    for (size_t from = 0;;) {
        const size_t at = row.find(separator, from);
        cells.push_back(row.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    if (cells.size() == widths.size()) return cells;
    return std::nullopt;
}

bool SqlPlusLineJoiner::GoesOn(std::string_view line) const {
    if (line.size() != lineSize_ || line.back() == ' ' || line.back() == '\t') return false;
    // A column as wide as the line (a CLOB's) is underlined across all of it: the underline is no
    // value, and the line after it is the first row.
    const bool rule = line.front() == '-' && std::all_of(line.begin(), line.end(), [](char c) {
                          return c == '-' || std::ispunct(static_cast<unsigned char>(c));
                      });
    return !rule;
}

void SqlPlusLineJoiner::Add(const std::string& given, std::vector<std::string>& out) {
    std::string_view line = given;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (holding_) {
        if (line.empty()) {
            holding_ = false;
            out.push_back(std::move(held_));
            held_.clear();
            out.emplace_back();
            return;
        }
        held_ += line;
        // Only the last piece says whether the row goes on.
        if (GoesOn(line)) return;
        holding_ = false;
        out.push_back(std::move(held_));
        held_.clear();
        return;
    }
    if (GoesOn(line)) {
        held_ = line;
        holding_ = true;
        return;
    }
    out.emplace_back(line);
}

void SqlPlusLineJoiner::Finish(std::vector<std::string>& out) {
    if (!holding_) return;
    holding_ = false;
    out.push_back(std::move(held_));
    held_.clear();
}

std::vector<std::string> JoinSqlPlusLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    SqlPlusLineJoiner joiner;
    for (const std::string& line : lines) joiner.Add(line, out);
    joiner.Finish(out);
    return out;
}

bool SqlPlusOneValueOverLines(const std::string& underline, const std::string& separator,
                              const std::string& countLine, size_t lines) {
    return lines > 1 && !underline.empty() && Occurrences(underline, separator) == 0 &&
           RowCountOf(countLine) == "1";
}

StartMarkGate::Line StartMarkGate::Read(const std::string& line, bool error) {
    if (started_) return Line::Result;
    if (TrimRight(line) == mark_) {
        started_ = true;
        return Line::Framing;
    }
    return message_.Add(line, error) ? Line::FramingError : Line::Framing;
}

std::vector<std::string> ErrorMessages(const std::vector<std::string>& errorLines) {
    std::vector<std::string> messages;
    bool goesOn = false;
    for (const std::string& line : errorLines) {
        if (goesOn) {
            messages.back() += " " + Trim(line);
            // A server's header under a line that introduces it ("cannot connect to SYB1:") goes on
            // as a header does.
            goesOn = MessageGoesOnAfter(line, true);
        } else {
            messages.push_back(Trim(line));
            goesOn = MessageGoesOnAfter(line, true);
        }
    }
    return messages;
}

std::string FirstErrorMessage(const std::vector<std::string>& errorLines) {
    const std::vector<std::string> messages = ErrorMessages(errorLines);
    return messages.empty() ? std::string() : messages.front();
}

namespace {

std::string CutLine(const std::string& rawLine, const OutputFilter& filter) {
    std::string cut = rawLine;
    if (!cut.empty() && cut.back() == '\r') cut.pop_back();
    if (filter.trimTrailing) cut = TrimRight(cut);
    return cut;
}

// resultRowsOnly: the result sets' headings and rows, by ResultSetReader.
ClientOutput FilterResultSets(const std::vector<std::string>& raw, const OutputFilter& filter) {
    ClientOutput out;
    ErrorLineCollector errors;
    ResultSetReader::Shape shape;
    shape.separator = filter.separator;
    shape.framedRows = filter.framedRows;
    shape.sqlplus = filter.sqlplusSets;
    shape.errors = filter.errors;
    ResultSetReader reader(shape);
    StartMarkGate framing(filter.startMark);
    std::vector<ResultSetReader::Line> decided;
    // The last line decided outside a set, blank too: the heading where an underline follows it.
    std::optional<std::string> above;
    // sqlplus: the current set's underline and where its rows start, until its count.
    std::string underline;
    size_t setRows = 0;
    auto take = [&] {
        using Kind = ResultSetReader::Kind;
        for (ResultSetReader::Line& line : decided) {
            out.error = out.error || line.error;
            errors.Add(line.text, line.error, line.kind == Kind::Row);
            switch (line.kind) {
                case Kind::Underline:
                    out.headings.push_back(out.lines.size());
                    out.underlines.push_back(line.text);
                    out.lines.push_back(above.value_or(std::string()));
                    above.reset();
                    underline = line.text;
                    setRows = out.lines.size();
                    break;
                case Kind::Row:
                    out.lines.push_back(std::move(line.text));
                    above.reset();
                    break;
                case Kind::Message:
                case Kind::Blank:
                    above = line.inSet ? std::nullopt : std::optional<std::string>(line.text);
                    if (line.kind == Kind::Blank) above = std::string();
                    break;
                case Kind::Count:
                    above.reset();
                    if (filter.sqlplusSets &&
                        SqlPlusOneValueOverLines(underline, filter.separator, line.text,
                                                 out.lines.size() - setRows)) {
                        std::string value = std::move(out.lines[setRows]);
                        for (size_t i = setRows + 1; i < out.lines.size(); ++i)
                            value += "\n" + out.lines[i];
                        out.lines.resize(setRows);
                        out.lines.push_back(std::move(value));
                    }
                    underline.clear();
                    break;
            }
        }
        decided.clear();
    };
    for (const std::string& rawLine : raw) {
        const std::string line = CutLine(rawLine, filter);
        const bool framedRow = !filter.separator.empty() && StartsWith(line, filter.separator);
        if (!framing.Started()) {
            // What the framing printed is no result; an error there is shown as it came.
            const bool error = !framedRow && IsErrorLine(line, filter.errors);
            const StartMarkGate::Line at = framing.Read(line, error);
            if (at != StartMarkGate::Line::Result) {
                out.error = out.error || error;
                errors.Add(line, error, framedRow);
                if (at == StartMarkGate::Line::FramingError) out.lines.push_back(line);
                continue;
            }
        }
        reader.Read(StripFrame(line, filter), framedRow, decided);
        take();
    }
    reader.Finish(decided);
    take();
    if (!framing.Started()) {
        OutputFilter whole = filter;
        whole.startMark.clear();
        return FilterResultSets(raw, whole);
    }
    out.errorLines = std::move(errors.lines);
    return out;
}

}  // namespace

ClientOutput FilterClientOutput(const std::vector<std::string>& raw, const OutputFilter& filter) {
    if (filter.sqlplusWrapped) {
        OutputFilter joined = filter;
        joined.sqlplusWrapped = false;
        return FilterClientOutput(JoinSqlPlusLines(raw), joined);
    }
    if (filter.resultRowsOnly) return FilterResultSets(raw, filter);
    ClientOutput out;
    out.lines.reserve(raw.size());
    ErrorLineCollector errors;
    // serverMessagesOut: the lines of a server message still go on after its header.
    ServerMessageLines message;
    StartMarkGate framing(filter.startMark);
    std::string cut;
    for (const std::string& rawLine : raw) {
        // A copy only where the line changes before the tests.
        const bool changes = filter.trimTrailing || (!rawLine.empty() && rawLine.back() == '\r');
        if (changes) cut = CutLine(rawLine, filter);
        const std::string& line = changes ? cut : rawLine;
        bool framedRow = !filter.separator.empty() && StartsWith(line, filter.separator);
        const bool error = !framedRow && IsErrorLine(line, filter.errors);
        out.error = out.error || error;
        errors.Add(line, error, framedRow);
        // What the framing printed is no result; an error there is shown as it came.
        if (const StartMarkGate::Line at = framing.Read(line, error); at != StartMarkGate::Line::Result) {
            if (at == StartMarkGate::Line::FramingError) out.lines.push_back(line);
            continue;
        }
        if (filter.serverMessagesOut && message.Holds(line, framedRow)) continue;
        std::string stripped = StripFrame(line, filter);
        if (IsUnderline(line, stripped, filter)) {
            if (filter.dropHeadings && !out.lines.empty()) out.lines.pop_back();
            continue;
        }
        if (filter.dropRowCounts && IsRowCountLine(line)) continue;
        if (stripped.empty() || (filter.dropBlank && IsBlank(stripped))) continue;
        // The client frames every row and heading: a line without the frame is one of its messages.
        if (filter.framedRows && !framedRow) continue;
        out.lines.push_back(std::move(stripped));
    }
    if (!framing.Started()) {
        OutputFilter whole = filter;
        whole.startMark.clear();
        return FilterClientOutput(raw, whole);
    }
    out.errorLines = std::move(errors.lines);
    return out;
}

ClientOutput LoadClientOutput(const std::string& path, const OutputFilter& filter, bool growing) {
    std::string text;
    if (!FileExists(path) || !ReadFileText(path, text).ok()) return {};
    if (growing) {
        size_t end = text.find_last_of('\n');
        text.resize(end == std::string::npos ? 0 : end + 1);
    }
    ClientOutput out = FilterClientOutput(SplitTextLines(text), filter);
    out.found = true;
    return out;
}

ClientOutput ScanClientOutput(const std::string& scriptFile, const std::string& separator) {
    const std::string marker = scriptFile + ".done";
    DeleteFileIfExists(marker);
    ClientOutput out = LoadClientOutput(scriptFile + ".out", ScanFilter(separator));
    if (out.found) {
        DeleteFileIfExists(scriptFile);
        DeleteFileIfExists(marker);
        DeleteFileIfExists(scriptFile + ".out");
    }
    return out;
}

namespace {

// "EXP-00091", "ORA-01403": a word of the Oracle tools' error form, numbered, at the line's head.
bool OracleToolErrorWord(const std::string& upper) {
    for (const char* word : {"EXP-", "IMP-", "ORA-", "UDE-", "UDI-", "LRM-", "KUP-"})
        if (upper.rfind(word, 0) == 0) return upper.size() > 4 && IsDigit(upper[4]);
    return false;
}

// The Oracle tools' messages known to lose nothing: questionable statistics (EXP-00091), an object
// created with compilation warnings (IMP-00041, ORA-39082), an object already there that Data Pump
// does not recreate and that holds no rows (ORA-31684: tables have ORA-39151 to ORA-39153), a table
// already there that gets the dump's rows added (ORA-39152) or in place of its own (ORA-39153), as
// TABLE_EXISTS_ACTION asked, and encrypted columns written to the dump in clear (ORA-39173): every row
// is there, and the warning stays in the run's warnings for the DBA to see.
bool HarmlessOracleToolLine(const std::string& upper) {
    static const char* const kHarmless[] = {"EXP-00091", "IMP-00041", "ORA-31684", "ORA-39082",
                                            "ORA-39152", "ORA-39153", "ORA-39173"};
    for (const char* word : kHarmless) {
        const size_t n = std::strlen(word);
        if (upper.compare(0, n, word) == 0 && (upper.size() == n || !IsDigit(upper[n]))) return true;
    }
    return false;
}

bool OracleMessage(const std::string& upper, const char* number) {
    const size_t n = std::strlen(number);
    return upper.compare(0, n, number) == 0 && (upper.size() == n || !IsDigit(upper[n]));
}

// The statement imp prints under IMP-00015 ("following statement failed because the object already
// exists:"): whether it creates a table, whose rows imp then leaves out (IGNORE=N). A temporary
// table holds no rows to lose.
bool CreatesTable(const std::string& upper) {
    std::string t = upper;
    if (!t.empty() && t[0] == '"') t.erase(0, 1);
    if (t.rfind("CREATE ", 0) != 0) return false;
    const size_t table = t.find(" TABLE ");
    if (table == std::string::npos) return false;
    const std::string between = t.substr(6, table - 6);
    return between.find("TEMPORARY") == std::string::npos && between.find('"') == std::string::npos &&
           between.find('(') == std::string::npos;
}

// Data Pump's count of a table's rows: ". . imported "SCOTT"."EMP"  8.5 KB  9998 out of 10000 rows";
// true with the two numbers when the line ends so.
bool RowsOutOf(const std::string& upper, long long& done, long long& of) {
    if (upper.rfind(". . ", 0) != 0 || !EndsWith(upper, " ROWS")) return false;
    const size_t out = upper.rfind(" OUT OF ");
    if (out == std::string::npos) return false;
    const std::string total = Trim(upper.substr(out + 8, upper.size() - 5 - (out + 8)));
    size_t start = out;
    while (start > 0 && IsDigit(upper[start - 1])) --start;
    const std::string first = upper.substr(start, out - start);
    if (first.empty() || first.size() > 18 || total.empty() || total.size() > 18 ||
        total.find_first_not_of("0123456789") != std::string::npos)
        return false;
    done = std::stoll(first);
    of = std::stoll(total);
    return true;
}

// Data Pump's summary "Job ... completed with 3 error(s) at ...": the 3.
std::optional<long long> ReportedErrors(const std::string& upper) {
    const size_t at = upper.find(" COMPLETED WITH ");
    if (at == std::string::npos) return std::nullopt;
    size_t p = at + 16, digits = p;
    while (p < upper.size() && IsDigit(upper[p])) ++p;
    if (p == digits || p - digits > 18) return std::nullopt;
    return std::stoll(upper.substr(digits, p - digits));
}

// bcp's count: "12 rows copied." (ASE and SQL Server), "1 row copied.".
std::optional<long long> BcpRowsCopied(const std::string& upper) {
    size_t digits = 0;
    while (digits < upper.size() && IsDigit(upper[digits])) ++digits;
    if (digits == 0 || digits > 18) return std::nullopt;
    std::string rest = upper.substr(digits);
    if (!rest.empty() && rest.back() == '.') rest.pop_back();
    if (rest != " ROWS COPIED" && rest != " ROW COPIED") return std::nullopt;
    return std::stoll(upper.substr(0, digits));
}

// ASE bcp's own failure lines: "bcp copy in failed" (or out), "3 rows rejected by server" (any count
// but 0), and a server message of level 11 and up wherever its "Msg n, Level l" stands ("Server
// Message: SYB1 - Msg 1105, Level 17, State 4:").
bool AseBcpFailureLine(const std::string& upper) {
    if (upper.rfind("BCP COPY ", 0) == 0 && EndsWith(upper, "FAILED")) return true;
    for (const char* rejected : {" ROWS REJECTED BY SERVER", " ROW REJECTED BY SERVER"}) {
        const size_t at = upper.find(rejected);
        if (at != std::string::npos && at + std::strlen(rejected) == upper.size() &&
            upper.find_first_not_of("0123456789") == at)
            return upper.find_first_not_of('0') < at;
    }
    if (upper.rfind("SERVER MESSAGE:", 0) != 0) return false;
    const size_t msg = upper.find(" - MSG ");
    if (msg == std::string::npos) return false;
    const size_t level = upper.find("LEVEL ", msg);
    if (level == std::string::npos) return false;
    const size_t digits = level + 6, end = upper.find_first_not_of("0123456789", digits);
    if (end == digits) return false;
    const std::string number = upper.substr(digits, end == std::string::npos ? std::string::npos : end - digits);
    return number.size() > 2 || std::stoi(number) >= 11;
}

// SQL Server bcp's diagnostic: "SQLState = 22001, NativeError = 0"; its class (the first two
// characters), empty for another line.
std::string SqlStateClass(const std::string& upper) {
    if (upper.rfind("SQLSTATE = ", 0) != 0 || upper.size() < 16) return {};
    return upper.substr(11, 2);
}

}  // namespace

ToolJudge::ToolJudge(BulkTool tool, long long inputBytes, bool existingTablesKept)
    : tool_(tool), inputBytes_(inputBytes), existingTablesKept_(existingTablesKept) {}

ToolJudge::Kind ToolJudge::OracleErrorKind(const std::string& upper) const {
    if (HarmlessOracleToolLine(upper)) return Kind::Harmless;
    if (OracleMessage(upper, "IMP-00015")) return Kind::Pending;
    if (OracleMessage(upper, "ORA-39151") && existingTablesKept_) return Kind::Harmless;
    return Kind::Fails;
}

void ToolJudge::Decide(size_t at, Kind kind) {
    lineKinds_[at] = kind;
    if (kind == Kind::Harmless) ++harmless_;
    if (kind == Kind::Fails && !failAt_) failAt_ = at;
}

bool ToolJudge::Add(const std::string& raw) {
    const std::string line = Trim(raw);
    const std::string upper = UpperCase(line);
    bool error = false;
    bool summarised = false;
    if (tool_ == BulkTool::Bcp) {
        if (const std::optional<long long> rows = BcpRowsCopied(upper)) {
            rowsCopied_ = rows;
            summarised = true;
        }
        const std::string state = SqlStateClass(upper);
        if (!state.empty()) {
            // A SQLState of class 01 is a warning, its text on the "Warning = " line after it.
            error = state != "01";
        } else if (upper.rfind("WARNING = ", 0) == 0) {
            warnings_.push_back(line);
        } else if (upper.rfind("ERROR = ", 0) == 0) {
            error = true;
            // The line that says why the SQLState before it failed the copy.
            if (sqlStatePair_ && reasonIsState_) reason_ = line;
        } else {
            error = AseBcpFailureLine(upper) || IsClientOwnErrorLine(line) ||
                    IsErrorLine(line, {{{"MSG ", "LEVEL ", "STATE "}, true, ErrorRule::At::Head, 11},
                                       {{"CT-LIBRARY"}, true, ErrorRule::At::Head},
                                       {{"DB-LIBRARY"}, true, ErrorRule::At::Head}});
        }
        sqlStatePair_ = error && !state.empty();
    } else {
        const bool export_ = tool_ == BulkTool::Export;
        const std::string classic = export_ ? "EXPORT TERMINATED" : "IMPORT TERMINATED";
        // "Export terminated successfully with warnings.", "EXP-00000: Export terminated unsuccessfully".
        if (upper.rfind(classic, 0) == 0 || (OracleToolErrorWord(upper) && Contains(upper, ": " + classic))) {
            summary_ = Contains(upper, "UNSUCCESSFULLY")      ? Summary::Failed
                       : Contains(upper, "WITHOUT WARNINGS") ? Summary::Clean
                       : Contains(upper, "WITH WARNINGS")    ? Summary::Warned
                                                             : Summary::Clean;
            if (summary_ == Summary::Failed && reason_.empty()) reason_ = line;
            summarised = true;
        } else if (upper.rfind("JOB \"", 0) == 0 && (Contains(upper, " SUCCESSFULLY COMPLETED") ||
                                                      Contains(upper, " COMPLETED WITH ") ||
                                                      Contains(upper, " STOPPED DUE TO FATAL ERROR"))) {
            // Data Pump's last line: a job it completed with errors got through if they lose nothing.
            dataPumpCompleted_ = Contains(upper, " COMPLETED WITH ");
            if (dataPumpCompleted_) reportedErrors_ = ReportedErrors(upper);
            summary_ = Contains(upper, " SUCCESSFULLY COMPLETED") ? Summary::Clean
                       : dataPumpCompleted_                       ? Summary::Warned
                                                                  : Summary::Failed;
            if (summary_ == Summary::Failed && reason_.empty()) reason_ = line;
            summarised = true;
        }
        error = !summarised && OracleToolErrorWord(upper);
        long long done = 0, of = 0;
        if (rowsLeftOut_.empty() &&
            ((RowsOutOf(upper, done, of) && done < of) || Contains(upper, " ROWS ROLLED BACK")))
            rowsLeftOut_ = line;
    }
    // The summary ends whatever message stood above it.
    if (summarised) {
        collector_ = ErrorLineCollector{};
        if (pendingAt_) Decide(*std::exchange(pendingAt_, std::nullopt), Kind::Fails);
        return false;
    }
    if (error && reason_.empty()) {
        reason_ = line;
        reasonIsState_ = sqlStatePair_;
    } else if (error && !sqlStatePair_) {
        reasonIsState_ = false;
    }
    // The line after IMP-00015 is its statement: over a table, that table's rows were left out.
    const bool statement = pendingAt_.has_value();
    const bool created = statement && upper.rfind("\"CREATE ", 0) == 0;
    if (!collector_.Add(raw, error)) {
        if (statement) Decide(*std::exchange(pendingAt_, std::nullopt), Kind::Fails);
        return false;
    }
    errorLines_.push_back(raw);
    lineKinds_.push_back(Kind::Fails);
    const size_t at = errorLines_.size() - 1;
    if (statement) {
        const size_t head = *std::exchange(pendingAt_, std::nullopt);
        messageKind_ =
            created && (!CreatesTable(upper) || existingTablesKept_) ? Kind::Harmless : Kind::Fails;
        Decide(head, messageKind_);
    }
    if (tool_ == BulkTool::Bcp) return true;
    // A message's lines are judged as its first.
    const Kind kind = error ? OracleErrorKind(upper) : messageKind_;
    messageKind_ = kind;
    if (kind == Kind::Pending)
        pendingAt_ = at;
    else if (error)
        Decide(at, kind);
    else
        lineKinds_[at] = kind;
    return true;
}

void ToolJudge::AddLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Add(line);
}

ToolVerdict ToolJudge::End(int exitCode, int signal) const {
    ToolVerdict v;
    const auto fail = [&](const std::string& why) {
        v.failed = true;
        v.errors = errorLines_;
        v.reason = reason_.empty() ? why : reason_;
        return v;
    };
    // A failure that `why` says, whatever error lines came before.
    const auto failBecause = [&](const std::string& why) {
        fail(why);
        v.reason = why;
        return v;
    };
    if (signal != 0) return fail("ended by signal " + std::to_string(signal));
    const bool completedWithErrors = exitCode == kDataPumpCompletedWithErrors && tool_ != BulkTool::Bcp &&
                                     dataPumpCompleted_ && summary_ == Summary::Warned;
    if (exitCode != 0 && !completedWithErrors) return fail("ended with exit code " + std::to_string(exitCode));
    if (tool_ == BulkTool::Bcp) {
        if (!errorLines_.empty()) return fail(reason_);
        if (!rowsCopied_) return fail("bcp ended without its count of rows copied");
        if (*rowsCopied_ == 0 && inputBytes_ > 0)
            return fail("0 rows copied from a data file of " + std::to_string(inputBytes_) + " bytes");
    } else {
        if (summary_ == Summary::Failed) return fail(reason_);
        // A line not known to lose nothing: the dump or the import is not known to be whole,
        // however the tool summed it up. IMP-00015 last of all says nothing of what was there.
        std::optional<size_t> failAt = failAt_;
        if (pendingAt_) failAt = failAt ? std::min(*failAt, *pendingAt_) : *pendingAt_;
        if (failAt) {
            failBecause(
                FirstErrorMessage({errorLines_.begin() + static_cast<long>(*failAt), errorLines_.end()}));
            // The lines that fail it; the harmless ones are no part of why.
            v.errors.clear();
            for (size_t i = 0; i < errorLines_.size(); ++i)
                if (lineKinds_[i] != Kind::Harmless) v.errors.push_back(errorLines_[i]);
            return v;
        }
        if (!rowsLeftOut_.empty()) return failBecause(rowsLeftOut_);
        if (summary_ == Summary::None)
            return failBecause(
                "the tool ended without its summary line: the run is not known to have got through");
        if (summary_ == Summary::Warned && harmless_ == 0)
            return failBecause("the tool reports errors or warnings that its log does not show");
        if (reportedErrors_ && *reportedErrors_ > static_cast<long long>(harmless_))
            return failBecause("the job reports " + std::to_string(*reportedErrors_) +
                               " error(s), of which its log shows " + std::to_string(harmless_) +
                               " known to lose nothing");
    }
    // What a run that got through said on the way, each message once.
    std::vector<std::string> said = ErrorMessages(errorLines_);
    said.insert(said.end(), warnings_.begin(), warnings_.end());
    for (const std::string& w : said)
        if (std::find(v.warnings.begin(), v.warnings.end(), w) == v.warnings.end()) v.warnings.push_back(w);
    return v;
}

ToolVerdict JudgeToolRun(BulkTool tool, const std::vector<std::string>& lines, int exitCode, int signal,
                         long long inputBytes, bool existingTablesKept) {
    ToolJudge judge(tool, inputBytes, existingTablesKept);
    judge.AddLines(lines);
    return judge.End(exitCode, signal);
}
