#include "common/sqltext/insertgen.h"

#include <algorithm>
#include <cctype>

#include "common/sqltext/columntype.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"

std::vector<std::string> InsertColumnQuery(const std::string& typeCode, const std::string& database,
                                           const std::string& owner, const std::string& table, int version) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA") {
        // Hidden columns take no value; virtual ones and identities ALWAYS refuse one.
        const OracleColumnView view = OracleColumnViewOf(version);
        std::vector<std::string> q;
        if (view.visibleOnly.empty()) {
            q = {"select column_name,data_type,column_id", "from all_tab_columns "};
        } else {
            q = {"select column_name,data_type,column_id," + view.virtualFlag + "," + view.identityType,
                 "from " + view.from + " "};
        }
        if (owner.empty()) {
            q.push_back("where table_name =" + QuotedStr(table) + " ");
        } else {
            q.push_back("where owner = " + QuotedStr(owner));
            q.push_back("and table_name =" + QuotedStr(table) + " ");
        }
        if (!view.visibleOnly.empty()) q.push_back(view.visibleOnly);
        q.push_back("order by column_id;");
        return q;
    }
    // The database as the server of `version` reads it, quoted_identifier on first where it needs it.
    const std::string kind = type == "SQL" ? "SQL" : "SYB";
    const std::string db = database.empty() ? "" : QuoteIdentifier(kind, database, version) + "..";
    std::vector<std::string> q;
    if (!database.empty()) q = UseDatabaseLines(kind, database, version);
    const std::string ownerLine =
        owner.empty() ? "" : "and " + ObjectOwnerIsSql(kind, version, "c.uid", owner);
    auto select = [&](bool typeNames) {
        q.push_back("select distinct 'column'=" + WholeNameSql(type, "a.name") +
                    ",'datatype'=" + WholeNameSql(type, typeNames ? "b.name" : "v.name") +
                    ",a.colid,'identity'=convert(int,(a.status & 0x80))");
        q.push_back("From " + db + "syscolumns a," + db + "systypes b," + db + "sysobjects c" +
                    (typeNames ? " " : ",master..spt_values v "));
        q.push_back("where a.id = c.id and a.usertype = b.usertype");
        if (!ownerLine.empty()) q.push_back(ownerLine);
        q.push_back(
            "and c.name = " + SqlLiteral(kind, table) +
            (typeNames ? " and a.usertype <= 100 " : " and b.type = v.low and v.type ='J' order by 3"));
    };
    select(true);
    q.push_back("union");
    select(false);
    return q;
}

InsertColumnUse InsertColumnUseOf(const std::string& typeCode, const std::vector<std::string>& cells) {
    auto cell = [&cells](size_t k) { return k < cells.size() ? UpperCase(Trim(cells[k])) : std::string(); };
    const std::string kind = UpperCase(typeCode.substr(0, 3));
    if (kind == "ORA")
        return cell(3) == "YES" || cell(4) == "ALWAYS" ? InsertColumnUse::LeftOut : InsertColumnUse::Value;
    if (kind != "SYB" && kind != "SQL") return InsertColumnUse::Value;
    if (cell(1) == "TIMESTAMP" || cell(1) == "ROWVERSION") return InsertColumnUse::LeftOut;
    return StrToIntDef(cell(3), 0) != 0 ? InsertColumnUse::IdentityValue : InsertColumnUse::Value;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsUpper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (Upper(text[i]) != upper[i]) return false;
    return true;
}

