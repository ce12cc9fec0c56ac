/*
 * Turns a line-based text script into a StubScript: what a stubbed ODBC connection reports on
 * connect and which scripted results answer a statement. ParseScript runs a one-shot Parser, whose
 * block methods share one line cursor and one error text, so each block leaves the cursor on its
 * last line and the caller steps past it. ScriptForConnection can then overlay the block of a
 * named server on the common script, and Find picks the first rule that matches a statement.
 * StubItem::RowAt finally supplies the rows of a result set, literal ones first and then generated
 * ones.
 */
#include "tests/support/odbcstub/script.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <sstream>

namespace odbcstub {

namespace {

// Text made up only of blanks gives an empty string. The early return matters because
// find_last_not_of would find nothing either, leaving no usable range for substr.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

std::string Upper(std::string text) {
    // std::toupper is only defined for values of unsigned char and EOF, so a negative char from
    // non-ASCII text has to be cast first. The conversion goes byte by byte, so the length stays
    // the same; ParseColumn relies on that when it measures in the upper-case copy and cuts the
    // original.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    // A text shorter than the prefix is fine: compare clamps the range to what is there and
    // reports a difference.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Splits off the first word; `rest` gets what follows the single separating blank run.
std::string FirstWord(const std::string& line, std::string& rest) {
    // Works on a trimmed copy, so a caller may pass the same string as line and rest. A blank line
    // gives an empty word, which the parser loops use to skip it.
    std::string trimmed = Trim(line);
    size_t space = trimmed.find_first_of(" \t");
    if (space == std::string::npos) {
        rest.clear();
        return trimmed;
    }
    rest = Trim(trimmed.substr(space + 1));
    return trimmed.substr(0, space);
}

// What a column gets when the script names a type without sizes in parentheses. ParseColumn copies
// all three fields and then overwrites size and digits with those the script gives.
struct TypeDefault {
    short sqlType;
    unsigned long size;
    short digits;
};

// Keys are upper case, so a lookup has to pass its word through Upper first. Several spellings may
// share one SQL type, as INT and INTEGER do. The local static is built once, on first use, and
// initialisation is thread-safe under the language rules.
const std::map<std::string, TypeDefault>& Types() {
    static const std::map<std::string, TypeDefault> types = {
        {"CHAR", {SQL_CHAR, 1, 0}},
        {"VARCHAR", {SQL_VARCHAR, 255, 0}},
        {"LONGVARCHAR", {SQL_LONGVARCHAR, 2147483647UL, 0}},
        {"TEXT", {SQL_LONGVARCHAR, 2147483647UL, 0}},
        {"WCHAR", {SQL_WCHAR, 1, 0}},
        {"NCHAR", {SQL_WCHAR, 1, 0}},
        {"WVARCHAR", {SQL_WVARCHAR, 255, 0}},
        {"NVARCHAR", {SQL_WVARCHAR, 255, 0}},
        {"WLONGVARCHAR", {SQL_WLONGVARCHAR, 1073741823UL, 0}},
        {"INTEGER", {SQL_INTEGER, 10, 0}},
        {"INT", {SQL_INTEGER, 10, 0}},
        {"SMALLINT", {SQL_SMALLINT, 5, 0}},
        {"TINYINT", {SQL_TINYINT, 3, 0}},
        {"BIGINT", {SQL_BIGINT, 19, 0}},
        {"DECIMAL", {SQL_DECIMAL, 18, 0}},
        {"NUMERIC", {SQL_NUMERIC, 18, 0}},
        {"FLOAT", {SQL_FLOAT, 15, 0}},
        {"REAL", {SQL_REAL, 7, 0}},
        {"DOUBLE", {SQL_DOUBLE, 15, 0}},
        {"BIT", {SQL_BIT, 1, 0}},
        {"DATE", {SQL_TYPE_DATE, 10, 0}},
        {"TIME", {SQL_TYPE_TIME, 8, 0}},
        {"TIMESTAMP", {SQL_TYPE_TIMESTAMP, 23, 3}},
        {"DATETIME", {SQL_TYPE_TIMESTAMP, 23, 3}},
        {"BINARY", {SQL_BINARY, 1, 0}},
        {"VARBINARY", {SQL_VARBINARY, 255, 0}},
        {"LONGVARBINARY", {SQL_LONGVARBINARY, 2147483647UL, 0}},
    };
    return types;
}

// "[name] [reported:]TYPE[(size[,digits])] [NOT NULL]"
bool ParseColumn(std::string columnText, StubColumn& column, std::string& error) {
    // The text is consumed from the right: NOT NULL first, then the parenthesised sizes, then the
    // type as the last remaining word. What is left is the name, which may therefore contain
    // blanks. For "price money:DECIMAL(19,4) NOT NULL" this gives the name price, the reported
    // type money, SQL_DECIMAL, size 19 and digits 4.
    columnText = Trim(columnText);
    std::string upper = Upper(columnText);
    if (upper.size() >= 8 && upper.compare(upper.size() - 8, 8, "NOT NULL") == 0) {
        // Only ever cleared here; without NOT NULL the column keeps the value it came in with.
        column.nullable = false;
        columnText = Trim(columnText.substr(0, columnText.size() - 8));
    }
    std::string sizes;
    size_t typeEnd = columnText.size();
    if (!columnText.empty() && columnText.back() == ')') {
        size_t open = columnText.rfind('(');
        if (open == std::string::npos) {
            error = "unbalanced ( in column \"" + columnText + "\"";
            return false;
        }
        // Drops both parentheses: the length is shortened by everything up to and including the
        // opening one, and by the closing one.
        sizes = columnText.substr(open + 1, columnText.size() - open - 2);
        typeEnd = open;
    }
    std::string head = Trim(columnText.substr(0, typeEnd));
    size_t space = head.find_last_of(" \t");
    std::string typeWord = space == std::string::npos ? head : head.substr(space + 1);
    // A lone word is taken as the type, so "INTEGER" describes a column with an empty name.
    column.name = space == std::string::npos ? std::string() : Trim(head.substr(0, space));
    std::string odbcType = typeWord;
    column.typeName = typeWord;
    size_t colon = typeWord.find(':');
    // The part before the colon is only reported as the type name; the part after it selects the
    // SQL type and the defaults. Without a colon the same word serves both purposes.
    if (colon != std::string::npos) {
        column.typeName = typeWord.substr(0, colon);
        odbcType = typeWord.substr(colon + 1);
    }
    auto found = Types().find(Upper(odbcType));
    if (found == Types().end()) {
        error = "unknown type \"" + odbcType + "\"";
        return false;
    }
    column.sqlType = found->second.sqlType;
    column.size = found->second.size;
    column.digits = found->second.digits;
    // Empty parentheses keep the defaults of the type. With a size but no comma, as in
    // VARCHAR(40), only the size changes and the digits stay as the table has them.
    if (!sizes.empty()) {
        size_t comma = sizes.find(',');
        // The standard conversions throw on text without a leading number and on overflow; both
        // end up as the same "bad size" error.
        try {
            column.size = std::stoul(Trim(sizes.substr(0, comma)));
            if (comma != std::string::npos) {
                column.digits = static_cast<short>(std::stoi(Trim(sizes.substr(comma + 1))));
            }
        } catch (...) {
            error = "bad size \"" + sizes + "\"";
            return false;
        }
    }
    return true;
}

// Cuts at each | that has no backslash before it, but keeps the escapes in the fields so that
// ParseValue can still tell them apart. For example, a\|b|c gives the two fields a\|b and c. Empty
// text gives one empty field, never zero fields.
std::vector<std::string> SplitUnescaped(const std::string& text) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            fields.back() += text[i];
            // Copies the escaped character without looking at it, so an escaped | does not split,
            // and the second backslash of a pair does not start another escape.
            fields.back() += text[++i];
        } else if (text[i] == '|') {
            fields.emplace_back();
        } else {
            fields.back() += text[i];
        }
    }
    return fields;
}

