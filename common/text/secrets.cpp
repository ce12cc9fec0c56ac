#include "common/text/secrets.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

// Each pass walks the text once and notes the stretches to hide; a stretch found is skipped whole,
// so no position is looked at twice and a long line never costs more than its length.

namespace {

const char* const kMask = "********";

using Spans = std::vector<std::pair<size_t, size_t>>;

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '.';
}
// Letters of a SQL word: "master..sp_addlogin" still calls sp_addlogin.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// `word` (upper case) at p, in any case.
bool MatchAt(const std::string& s, size_t p, std::string_view word) {
    if (p + word.size() > s.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (Upper(s[p + i]) != word[i]) return false;
    }
    return true;
}

// `word` at p as a SQL word of its own.
bool WordAt(const std::string& s, size_t p, std::string_view word) {
    return MatchAt(s, p, word) && (p == 0 || !IsWordChar(s[p - 1])) &&
           (p + word.size() >= s.size() || !IsWordChar(s[p + word.size()]));
}

size_t SkipSpace(const std::string& s, size_t p) {
    while (p < s.size() && IsSpace(s[p])) ++p;
    return p;
}

size_t SkipBlanks(const std::string& s, size_t p) {
    while (p < s.size() && IsBlank(s[p])) ++p;
    return p;
}

// Where a literal at p opens: past a Unicode prefix (N'...'); npos when p holds no literal.
size_t LiteralOpen(const std::string& s, size_t p) {
    if (p >= s.size()) return std::string::npos;
    if (s[p] == '\'' || s[p] == '"') return p;
    if (Upper(s[p]) == 'N' && p + 1 < s.size() && s[p + 1] == '\'') return p + 1;
    return std::string::npos;
}

// Where the value after a keyword ending at p starts: the "=" may have blanks, tabs or line breaks on
// either side, as the server reads it. npos when no "=" follows. With `quotedOnly` a line break after
// the "=" is crossed only to a quoted, braced or 0x value: a bare word on the next line belongs to that
// line, as a connection string's value ends at its own.
size_t ValueAfterEquals(const std::string& s, size_t p, bool quotedOnly) {
    size_t q = SkipSpace(s, p);
    if (q >= s.size() || s[q] != '=') return std::string::npos;
    const size_t onLine = SkipBlanks(s, q + 1);
    const size_t past = SkipSpace(s, onLine);
    if (past == onLine || past >= s.size()) return onLine;
    if (!quotedOnly) return past;
    const bool quoted = LiteralOpen(s, past) != std::string::npos || s[past] == '{' ||
                        (s[past] == '0' && past + 1 < s.size() && Upper(s[past + 1]) == 'X');
    return quoted ? past : onLine;
}

// Stretches that overlap are hidden as one: no piece of either is left between two masks.
std::string Apply(const std::string& s, Spans spans) {
    if (spans.empty()) return s;
    std::sort(spans.begin(), spans.end());
    std::string out;
    out.reserve(s.size());
    size_t copied = 0;
    bool open = false;
    for (const auto& [begin, end] : spans) {
        if (end <= begin) continue;
        if (open && begin < copied) {
            copied = std::max(copied, end);
            continue;
        }
        out.append(s, copied, begin - copied);
        out += kMask;
        copied = end;
        open = true;
    }
    out.append(s, copied, std::string::npos);
    return out;
}

// Where the run of name characters that p is in began, followed as a pass walks: npos where a pass
// jumped into the middle of one (just past a value).
class NameRun {
  public:
    size_t At(const std::string& s, size_t p) {
        if (p == 0 || !IsNameChar(s[p - 1]))
            start_ = p;
        else if (last_ == std::string::npos || p != last_ + 1)
            start_ = std::string::npos;
        last_ = p;
        return start_;
    }

  private:
    size_t start_ = 0;
    size_t last_ = std::string::npos;
};

// ---- SQL ----