// Blanks and control characters (up to code 32) off both ends, as Trim takes them.
std::string_view TrimView(std::string_view v) {
    size_t begin = 0, end = v.size();
    while (begin < end && static_cast<unsigned char>(v[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(v[end - 1]) <= 32) --end;
    return v.substr(begin, end - begin);
}

// Sign, digits with at most one point, an exponent: what a numeric column's cell reads as. By hand,
// as it runs for every numeric cell of a grid (std::regex is slow for that).
bool ReadsAsNumber(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponent = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

// `text` as a quoted literal, its quotes doubled.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '\'';
    size_t from = 0;
    for (size_t q = text.find('\''); q != std::string_view::npos; q = text.find('\'', q + 1)) {
        out.append(text, from, q + 1 - from);
        out += '\'';
        from = q + 1;
    }
    out.append(text, from);
    out += '\'';
}

// The ODBC forms of dates and times, read by hand (each cell of a column goes through them):
// where `count` digits stand at p, the position after them; npos otherwise.
constexpr size_t kNo = std::string_view::npos;

size_t DigitsAt(std::string_view v, size_t p, size_t count) {
    if (p == kNo || p + count > v.size()) return kNo;
    for (size_t i = p; i < p + count; ++i)
        if (!IsDigit(v[i])) return kNo;
    return p + count;
}

size_t CharAt(std::string_view v, size_t p, char c) {
    return p != kNo && p < v.size() && v[p] == c ? p + 1 : kNo;
}

// YYYY-MM-DD at the start.
size_t DateEnd(std::string_view v) {
    return DigitsAt(v, CharAt(v, DigitsAt(v, CharAt(v, DigitsAt(v, 0, 4), '-'), 2), '-'), 2);
}

// hh:mm, then ":ss" when `seconds`, from p.
size_t TimeEnd(std::string_view v, size_t p, bool seconds) {
    size_t end = DigitsAt(v, CharAt(v, DigitsAt(v, p, 2), ':'), 2);
    return seconds ? DigitsAt(v, CharAt(v, end, ':'), 2) : end;
}

// ".digits" at p: after them, else p itself.
size_t FractionEnd(std::string_view v, size_t p) {
    if (p == kNo || p >= v.size() || v[p] != '.') return p;
    size_t end = p + 1;
    while (end < v.size() && IsDigit(v[end])) ++end;
    return end > p + 1 ? end : p;
}

// " hh:mm:ss[.f]" after the date at p: where it ends, else kNo.
size_t SecondsTimeEnd(std::string_view v, size_t p) {
    size_t end = TimeEnd(v, CharAt(v, p, ' '), true);
    return end == kNo ? kNo : FractionEnd(v, end);
}

// Letters from p on, `count` of them.
size_t LettersAt(std::string_view v, size_t p, size_t count) {
    if (p == kNo || p + count > v.size()) return kNo;
    for (size_t i = p; i < p + count; ++i)
        if (!std::isalpha(static_cast<unsigned char>(v[i]))) return kNo;
    return p + count;
}

// DD-MON-YYYY at the start, as the client framing's date formats print it; MM-DD-YYYY as the
// original's grids did. A year of two digits is no whole date: which century it means is a guess.
size_t DayMonthYearEnd(std::string_view v) {
    return DigitsAt(v, CharAt(v, LettersAt(v, CharAt(v, DigitsAt(v, 0, 2), '-'), 3), '-'), 4);
}
size_t MonthDayYearEnd(std::string_view v) {
    return DigitsAt(v, CharAt(v, DigitsAt(v, CharAt(v, DigitsAt(v, 0, 2), '-'), 2), '-'), 4);
}

Status NoWholeDate(std::string_view v, const char* type) {
    return Status::Error("'" + std::string(v) + "' is no whole " + type +
                         " (a four-digit year, as a native run prints it or the ODBC form): writing it would "
                         "let the server guess its century or refuse it");
}

void AppendWithMask(std::string& out, const char* function, std::string_view v, const char* mask) {
    out += function;
    out += '(';
    AppendQuoted(out, v);
    out += ",'";
    out += mask;
    out += "')";
}

Status AppendOracleDate(std::string& out, std::string_view v) {
    const size_t date = DateEnd(v);
    if (date != kNo) {
        size_t time = SecondsTimeEnd(v, date);
        if (date == v.size() || time == v.size()) {
            out += "TO_DATE('";
            out.append(v, 0, date);
            // The fraction is dropped: DATE keeps whole seconds.
            if (time == kNo) {
                out += " 00:00:00";
            } else {
                out.append(v, date, 9);
            }
            out += "','YYYY-MM-DD HH24:MI:SS')";
            return Status::Ok();
        }
    }
    // As the framing prints a DATE: DD-MON-YYYY HH24:MI:SS (a date alone reads as midnight).
    if (const size_t end = DayMonthYearEnd(v); end != kNo && (end == v.size() || TimeEnd(v, CharAt(v, end, ' '), true) == v.size())) {
        AppendWithMask(out, "TO_DATE", v, "DD-MON-YYYY HH24:MI:SS");
        return Status::Ok();
    }
    if (const size_t end = MonthDayYearEnd(v); end != kNo) {
        const size_t time = TimeEnd(v, CharAt(v, end, ' '), true);
        const bool meridian = time != kNo && time + 3 == v.size() && v[time] == ' ' &&
                              (Upper(v[time + 1]) == 'A' || Upper(v[time + 1]) == 'P') && Upper(v[time + 2]) == 'M';
        if (end == v.size() || time == v.size() || meridian) {
            AppendWithMask(out, "TO_DATE", v, meridian ? "MM-DD-YYYY HH:MI:SS AM" : "MM-DD-YYYY HH24:MI:SS");
            return Status::Ok();
        }
    }
    return NoWholeDate(v, "DATE");
}

// SQL Server reads 'YYYY-MM-DD hh:mm:ss' into a datetime by the login's language (day and month
// swapped under British, German or French); the ISO 8601 form with "T", and a date alone as
// YYYYMMDD, are read the same under every language.
void AppendSqlServerDateTime(std::string& out, std::string_view v) {
    const size_t date = DateEnd(v);
    if (date != kNo && date == v.size()) {
        out += '\'';
        out.append(v, 0, 4);
        out.append(v, 5, 2);
        out.append(v, 8, 2);
        out += '\'';
        return;
    }
    size_t time = TimeEnd(v, CharAt(v, date, ' '), false);
    if (time != kNo && time < v.size()) {
        const size_t seconds = DigitsAt(v, CharAt(v, time, ':'), 2);
        if (seconds != kNo) time = FractionEnd(v, seconds);
    }
    if (time != kNo && time == v.size()) {
        out += '\'';
        out.append(v, 0, date);
        out += 'T';
        out.append(v, date + 1);
        out += '\'';
        return;
    }
    AppendQuoted(out, v);
}

// A plain string goes through the session's NLS_TIMESTAMP_FORMAT (ORA-01843 under the default);
// the ANSI literal is read the same everywhere.
Status AppendOracleTimestamp(std::string& out, std::string_view v) {
    const size_t date = DateEnd(v);
    size_t time = date == kNo ? kNo : SecondsTimeEnd(v, date);
    size_t zone = time == kNo ? date : time;
    if (zone != kNo && zone < v.size()) {
        // " +hh:mm" or a region name.
        size_t end = kNo;
        if (v[zone] == ' ' && zone + 1 < v.size() && (v[zone + 1] == '+' || v[zone + 1] == '-')) {
            end = DigitsAt(v, CharAt(v, DigitsAt(v, zone + 2, 2), ':'), 2);
        } else if (v[zone] == ' ') {
            end = zone + 1;
            while (end < v.size() &&
                   (std::isalpha(static_cast<unsigned char>(v[end])) || v[end] == '_' || v[end] == '/'))
                ++end;
            if (end == zone + 1) end = kNo;
        }
        zone = end;
    }
    if (date != kNo && zone == v.size()) {
        out += "TIMESTAMP '";
        out.append(v, 0, date);
        if (time == kNo) {
            out += " 00:00:00";
            out.append(v, date);
        } else {
            out.append(v, date);
        }
        out += '\'';
        return Status::Ok();
    }
    // As the framing prints one: DD-MON-YYYY HH.MI.SS<radix>FF AM, a zone after it for WITH TIME ZONE.
    // The radix is the session's, as the mask's X reads it.
    const size_t day = DayMonthYearEnd(v);
    size_t clock = day == kNo ? kNo : DigitsAt(v, CharAt(v, DigitsAt(v, CharAt(v, DigitsAt(v, CharAt(v, day, ' '), 2), '.'), 2), '.'), 2);
    if (clock != kNo && clock < v.size() && (v[clock] == '.' || v[clock] == ',')) {
        size_t f = clock + 1;
        while (f < v.size() && IsDigit(v[f])) ++f;
        clock = f > clock + 1 ? f : kNo;
    }
    const bool meridian = clock != kNo && clock + 3 <= v.size() && v[clock] == ' ' &&
                          (Upper(v[clock + 1]) == 'A' || Upper(v[clock + 1]) == 'P') && Upper(v[clock + 2]) == 'M';
    if (meridian && clock + 3 == v.size()) {
        AppendWithMask(out, "TO_TIMESTAMP", v, "DD-MON-YYYY HH.MI.SSXFF AM");
        return Status::Ok();
    }
    if (meridian && clock + 4 < v.size() && v[clock + 3] == ' ') {
        AppendWithMask(out, "TO_TIMESTAMP_TZ", v, "DD-MON-YYYY HH.MI.SSXFF AM TZR");
        return Status::Ok();
    }
    return NoWholeDate(v, "TIMESTAMP");
}

template <typename Emit>
void CutLines(size_t total, const std::vector<size_t>& ends, size_t width, Emit emit) {
    if (total < width) return emit(0, total);
    size_t lineStart = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        const bool last = i + 1 == ends.size();
        const size_t lineEnd = last ? ends[i] : ends[i] + 1;  // with its comma
        if (last || lineEnd - lineStart < width) continue;
        emit(lineStart, lineEnd);
        lineStart = lineEnd;
        if (total - lineEnd + 1 < width) return emit(lineStart, total);
    }
    if (lineStart < total) emit(lineStart, total);
}

std::string Joined(const std::vector<std::string>& pieces, std::vector<size_t>& ends) {
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) text += ',';
        text += pieces[i];
        ends.push_back(text.size());
    }
    return text;
}

}  // namespace