StubValue ParseValue(const std::string& raw) {
    // Trimming comes before unescaping, so blanks around a | are layout only. A value that must
    // begin or end with a space writes it as \s, which is still two visible characters at this
    // point.
    std::string field = Trim(raw);
    // Null is recognised only when the whole raw field is \N. An empty field is an empty string,
    // not null, and \\N unescapes to the two characters \N.
    if (field == "\\N") return std::nullopt;
    if (field == "\\X") return std::string(odbcstub::kUnconvertibleValue);
    std::string value;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (field[i] != '\\' || i + 1 == field.size()) {
            value += field[i];
            continue;
        }
        char next = field[++i];
        switch (next) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case 's': value += ' '; break;
            default: value += next; break;
        }
    }
    return value;
}

// Peels off the state, then the native code, and keeps the remainder as the message. With "08001
// 17 no such host" that is state 08001, code 17 and message "no such host". The message may be
// empty, the other two may not.
bool ParseDiagnostic(const std::string& rest, StubDiagnostic& diagnostic, std::string& error) {
    std::string afterState;
    diagnostic.state = FirstWord(rest, afterState);
    std::string message;
    std::string native = FirstWord(afterState, message);
    if (diagnostic.state.empty() || native.empty()) {
        error = "expected: STATE NATIVE message";
        return false;
    }
    try {
        diagnostic.nativeCode = std::stol(native);
    } catch (...) {
        error = "native code \"" + native + "\" is not a number";
        return false;
    }
    diagnostic.message = message;
    return true;
}

