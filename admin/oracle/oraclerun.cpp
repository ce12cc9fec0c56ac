#include "admin/oracle/oraclerun.h"

#include "common/odbc/scriptrunner.h"
#include "common/session/connectionstrings.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

namespace {

std::string RightTrimmed(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
    return s.substr(0, end);
}

bool IsGoLine(const std::string& line) { return UpperCase(line) == "GO"; }

}  // namespace

std::vector<std::string> OracleExecutableLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (IsGoLine(line) || Trim(line) == ";") continue;
        out.push_back(line);
    }
    // The closing ";" of the statement: the last line that holds anything.
    for (size_t i = out.size(); i-- > 0;) {
        std::string t = RightTrimmed(out[i]);
        if (t.empty()) continue;
        if (t.back() == ';') {
            t.pop_back();
            out[i] = t;
            if (Trim(t).empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    return out;
}

std::vector<std::vector<std::string>> SplitStatements(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> current;
    auto close = [&] {
        bool blank = true;
        for (const std::string& l : current)
            if (!IsGoLine(l) && !Trim(l).empty() && Trim(l) != ";") blank = false;
        if (!blank) {
            // Lines ahead of a statement that carry nothing of it stay out.
            size_t first = 0;
            while (first < current.size() && (IsGoLine(current[first]) || Trim(current[first]).empty() ||
                                              Trim(current[first]) == ";"))
                ++first;
            out.emplace_back(current.begin() + static_cast<std::ptrdiff_t>(first), current.end());
        }
        current.clear();
    };
    for (const std::string& line : lines) {
        current.push_back(line);
        const std::string t = RightTrimmed(line);
        if (!t.empty() && t.back() == ';') close();
    }
    close();
    return out;
}

OracleRunOutcome RunOracleScript(const OracleRunSettings& settings, const std::vector<std::string>& lines,
                                 bool withNames, bool onTarget, const AdminTarget& target,
                                 OdbcCancel* cancel) {
    OracleRunOutcome out;
    std::string conn = settings.sessionConnectionString;
    if (onTarget)
        conn =
            RegisteredServerConnectionString(TargetConnectionInput("ORA", settings.oraDriver, target), "");
    const std::vector<std::string> sent = OracleExecutableLines(lines);
    if (settings.trace)
        out.traceLines.push_back(MaskSecrets("odbadmin " + ScriptRunText(sent) + "->" + conn));
    OdbcScriptRunner runner;
    const ScriptRunResult run =
        runner.Run(sent, withNames ? OdbcScriptRunner::Choice::OwnWithNames : OdbcScriptRunner::Choice::Own,
                   conn, settings.loginTimeout, cancel);
    out.ran = run.ran;
    out.status = run.status;
    out.cancelled = run.cancelled;
    out.resultLines = run.lines;
    for (const ScriptResultSet& set : run.resultSets)
        for (const std::vector<ScriptCell>& cells : set.rows) {
            OdbcRow row;
            for (const ScriptCell& c : cells) row.push_back(c.null ? OdbcValue() : OdbcValue(c.text));
            out.rows.push_back(std::move(row));
        }
    if (run.status != 0 && !run.cancelled) {
        // The server's own words: the executed text (passwords included) stays out of the boxes.
        if (run.refused) {
            out.boxes = run.errorLines;
        } else {
            out.boxes.push_back("Error:1> " + run.errorText);
        }
    }
    return out;
}
