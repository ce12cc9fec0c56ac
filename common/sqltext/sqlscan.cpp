#include "common/sqltext/sqlscan.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

SqlDialect SqlDialectOf(const std::string& typeCode) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA") return SqlDialect::Oracle;
    if (type == "SYB" || type == "SQL" || type == "REP") return SqlDialect::TransactSql;
    return SqlDialect::Standard;
}

namespace {

enum class State { Code, LineComment, BlockComment, Single, Double, Bracket, QQuote, Dollar };

bool IdentChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#';
}

char QQuoteClose(char open) {
    switch (open) {
        case '[': return ']';
        case '{': return '}';
        case '<': return '>';
        case '(': return ')';
        default: return open;
    }
}

class Scanner {
  public:
    explicit Scanner(SqlDialect dialect) : dialect_(dialect) {}

    // Where set, each Line adds the positions of the quotes that open and close a "..." span.
    std::vector<size_t>* doubleQuotes = nullptr;

    ScannedLine Line(const std::string& text) {
        ScannedLine out;
        out.text = text;
        out.code = text;
        out.startsInCode = state_ == State::Code;
        const size_t n = text.size();
        auto at = [&](size_t i) { return i < n ? text[i] : '\0'; };
        // Comments read as blanks, literals and quoted identifiers (their quotes too) as "_".
        auto blank = [&](size_t from, size_t count) {
            const char fill =
                state_ == State::LineComment || state_ == State::BlockComment ? ' ' : '_';
            for (size_t k = from; k < from + count && k < n; ++k) out.code[k] = fill;
        };
        for (size_t i = 0; i < n; ++i) {
            const char c = text[i];
            switch (state_) {
                case State::Code:
                    if (c == '-' && at(i + 1) == '-') {
                        state_ = State::LineComment;
                        blank(i, n - i);
                        i = n;
                    } else if (c == '/' && at(i + 1) == '*') {
                        state_ = State::BlockComment;
                        depth_ = 1;
                        blank(i, 2);
                        ++i;
                    } else if (c == '\'') {
                        backslash_ = false;
                        if (dialect_ == SqlDialect::Oracle && QPrefix(text, i) && i + 1 < n) {
                            state_ = State::QQuote;
                            close_ = QQuoteClose(text[i + 1]);
                            blank(i, 2);
                            ++i;
                        } else {
                            backslash_ = dialect_ == SqlDialect::Standard && EPrefix(text, i);
                            state_ = State::Single;
                            blank(i, 1);
                        }
                    } else if (c == '"') {
                        state_ = State::Double;
                        if (doubleQuotes) doubleQuotes->push_back(i);
                        blank(i, 1);
                    } else if (c == '[' && dialect_ == SqlDialect::TransactSql) {
                        state_ = State::Bracket;
                        blank(i, 1);
                    } else if (c == '$' && dialect_ == SqlDialect::Standard && (i == 0 || !IdentChar(text[i - 1]))) {
                        size_t j = i + 1;
                        if (j < n && !std::isdigit(static_cast<unsigned char>(text[j])))
                            while (j < n && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                                ++j;
                        if (j < n && text[j] == '$') {
                            tag_ = text.substr(i, j - i + 1);
                            state_ = State::Dollar;
                            blank(i, j - i + 1);
                            i = j;
                        }
                    }
                    break;
                case State::LineComment:
                    blank(i, n - i);
                    i = n;
                    break;
                case State::BlockComment:
                    blank(i, 1);
                    if (c == '*' && at(i + 1) == '/') {
                        blank(i + 1, 1);
                        ++i;
                        if (--depth_ == 0) state_ = State::Code;
                    } else if (c == '/' && at(i + 1) == '*' && dialect_ != SqlDialect::Oracle) {
                        blank(i + 1, 1);
                        ++i;
                        ++depth_;
                    }
                    break;
                case State::Single:
                case State::Double:
                case State::Bracket: {
                    blank(i, 1);
                    const char end = state_ == State::Single ? '\'' : state_ == State::Double ? '"' : ']';
                    if (backslash_ && state_ == State::Single && c == '\\') {
                        blank(i + 1, 1);
                        ++i;
                    } else if (c == end) {
                        // A doubled closing character stands for itself.
                        if (at(i + 1) == end) {
                            blank(i + 1, 1);
                            ++i;
                        } else {
                            if (state_ == State::Double && doubleQuotes) doubleQuotes->push_back(i);
                            state_ = State::Code;
                        }
                    }
                    break;
                }
                case State::QQuote:
                    blank(i, 1);
                    if (c == close_ && at(i + 1) == '\'') {
                        blank(i + 1, 1);
                        ++i;
                        state_ = State::Code;
                    }
                    break;
                case State::Dollar:
                    if (text.compare(i, tag_.size(), tag_) == 0) {
                        blank(i, tag_.size());
                        i += tag_.size() - 1;
                        state_ = State::Code;
                    } else {
                        blank(i, 1);
                    }
                    break;
            }
        }
        if (state_ == State::LineComment) state_ = State::Code;
        out.endsInCode = state_ == State::Code;
        return out;
    }

  private:
    // q'X...X' (or nq'...'): the q starts a word.
    static bool QPrefix(const std::string& text, size_t quote) {
        if (quote == 0 || (text[quote - 1] != 'q' && text[quote - 1] != 'Q')) return false;
        size_t word = quote - 1;
        if (word > 0 && (text[word - 1] == 'n' || text[word - 1] == 'N')) --word;
        return word == 0 || !IdentChar(text[word - 1]);
    }
    // E'...': the E alone before the quote.
    static bool EPrefix(const std::string& text, size_t quote) {
        if (quote == 0 || (text[quote - 1] != 'e' && text[quote - 1] != 'E')) return false;
        return quote == 1 || !IdentChar(text[quote - 2]);
    }

    SqlDialect dialect_;
    State state_ = State::Code;
    int depth_ = 0;
    bool backslash_ = false;
    char close_ = '\0';
    std::string tag_;
};

}  // namespace