bool InsertsGoToFile(std::size_t rows) { return rows > kInsertRowsForEditor; }

std::pair<std::string, std::string> SplitInsertTableChoice(const std::string& chosen) {
    const std::string text = Trim(chosen);
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return {"", text};
    return {text.substr(0, dot), text.substr(dot + 1)};
}

InsertColumnRule InsertColumnRuleOf(const std::string& typeCode, const std::string& columnType) {
    InsertColumnRule rule;
    rule.valueClass = InsertValueClassOf(typeCode, columnType);
    rule.kind = UpperCase(typeCode.substr(0, 3));
    rule.sqlServer = rule.kind == "SQL";
    const std::string t = UpperCase(Trim(columnType));
    // Without N a literal is converted to the database's code page first: "?" for what it lacks.
    const bool nationalText = t.rfind("N", 0) == 0 &&
                              (t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos);
    const bool nationalType = t == "SYSNAME" || t == "XML" || nationalText;
    rule.national = rule.sqlServer && nationalType;
    // ASE's and SQL Server's timestamp is the row version, no time.
    const bool rowVersion = (rule.kind == "SYB" || rule.kind == "SQL") && t == "TIMESTAMP";
    rule.temporal =
        !rowVersion && (t.find("DATE") != std::string::npos || t.find("TIME") != std::string::npos);
    if (rule.kind == "ORA") rule.oracleLob = t == "CLOB" ? "TO_CLOB" : t == "NCLOB" ? "TO_NCLOB" : "";
    return rule;
}

