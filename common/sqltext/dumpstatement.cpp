#include "common/sqltext/dumpstatement.h"

#include <algorithm>
#include <cctype>

#include "platform/text/strings.h"

namespace {

enum class Tk { Word, Name, Literal, Punct };

// A token of a Transact-SQL statement. Literals keep where their closing quote stands, so a suffix
// can go in front of it.
struct Token {
    Tk kind;
    std::string text;  // a word as written, a name or literal without its delimiters, a punctuation mark
    size_t line = 0, close = 0;     // a delimited token's closing quote: its line and column
    size_t openLine = 0, open = 0;  // where the token starts (a delimited one's opening quote)
    bool closed = true;
    char quote = '\0';            // the opening delimiter of a name or literal
    size_t endLine = 0, end = 0;  // where the token ends: the line, and the column after it
};

bool WordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || c == '@' || u >= 128;
}

// The statement's tokens across its lines; comments are left out.
std::vector<Token> Tokens(const std::vector<std::string>& lines) {
    std::vector<Token> out;
    size_t i = 0, j = 0;
    int comment = 0;  // depth of the block comment the scan is in
    // A delimited token from the opening `quote` at (i, j): the text to its closing quote, the quote
    // doubled inside it standing for itself; it may run over lines.
    const auto delimited = [&](Tk kind, char closeQuote) {
        Token t{kind, "", i, 0, i, j, false, lines[i][j]};
        ++j;
        while (i < lines.size()) {
            const std::string& l = lines[i];
            if (j >= l.size()) {
                ++i;
                j = 0;
                if (i < lines.size()) t.text += '\n';
                continue;
            }
            if (l[j] == closeQuote) {
                if (j + 1 < l.size() && l[j + 1] == closeQuote) {
                    t.text += closeQuote;
                    j += 2;
                    continue;
                }
                t.line = i;
                t.close = j;
                t.closed = true;
                ++j;
                break;
            }
            t.text += l[j++];
        }
        t.endLine = t.closed ? t.line : lines.size() - 1;
        t.end = t.closed ? t.close + 1 : lines.back().size();
        out.push_back(std::move(t));
    };
    while (i < lines.size()) {
        const std::string& l = lines[i];
        if (j >= l.size()) {
            ++i;
            j = 0;
            continue;
        }
        const char c = l[j];
        const char next = j + 1 < l.size() ? l[j + 1] : '\0';
        if (comment > 0) {
            if (c == '*' && next == '/') {
                --comment;
                j += 2;
            } else if (c == '/' && next == '*') {
                ++comment;
                j += 2;
            } else {
                ++j;
            }
            continue;
        }
        if (c == '-' && next == '-') {
            j = l.size();
        } else if (c == '/' && next == '*') {
            comment = 1;
            j += 2;
        } else if (c == '\'') {
            delimited(Tk::Literal, '\'');
        } else if (c == '"') {
            delimited(Tk::Name, '"');
        } else if (c == '[') {
            delimited(Tk::Name, ']');
        } else if (WordChar(c)) {
            size_t e = j;
            while (e < l.size() && WordChar(l[e])) ++e;
            // N'...': a literal of national characters.
            if (e == j + 1 && (c == 'N' || c == 'n') && e < l.size() && l[e] == '\'') {
                ++j;
                delimited(Tk::Literal, '\'');
                continue;
            }
            Token w{Tk::Word, l.substr(j, e - j)};
            w.line = w.openLine = w.endLine = i;
            w.open = j;
            w.end = e;
            out.push_back(std::move(w));
            j = e;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++j;
        } else {
            Token p{Tk::Punct, std::string(1, c)};
            p.line = p.openLine = p.endLine = i;
            p.open = j;
            p.end = j + 1;
            out.push_back(std::move(p));
            ++j;
        }
    }
    return out;
}

bool IsWord(const std::vector<Token>& t, size_t k, const char* word) {
    return k < t.size() && t[k].kind == Tk::Word && UpperCase(t[k].text) == word;
}

bool IsPunct(const std::vector<Token>& t, size_t k, char c) {
    return k < t.size() && t[k].kind == Tk::Punct && t[k].text.size() == 1 && t[k].text[0] == c;
}