namespace {
std::vector<ScannedLine> ScanSqlPlusScript(const std::vector<std::string>& lines);
}  // namespace

std::vector<ScannedLine> ScanScript(const std::vector<std::string>& lines, SqlDialect dialect) {
    if (dialect == SqlDialect::Oracle) return ScanSqlPlusScript(lines);
    Scanner scanner(dialect);
    std::vector<ScannedLine> out;
    out.reserve(lines.size());
    for (const std::string& line : lines) out.push_back(scanner.Line(line));
    return out;
}

std::vector<std::string> DoubleQuotedStringsAsSingle(const std::vector<std::string>& lines,
                                                     const std::vector<std::string>& names) {
    Scanner scanner(SqlDialect::TransactSql);
    std::vector<size_t> quotes;
    scanner.doubleQuotes = &quotes;
    std::vector<std::vector<size_t>> marks;
    marks.reserve(lines.size());
    for (const std::string& text : lines) {
        quotes.clear();
        scanner.Line(text);
        marks.push_back(quotes);
    }
    // One text was created under one setting: its spans are all names (each names a column exactly)
    // or all strings. A span may run across lines, so every span is read whole before the first
    // quote is written. One left open at the end is a string.
    bool allNames = !names.empty();
    bool anySpan = false;
    {
        bool inside = false;
        std::string span;
        const auto isName = [&](const std::string& name) { return name == span; };
        for (size_t l = 0; l < lines.size(); ++l) {
            const std::string& text = lines[l];
            size_t next = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                if (next < marks[l].size() && marks[l][next] == i) {
                    if (inside) {
                        anySpan = true;
                        allNames = allNames && std::any_of(names.begin(), names.end(), isName);
                    }
                    span.clear();
                    inside = !inside;
                    ++next;
                } else if (inside) {
                    span += text[i];
                    if (text[i] == '"') ++i;  // a doubled quote inside the span: one character
                }
            }
            if (inside) span += '\n';
        }
        if (inside) allNames = false;
    }
    const bool keepAll = anySpan && allNames;
    std::vector<std::string> out;
    out.reserve(lines.size());
    bool inside = false;        // a "..." span runs on from an earlier line
    const bool keep = keepAll;  // the text's spans name its columns: written as they stand
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string& text = lines[l];
        std::string line;
        line.reserve(text.size() + 2);
        size_t next = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (next < marks[l].size() && marks[l][next] == i) {
                line += keep ? '"' : '\'';
                inside = !inside;
                ++next;
            } else if (inside && !keep && text[i] == '"') {
                // The scanner passed a doubled quote inside the span: one character.
                line += '"';
                ++i;
            } else if (inside && !keep && text[i] == '\'') {
                line += "''";
            } else {
                line += text[i];
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

bool IsSlashLine(const ScannedLine& line) { return line.startsInCode && Trim(line.text) == "/"; }

namespace {

// "go" or "go N" in a line's code: comments are blanks there, so only they may follow.
int GoCodeCount(const std::string& code) {
    const std::string t = LowerCase(Trim(code));
    if (t == "go") return 1;
    if (t.size() < 4 || t.compare(0, 2, "go") != 0 || static_cast<unsigned char>(t[2]) > ' ') return 0;
    const std::string digits = Trim(t.substr(2));
    if (digits.empty() || digits.size() > 10) return 0;
    long long n = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= INT_MAX ? static_cast<int>(n) : 0;
}

}  // namespace

int GoLineCount(const ScannedLine& line) {
    // A block comment still open at the line's end makes the next lines part of the batch.
    return line.startsInCode && line.endsInCode ? GoCodeCount(line.code) : 0;
}

int GoTextCount(const std::string& text) {
    // Comments are written alike in every dialect.
    return GoLineCount(ScanScript({text}, SqlDialect::TransactSql).front());
}

std::vector<ScriptBatch> SplitBatches(const std::vector<std::string>& lines, SqlDialect dialect) {
    std::vector<ScriptBatch> out;
    ScriptBatch current;
    int at = 0;
    auto close = [&](int count, int next) {
        bool blank = true;
        for (const std::string& l : current.lines) blank = blank && Trim(l).empty();
        current.count = count;
        if (!blank) out.push_back(std::move(current));
        current = ScriptBatch{};
        current.firstLine = next;
    };
    for (const ScannedLine& line : ScanScript(lines, dialect)) {
        ++at;
        if (const int count = GoLineCount(line)) {
            close(count, at);
            continue;
        }
        current.lines.push_back(line.text);
    }
    close(1, at);
    return out;
}

namespace {

// The end of a PL/SQL label "<<name>>" that starts at `at`, or npos when none starts there.
size_t LabelEnd(const std::string& code, size_t at) {
    if (code.compare(at, 2, "<<") != 0) return std::string::npos;
    const size_t close = code.find(">>", at + 2);
    if (close == std::string::npos) return std::string::npos;
    bool name = false;
    for (size_t i = at + 2; i < close; ++i) {
        if (IdentChar(code[i])) {
            name = true;
        } else if (code[i] != ' ' && code[i] != '\t') {
            return std::string::npos;
        }
    }
    return name ? close + 2 : std::string::npos;
}

// The first words of a statement's code from line `first` on, in lower case, up to the first
// character that is neither blank nor part of a word. Labels ahead of the first word ("<<purge>>")
// are passed over.
std::vector<std::string> FirstWords(const std::vector<ScannedLine>& lines, size_t first, size_t most) {
    std::vector<std::string> words;
    for (size_t l = first; l < lines.size() && words.size() < most; ++l) {
        const std::string& code = lines[l].code;
        size_t i = 0;
        while (i < code.size() && words.size() < most) {
            const unsigned char c = static_cast<unsigned char>(code[i]);
            if (c <= ' ') {
                ++i;
            } else if (const size_t label = words.empty() ? LabelEnd(code, i) : std::string::npos;
                       label != std::string::npos) {
                i = label;
            } else if (IdentChar(code[i])) {
                size_t end = i;
                while (end < code.size() && IdentChar(code[end])) ++end;
                words.push_back(LowerCase(code.substr(i, end - i)));
                i = end;
            } else {
                return words;
            }
        }
    }
    return words;
}

// A line that carries nothing of a statement of its own: no code (only blanks or comments), or a
// lone ";", "/" or go line. Asked only ahead of a statement, where no literal can be open.
bool IsFiller(const ScannedLine& line) {
    const std::string t = Trim(line.code);
    return t.empty() || t == ";" || t == "/" || GoLineCount(line) > 0;
}

// sqlplus ends a plain statement at a line whose last character is ";", in a line comment too
// ("-- and job = 'CLERK';"), and not where anything follows the ";" ("; -- done"). A line that ends
// inside a literal or block comment is left to the guard, which refuses it.
bool EndsSqlPlusStatement(const ScannedLine& line) {
    const size_t at = line.text.find_last_not_of(" \t\r\n\f\v");
    return line.endsInCode && at != std::string::npos && line.text[at] == ';';
}

// A ";" that ends the line's code with a comment after it: sqlplus does not end the statement there.
bool SemicolonBeforeComment(const ScannedLine& line) {
    const size_t at = line.code.find_last_not_of(" \t\r\n\f\v");
    return line.endsInCode && at != std::string::npos && line.code[at] == ';' && !EndsSqlPlusStatement(line);
}

}  // namespace

bool PlsqlUnitAt(const std::vector<ScannedLine>& lines, size_t first) {
    const std::vector<std::string> w = FirstWords(lines, first, 8);
    auto at = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
    if (at(0) == "declare" || at(0) == "begin") return true;
    // A query with functions or procedures of its own holds their ";" and ends at its "/" line too.
    if (at(0) == "with") return at(1) == "function" || at(1) == "procedure";
    if (at(0) != "create") return false;
    size_t i = 1;
    if (at(i) == "or" && at(i + 1) == "replace") i += 2;
    if (at(i) == "editionable" || at(i) == "noneditionable") ++i;
    bool javaOnly = false;
    if (at(i) == "and" && (at(i + 1) == "resolve" || at(i + 1) == "compile")) {
        i += 2;
        javaOnly = true;
    }
    if (at(i) == "noforce") {
        ++i;
        javaOnly = true;
    }
    if (at(i) == "java") return true;
    if (javaOnly) return false;
    static const char* const kinds[] = {"procedure", "function", "package", "trigger", "type", "library"};
    for (const char* kind : kinds)
        if (at(i) == kind) return true;
    return false;
}

std::string SqlPlusCommandAt(const ScannedLine& line) {
    if (!line.startsInCode) return {};
    const std::string& code = line.code;
    const size_t at = code.find_first_not_of(" \t");
    if (at == std::string::npos) return {};
    if (code[at] == '@') return "@";
    if (code[at] == '!' || code[at] == '$') return "!";
    size_t end = at;
    while (end < code.size() && IdentChar(code[end])) ++end;
    const std::string word = LowerCase(code.substr(at, end - at));
    if (word.empty()) return {};
    // Each command with the fewest letters sqlplus takes for it.
    struct Command {
        const char* name;
        size_t least;
    };
    static constexpr Command kCommands[] = {
        {"accept", 3},   {"append", 1},    {"archive", 7},  {"attribute", 4}, {"break", 3},    {"btitle", 3},
        {"change", 1},   {"clear", 2},     {"column", 3},   {"compute", 4},   {"connect", 4},  {"copy", 4},
        {"define", 3},   {"del", 3},       {"describe", 4}, {"disconnect", 4}, {"edit", 2},    {"execute", 4},
        {"exit", 4},     {"get", 3},       {"help", 4},     {"host", 2},      {"input", 1},    {"list", 1},
        {"password", 4}, {"pause", 3},     {"print", 3},    {"prompt", 3},    {"quit", 4},     {"recover", 3},
        {"remark", 3},   {"repfooter", 4}, {"repheader", 4}, {"run", 1},      {"save", 3},     {"set", 3},
        {"show", 3},     {"shutdown", 4},  {"spool", 3},    {"start", 3},     {"startup", 7},  {"store", 3},
        {"timing", 4},   {"ttitle", 3},    {"undefine", 5}, {"variable", 3},  {"whenever", 8},
    };
    for (const Command& c : kCommands) {
        const std::string name = c.name;
        if (word.size() < c.least || word.size() > name.size() || name.compare(0, word.size(), word) != 0)
            continue;
        if (name == "set") {
            size_t next = code.find_first_not_of(" \t", end);
            size_t nextEnd = next;
            while (nextEnd < code.size() && IdentChar(code[nextEnd])) ++nextEnd;
            const std::string second =
                next == std::string::npos ? "" : LowerCase(code.substr(next, nextEnd - next));
            if (second == "transaction" || second == "role" || second == "constraint" ||
                second == "constraints")
                return {};
        }
        return name;
    }
    return {};
}

std::vector<OracleStatement> OracleStatements(const std::vector<ScannedLine>& lines) {
    std::vector<OracleStatement> out;
    OracleStatement current;
    bool started = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ScannedLine& line = lines[i];
        if (!started && !IsFiller(line)) {
            if (std::string command = SqlPlusCommandAt(line); !command.empty()) {
                // sqlplus runs its own command at the line's end, or where a line not ending in "-"
                // ends the lines the command's "-" carries on to.
                size_t end = i + 1;
                while (end < lines.size() && !Trim(lines[end - 1].text).empty() &&
                       Trim(lines[end - 1].text).back() == '-')
                    ++end;
                out.push_back({i, end, false, false, false, std::move(command)});
                i = end - 1;
                continue;
            }
            started = true;
            current.first = i;
            current.unit = PlsqlUnitAt(lines, i);
        }
        const bool slash = IsSlashLine(line);
        if (slash || (started && !current.unit && EndsSqlPlusStatement(line))) {
            if (started) {
                current.end = i + 1;
                current.closed = slash;
                out.push_back(current);
            }
            current = OracleStatement{};
            started = false;
        }
    }
    if (started) {
        current.end = lines.size();
        current.open = true;
        out.push_back(current);
    }
    return out;
}