bool ParseNumber(const std::string& text, long long& value, std::string& error) {
    try {
        size_t used = 0;
        value = std::stoll(text, &used);
        // stoll stops quietly at the first character that is not a digit, so "12x" would pass as
        // 12 without comparing the consumed length. Partial numbers, empty text and overflow all
        // fall through to the one error below.
        if (used == text.size()) return true;
    } catch (...) {
    }
    error = "\"" + text + "\" is not a number";
    return false;
}

// Holds the script as lines plus the position of the line being read. A method that returns false
// has put the reason in error_, and index_ then decides which line number Parse reports.
class Parser {
public:
    explicit Parser(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // getline removes only the line feed, so scripts with CRLF endings would otherwise
            // keep a carriage return. That would show in the lines of a << pattern, which are
            // taken over untrimmed.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
        }
    }

    std::shared_ptr<StubScript> Parse(std::string& error) {
        auto script = std::make_shared<StubScript>();
        // The block parsers move index_ themselves and return with it on their "end" line, so the
        // increment here continues with the line after the block.
        for (index_ = 0; index_ < lines_.size(); ++index_) {
            std::string rest;
            std::string word = FirstWord(lines_[index_], rest);
            if (word.empty() || word[0] == '#') continue;
            bool ok = true;
            if (word == "log") script->logPath = rest;
            else if (word == "dbms") script->dbmsName = rest;
            else if (word == "dbmsversion") script->dbmsVersion = rest;
            else if (word == "connect") ok = ParseConnect(*script);
            else if (word == "match") ok = ParseMatch(rest, *script);
            else if (word == "server")
                ok = ParseServer(rest, *script);
            else ok = Fail("unknown word \"" + word + "\"");
            if (!ok) {
                // index_ counts from 0 and the message from 1. A nullptr result goes together with
                // a filled error; on success error is left untouched.
                error = "line " + std::to_string(index_ + 1) + ": " + error_;
                return nullptr;
            }
        }
        return script;
    }