// End of a SQL literal opening at p ('...' or "...", the quote doubled inside), which may run over
// line breaks as the server reads it; `closed` tells whether its quote was found. The text's end
// when it is not.
size_t LiteralEnd(const std::string& s, size_t p, bool& closed) {
    const char q = s[p];
    for (size_t i = p + 1; i < s.size(); ++i) {
        if (s[i] != q) continue;
        if (i + 1 < s.size() && s[i + 1] == q) {
            ++i;
            continue;
        }
        closed = true;
        return i + 1;
    }
    closed = false;
    return s.size();
}

// The one reading of a value as the program writes it, after "=", a keyword or as an argument: a
// literal ('...', N'...' or "...") is secret to its closing quote, over blanks, quotes doubled and
// line breaks (to the text's end when unclosed), and its quotes and prefix stay; anything else
// (0x..., a bare word) is secret to a blank, ",", ";" or ")". Returns the value's end; `quoted`
// tells which it was.
size_t SqlValue(const std::string& s, size_t p, Spans& spans, bool* quoted = nullptr) {
    if (quoted) *quoted = false;
    if (p >= s.size()) return p;
    if (const size_t open = LiteralOpen(s, p); open != std::string::npos) {
        if (quoted) *quoted = true;
        bool closed = false;
        const size_t end = LiteralEnd(s, open, closed);
        spans.emplace_back(open + 1, closed ? end - 1 : end);
        return end;
    }
    size_t i = p;
    while (i < s.size() && !IsSpace(s[i]) && s[i] != ',' && s[i] != ';' && s[i] != ')') ++i;
    spans.emplace_back(p, i);
    return i;
}