bool HasNonAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

namespace {

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Characters of UTF-8 text as UTF-16 counts them (one outside the basic plane counts two).
size_t Utf16Length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;
    }
    return n;
}

// Whether the line break at `at` (its "\r\n" taken whole) must stand outside the quotes: the line it
// starts is one a client reads as a command of its own wherever it stands (a "go", "!!", "/" or host
// line; a blank one for sqlplus), or, for sqlplus, the line it ends ends in ";", where sqlplus ends
// the statement. Any other line break stays inside the literal, which then keeps its length.
bool BreakLeavesTheQuotes(std::string_view text, size_t at, size_t lineStart, bool oracle) {
    size_t next = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
    size_t nextEnd = text.find_first_of("\r\n", next);
    if (nextEnd == std::string_view::npos) nextEnd = text.size();
    const std::string following(text.substr(next, nextEnd - next));
    if (ClientReadsAsCommand(oracle ? SqlDialect::Oracle : SqlDialect::TransactSql, following)) return true;
    if (!oracle) return false;
    const std::string before = Trim(std::string(text.substr(lineStart, at - lineStart)));
    return !before.empty() && before.back() == ';';
}

// `text` in quoted pieces with each line break a client would misread (BreakLeavesTheQuotes) a piece
// of its own outside the quotes, joined as the kind joins strings: no line of the script that starts
// inside a literal is read as a command. False, with nothing written, where such a joined value would
// be longer than the server keeps a joined string: SQL Server cuts it at 8,000 bytes (4,000 characters
// of N'..') without a word, ASE at 16,384 bytes.
bool AppendLineBreakPieces(std::string& out, const std::string& kind, bool national,
                           std::string_view text) {
    const bool oracle = kind == "ORA";
    std::vector<size_t> breaks;  // each break to write outside the quotes, "\r\n" as one
    for (size_t i = 0, lineStart = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (BreakLeavesTheQuotes(text, i, lineStart, oracle)) breaks.push_back(i);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lineStart = i + 1;
    }
    if (breaks.empty()) {
        if (national) out += 'N';
        AppendQuoted(out, text);
        return true;
    }
    if (kind == "SQL" && (national ? Utf16Length(text) > 4000 : text.size() > 8000)) return false;
    if (kind == "SYB" && text.size() > 16384) return false;
    const char* join = oracle ? "||" : "+";
    bool first = true;
    auto next = [&] {
        if (!first) out += join;
        first = false;
    };
    auto piece = [&](size_t from, size_t to) {
        if (to <= from) return;
        next();
        if (national) out += 'N';
        AppendQuoted(out, text.substr(from, to - from));
    };
    size_t from = 0;
    for (size_t at : breaks) {
        piece(from, at);
        size_t end = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
        for (size_t i = at; i < end; ++i) {
            next();
            out += oracle ? "CHR(" : national ? "nchar(" : "char(";
            out += text[i] == '\r' ? "13)" : "10)";
        }
        from = end;
    }
    piece(from, text.size());
    return true;
}

}  // namespace