private:
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    bool ParseConnect(StubScript& script) {
        // Remembered so that a missing "end" is reported at the line that opened the block and not
        // at the end of the script.
        size_t firstLine = index_;
        for (++index_; index_ < lines_.size(); ++index_) {
            std::string rest;
            std::string word = FirstWord(lines_[index_], rest);
            if (word.empty() || word[0] == '#') continue;
            if (word == "end") return true;
            if (word == "refuse") {
                // A bare "refuse" turns every connection away; with text, Refuses looks for that
                // text in the connection string. Several such lines add up, and one hit is enough.
                if (rest.empty()) script.refuseAlways = true;
                else script.refuseWhen.push_back(rest);
            } else if (word == "error" || word == "info") {
                StubDiagnostic d;
                if (!ParseDiagnostic(rest, d, error_)) return false;
                (word == "error" ? script.connectErrors : script.connectInfos).push_back(d);
            } else {
                return Fail("unknown word \"" + word + "\" in connect");
            }
        }
        index_ = firstLine;
        return Fail("connect without end");
    }

    // `server NAME [NAME ...]`, then connect and match blocks, then `end`.
    bool ParseServer(const std::string& rest, StubScript& script) {
        size_t firstLine = index_;
        StubServer server;
        std::istringstream names(rest);
        for (std::string name; names >> name;) server.names.push_back(name);
        if (server.names.empty()) return Fail("server needs a name");
        // The block gets a script of its own, filled by the same ParseConnect and ParseMatch that
        // serve the top level. ScriptForConnection later merges it with the outer one.
        server.script = std::make_shared<StubScript>();
        for (++index_; index_ < lines_.size(); ++index_) {
            std::string args;
            std::string word = FirstWord(lines_[index_], args);
            if (word.empty() || word[0] == '#') continue;
            bool ok = true;
            if (word == "end") {
                script.servers.push_back(std::move(server));
                return true;
            }
            if (word == "connect")
                ok = ParseConnect(*server.script);
            else if (word == "match")
                ok = ParseMatch(args, *server.script);
            else
                ok = Fail("unknown word \"" + word + "\" in server");
            // The nested parser has already set error_ and left index_ on the line to report, so
            // both are passed up unchanged.
            if (!ok) return false;
        }
        index_ = firstLine;
        return Fail("server without end");
    }

    bool ParsePattern(const std::string& rest, StubRule& rule) {
        std::string pattern;
        std::string kind = FirstWord(rest, pattern);
        if (kind == "any") {
            rule.match = StubRule::Match::Any;
            return true;
        }
        if (kind == "exact") rule.match = StubRule::Match::Exact;
        else if (kind == "prefix") rule.match = StubRule::Match::Prefix;
        else if (kind == "regex") rule.match = StubRule::Match::Regex;
        else return Fail("match needs exact, prefix, regex or any");
        // A pattern of just << is read from the following lines up to a line holding only >>.
        // Lines in between are taken as they are, so a # there is part of the pattern and not a
        // comment.
        if (pattern == "<<") {
            std::string text;
            bool closed = false;
            for (++index_; index_ < lines_.size(); ++index_) {
                if (Trim(lines_[index_]) == ">>") {
                    closed = true;
                    break;
                }
                if (!text.empty()) text += '\n';
                text += lines_[index_];
            }
            if (!closed) return Fail("<< without >>");
            pattern = text;
        }
        // Exact and prefix patterns are trimmed because Matches trims the statement as well. A
        // regex keeps its blanks and line breaks, since they are part of the expression.
        rule.pattern = rule.match == StubRule::Match::Regex ? pattern : Trim(pattern);
        // An empty prefix or regex would match every statement; that has to be asked for with
        // "any".
        if (rule.pattern.empty()) return Fail("empty pattern");
        if (rule.match == StubRule::Match::Regex) {
            try {
                // libstdc++ fills the global locale's ctype cache while it compiles a pattern,
                // without a lock (GCC bug 77704): connects on several threads parse at once.
                static std::mutex compiling;
                std::lock_guard<std::mutex> lock(compiling);
                rule.regex = std::regex(rule.pattern);
            } catch (const std::regex_error& e) {
                return Fail(std::string("bad regex: ") + e.what());
            }
        }
        return true;
    }

    // Builds one rule: the pattern, then the items that a matching statement yields, in script
    // order. Lines such as row, info and rowsleep act on the item started last, while sleep, hold
    // and finish wait for the next item to start.
    bool ParseMatch(const std::string& rest, StubScript& script) {
        size_t firstLine = index_;
        StubRule rule;
        if (!ParsePattern(rest, rule)) return false;
        // Points into rule.items, which may reallocate when it grows. Items must therefore be
        // added only through start, which sets the pointer again after each addition.
        StubItem* current = nullptr;
        int pendingDelay = 0;
        std::string pendingHold;
        bool pendingFinishes = false;
        auto inResultSet = [&] { return current && current->kind == StubItem::Kind::ResultSet; };
        auto start = [&](StubItem::Kind kind) {
            rule.items.emplace_back();
            current = &rule.items.back();
            current->kind = kind;
            current->delayMs = pendingDelay;
            current->holdPath = pendingHold;
            current->holdFinishes = pendingFinishes;
            // The pending wait belongs to the item just started and is cleared so that the next
            // one does not inherit it.
            pendingDelay = 0;
            pendingHold.clear();
            pendingFinishes = false;
        };
        for (++index_; index_ < lines_.size(); ++index_) {
            std::string args;
            std::string word = FirstWord(lines_[index_], args);
            if (word.empty() || word[0] == '#') continue;
            if (word == "end") {
                // A sleep, hold or finish after the last item has no item to attach to, so it
                // becomes the wait at the end of the whole rule.
                rule.finalDelayMs = pendingDelay;
                rule.finalHoldPath = pendingHold;
                rule.finalHoldFinishes = pendingFinishes;
                script.rules.push_back(std::move(rule));
                return true;
            }
            long long number = 0;
            if (word == "columns") {
                start(StubItem::Kind::ResultSet);
                for (const std::string& columnText : SplitUnescaped(args)) {
                    StubColumn column;
                    if (!ParseColumn(columnText, column, error_)) return false;
                    current->columns.push_back(column);
                }
            } else if (word == "row" || word == "generate") {
                if (!inResultSet()) return Fail(word + " before columns");
                std::string values = args;
                if (word == "generate") {
                    // Takes the count off the front, leaving the template in values. "generate
                    // 1000 {n}|name {n}" gives the count 1000 and the fields "{n}" and "name {n}".
                    std::string count = FirstWord(args, values);
                    if (!ParseNumber(count, number, error_)) return false;
                }
                StubRow row;
                for (const std::string& field : SplitUnescaped(values)) row.push_back(ParseValue(field));
                // Checked for literal rows and templates alike, so each row has exactly one value
                // per column.
                if (row.size() != current->columns.size()) {
                    return Fail(std::to_string(row.size()) + " values for " +
                                std::to_string(current->columns.size()) + " columns");
                }
                if (word == "row") {
                    current->rows.push_back(std::move(row));
                } else {
                    current->generated = number;
                    current->generateTemplate = std::move(row);
                }
            } else if (word == "rowcount") {
                if (!ParseNumber(args, number, error_)) return false;
                start(StubItem::Kind::RowCount);
                current->rowCount = number;
            } else if (word == "info" || word == "error") {
                StubDiagnostic d;
                if (!ParseDiagnostic(args, d, error_)) return false;
                if (word == "info") {
                    // An info with nothing before it needs an item to carry it, so an empty one is
                    // started. Otherwise it joins the current item, whatever its kind.
                    if (!current) start(StubItem::Kind::Empty);
                    current->infos.push_back(d);
                } else {
                    // Consecutive error lines collect in one item as several diagnostics. An error
                    // after any other kind of item starts a new one.
                    if (!current || current->kind != StubItem::Kind::Error) start(StubItem::Kind::Error);
                    current->errors.push_back(d);
                }
            } else if (word == "failrow") {
                StubFailRow fail;
                std::string rest;
                if (!ParseNumber(FirstWord(args, rest), fail.row, error_)) return false;
                if (fail.row < 1) return Fail("failrow counts rows from 1");
                std::string afterStop;
                // "stop" is an optional word before the diagnostic, as in "failrow 3 stop 23000
                // 2627 duplicate". Without it, rest still holds the whole diagnostic, because only
                // afterStop was written.
                if (FirstWord(rest, afterStop) == "stop") {
                    fail.stop = true;
                    rest = afterStop;
                }
                if (!ParseDiagnostic(rest, fail.diagnostic, error_)) return false;
                rule.failRows.push_back(fail);
            } else if (word == "sleep") {
                if (!ParseNumber(args, number, error_)) return false;
                // Repeated sleeps add up: 100 followed by 50 delays the next item by 150 ms. A
                // second hold or finish, in contrast, replaces the first.
                pendingDelay += static_cast<int>(number);
            } else if (word == "hold" || word == "finish") {
                if (Trim(args).empty()) return Fail(word + " without a file");
                pendingHold = Trim(args);
                pendingFinishes = word == "finish";
            } else if (word == "rowsleep") {
                if (!inResultSet()) return Fail("rowsleep before columns");
                if (!ParseNumber(args, number, error_)) return false;
                current->rowDelayMs = static_cast<int>(number);
            } else {
                return Fail("unknown word \"" + word + "\" in match");
            }
        }
        index_ = firstLine;
        return Fail("match without end");
    }

    std::vector<std::string> lines_;
    size_t index_ = 0;
    std::string error_;
};

}  // namespace