// Whether the token at `k` names a dump file: a literal after TO, FROM, STRIPE ON, DISK = or URL =,
// and not the target of a MOVE (which names a file of the database). ASE reads a double-quoted text
// there as a string too (unless the session turned quoted_identifier on, which the definition's own
// statement does not).
bool FileToken(const std::vector<Token>& t, size_t k, bool ase) {
    const bool text = t[k].kind == Tk::Literal || (ase && t[k].kind == Tk::Name && t[k].quote == '"');
    if (k == 0 || !text || !t[k].closed) return false;
    if (IsWord(t, k - 1, "TO"))
        return !(k >= 3 && (t[k - 2].kind == Tk::Literal || t[k - 2].kind == Tk::Name) &&
                 IsWord(t, k - 3, "MOVE"));
    if (IsWord(t, k - 1, "FROM")) return true;
    if (IsWord(t, k - 1, "ON")) return k >= 2 && IsWord(t, k - 2, "STRIPE");
    return k >= 2 && IsPunct(t, k - 1, '=') && (IsWord(t, k - 2, "DISK") || IsWord(t, k - 2, "URL"));
}

struct Edit {
    size_t line, at, erase;
    std::string text;
};

void ApplyEdits(std::vector<std::string>& lines, std::vector<Edit> edits) {
    // From the right, so an edit never moves the place of one still to come.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.line != b.line ? a.line > b.line : a.at > b.at;
    });
    for (const Edit& e : edits) lines[e.line].replace(e.at, e.erase, e.text);
}

// The suffix of the file that runs from `begin` to `end` on `line`: in place of its placeholder,
// "$" and the definition's tokens ("$YYMMDD"), else at its end. Any other "$" is part of the path
// ("\\backsrv\d$\sql\sales.bak").
Edit FileEdit(const std::string& line, size_t lineIndex, size_t begin, size_t end,
              const DateSuffixText& s) {
    const std::string placeholder = "$" + UpperCase(Trim(s.tokens));
    if (placeholder.size() > 1 && end - begin >= placeholder.size()) {
        const std::string upper = UpperCase(line.substr(begin, end - begin));
        if (const size_t at = upper.find(placeholder); at != std::string::npos)
            return {lineIndex, begin + at, placeholder.size(), s.value};
    }
    return {lineIndex, end, 0, "." + s.value};
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One KEY=value of an Oracle parameter file: the value from `begin` to `end` on its line.
struct Parameter {
    std::string key;  // upper case
    size_t line, begin, end;
};

// The KEY=value pairs of a parameter file, several to a line; a line starting with "#" is a comment.
std::vector<Parameter> Parameters(const std::vector<std::string>& lines) {
    std::vector<Parameter> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (Trim(l).rfind('#', 0) == 0) continue;
        size_t j = 0;
        while (j < l.size()) {
            while (j < l.size() && Blank(l[j])) ++j;
            const size_t keyStart = j;
            while (j < l.size() && !Blank(l[j]) && l[j] != '=') ++j;
            const std::string key = UpperCase(l.substr(keyStart, j - keyStart));
            size_t k = j;
            while (k < l.size() && Blank(l[k])) ++k;
            if (k >= l.size() || l[k] != '=' || key.empty()) {
                if (j == keyStart) ++j;
                continue;
            }
            ++k;
            while (k < l.size() && Blank(l[k])) ++k;
            const size_t begin = k;
            if (k < l.size() && l[k] == '(') {
                const size_t close = l.find(')', k);
                k = close == std::string::npos ? l.size() : close + 1;
            } else {
                char quote = '\0';
                while (k < l.size() && (quote || !Blank(l[k]))) {
                    if (quote && l[k] == quote)
                        quote = '\0';
                    else if (!quote && (l[k] == '\'' || l[k] == '"'))
                        quote = l[k];
                    ++k;
                }
            }
            out.push_back({key, i, begin, k});
            j = k;
        }
    }
    return out;
}

