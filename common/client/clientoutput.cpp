#include "common/client/clientoutput.h"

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

bool IsUnderline(const std::string& raw, const std::string& stripped, const OutputFilter& f) {
    const std::string& sep = f.separator;
    switch (f.underline) {
        case OutputFilter::Underline::None:
            return false;
        case OutputFilter::Underline::Framed:
            return StartsWith(raw, sep + "-") && EndsWith(raw, "-" + sep);
        case OutputFilter::Underline::Dashes: {
            if (stripped.size() < 2 || stripped[0] != '-') return false;
            char nextToLast = stripped[stripped.size() - 2];
            return nextToLast == '-' || (!sep.empty() && nextToLast == sep[0]);
        }
    }
    return false;
}

bool IsRowCount(const std::string& line) {
    std::string upper = UpperCase(line);
    return Contains(upper, " AFFECTED") || Contains(upper, " SELECTED");
}

}  // namespace

std::vector<ErrorRule> ClientErrorWords(ClientKind kind) {
    std::vector<ErrorRule> rules = {
        {{"MSG ", "LEVEL ", "STATE "}, true}, {{"ERROR:"}, true}, {{"ORA-"}, true}};
    // With the password on standard input a refused connect reaches the spool only as SP2-0640.
    if (kind == ClientKind::Oracle) rules.push_back({{"SP2-"}, true});
    return rules;
}

OutputFilter RunScriptFilter(ClientKind kind, const std::string& separator) {
    OutputFilter f;
    f.separator = separator;
    f.frame = kind == ClientKind::Sybase ? OutputFilter::Frame::Both : OutputFilter::Frame::Keep;
    f.underline = OutputFilter::Underline::Framed;
    f.dropRowCounts = true;
    f.errors = ClientErrorWords(kind);
    return f;
}

OutputFilter ScanFilter(const std::string& separator) {
    OutputFilter f;
    f.separator = separator;
    f.frame = OutputFilter::Frame::Scan;
    f.underline = OutputFilter::Underline::Dashes;
    f.trimTrailing = true;
    f.errors = {{{"Msg ", "Level ", "State "}, false},
                {{"ORA-"}, true},
                {{" FAILED."}, true},
                {{"CT-LIBRARY"}, true},
                {{"error:"}, false}};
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
    f.errors = ClientErrorWords(kind);
    return f;
}

OutputFilter WindowLoadFilter(const std::string& separator, bool keepFrame) {
    OutputFilter f;
    f.separator = separator;
    f.frame = keepFrame ? OutputFilter::Frame::Keep : OutputFilter::Frame::BothOrLeading;
    f.trimTrailing = true;
    f.dropBlank = true;
    f.errors = {{{"Msg ", "Level ", "State "}, false}, {{"ORA-"}, true}};
    return f;
}

OutputFilter MainOutputFilter() {
    OutputFilter f;
    f.dropBlank = true;
    f.errors = {{{"error:"}, false}, {{"ct_connect"}, false}, {{"ORA-"}, false}};
    return f;
}

bool IsErrorLine(const std::string& line, const std::vector<ErrorRule>& rules) {
    std::string upper = UpperCase(line);
    for (const ErrorRule& rule : rules) {
        const std::string& text = rule.anyCase ? upper : line;
        bool all = !rule.words.empty();
        for (const std::string& w : rule.words)
            all = all && Contains(text, rule.anyCase ? UpperCase(w) : w);
        if (all) return true;
    }
    return false;
}

ClientOutput FilterClientOutput(const std::vector<std::string>& raw, const OutputFilter& filter) {
    ClientOutput out;
    for (std::string line : raw) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (filter.trimTrailing) line = TrimRight(line);
        if (IsErrorLine(line, filter.errors)) {
            out.error = true;
            out.errorLines.push_back(line);
        }
        std::string stripped = StripFrame(line, filter);
        if (IsUnderline(line, stripped, filter)) continue;
        if (filter.dropRowCounts && IsRowCount(line)) continue;
        if (stripped.empty() || (filter.dropBlank && Trim(stripped).empty())) continue;
        out.lines.push_back(stripped);
    }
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
