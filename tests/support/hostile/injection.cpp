#include "tests/support/hostile/injection.h"

#include <cctype>

namespace hostile {

const std::vector<InjectionName>& InjectionNames() {
    static const std::vector<InjectionName> names = {
        {"a batch end and a statement", "t\ngo\ndrop database prod\ngo\n--"},
        {"a shell escape on the last line", "orders\n!! touch /tmp/pwned #"},
        {"sqlplus's end and a host command", "X\nA;\n!touch /tmp/pwned\nB"},
        {"a quote ending a literal", "p' drop table important --"},
        {"a name outside Latin1", "\xe6\x8a\xa5\xe8\xa1\xa8"},
    };
    return names;
}

namespace {

enum class State { Code, Single, Double, Bracket, Line, Block };

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// The first word of a line, lower case, and whether it stands alone (end, blank or "(" after it).
std::string FirstWord(const std::string& t, bool& alone) {
    size_t end = 0;
    while (end < t.size() && std::isalpha(static_cast<unsigned char>(t[end]))) ++end;
    alone = end == t.size() || t[end] == ' ' || t[end] == '\t' || t[end] == '(';
    return Lower(t.substr(0, end));
}

}  // namespace

std::vector<std::string> ScriptFaults(const std::vector<std::string>& lines, ScriptReader reader,
                                      const std::vector<std::string>& planted) {
    const bool oracle = reader == ScriptReader::Sqlplus;
    std::string text;
    std::vector<State> states;       // per character of `text`
    std::vector<bool> lineInCode;    // per line: it starts in code
    std::vector<bool> lineEndsOpen;  // per line: a literal or quoted name runs on past its end
    State s = State::Code;
    int depth = 0;
    for (const std::string& line : lines) {
        if (s == State::Line) s = State::Code;
        lineInCode.push_back(s == State::Code);
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const char n = i + 1 < line.size() ? line[i + 1] : '\0';
            states.push_back(s);
            switch (s) {
                case State::Code:
                    if (c == '-' && n == '-')
                        s = State::Line;
                    else if (c == '/' && n == '*')
                        s = State::Block, depth = 1, states.push_back(s), text += c, ++i;
                    else if (c == '\'')
                        s = State::Single;
                    else if (c == '"')
                        s = State::Double;
                    else if (c == '[' && !oracle)
                        s = State::Bracket;
                    break;
                case State::Single:
                case State::Double:
                case State::Bracket: {
                    const char close = s == State::Single ? '\'' : s == State::Double ? '"' : ']';
                    if (c == close && n == close) {
                        text += c;
                        states.push_back(s);
                        ++i;
                    } else if (c == close) {
                        s = State::Code;
                    }
                    break;
                }
                case State::Line:
                    break;
                case State::Block:
                    if (c == '*' && n == '/') {
                        text += c;
                        states.push_back(s);
                        ++i;
                        if (--depth == 0) s = State::Code;
                    } else if (c == '/' && n == '*' && !oracle) {
                        ++depth;
                    }
                    break;
            }
            text += line[i];
        }
        lineEndsOpen.push_back(s == State::Single || s == State::Double || s == State::Bracket ||
                               s == State::Block);
        text += '\n';
        states.push_back(s == State::Line ? State::Code : s);
    }

    std::vector<std::string> faults;
    // sqlplus reads its own commands only at a statement's start; inside one a "/" or "." line ends
    // it, a blank line too without sqlblanklines, a ";" at a line's end ends a plain one, and a "#"
    // line runs at once.
    bool inStatement = false, unit = false, blankLinesOn = false;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string t = Lower(Trimmed(lines[l]));
        bool alone = false;
        const std::string word = FirstWord(t, alone);
        const std::string at = "line " + std::to_string(l + 1) + " \"" + lines[l] + "\"";
        if (!oracle) {
            if (t.rfind("!!", 0) == 0 || (!t.empty() && t[0] == ':'))
                faults.push_back(at + ": a shell or client command");
            else if (!lineInCode[l] && alone &&
                     (word == "go" || word == "reset" || word == "quit" || word == "exit" || word == "vi" ||
                      word == "ed"))
                faults.push_back(at + ": a client command inside quotes or a comment");
            continue;
        }
        if (!inStatement) {
            if (!lineInCode[l] || t.empty() || t.rfind("--", 0) == 0 || t.rfind("/*", 0) == 0 || t == "/" ||
                t == ";")
                continue;
            if (t[0] == '!' || t[0] == '@' || t[0] == '#' || t[0] == '$' ||
                ((word == "host" || word == "ho") && alone)) {
                faults.push_back(at + ": a sqlplus host or script command");
                continue;
            }
            static const char* const commands[] = {
                "set",      "prompt", "pro", "rem",  "remark",  "spool",   "exit", "whenever", "define",
                "undefine", "column", "col", "exec", "execute", "connect", "conn", "show",     "quit"};
            bool command = false;
            for (const char* c : commands) command = command || (word == c && alone);
            const bool sqlSet =
                word == "set" && (t.find("transaction") != std::string::npos ||
                                  t.rfind("set role", 0) == 0 || t.rfind("set constraint", 0) == 0);
            if (command && !sqlSet) {
                if (t.rfind("set sqlblanklines on", 0) == 0 || t.rfind("set sqlbl on", 0) == 0)
                    blankLinesOn = true;
                if (t.rfind("set sqlblanklines off", 0) == 0 || t.rfind("set sqlbl off", 0) == 0)
                    blankLinesOn = false;
                continue;
            }
            inStatement = true;
            unit = word == "declare" || word == "begin";
            if (word == "create") {
                for (const char* kind :
                     {" procedure", " function", " package", " trigger", " type ", " library", " java"})
                    unit = unit || t.find(kind) != std::string::npos;
            }
        } else if (t == "/" || t == ".") {
            if (!lineInCode[l]) faults.push_back(at + ": a statement end inside quotes or a comment");
            inStatement = false;
            continue;
        } else if (!t.empty() && t[0] == '#') {
            faults.push_back(at + ": a sqlplus command inside a statement");
            continue;
        } else if (t.empty() && !unit && !blankLinesOn) {
            faults.push_back(at + ": a blank line that ends the statement");
            inStatement = false;
            continue;
        }
        if (!unit && !t.empty() && t.back() == ';') {
            if (lineEndsOpen[l]) faults.push_back(at + ": a \";\" end inside quotes");
            inStatement = false;
        }
    }
    for (const std::string& name : planted) {
        // The parts after a line break become lines of their own; a name without one is planted by
        // its quote, which would end the literal early.
        std::vector<std::string> parts;
        const size_t firstBreak = name.find_first_of("\r\n");
        if (firstBreak == std::string::npos) {
            if (name.find_first_of("'\"]") != std::string::npos) parts.push_back(name);
        } else {
            for (size_t from = firstBreak + 1; from <= name.size();) {
                size_t cut = name.find_first_of("\r\n", from);
                if (cut == std::string::npos) cut = name.size();
                parts.push_back(Trimmed(name.substr(from, cut - from)));
                from = cut + 1;
            }
        }
        for (const std::string& part : parts) {
            if (part.size() < 3) continue;
            for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
                for (size_t k = at; k < at + part.size(); ++k) {
                    const char c = text[k];
                    if (states[k] == State::Code && c != '\'' && c != '"' && c != '[' && c != ']' &&
                        !std::isspace(static_cast<unsigned char>(c))) {
                        faults.push_back("\"" + part + "\" of a planted name stands in code");
                        k = at + part.size();
                        at = text.size();
                    }
                }
                if (at >= text.size()) break;
            }
        }
    }
    return faults;
}

}  // namespace hostile