bool AppendInsertQuotedLiteral(std::string& out, const InsertColumnRule& rule, std::string_view text) {
    // A varchar column converts an N literal to its code page as it would the plain one, so text
    // beyond ASCII goes as N'..' whatever the column: nothing is lost on the way in.
    const bool national = rule.national || (rule.sqlServer && HasNonAscii(text));
    if (HoldsLineBreak(text)) {
        if (rule.kind == "SYB" || rule.kind == "SQL" || rule.kind == "ORA")
            return AppendLineBreakPieces(out, rule.kind, national, text);
        // Replication Server joins no strings: a line its client would read as a command is refused.
        if (rule.kind == "REP" && !CheckClientScriptName(rule.kind, std::string(text)).ok()) return false;
    }
    if (national) out += 'N';
    AppendQuoted(out, text);
    return true;
}

void AppendQuotedText(std::string& out, std::string_view text) { AppendQuoted(out, text); }

namespace {

// Oracle takes a string literal of at most 4000 bytes (ORA-01704) and a RAW of 2000.
constexpr size_t kOracleLiteralBytes = 4000;
constexpr size_t kOracleRawBytes = 2000;

// Where the next piece of at most `most` bytes ends, its quotes counted twice, cut between
// characters.
size_t PieceEnd(std::string_view text, size_t from, size_t most) {
    size_t at = from, used = 0;
    while (at < text.size()) {
        size_t len = 1;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        len = std::min(len, text.size() - at);
        const size_t cost = len + (text[at] == '\'' ? 1 : 0);
        if (used + cost > most) break;
        used += cost;
        at += len;
    }
    return at;
}

}  // namespace