// The items of a value: its list split at commas outside quotes, parentheses and blanks around taken
// off; each as the range it takes on the line.
std::vector<std::pair<size_t, size_t>> Items(const std::string& line, size_t begin, size_t end) {
    std::vector<std::pair<size_t, size_t>> out;
    if (begin < end && line[begin] == '(') {
        ++begin;
        if (end > begin && line[end - 1] == ')') --end;
    }
    char quote = '\0';
    size_t start = begin;
    for (size_t k = begin; k <= end; ++k) {
        if (k < end && quote) {
            if (line[k] == quote) quote = '\0';
            continue;
        }
        if (k < end && (line[k] == '\'' || line[k] == '"')) {
            quote = line[k];
            continue;
        }
        if (k == end || line[k] == ',') {
            size_t b = start, e = k;
            while (b < e && Blank(line[b])) ++b;
            while (e > b && Blank(line[e - 1])) --e;
            if (b < e) out.push_back({b, e});
            start = k + 1;
        }
    }
    return out;
}

// An Oracle name as the dictionary holds it: a quoted one as written, any other in upper case.
std::string DictionaryName(const std::string& text) {
    const std::string t = Trim(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return StringReplace(t.substr(1, t.size() - 2), "\"\"", "\"", ReplaceAll);
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') return UpperCase(t.substr(1, t.size() - 2));
    return UpperCase(t);
}

// The part of `text` before the first `mark` outside double quotes; all of it when there is none.
std::string Before(const std::string& text, const std::string& marks, bool* found = nullptr) {
    bool quoted = false;
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '"') quoted = !quoted;
        if (!quoted && marks.find(text[k]) != std::string::npos) {
            if (found) *found = true;
            return text.substr(0, k);
        }
    }
    if (found) *found = false;
    return text;
}

// Where the file's name begins in a file item: after its directory object ("dir:", "\"Dir\":"), the
// colon read outside either kind of quotes.
size_t FileNameStart(const std::string& line, size_t begin, size_t end) {
    char quote = '\0';
    for (size_t k = begin; k < end; ++k) {
        if (quote) {
            if (line[k] == quote) quote = '\0';
        } else if (line[k] == '\'' || line[k] == '"') {
            quote = line[k];
        } else if (line[k] == ':') {
            return k + 1;
        }
    }
    return begin;
}

}  // namespace

// The keys of an Oracle parameter file that name a dump or a log file: the files a run writes anew
// (an import reads the dump of the export dated alike). A data file, an index or SQL file, a
// parameter file keeps its name.
bool DatedKey(const std::string& key) {
    return key == "FILE" || key == "DUMPFILE" || key == "LOG" || key == "LOGFILE";
}

std::vector<std::string> PlaceFileSuffix(const std::vector<std::string>& lines,
                                         const DateSuffixText& suffix, const std::string& kind) {
    std::vector<std::string> out = lines;
    if (suffix.value.empty()) return out;
    std::vector<Edit> edits;
    const std::string family = UpperCase(kind.substr(0, 3));
    if (family == "ORA") {
        for (const Parameter& p : Parameters(lines)) {
            if (!DatedKey(p.key)) continue;
            const std::string& l = lines[p.line];
            for (const auto& [item, e] : Items(l, p.begin, p.end)) {
                // The date goes on the file's name, inside its quotes, never on a directory prefix.
                const size_t b = FileNameStart(l, item, e);
                const bool quoted = e - b >= 2 && (l[b] == '\'' || l[b] == '"') && l[e - 1] == l[b];
                edits.push_back(quoted ? FileEdit(l, p.line, b + 1, e - 1, suffix)
                                       : FileEdit(l, p.line, b, e, suffix));
            }
        }
    } else {
        const std::vector<Token> t = Tokens(lines);
        for (size_t k = 0; k < t.size(); ++k) {
            if (!FileToken(t, k, family == "SYB")) continue;
            // The file's last line: from its opening quote when it opens there, else from its start.
            const size_t begin = t[k].openLine == t[k].line ? t[k].open + 1 : 0;
            edits.push_back(FileEdit(lines[t[k].line], t[k].line, begin, t[k].close, suffix));
        }
    }
    ApplyEdits(out, edits);
    return out;
}