namespace {

// The lines of sqlplus's own command that starts at `first`: its "-" ends carry it on.
size_t CommandEnd(const std::vector<std::string>& lines, size_t first) {
    size_t end = first + 1;
    while (end < lines.size() && !Trim(lines[end - 1]).empty() && Trim(lines[end - 1]).back() == '-') ++end;
    return end;
}

// sqlplus reads a command line itself: its quotes open nothing past the line. The text of a prompt
// or a remark is no code at all ("prompt Creating the user's tables").
ScannedLine CommandLine(const std::string& text, const std::string& command, bool first) {
    ScannedLine out = Scanner(SqlDialect::Oracle).Line(text);
    out.startsInCode = out.endsInCode = true;
    if (command == "prompt" || command == "remark") {
        const size_t word = first ? text.find_first_not_of(" \t") : 0;
        size_t end = word == std::string::npos ? text.size() : word;
        while (first && end < text.size() && IdentChar(text[end])) ++end;
        for (size_t k = end; k < out.code.size(); ++k) out.code[k] = ' ';
    }
    return out;
}

// Counts the first words of a statement line by line: done once a character ends them, or once
// there are as many as PlsqlUnitAt reads.
struct FirstWordCount {
    size_t words = 0;
    bool done = false;
    void Add(const ScannedLine& line) {
        bool inWord = false;
        for (char c : line.code) {
            if (IdentChar(c)) {
                if (!inWord) ++words;
                inWord = true;
                continue;
            }
            inWord = false;
            if (static_cast<unsigned char>(c) > ' ' && c != '<' && c != '>') done = true;
        }
        done = done || words >= 8;
    }
};

// A script as sqlplus reads it: at a statement's boundary a line of sqlplus's own command is read as
// that command, whatever quotes it holds; inside a statement every line is SQL or PL/SQL. The
// boundaries are OracleStatements' own.
std::vector<ScannedLine> ScanSqlPlusScript(const std::vector<std::string>& lines) {
    Scanner scanner(SqlDialect::Oracle);
    std::vector<ScannedLine> out;
    out.reserve(lines.size());
    bool started = false, unit = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!started) {
            Scanner probe = scanner;
            const ScannedLine line = probe.Line(lines[i]);
            if (IsFiller(line)) {
                scanner = probe;
                out.push_back(line);
                continue;
            }
            if (const std::string command = SqlPlusCommandAt(line); !command.empty()) {
                const size_t end = CommandEnd(lines, i);
                for (size_t k = i; k < end; ++k) out.push_back(CommandLine(lines[k], command, k == i));
                i = end - 1;
                continue;
            }
            // A PL/SQL unit holds ";" inside: its first words, across lines, tell.
            std::vector<ScannedLine> ahead;
            Scanner look = scanner;
            FirstWordCount count;
            for (size_t k = i; k < lines.size() && !count.done; ++k) {
                ahead.push_back(look.Line(lines[k]));
                count.Add(ahead.back());
            }
            started = true;
            unit = PlsqlUnitAt(ahead, 0);
        }
        out.push_back(scanner.Line(lines[i]));
        const ScannedLine& line = out.back();
        if (IsSlashLine(line) || (!unit && EndsSqlPlusStatement(line))) started = false;
    }
    return out;
}

