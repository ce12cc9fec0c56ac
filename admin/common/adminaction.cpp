#include "admin/common/adminaction.h"

#include <algorithm>

#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

void AdminSnapshot::Set(const std::string& box, const std::string& value) {
    for (auto& [name, v] : values_)
        if (name == box) {
            v = value;
            return;
        }
    values_.emplace_back(box, value);
}

std::string AdminSnapshot::Value(const std::string& box) const {
    for (const auto& [name, v] : values_)
        if (name == box) return v;
    return {};
}

bool AdminSnapshot::Changed(const std::string& box, const std::string& shown, bool ignoreCase) const {
    const std::string a = Trim(Value(box)), b = Trim(shown);
    return ignoreCase ? !SameText(a, b) : a != b;
}

std::string AdminScriptText(const std::vector<std::string>& statements) {
    std::string text;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (i) text += '\n';
        text += statements[i];
    }
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
        text.pop_back();
    return text;
}

std::string AdminScriptsText(const std::vector<std::vector<std::string>>& scripts) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& script : scripts)
        for (const std::string& line : script) {
            const std::string word = UpperCase(Trim(line));
            if (word == "GO" || word.rfind("USE ", 0) == 0) continue;
            lines.push_back(line);
        }
    return AdminScriptText(lines);
}

std::string AdminContextLine(const std::string& typeCode, bool useMaster, const std::string& database) {
    if (useMaster) return "use master";
    return "use " + QuoteIdentifier(typeCode, database);
}

std::vector<std::string> AdminContextLines(const std::string& typeCode, bool useMaster,
                                           const std::string& database, int version) {
    if (useMaster) return {"use master"};
    const std::string name = QuoteIdentifier(typeCode, database, version);
    if (name != database && QuotesInDoubleQuotes(typeCode, version))
        return {"set quoted_identifier on", "go", "use " + name};
    return {"use " + name};
}

std::vector<std::string> WithContextLines(const std::vector<std::string>& statements,
                                          const std::string& contextLine) {
    return WithContextLines(statements, std::vector<std::string>{contextLine});
}

std::vector<std::string> WithContextLines(const std::vector<std::string>& statements,
                                          const std::vector<std::string>& contextLines) {
    std::vector<std::string> out = contextLines;
    out.reserve(statements.size() + contextLines.size() + 1);
    out.push_back("go");
    out.insert(out.end(), statements.begin(), statements.end());
    return out;
}

std::optional<long long> WholeNumber(const std::string& text, std::string& problem) {
    const std::string t = Trim(text);
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool digits = i < t.size();
    for (size_t j = i; j < t.size(); ++j)
        if (t[j] < '0' || t[j] > '9') digits = false;
    // Beyond 18 digits the value would not fit; no size or number of a server gets near that.
    if (!digits || t.size() - i > 18) {
        problem = "'" + text + "' is not a valid integer value";
        return std::nullopt;
    }
    problem.clear();
    return std::stoll(t);
}

std::optional<long long> NumberInRange(const std::string& field, const std::string& text, long long low,
                                       long long high, std::string& problem) {
    const std::optional<long long> n = WholeNumber(text, problem);
    if (!n) return std::nullopt;
    if (*n < low || *n > high) {
        problem = field + " must be from " + std::to_string(low) + " to " + std::to_string(high);
        return std::nullopt;
    }
    return n;
}

std::string AdminResultLine(const std::string& stamp, const std::string& caption, bool failed,
                            const std::vector<std::string>& resultLines) {
    if (!failed) return stamp + ": " + caption + "...Successful";
    std::string text;
    for (size_t i = 0; i < resultLines.size(); ++i) {
        if (i) text += '\n';
        text += resultLines[i];
    }
    return "Error:" + stamp + ": " + caption + " " + text;
}

std::vector<std::string> AdminLateRunLines(const std::string& stamp,
                                           const std::vector<std::string>& statements, bool read,
                                           bool failed, bool cancelled,
                                           const std::vector<std::string>& resultLines,
                                           const std::vector<std::string>& traceLines) {
    std::vector<std::string> lines = traceLines;
    if (read || cancelled) return lines;
    std::string text;
    for (const std::string& statement : statements) {
        std::string t = Trim(statement);
        std::replace_if(
            t.begin(), t.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        const std::string upper = UpperCase(t);
        if (t.empty() || upper == "GO" || upper.rfind("USE ", 0) == 0) continue;
        text += (text.empty() ? "" : " ") + t;
    }
    if (text.empty()) return lines;
    lines.push_back(
        AdminResultLine(stamp, "Ran after the cancel: " + MaskSecrets(text), failed, resultLines));
    return lines;
}