std::vector<std::string> SingleQuotedFiles(const std::vector<std::string>& lines) {
    std::vector<std::string> out = lines;
    std::vector<Edit> edits;
    const std::vector<Token> t = Tokens(lines);
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].kind != Tk::Name || !FileToken(t, k, true) || t[k].openLine != t[k].line) continue;
        const std::string literal = "'" + StringReplace(t[k].text, "'", "''", ReplaceAll) + "'";
        edits.push_back({t[k].line, t[k].open, t[k].close + 1 - t[k].open, literal});
    }
    ApplyEdits(out, edits);
    return out;
}

Status DumpStatementDatabase(const std::vector<std::string>& lines, const std::string& kind,
                             std::string& database) {
    database.clear();
    const std::vector<Token> t = Tokens(lines);
    bool named = false;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!(IsWord(t, k, "DUMP") || IsWord(t, k, "LOAD") || IsWord(t, k, "BACKUP") ||
              IsWord(t, k, "RESTORE")))
            continue;
        if (!(IsWord(t, k + 1, "DATABASE") || IsWord(t, k + 1, "TRAN") || IsWord(t, k + 1, "TRANSACTION") ||
              IsWord(t, k + 1, "LOG")))
            continue;
        const std::string statement = t[k].text + " " + t[k + 1].text;
        // "load database from ..." names none: the next keyword is no database.
        const bool keyword = IsWord(t, k + 2, "FROM") || IsWord(t, k + 2, "TO") || IsWord(t, k + 2, "WITH");
        if (k + 2 >= t.size() || (t[k + 2].kind != Tk::Word && t[k + 2].kind != Tk::Name) ||
            t[k + 2].text.empty() || keyword)
            return Status::Error("The statement's " + statement + " names no database.");
        const std::string name = t[k + 2].text;
        if (named && !SameDatabase(kind, name, database))
            return Status::Error("The statement names two databases, " + database + " and " + name +
                                 ": one run acts on one database.");
        database = name;
        named = true;
    }
    if (!named) return Status::Error("The statement names no database to dump or load.");
    return Status::Ok();
}

bool SameDatabase(const std::string& kind, const std::string& a, const std::string& b) {
    if (UpperCase(kind.substr(0, 3)) == "SQL") return UpperCase(a) == UpperCase(b);
    return a == b;
}

std::vector<DataPumpFile> DataPumpDumpFiles(const std::vector<std::string>& lines) {
    // impdp's own default when the file names no directory.
    std::string directory = "DATA_PUMP_DIR";
    std::vector<std::string> items;
    for (const Parameter& p : Parameters(lines)) {
        const std::string& l = lines[p.line];
        if (p.key == "DIRECTORY") directory = DictionaryName(l.substr(p.begin, p.end - p.begin));
        if (p.key != "DUMPFILE") continue;
        for (const auto& [b, e] : Items(l, p.begin, p.end)) items.push_back(l.substr(b, e - b));
    }
    std::vector<DataPumpFile> files;
    for (const std::string& item : items) {
        bool prefixed = false;
        const std::string before = Before(item, ":", &prefixed);
        std::string name = prefixed ? item.substr(before.size() + 1) : item;
        if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        files.push_back({prefixed ? DictionaryName(before) : directory, name});
    }
    return files;
}

std::vector<std::string> OracleParameterUsers(const std::vector<std::string>& lines, bool import) {
    std::vector<std::pair<std::string, std::string>> values;  // key, item
    for (const Parameter& p : Parameters(lines)) {
        const std::string& l = lines[p.line];
        for (const auto& [b, e] : Items(l, p.begin, p.end)) values.push_back({p.key, l.substr(b, e - b)});
    }
    // The users the values of `key` name, each read by `read`.
    const auto named = [&](const std::string& key, auto read) {
        std::vector<std::string> users;
        for (const auto& [k, item] : values) {
            if (k != key) continue;
            const std::string u = read(item);
            if (!u.empty() && std::find(users.begin(), users.end(), u) == users.end()) users.push_back(u);
        }
        return users;
    };
    const auto whole = [](const std::string& item) { return DictionaryName(item); };
    const auto owner = [](const std::string& item) {
        bool dotted = false;
        const std::string o = Before(item, ".", &dotted);
        return dotted ? DictionaryName(o) : std::string();
    };
    const auto remapTarget = [](const std::string& item) {
        bool mapped = false;
        Before(item, ":", &mapped);
        return mapped ? DictionaryName(item.substr(Before(item, ":").size() + 1)) : std::string();
    };
    const auto login = [](const std::string& item) { return DictionaryName(Before(item, "/@")); };
    std::vector<std::vector<std::string>> choices;
    if (import)
        choices = {named("TOUSER", whole), named("REMAP_SCHEMA", remapTarget), named("FROMUSER", whole),
                   named("SCHEMAS", whole), named("TABLES", owner)};
    else
        choices = {named("OWNER", whole), named("SCHEMAS", whole), named("TABLES", owner),
                   named("USERID", login)};
    for (std::vector<std::string>& users : choices)
        if (!users.empty()) return users;
    return {};
}