bool EndsInSemicolon(const std::string& line) {
    const std::string t = TrimRight(line);
    return !t.empty() && t.back() == ';';
}

// A name or line as a message shows it: its line breaks as "\\n", so the message stays one line.
std::string Shown(const std::string& text) { return LineComment(text, ""); }

}  // namespace

SqlPlusLine SqlPlusReadsLine(const std::string& line, bool unit, bool blankEnds) {
    const std::string t = Trim(line);
    if (t.empty()) return blankEnds && !unit ? SqlPlusLine::EndsStatement : SqlPlusLine::Text;
    if (t == "/" || t == ".") return SqlPlusLine::EndsStatement;
    if (t[0] == '#') return SqlPlusLine::Command;
    if (!unit && EndsInSemicolon(line)) return SqlPlusLine::EndsAtSemicolon;
    return SqlPlusLine::Text;
}

SqlPlusTextStop SqlPlusTextEnd(const std::vector<std::string>& lines, const SqlPlusText& how) {
    // A text kept as one value may still hold breaks that sqlplus splits at (CR LF, LF or CR).
    std::vector<std::string> split;
    for (const std::string& line : lines) {
        split.emplace_back();
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\r' && line[i] != '\n') {
                split.back() += line[i];
                continue;
            }
            if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') ++i;
            split.emplace_back();
        }
    }
    size_t lastFilled = 0;  // the last line holding more than blanks
    for (size_t i = 0; i < split.size(); ++i)
        if (!Trim(split[i]).empty()) lastFilled = i;
    for (size_t i = 0; i < split.size(); ++i) {
        const bool last = i + 1 == split.size();
        // The statement's rest follows the last line: a blank one there is no line of its own.
        if (!how.lastEndsLine && last && i > 0 && Trim(split[i]).empty()) continue;
        SqlPlusTextStop stop{i, SqlPlusReadsLine(split[i], how.unit, how.blankEnds), split[i]};
        // A first line that the statement's text comes before starts no line: only its end counts.
        if (i == 0 && !how.firstStartsLine && stop.read != SqlPlusLine::EndsAtSemicolon) continue;
        if (stop.read == SqlPlusLine::Text) continue;
        // A ";" ends nothing on a last line that the statement's rest follows, and where a text's
        // lines end the statement whole, it ends it where it would have ended anyway.
        if (stop.read == SqlPlusLine::EndsAtSemicolon && (how.lastEndsLine ? i >= lastFilled : last))
            continue;
        return stop;
    }
    return {};
}