// Takes a zero-based index. Literal rows come first, and later indexes are filled from the
// template, with {n} counting from 1: with two literal rows, index 2 gives {n} = 1. The count in
// generated is not checked here, so the caller has to stay within it.
StubRow StubItem::RowAt(long long index) const {
    if (index < static_cast<long long>(rows.size())) return rows[static_cast<size_t>(index)];
    StubRow row = generateTemplate;
    std::string number = std::to_string(index - static_cast<long long>(rows.size()) + 1);
    for (StubValue& value : row) {
        // A null in the template stays null and has no text to search.
        if (!value) continue;
        for (size_t at = value->find("{n}"); at != std::string::npos; at = value->find("{n}", at)) {
            value->replace(at, 3, number);
            // Continues behind the inserted number, so a value with several {n} gets each of them
            // replaced in one pass.
            at += number.size();
        }
    }
    return row;
}

// Exact and prefix compare case-sensitively against the trimmed statement. A regex sees the
// statement untrimmed and may match anywhere in it unless the pattern has anchors.
bool StubRule::Matches(const std::string& statement) const {
    switch (match) {
        case Match::Any: return true;
        case Match::Exact: return Trim(statement) == pattern;
        case Match::Prefix: return StartsWith(Trim(statement), pattern);
        case Match::Regex: return std::regex_search(statement, regex);
    }
    return false;
}