std::optional<std::string> OracleParameterValue(const std::vector<std::string>& lines,
                                                const std::string& key) {
    std::optional<std::string> value;
    for (const Parameter& p : Parameters(lines))
        if (p.key == key) value = lines[p.line].substr(p.begin, p.end - p.begin);
    return value;
}

bool KeepsExistingTables(const std::vector<std::string>& lines) {
    const auto unquoted = [](std::string v) {
        v = Trim(v);
        if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return UpperCase(Trim(v));
    };
    const std::optional<std::string> action = OracleParameterValue(lines, "TABLE_EXISTS_ACTION");
    const std::optional<std::string> ignore = OracleParameterValue(lines, "IGNORE");
    return (action && unquoted(*action) == "SKIP") ||
           (ignore && (unquoted(*ignore) == "N" || unquoted(*ignore) == "NO"));
}

Status OracleParameterUser(const std::vector<std::string>& lines, bool import, std::string& user) {
    user.clear();
    const std::vector<std::string> users = OracleParameterUsers(lines, import);
    if (users.size() > 1)
        return Status::Error("The parameter file names several users (" + users[0] + ", " + users[1] +
                             "): one run acts on one user.");
    if (!users.empty()) user = users[0];
    return Status::Ok();
}

Status RunDatabase(const std::vector<std::string>& lines, const std::string& kind, const std::string& box,
                   std::string& database) {
    if (Status named = DumpStatementDatabase(lines, kind, database); !named) return named;
    if (box.empty() || SameDatabase(kind, box, database)) return Status::Ok();
    return Status::Error("The statement acts on database " + database +
                         ", but the definition's database is " + box +
                         ": correct one of them, the run is refused.");
}

Status RunOracleUser(const std::vector<std::string>& lines, bool import, const std::string& box,
                     std::string& user) {
    user.clear();
    // An export ends no session and drops nothing, so it may read several users: the box, else the
    // first of them, only labels its history.
    if (!import) {
        const std::vector<std::string> users = OracleParameterUsers(lines, false);
        const auto boxed = std::find(users.begin(), users.end(), DictionaryName(box));
        user = users.empty() ? box : boxed != users.end() ? *boxed : users.front();
        return Status::Ok();
    }
    if (Status named = OracleParameterUser(lines, true, user); !named) return named;
    if (user.empty())
        return Status::Error("The parameter file names no user to import into: the run is refused.");
    if (box.empty() || box == user) return Status::Ok();
    return Status::Error("The parameter file acts on user " + user + ", but the definition's user is " +
                         box + ": correct one of them, the run is refused.");
}