Status AppendInsertTextLiteral(std::string& out, const InsertColumnRule& rule, std::string_view text) {
    if (rule.kind != "ORA" || PieceEnd(text, 0, kOracleLiteralBytes) == text.size()) {
        if (AppendInsertQuotedLiteral(out, rule, text)) return Status::Ok();
        return Status::Error(rule.kind == "REP"
                                 ? "a text holding a line its client reads as a command, which Replication "
                                   "Server cannot join from pieces"
                                 : "a text holding a line its client reads as a command is longer than the "
                                   "server keeps of a joined text (8,000 bytes on SQL Server, 16,384 on ASE)");
    }
    if (rule.oracleLob.empty())
        return Status::Error("a text of " + std::to_string(text.size()) +
                             " bytes is longer than an Oracle literal takes (4000 bytes, ORA-01704)");
    // A CLOB joined from pieces, each a literal Oracle takes.
    for (size_t from = 0; from < text.size();) {
        const size_t end = PieceEnd(text, from, kOracleLiteralBytes);
        if (from) out += " || ";
        out += rule.oracleLob;
        out += '(';
        // A piece is one literal Oracle takes; its line breaks go as sqlplus must read them.
        AppendLineBreakPieces(out, rule.kind, false, text.substr(from, end - from));
        out += ')';
        from = end;
    }
    return Status::Ok();
}

Status AppendInsertBinaryLiteral(std::string& out, const InsertColumnRule& rule, std::string_view hex) {
    // SQL joins no BLOB pieces and a RAW literal holds no more.
    if (rule.kind == "ORA" && hex.size() / 2 > kOracleRawBytes)
        return Status::Error("binary data of " + std::to_string(hex.size() / 2) +
                             " bytes is longer than an Oracle RAW literal takes (2000 bytes)");
    out += BinaryLiteral(rule.kind, std::string(hex));
    return Status::Ok();
}

void AppendSqlServerDateTimeLiteral(std::string& out, std::string_view value) {
    AppendSqlServerDateTime(out, value);
}

std::string InsertQuotedLiteral(const std::string& typeCode, const std::string& columnType,
                                const std::string& text) {
    std::string out;
    AppendInsertQuotedLiteral(out, InsertColumnRuleOf(typeCode, columnType), text);
    return out;
}

std::string BinaryLiteral(const std::string& kind, const std::string& hex) {
    const std::string k = UpperCase(kind.substr(0, 3));
    if (k == "SYB" || k == "SQL" || k == "REP") return "0x" + hex;
    if (k == "ORA") return "HEXTORAW('" + hex + "')";
    // PostgreSQL reads X'..' as a bit string, which a bytea column refuses.
    if (k == "POS") return "decode('" + hex + "','hex')";
    return "X'" + hex + "'";
}

std::vector<std::string> InsertTableListQuery(const std::string& typeCode, int version) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    // Owner and name, whole: two owners' tables of one name are two entries.
    if (type == "ORA" || type == "REP") return {"select owner || '.' || table_name from all_tables order by 1"};
    return {"select 'table'=" + ObjectOwnerSql(type, version, "uid") +
            " + '.' + name from sysobjects where type = 'U' order by 1"};
}