// End of a braced connection-string value starting at p ('{'); "}}" inside stands for one brace.
size_t BracedEnd(const std::string& s, size_t p) {
    for (size_t i = p + 1; i < s.size(); ++i) {
        if (s[i] != '}') continue;
        if (i + 1 < s.size() && s[i + 1] == '}') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// The length of a key whose value is secret at p (`nameStart`: where p's run of name characters
// began, NameRun), 0 for none: Pwd, Password and any key ending in _PASSWORD (any case; SQL Server's
// ALTER LOGIN ... OLD_PASSWORD, Data Pump's ENCRYPTION_PASSWORD), and SQL Server's MEDIAPASSWORD
// (backups) and SECRET (credentials). "@password" and "@new_password" are SQL parameters
// (ParameterValue).
size_t KeywordLength(const std::string& s, size_t p, size_t nameStart) {
    const char c = Upper(s[p]);
    const bool boundary = p == 0 || (!IsNameChar(s[p - 1]) && s[p - 1] != '@');
    if (c == 'P' && MatchAt(s, p, "PASSWORD") &&
        (boundary || (s[p - 1] == '_' && nameStart != std::string::npos && nameStart + 1 < p &&
                      (nameStart == 0 || s[nameStart - 1] != '@'))))
        return 8;
    if (!boundary) return 0;
    if (c == 'P' && MatchAt(s, p, "PWD")) return 3;
    if (c == 'M' && MatchAt(s, p, "MEDIAPASSWORD")) return 13;
    if (c == 'S' && WordAt(s, p, "SECRET")) return 6;
    return 0;
}

// The value of such a key, at q past its "=": a quoted value read as SqlValue reads it, so a ";" or
// a "," inside is part of it and what follows it (", default_database = ...") stays; a braced one to
// its brace; any other to ";" or the line end, as in a connection string. Returns its end.
size_t KeywordValue(const std::string& s, size_t q, Spans& spans) {
    if (q < s.size() && s[q] == '{') {
        const size_t end = BracedEnd(s, q);
        spans.emplace_back(q, end);
        return end;
    }
    if (LiteralOpen(s, q) != std::string::npos) return std::max(SqlValue(s, q, spans), q);
    size_t end = q;
    while (end < s.size() && s[end] != ';' && s[end] != '\r' && s[end] != '\n') ++end;
    spans.emplace_back(q, end);
    return end;
}

// Where sp_setapprole's "{Encrypt N'...'}" holds its literal; p itself for any other argument.
size_t QuotedValueStart(const std::string& s, size_t p) {
    if (s[p] != '{') return p;
    size_t q = SkipBlanks(s, p + 1);
    if (!WordAt(s, q, "ENCRYPT")) return p;
    q = SkipBlanks(s, q + 7);
    if (q < s.size() && Upper(s[q]) == 'N') q = SkipBlanks(s, q + 1);
    return q < s.size() && s[q] == '\'' ? q : p;
}

// The positional arguments of a procedure call from p; those whose bit is set in `secret` are
// hidden. A bare word counts as an argument only when a comma, ";" or the line end follows it, so
// prose that names the procedure keeps its words. Named arguments are left to ParameterValue. With a
// `subcommand` (upper case), nothing is hidden unless the first argument is that word, bare or quoted.
size_t ProcedureArguments(const std::string& s, size_t p, unsigned secret, int count, Spans& spans,
                          std::string_view subcommand = {}) {
    for (int i = 0; i < count; ++i) {
        size_t start = i == 0 ? SkipBlanks(s, p) : SkipSpace(s, p);
        if (start >= s.size() || s[start] == '@' || s[start] == ',' || s[start] == ';') return start;
        bool isNull = WordAt(s, start, "NULL");
        bool quoted = false;
        Spans value;
        size_t end = SqlValue(s, QuotedValueStart(s, start), value, &quoted);
        // sp_setapprole's {Encrypt N'password'} ends at its brace.
        if (s[start] == '{' && quoted) {
            end = SkipBlanks(s, end);
            if (end < s.size() && s[end] == '}') ++end;
        }
        size_t next = SkipBlanks(s, end);
        bool listed =
            next >= s.size() || s[next] == ',' || s[next] == ';' || s[next] == '\n' || s[next] == '\r';
        if (end == start || (!quoted && !listed)) return start;
        if (i == 0 && !subcommand.empty() &&
            (value.size() != 1 || value[0].second - value[0].first != subcommand.size() ||
             !MatchAt(s, value[0].first, subcommand)))
            return start;
        if (((secret >> i) & 1u) && !isNull) spans.insert(spans.end(), value.begin(), value.end());
        if (next >= s.size() || s[next] != ',') return next;
        p = next + 1;
    }
    return p;
}

// The parameters of the system procedures that carry a password (sp_addlogin, sp_password,
// sp_addexternlogin, sp_addlinkedsrvlogin, ...), upper case. Others that only name one in passing
// (@passwdexp, @minpwdlen) hold settings the DBA must be able to read.
constexpr std::string_view kPasswordParameters[] = {
    "PASSWD",          "PASSWORD",    "PWD",          "CALLER_PASSWD", "CALLER_PWD",
    "CALLER_PASSWORD", "NEW_PASSWD",  "NEW_PASSWORD", "NEW_PWD",       "OLD_PASSWD",
    "OLD_PASSWORD",    "OLD_PWD",     "RMTPASSWORD",  "EXTERNPASSWD",  "EXTERNPASSWORD",
    "LOGINPASSWORD",   "NEWPASSWORD", "OLDPASSWORD",
};

// "@passwd = 'x'" and the other parameters of kPasswordParameters; p is at "@".
size_t ParameterValue(const std::string& s, size_t p, Spans& spans) {
    size_t nameEnd = p + 1;
    while (nameEnd < s.size() && IsWordChar(s[nameEnd])) ++nameEnd;
    const size_t length = nameEnd - p - 1;
    bool carriesPassword = false;
    for (std::string_view name : kPasswordParameters) {
        if (name.size() == length && MatchAt(s, p + 1, name)) {
            carriesPassword = true;
            break;
        }
    }
    if (!carriesPassword) return nameEnd;
    const size_t q = ValueAfterEquals(s, nameEnd, false);
    if (q == std::string::npos) return nameEnd;
    return std::max(SqlValue(s, q, spans), q);
}

// The SQL word that ends just before p (blanks between), upper case; empty when there is none.
std::string_view PreviousWord(const std::string& s, size_t p, std::string& buffer) {
    size_t end = p;
    while (end > 0 && IsBlank(s[end - 1])) --end;
    size_t begin = end;
    while (begin > 0 && IsWordChar(s[begin - 1])) --begin;
    buffer.clear();
    for (size_t i = begin; i < end; ++i) buffer += Upper(s[i]);
    return buffer;
}

// The bare password of "set password X", "set password to X" and "verify password X" (Replication
// Server), "with password X" and "modify password Y" (ASE logins), and of ASE's PASSWD: "with passwd
// [=] X" (dump, load, roles) and "add passwd X" (roles); p is at the word, `length` its size.
// "password = ..." is left to the keyword pass, and "modify password expiration 30" is a setting.
size_t PasswordClause(const std::string& s, size_t p, size_t length, Spans& spans) {
    const size_t after = p + length;
    const bool passwd = length == 6;
    std::string buffer;
    std::string_view before = PreviousWord(s, p, buffer);
    // ASE's "set encryption passwd 'x' for key k" gives a key's password to the session.
    if (before != "SET" && before != "WITH" && before != "MODIFY" && before != "ENCRYPTED" &&
        before != "VERIFY" && before != "ADD" && !(passwd && before == "ENCRYPTION"))
        return after;
    size_t q = SkipBlanks(s, after);
    if (passwd) {
        const size_t value = ValueAfterEquals(s, after, false);
        if (value != std::string::npos) {
            if (value >= s.size() || s[value] == '\r' || s[value] == '\n') return after;
            return std::max(SqlValue(s, value, spans), value);
        }
    }
    if (q == after || q >= s.size() || s[q] == '=' || WordAt(s, q, "EXPIRATION")) return after;
    if (WordAt(s, q, "TO")) {
        size_t r = SkipBlanks(s, q + 2);
        if (r > q + 2 && r < s.size() && s[r] != '\r' && s[r] != '\n') q = r;
    }
    if (s[q] == '\r' || s[q] == '\n' || s[q] == ',' || s[q] == ';') return after;
    return std::max(SqlValue(s, q, spans), q);
}

// The system procedures that take a password as a positional argument: the bits of `secret` mark
// which of the first `count` arguments carry one.
struct PasswordProcedure {
    std::string_view name;  // upper case
    unsigned secret;
    int count;
    std::string_view subcommand = {};  // the first argument that makes the call carry passwords
};
constexpr PasswordProcedure kPasswordProcedures[] = {
    {"SP_PASSWORD", 0b11u, 2},              // caller's password, new password
    {"SP_ADDLOGIN", 0b10u, 2},              // login, password
    {"SP_ADDEXTERNLOGIN", 0b1000u, 4},      // server, login, remote name, remote password
    {"SP_ADDLINKEDSRVLOGIN", 0b10000u, 5},  // server, useself, local login, remote user, password
    {"SP_SETAPPROLE", 0b10u, 2},            // role, password
    {"SP_ADDAPPROLE", 0b10u, 2},            // role, password
    // ASE's system encryption password, which guards the database's column encryption keys: the new
    // password and the old one.
    {"SP_ENCRYPTION", 0b110u, 3, "SYSTEM_ENCR_PASSWD"},
};

const PasswordProcedure* PasswordProcedureAt(const std::string& s, size_t p) {
    for (const PasswordProcedure& proc : kPasswordProcedures)
        if (WordAt(s, p, proc.name)) return &proc;
    return nullptr;
}

std::string MaskSql(const std::string& s) {
    Spans spans;
    size_t p = 0;
    NameRun run;
    while (p < s.size()) {
        char c = Upper(s[p]);
        // A key's value is the keyword pass's to hide, and skipped whole here: a password that holds
        // another clause's words ("a WITH PASSWORD b") is never read as that clause.
        if (const size_t key = KeywordLength(s, p, run.At(s, p)); key > 0) {
            if (const size_t q = ValueAfterEquals(s, p + key, true); q != std::string::npos) {
                Spans theirs;
                p = std::max(KeywordValue(s, q, theirs), q);
                continue;
            }
        }
        if (c == '@' && (p == 0 || !IsWordChar(s[p - 1]))) {
            p = ParameterValue(s, p, spans);
        } else if (c == 'I' && WordAt(s, p, "IDENTIFIED")) {
            size_t q = SkipSpace(s, p + 10);
            p += 10;
            if (q > p && WordAt(s, q, "BY")) {
                q = SkipSpace(s, q + 2);
                size_t r = SkipSpace(s, q + 6);
                if (WordAt(s, q, "VALUES") && r > q + 6) q = r;
                p = std::max(SqlValue(s, q, spans), q);
                // Oracle's IDENTIFIED BY "new" REPLACE "old" carries the old password too.
                size_t old = SkipSpace(s, p);
                if (old > p && WordAt(s, old, "REPLACE")) {
                    old = SkipSpace(s, old + 7);
                    if (old < s.size()) p = std::max(SqlValue(s, old, spans), old);
                }
            }
        } else if (c == 'P' && WordAt(s, p, "PASSWORD")) {
            p = PasswordClause(s, p, 8, spans);
        } else if (c == 'P' && WordAt(s, p, "PASSWD")) {
            p = PasswordClause(s, p, 6, spans);
        } else if (const PasswordProcedure* proc = c == 'S' ? PasswordProcedureAt(s, p) : nullptr) {
            p = ProcedureArguments(s, p + proc->name.size(), proc->secret, proc->count, spans,
                                   proc->subcommand);
        } else if (c == 'S' && WordAt(s, p, "STRTOBIN")) {
            size_t q = SkipSpace(s, p + 8);
            p += 8;
            if (q < s.size() && s[q] == '(') {
                q = SkipSpace(s, q + 1);
                p = std::max(SqlValue(s, q, spans), q);
            }
        } else {
            ++p;
        }
    }
    return Apply(s, spans);
}

// ---- connection strings ----

// The values of the keys of KeywordLength, in connection strings and SQL alike.
std::string MaskKeywordValues(const std::string& s) {
    Spans spans;
    size_t p = 0;
    NameRun run;
    while (p < s.size()) {
        const size_t key = KeywordLength(s, p, run.At(s, p));
        if (key == 0) {
            ++p;
            continue;
        }
        const size_t q = ValueAfterEquals(s, p + key, true);
        p = q == std::string::npos ? p + key : std::max(KeywordValue(s, q, spans), q);
    }
    return Apply(s, spans);
}

// ---- command lines ----

// End of a quoted or bare command-line word starting at p.
size_t WordEnd(const std::string& s, size_t p) {
    if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
        auto close = s.find(s[p], p + 1);
        return close == std::string::npos ? s.size() : close + 1;
    }
    while (p < s.size() && !IsSpace(s[p])) ++p;
    return p;
}

// -Psecret and -P secret.
std::string MaskDashP(const std::string& s) {
    Spans spans;
    size_t p = 0;
    while (p < s.size()) {
        bool isSwitch = s[p] == '-' && p + 1 < s.size() && s[p + 1] == 'P' &&
                        (p == 0 || IsSpace(s[p - 1]) || s[p - 1] == '"');
        if (!isSwitch) {
            ++p;
            continue;
        }
        size_t q = p + 2;
        if (q < s.size() && !IsSpace(s[q])) {
            p = WordEnd(s, q);
            spans.emplace_back(q, p);
            continue;
        }
        size_t r = q;
        while (r < s.size() && (s[r] == ' ' || s[r] == '\t')) ++r;
        // "-P" followed by the next switch has an empty password; that switch stays readable.
        if (r >= s.size() || s[r] == '-' || s[r] == '\r' || s[r] == '\n') {
            p = r;
            continue;
        }
        p = WordEnd(s, r);
        spans.emplace_back(r, p);
    }
    return Apply(s, spans);
}

// user/password@service and "connect user/password", walked once. The user is a login name (a
// letter, then letters, digits, "_", "$" or "#"; or a double-quoted name) standing at the start of
// a word or after "=" or a quote, so "b.size/" and "1048576/" are no logins. An unquoted password
// runs to the last "@" of its word that starts a service name ("@@" never does), so one holding "@"
// is hidden whole; a double-quoted one runs to its closing quote and may hold blanks, "@" and "/".
// Without a service only a login right after CONNECT (or CONN...), or given to sqlplus, exp or imp, is
// hidden.
bool IsLoginChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

bool StartsLogin(const std::string& s, size_t p) {
    return p == 0 || IsSpace(s[p - 1]) || s[p - 1] == '=' || s[p - 1] == '\'' || s[p - 1] == '"';
}

// Where the login before the slash at q begins; npos when the text there is no login.
size_t LoginBefore(const std::string& s, size_t wordStart, size_t q) {
    if (q == wordStart) return std::string::npos;
    if (s[q - 1] == '"') {
        if (q < wordStart + 3) return std::string::npos;
        // A quoted login holds no "/": the look back ends at one, so no text is looked at twice.
        size_t open = q - 2;
        while (open > wordStart && s[open] != '"' && s[open] != '/') --open;
        if (s[open] != '"' || open + 1 == q - 1) return std::string::npos;
        return StartsLogin(s, open) ? open : std::string::npos;
    }
    size_t u = q;
    while (u > wordStart && IsLoginChar(s[u - 1])) --u;
    if (u == q || !std::isalpha(static_cast<unsigned char>(s[u])) || !StartsLogin(s, u))
        return std::string::npos;
    return u;
}

// An "@" at p that starts a service name: not part of "@@", followed by a word.
bool ServiceAt(const std::string& s, size_t p) {
    return p < s.size() && s[p] == '@' && (p == 0 || s[p - 1] != '@') && p + 1 < s.size() &&
           s[p + 1] != '@' && !IsSpace(s[p + 1]) && s[p + 1] != ';';
}

// sqlplus's CONNECT, as it reads the command: CONN, CONNE and CONNEC too.
bool ConnectBefore(const std::string& s, size_t wordStart) {
    size_t b = wordStart;
    while (b > 0 && IsSpace(s[b - 1])) --b;
    if (b == wordStart) return false;
    constexpr std::string_view kConnect = "CONNECT";
    // Looked back no further than the longest form, so a long word costs nothing.
    size_t begin = b;
    while (begin > 0 && b - begin <= kConnect.size() && IsWordChar(s[begin - 1])) --begin;
    const size_t length = b - begin;
    return length >= 4 && length <= kConnect.size() && (begin == 0 || !IsWordChar(s[begin - 1])) &&
           MatchAt(s, begin, kConnect.substr(0, length));
}

// Whether the word at wordStart is the login argument of an Oracle client: "sqlplus scott/tiger",
// "exp -s scott/tiger" (a path or ".exe" on the program; its options between), or a "userid=" word.
bool OracleClientLogin(const std::string& s, size_t wordStart) {
    if (wordStart >= 7 && MatchAt(s, wordStart - 7, "USERID=") &&
        (wordStart == 7 || IsSpace(s[wordStart - 8])))
        return true;
    size_t end = wordStart;
    while (true) {
        const size_t wordAfter = end;
        while (end > 0 && IsBlank(s[end - 1])) --end;
        if (end == wordAfter || end == 0) return false;
        size_t begin = end;
        while (begin > 0 && !IsSpace(s[begin - 1])) --begin;
        if (s[begin] != '-') {
            size_t name = begin;
            for (size_t i = begin; i < end; ++i)
                if (s[i] == '/' || s[i] == '\\') name = i + 1;
            size_t length = end - name;
            if (length > 4 && MatchAt(s, end - 4, ".EXE")) length -= 4;
            for (std::string_view program : {"SQLPLUS", "EXP", "IMP", "EXPDP", "IMPDP"})
                if (length == program.size() && MatchAt(s, name, program)) return true;
            return false;
        }
        end = begin;
    }
}

std::string MaskSlashLogins(const std::string& s) {
    Spans spans;
    const size_t n = s.size();
    size_t wordStart = 0;
    // The end of the current word and the last "@" in it that starts a service, looked for once per
    // word from its first login on (again only past a quoted password that held a blank).
    size_t lookedFrom = std::string::npos, wordEnd = 0, service = std::string::npos;
    size_t p = 0;
    while (p < n) {
        if (IsSpace(s[p]) || s[p] == ';') {
            wordStart = ++p;
            continue;
        }
        if (s[p] != '/') {
            ++p;
            continue;
        }
        const size_t user = LoginBefore(s, wordStart, p);
        if (user == std::string::npos) {
            ++p;
            continue;
        }
        const bool afterConnect = user == wordStart
                                      ? ConnectBefore(s, wordStart) || OracleClientLogin(s, wordStart)
                                      : OracleClientLogin(s, user);
        if (p + 1 < n && s[p + 1] == '"') {
            size_t close = p + 2;
            while (close < n && s[close] != '"' && s[close] != '\n' && s[close] != '\r') ++close;
            const size_t after = close < n && s[close] == '"' ? close + 1 : close;
            if (close > p + 2 && (ServiceAt(s, after) || afterConnect)) spans.emplace_back(p + 2, close);
            // The word goes on after the closing quote ("@ORCL").
            p = after;
            continue;
        }
        if (lookedFrom != wordStart || wordEnd <= p) {
            lookedFrom = wordStart;
            service = std::string::npos;
            for (wordEnd = p + 1; wordEnd < n && !IsSpace(s[wordEnd]) && s[wordEnd] != ';'; ++wordEnd)
                if (ServiceAt(s, wordEnd)) service = wordEnd;
        }
        const bool atFollows = service != std::string::npos && service > p;
        const size_t end = atFollows ? service : wordEnd;
        if (end > p + 1 && (atFollows || afterConnect)) {
            spans.emplace_back(p + 1, end);
            p = end;
        } else {
            ++p;
        }
    }
    return Apply(s, spans);
}

// ---- secrets the caller knows ----

std::string MaskKnown(const std::string& s, const std::vector<std::string>& secrets) {
    std::string text = s;
    for (const std::string& secret : secrets) {
        if (secret.empty() || secret == kMask) continue;
        Spans spans;
        bool nameAtStart = IsNameChar(secret.front());
        bool nameAtEnd = IsNameChar(secret.back());
        size_t at = text.find(secret);
        while (at != std::string::npos) {
            size_t end = at + secret.size();
            bool alone = (!nameAtStart || at == 0 || !IsNameChar(text[at - 1])) &&
                         (!nameAtEnd || end >= text.size() || !IsNameChar(text[end]));
            if (alone) spans.emplace_back(at, end);
            at = text.find(secret, alone ? end : at + 1);
        }
        text = Apply(text, spans);
    }
    return text;
}

}  // namespace

std::string MaskSecrets(const std::string& text) {
    return MaskSlashLogins(MaskDashP(MaskKeywordValues(MaskSql(text))));
}

std::string MaskSecrets(const std::string& text, const std::vector<std::string>& knownSecrets) {
    return MaskKnown(MaskSecrets(text), knownSecrets);
}

std::vector<std::string> MaskSecretLines(const std::vector<std::string>& lines,
                                         const std::vector<size_t>& secretLines) {
    std::vector<std::string> secrets;
    for (size_t i : secretLines) {
        if (i < lines.size()) secrets.push_back(lines[i]);
    }
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        bool marked = std::find(secretLines.begin(), secretLines.end(), i) != secretLines.end();
        if (marked)
            out.push_back(lines[i].empty() ? std::string() : kMask);
        else
            out.push_back(MaskSecrets(lines[i], secrets));
    }
    return out;
}