namespace {

// The options of the WITH clauses among the tokens from `first` to `last`: the first word of each
// item, in lower case.
std::vector<std::string> OptionsIn(const std::vector<Token>& t, size_t first, size_t last) {
    std::vector<std::string> options;
    bool inWith = false, expect = false;
    for (size_t k = first; k <= last && k < t.size(); ++k) {
        if (IsWord(t, k, "WITH")) {
            inWith = expect = true;
            continue;
        }
        if (IsWord(t, k, "DUMP") || IsWord(t, k, "LOAD") || IsWord(t, k, "BACKUP") ||
            IsWord(t, k, "RESTORE") || IsWord(t, k, "GO")) {
            inWith = expect = false;
            continue;
        }
        if (!inWith) continue;
        if (IsPunct(t, k, ',')) {
            expect = true;
        } else if (expect) {
            if (t[k].kind == Tk::Word) options.push_back(LowerCase(t[k].text));
            expect = false;
        }
    }
    return options;
}

// A word that begins a statement of its own: what follows a dump or load statement in a definition
// ends it. A value after "=" ("notify = client") is none.
bool StartsStatement(const std::vector<Token>& t, size_t k) {
    if (IsPunct(t, k, ';')) return true;
    if (t[k].kind != Tk::Word || (k > 0 && IsPunct(t, k - 1, '='))) return false;
    static const char* const starters[] = {
        "DUMP",     "LOAD",       "BACKUP",  "RESTORE",  "GO",      "USE",    "SELECT",
        "INSERT",   "UPDATE",     "DELETE",  "EXEC",     "EXECUTE", "SET",    "IF",
        "BEGIN",    "END",        "DECLARE", "PRINT",    "CREATE",  "DROP",   "ALTER",
        "ONLINE",   "CHECKPOINT", "WAITFOR", "TRUNCATE", "GRANT",   "REVOKE", "COMMIT",
        "ROLLBACK", "RAISERROR",  "RETURN",  "WHILE",    "KILL",    "DBCC",   "RECONFIGURE"};
    const std::string word = UpperCase(t[k].text);
    for (const char* s : starters)
        if (word == s) return true;
    return word.rfind("SP_", 0) == 0;
}

// The dump, load, backup or restore statements of a definition (`verb` "DUMP", "LOAD", "BACKUP" or
// "RESTORE", then DATABASE, TRAN, TRANSACTION or LOG) that name a device (TO or FROM): their first and
// last token.
std::vector<std::pair<size_t, size_t>> DeviceStatements(const std::vector<Token>& t, const char* verb) {
    std::vector<std::pair<size_t, size_t>> out;
    const std::string v = verb;
    const char* device = v == "DUMP" || v == "BACKUP" ? "TO" : "FROM";
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (!IsWord(t, k, verb) || !(IsWord(t, k + 1, "DATABASE") || IsWord(t, k + 1, "TRAN") ||
                                     IsWord(t, k + 1, "TRANSACTION") || IsWord(t, k + 1, "LOG")))
            continue;
        size_t end = k + 2;
        bool named = false;
        for (; end < t.size() && !StartsStatement(t, end); ++end)
            if (IsWord(t, end, device)) named = true;
        if (named) out.push_back({k, end - 1});
        k = end - 1;
    }
    return out;
}

// `option` in the WITH clause of the statement from `first` to `last`: after its last item, or in
// a clause of its own after the statement.
Edit WithOptionEdit(const std::vector<Token>& t, size_t first, size_t last, const std::string& option) {
    bool with = false;
    for (size_t k = first; k <= last; ++k) with = with || IsWord(t, k, "WITH");
    return {t[last].endLine, t[last].end, 0, (with ? ", " : " with ") + option};
}

}  // namespace

std::vector<std::string> WithOptions(const std::vector<std::string>& lines) {
    const std::vector<Token> t = Tokens(lines);
    return OptionsIn(t, 0, t.size());
}

bool OptionOnlyLoad(const std::vector<std::string>& lines) {
    for (const std::string& o : WithOptions(lines))
        if (o == "listonly" || o == "headeronly" || o == "nolog") return true;
    return false;
}

Status WithCompressionLevel(const std::vector<std::string>& lines, const std::string& cmptype,
                            const std::string& cmplevel, std::vector<std::string>& out) {
    out = lines;
    if (cmptype != "L") return Status::Ok();
    const std::string level = Trim(cmplevel);
    if (level.empty() || level.size() > 3 || level.find_first_not_of("0123456789") != std::string::npos)
        return Status::Error("The compression level \"" + cmplevel + "\" is not a number.");
    const std::vector<Token> t = Tokens(lines);
    std::vector<Edit> edits;
    for (const auto& [first, last] : DeviceStatements(t, "DUMP")) {
        const std::vector<std::string> options = OptionsIn(t, first, last);
        if (std::find(options.begin(), options.end(), "compression") == options.end())
            edits.push_back(WithOptionEdit(t, first, last, "compression = " + level));
    }
    ApplyEdits(out, edits);
    return Status::Ok();
}