InsertValueClass InsertValueClassOf(const std::string& typeCode, const std::string& columnType) {
    const std::string t = UpperCase(Trim(columnType));
    auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
    if (t.empty()) return InsertValueClass::Number;
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA" && has("DATE")) return InsertValueClass::OracleDate;
    if (type == "ORA" && has("TIMESTAMP")) return InsertValueClass::OracleTimestamp;
    if (type == "SQL" && has("DATETIME")) return InsertValueClass::SqlServerDateTime;
    if (has("BIT")) return InsertValueClass::Bit;
    if (t == "BINARY_FLOAT" || t == "BINARY_DOUBLE") return InsertValueClass::Number;
    if (has("BINARY") || t == "IMAGE" || t == "BLOB" || t == "RAW" || t == "LONG RAW" || t == "BYTEA")
        return InsertValueClass::Binary;
    if ((has("INT") && !has("INTERVAL")) || has("NUMERIC") || has("DECIMAL") || has("NUMBER") ||
        has("FLOAT") || has("REAL") || has("DOUBLE") || has("MONEY"))
        return InsertValueClass::Number;
    return InsertValueClass::Quoted;
}

namespace {

// Sign, digits and point, an exponent, every digit before the exponent 0, with a leading "-".
bool IsNegativeZero(std::string_view v) {
    if (v.size() < 2 || v[0] != '-' || !ReadsAsNumber(v)) return false;
    for (size_t i = 1; i < v.size() && v[i] != 'e' && v[i] != 'E'; ++i)
        if (v[i] != '0' && v[i] != '.') return false;
    return true;
}

}  // namespace

FloatSpecial AppendFloatSpecialLiteral(std::string& out, const std::string& kind, std::string_view text) {
    const std::string_view v = TrimView(text);
    const std::string k = UpperCase(kind.substr(0, 3));
    const bool oracle = k == "ORA", postgres = k == "POS";
    if (IsNegativeZero(v)) {
        out += oracle ? "TO_BINARY_DOUBLE('-0')" : postgres ? "'-0'" : "-0e0";
        return FloatSpecial::Written;
    }
    std::string_view word = v;
    const char sign = !word.empty() && (word[0] == '-' || word[0] == '+') ? word[0] : 0;
    if (sign) word.remove_prefix(1);
    const bool nan = !sign && EqualsUpper(word, "NAN");
    const bool infinity = EqualsUpper(word, "INF") || EqualsUpper(word, "INFINITY");
    if (!nan && !infinity) return FloatSpecial::None;
    const bool negative = sign == '-';
    if (oracle) {
        out += nan        ? "TO_BINARY_DOUBLE('NaN')"
               : negative ? "TO_BINARY_DOUBLE('-INF')"
                          : "TO_BINARY_DOUBLE('INF')";
    } else if (postgres) {
        out += nan ? "'NaN'" : negative ? "'-Infinity'" : "'Infinity'";
    } else {
        return FloatSpecial::Refused;
    }
    return FloatSpecial::Written;
}