std::string SqlPlusTextStop::Why() const {
    switch (read) {
        case SqlPlusLine::EndsStatement:
            return "is one where sqlplus would end the statement and read the rest as statements and "
                   "commands of their own";
        case SqlPlusLine::EndsAtSemicolon:
            return "ends in \";\", where sqlplus would end the statement and run the rest as statements "
                   "and commands of their own";
        case SqlPlusLine::Command:
            return "is one sqlplus would run as a command of its own";
        case SqlPlusLine::Text:
            break;
    }
    return {};
}

bool ClientReadsAsCommand(SqlDialect dialect, const std::string& line) {
    if (dialect == SqlDialect::Oracle) {
        const SqlPlusLine read = SqlPlusReadsLine(line, false, true);
        return read == SqlPlusLine::EndsStatement || read == SqlPlusLine::Command;
    }
    if (dialect != SqlDialect::TransactSql) return false;
    const std::string t = LowerCase(Trim(line));
    if (GoTextCount(t) > 0 || t.rfind("!!", 0) == 0 || (!t.empty() && t[0] == ':')) return true;
    size_t end = 0;
    while (end < t.size() && std::isalpha(static_cast<unsigned char>(t[end]))) ++end;
    const std::string word = t.substr(0, end);
    const bool alone = end == t.size() || t[end] == ' ' || t[end] == '\t' || t[end] == '(';
    return alone && (word == "go" || word == "reset" || word == "quit" || word == "exit" || word == "vi" ||
                     word == "ed" || word == "edit");
}