bool StubScript::Refuses(const std::string& connectionString) const {
    if (refuseAlways) return true;
    // Both sides are upper-cased, so the search for a refusing text ignores case.
    std::string upper = Upper(connectionString);
    return std::any_of(refuseWhen.begin(), refuseWhen.end(), [&](const std::string& text) {
        return upper.find(Upper(text)) != std::string::npos;
    });
}

// The first match wins, so specific rules must stand before general ones; a rule with "any" hides
// all that follow it. The pointer refers into rules and is valid only while this script lives and
// its rules are unchanged. No match gives nullptr.
const StubRule* StubScript::Find(const std::string& statement) const {
    for (const StubRule& rule : rules) {
        if (rule.Matches(statement)) return &rule;
    }
    return nullptr;
}

// Picks the first server block that has a name equal to one of the ids, ignoring case. Without
// such a block the script itself is returned, not a copy. Otherwise the result is a merged copy,
// and the script passed in stays unchanged for other connections.
std::shared_ptr<StubScript> ScriptForConnection(std::shared_ptr<StubScript> script,
                                                const std::vector<std::string>& ids) {
    auto named = [&](const StubServer& server) {
        return std::any_of(server.names.begin(), server.names.end(), [&](const std::string& name) {
            return std::any_of(ids.begin(), ids.end(),
                               [&](const std::string& id) { return Upper(id) == Upper(name); });
        });
    };
    auto server = std::find_if(script->servers.begin(), script->servers.end(), named);
    if (server == script->servers.end()) return script;
    const StubScript& own = *server->script;
    auto merged = std::make_shared<StubScript>(*script);
    merged->servers.clear();
    // The server's rules go in front because Find takes the first match; they override common
    // rules, which still answer everything else.
    merged->rules = own.rules;
    merged->rules.insert(merged->rules.end(), script->rules.begin(), script->rules.end());
    // Refusals from both scripts apply together, whereas the connect errors and infos of the
    // server replace the common ones, and only if it has some.
    merged->refuseAlways = script->refuseAlways || own.refuseAlways;
    merged->refuseWhen.insert(merged->refuseWhen.end(), own.refuseWhen.begin(), own.refuseWhen.end());
    if (!own.connectErrors.empty()) merged->connectErrors = own.connectErrors;
    if (!own.connectInfos.empty()) merged->connectInfos = own.connectInfos;
    return merged;
}

// On failure the result is nullptr and error names the line and the reason.
std::shared_ptr<StubScript> ParseScript(const std::string& text, std::string& error) {
    return Parser(text).Parse(error);
}

}  // namespace odbcstub