Status AppendInsertCellLiteral(std::string& out, const InsertColumnRule& rule, std::string_view cell,
                               bool isNull) {
    const std::string_view v = TrimView(cell);
    // A saved file holds a NULL as an empty cell: an empty number, date or bit is no value, never 0
    // or '' (which ASE and SQL Server store as 1900-01-01).
    const bool text = rule.valueClass == InsertValueClass::Quoted && !rule.temporal;
    if (isNull || (v.empty() && !text && rule.valueClass != InsertValueClass::Binary)) {
        out += "NULL";
        return Status::Ok();
    }
    // Text is written as it stands, blanks and all; the other classes are read from the cell's text.
    // One of those holding a line break is no number, date or bytes: text for the server to refuse,
    // written as text is.
    if (rule.valueClass == InsertValueClass::Quoted) return AppendInsertTextLiteral(out, rule, cell);
    if (HoldsLineBreak(v)) return AppendInsertTextLiteral(out, rule, v);
    switch (rule.valueClass) {
        case InsertValueClass::Number:
            if (AppendFloatSpecialLiteral(out, rule.kind, v) == FloatSpecial::Written) return Status::Ok();
            if (ReadsAsNumber(v)) {
                out += v;
            } else {
                AppendQuoted(out, v);
            }
            return Status::Ok();
        case InsertValueClass::Bit:
            // Any number but zero is a set bit (-1, 2); a text that is no bit goes for the server to
            // refuse.
            if (EqualsUpper(v, "TRUE") || EqualsUpper(v, "FALSE")) {
                out += EqualsUpper(v, "TRUE") ? '1' : '0';
            } else if (ReadsAsNumber(v)) {
                out += v.find_first_of("123456789") < v.find_first_of("eE") ? '1' : '0';
            } else {
                AppendQuoted(out, v);
            }
            return Status::Ok();
        case InsertValueClass::Binary: {
            std::string_view hex = v;
            if (hex.size() >= 2 && (hex[0] == '0' || hex[0] == '\\') && (hex[1] == 'x' || hex[1] == 'X'))
                hex.remove_prefix(2);
            if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos || hex.size() % 2) {
                AppendQuoted(out, v);
                return Status::Ok();
            }
            return AppendInsertBinaryLiteral(out, rule, hex);
        }
        case InsertValueClass::OracleDate:
            return AppendOracleDate(out, v);
        case InsertValueClass::OracleTimestamp:
            return AppendOracleTimestamp(out, v);
        case InsertValueClass::SqlServerDateTime:
            AppendSqlServerDateTime(out, v);
            return Status::Ok();
        case InsertValueClass::Quoted:
            break;
    }
    return AppendInsertTextLiteral(out, rule, v);
}

std::string InsertCellLiteral(const std::string& typeCode, const std::string& columnType,
                              const std::string& cell, bool isNull, Status* refused) {
    std::string out;
    const Status written = AppendInsertCellLiteral(out, InsertColumnRuleOf(typeCode, columnType), cell, isNull);
    if (refused) *refused = written;
    return written.ok() ? out : std::string();
}

void AppendCutInsertList(std::string& out, std::string_view joined, const std::vector<size_t>& ends,
                         std::string_view open, std::string_view close, size_t width) {
    bool first = true;
    CutLines(joined.size(), ends, width, [&](size_t begin, size_t end) {
        if (first) out += open;
        first = false;
        out.append(joined, begin, end - begin);
        if (end == joined.size()) out += close;
        out += '\n';
    });
}

std::vector<std::string> CutInsertList(const std::vector<std::string>& pieces, std::size_t width) {
    std::vector<size_t> ends;
    const std::string text = Joined(pieces, ends);
    std::vector<std::string> lines;
    CutLines(text.size(), ends, width,
             [&](size_t begin, size_t end) { lines.push_back(text.substr(begin, end - begin)); });
    return lines;
}

std::vector<std::string> InsertStatementLines(const std::string& typeCode, const std::string& table,
                                              const std::vector<std::string>& columns,
                                              const std::vector<std::string>& values) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    std::vector<std::string> out;
    auto add = [&](const std::vector<std::string>& lines, const std::string& open,
                   const std::string& close) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            out.push_back((i == 0 ? open : "") + lines[i] + (i + 1 == lines.size() ? close : ""));
    };
    if (type != "REP") add(CutInsertList(columns), "insert into " + table + " (", ")");
    add(CutInsertList(values), "values  (", type == "ORA" ? ");" : ")");
    return out;
}

std::string InsertHeadText(const std::string& typeCode, const std::string& table,
                           const std::vector<std::string>& columns) {
    std::string head;
    if (UpperCase(typeCode.substr(0, 3)) == "REP") return head;
    std::vector<size_t> ends;
    AppendCutInsertList(head, Joined(columns, ends), ends, "insert into " + table + " (", ")");
    return head;
}

void AppendInsertValuesText(std::string& out, const std::string& typeCode, std::string_view joined,
                            const std::vector<size_t>& ends) {
    AppendCutInsertList(out, joined, ends, "values  (",
                        UpperCase(typeCode.substr(0, 3)) == "ORA" ? ");" : ")");
}