Status CheckClientScriptName(const std::string& typeCode, const std::string& name) {
    const SqlDialect dialect = SqlDialectOf(typeCode);
    const auto command = [&](const std::string& line) {
        return Status::Error(
            "\"" + name + "\" holds a line that isql, osql or sqlplus reads as a command of its own (\"" +
            Trim(line) + "\"), which would run the rest as a statement of its own: refused.");
    };
    if (dialect == SqlDialect::Oracle) {
        // Unknown scripts may read blank lines as ends; the name stands in a plain statement.
        const SqlPlusTextStop stop = SqlPlusTextEnd({name}, {false, true, false, false});
        if (stop.read == SqlPlusLine::EndsAtSemicolon)
            return Status::Error("\"" + name + "\" holds a line ending in \";\" (\"" + Trim(stop.text) +
                                 "\"), where sqlplus would end the statement and run the rest as "
                                 "statements and commands of their own: refused.");
        if (stop) return command(stop.text);
        return Status::Ok();
    }
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\r' || name[i] == '\n') {
            if (name[i] == '\r' && i + 1 < name.size() && name[i + 1] == '\n') ++i;
            parts.emplace_back();
        } else {
            parts.back() += name[i];
        }
    }
    // The first part follows the statement's text on its line. Every later one starts a line, the last
    // too: what follows it on that line (a closing quote, the statement's rest) does not make a "go"
    // or "!!" at its start any less a command.
    for (size_t k = 1; k < parts.size(); ++k) {
        const bool last = k + 1 == parts.size();
        // A name ending in a line break leaves the statement's rest alone on the next line.
        if (last && Trim(parts[k]).empty()) continue;
        if (ClientReadsAsCommand(dialect, parts[k])) return command(parts[k]);
    }
    return Status::Ok();
}