Status HeaderOnlyStatement(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    out.clear();
    const std::vector<Token> t = Tokens(lines);
    for (const auto& [first, last] : DeviceStatements(t, "LOAD")) {
        // The statement's own lines, cut at its first and last token.
        std::vector<std::string> statement(lines.begin() + static_cast<long>(t[first].openLine),
                                           lines.begin() + static_cast<long>(t[last].endLine) + 1);
        Edit option = WithOptionEdit(t, first, last, "headeronly");
        option.line -= t[first].openLine;
        ApplyEdits(statement, {option});
        std::string& lastLine = statement[option.line];
        lastLine.erase(std::min(option.at + option.text.size(), lastLine.size()));
        statement.front().erase(0, t[first].open);
        out.insert(out.end(), statement.begin(), statement.end());
    }
    if (out.empty())
        return Status::Error("The statement holds no load from a file or device to read the header of.");
    return Status::Ok();
}

namespace {

// "restore headeronly from" and the devices of the first statement of `verb` (RESTORE: after FROM;
// BACKUP: after TO, its mirrors left out), as written over as many lines as they take. False when the
// statements hold none.
bool DevicesHeaderOnly(const std::vector<std::string>& lines, const char* verb,
                       std::vector<std::string>& out) {
    const std::vector<Token> t = Tokens(lines);
    const bool backup = std::string(verb) == "BACKUP";
    for (const auto& [first, last] : DeviceStatements(t, verb)) {
        size_t from = first;
        while (from <= last && !IsWord(t, from, backup ? "TO" : "FROM")) ++from;
        size_t end = from + 1;
        while (end <= last && !IsWord(t, end, "WITH") && !(backup && IsWord(t, end, "MIRROR"))) ++end;
        if (from + 1 >= end) continue;
        std::vector<std::string> devices(lines.begin() + static_cast<long>(t[from + 1].openLine),
                                         lines.begin() + static_cast<long>(t[end - 1].endLine) + 1);
        devices.back().erase(std::min(t[end - 1].end, devices.back().size()));
        devices.front().erase(0, t[from + 1].open);
        devices.front() = "restore headeronly from " + devices.front();
        out = devices;
        return true;
    }
    return false;
}

}  // namespace

Status RestoreHeaderOnlyStatement(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    out.clear();
    if (DevicesHeaderOnly(lines, "RESTORE", out)) return Status::Ok();
    return Status::Error("The statement holds no restore from a file or device to read the header of.");
}

Status DumpFileHeaderStatement(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    out.clear();
    const std::vector<Token> t = Tokens(lines);
    for (const auto& [first, last] : DeviceStatements(t, "DUMP")) {
        // The statement up to its WITH clause, whose dump options a load does not take.
        size_t end = first, to = t.size();
        for (size_t k = first; k <= last && !IsWord(t, k, "WITH"); ++k) {
            if (to == t.size() && IsWord(t, k, "TO")) to = k;
            end = k;
        }
        if (to == t.size()) continue;
        std::vector<std::string> statement = lines;
        statement[t[end].endLine].erase(std::min(t[end].end, statement[t[end].endLine].size()));
        ApplyEdits(statement, {{t[to].line, t[to].open, t[to].end - t[to].open, "from"},
                               {t[first].line, t[first].open, t[first].end - t[first].open, "load"}});
        statement.erase(statement.begin() + static_cast<long>(t[end].endLine) + 1, statement.end());
        statement.erase(statement.begin(), statement.begin() + static_cast<long>(t[first].openLine));
        statement.front().erase(0, t[first].open);
        statement.back() += " with headeronly";
        out = statement;
        return Status::Ok();
    }
    return Status::Error("The statement holds no dump to a file or device to read the header of.");
}

Status BackupHeaderOnlyStatement(const std::vector<std::string>& lines, std::vector<std::string>& out) {
    out.clear();
    if (DevicesHeaderOnly(lines, "BACKUP", out)) return Status::Ok();
    return Status::Error("The statement holds no backup to a file or device to read the header of.");
}