Status CheckComposedLines(const std::string& typeCode, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.find_first_of("\r\n") != std::string::npos)
            if (Status st = CheckClientScriptName(typeCode, line); !st) return st;
    return Status::Ok();
}

Status CheckClientScript(SqlDialect dialect, const std::vector<std::string>& lines) {
    if (dialect == SqlDialect::Standard) return Status::Ok();
    const std::vector<ScannedLine> scanned = ScanScript(lines, dialect);
    const bool oracle = dialect == SqlDialect::Oracle;
    // sqlplus ends a statement that is no PL/SQL unit at a line ending in ";", quotes or not.
    std::vector<bool> plain(scanned.size(), false);
    if (oracle)
        for (const OracleStatement& statement : OracleStatements(scanned))
            for (size_t i = statement.first; i < statement.end && !statement.unit; ++i)
                plain[i] = statement.command.empty();
    const auto refused = [&](size_t i, const std::string& why) {
        return Status::Error("line " + std::to_string(i + 1) + " of the script (\"" +
                             Shown(Trim(scanned[i].text)) + "\") " + why + ": refused, nothing was run.");
    };
    for (size_t i = 0; i < scanned.size(); ++i) {
        const ScannedLine& line = scanned[i];
        // Our sqlplus sessions read with sqlblanklines on: a blank line ends nothing.
        const SqlPlusLine read = oracle ? SqlPlusReadsLine(line.text, !plain[i], false) : SqlPlusLine::Text;
        const bool command = !line.startsInCode &&
                             (oracle ? read == SqlPlusLine::EndsStatement || read == SqlPlusLine::Command
                                     : ClientReadsAsCommand(dialect, line.text));
        if (command)
            return refused(i, std::string("starts inside a literal, a quoted name or a comment, and ") +
                                  (oracle ? "sqlplus" : "isql and osql") +
                                  " would read it as a command of its own");
        if (plain[i] && SemicolonBeforeComment(line))
            return refused(i,
                           "ends its statement's \";\" with a comment after it, where sqlplus does not end "
                           "the statement (put the comment on a line of its own)");
        if (plain[i] && !line.endsInCode && read == SqlPlusLine::EndsAtSemicolon)
            return refused(
                i,
                "ends in \";\" inside a literal, a quoted name or a comment, where sqlplus would end "
                "the statement and read the rest as statements and commands of their own");
    }
    return Status::Ok();
}