std::vector<std::string> WithStatementOption(const std::vector<std::string>& lines, const char* verb,
                                             const std::string& option,
                                             const std::vector<std::string>& unless) {
    std::vector<std::string> out = lines;
    const std::vector<Token> t = Tokens(lines);
    std::vector<Edit> edits;
    for (const auto& [first, last] : DeviceStatements(t, verb)) {
        const std::vector<std::string> options = OptionsIn(t, first, last);
        bool named = false;
        for (const std::string& u : unless)
            named = named || std::find(options.begin(), options.end(), u) != options.end();
        if (!named) edits.push_back(WithOptionEdit(t, first, last, option));
    }
    ApplyEdits(out, edits);
    return out;
}

std::vector<std::string> WithoutStatementOptions(const std::vector<std::string>& lines, const char* verb,
                                                 const std::vector<std::string>& options) {
    std::vector<std::string> out = lines;
    const std::vector<Token> t = Tokens(lines);
    std::vector<Edit> edits;
    // The text from the start of token `a` to the end of token `b`, over as many lines as it takes.
    const auto erase = [&](size_t a, size_t b) {
        // With the blanks before it, so no double blank is left.
        size_t from = t[a].open;
        while (from > 0 &&
               (lines[t[a].openLine][from - 1] == ' ' || lines[t[a].openLine][from - 1] == '\t'))
            --from;
        if (t[a].openLine == t[b].endLine) {
            edits.push_back({t[a].openLine, from, t[b].end - from, ""});
            return;
        }
        edits.push_back({t[a].openLine, from, std::string::npos, ""});
        for (size_t l = t[a].openLine + 1; l < t[b].endLine; ++l)
            edits.push_back({l, 0, std::string::npos, ""});
        edits.push_back({t[b].endLine, 0, t[b].end, ""});
    };
    for (const auto& [first, last] : DeviceStatements(t, verb)) {
        for (size_t with = first; with <= last; ++with) {
            if (!IsWord(t, with, "WITH")) continue;
            // The clause's items: from after WITH or a comma to the next comma or the clause's end.
            std::vector<std::pair<size_t, size_t>> items;
            size_t start = with + 1, k = with + 1;
            for (; k <= last && !IsWord(t, k, "WITH"); ++k)
                if (IsPunct(t, k, ',')) {
                    if (start < k) items.push_back({start, k - 1});
                    start = k + 1;
                }
            if (start < k) items.push_back({start, k - 1});
            std::vector<bool> drop(items.size(), false);
            size_t dropped = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                const Token& word = t[items[i].first];
                drop[i] = word.kind == Tk::Word &&
                          std::find(options.begin(), options.end(), LowerCase(word.text)) != options.end();
                dropped += drop[i] ? 1 : 0;
            }
            if (dropped == items.size() && !items.empty()) {
                // The whole clause goes, WITH and all.
                erase(with, items.back().second);
            } else if (dropped > 0) {
                // Those before the first kept item with the commas after them; each later one with the
                // comma before it.
                size_t kept = 0;
                while (drop[kept]) ++kept;
                if (kept > 0) erase(items[0].first, items[kept].first - 1);
                for (size_t i = kept + 1; i < items.size(); ++i)
                    if (drop[i]) erase(items[i].first - 1, items[i].second);
            }
            with = k - 1;
        }
    }
    ApplyEdits(out, edits);
    return out;
}

std::optional<std::string> WithOptionValue(const std::vector<std::string>& lines, const std::string& option) {
    const std::vector<Token> t = Tokens(lines);
    bool inWith = false, expect = false;
    for (size_t k = 0; k < t.size(); ++k) {
        if (IsWord(t, k, "WITH")) {
            inWith = expect = true;
            continue;
        }
        if (!inWith) continue;
        if (IsPunct(t, k, ',')) {
            expect = true;
        } else if (expect) {
            expect = false;
            if (t[k].kind == Tk::Word && LowerCase(t[k].text) == option && IsPunct(t, k + 1, '=') &&
                k + 2 < t.size())
                return t[k + 2].text;
        }
    }
    return std::nullopt;
}
