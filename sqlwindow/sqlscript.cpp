#include "sqlwindow/sqlscript.h"

#include <cctype>

#include "common/odbc/oraclesql.h"
#include "platform/text/strings.h"
#include "platform/text/textformat.h"

namespace {

bool WordChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || c == '#' || c == '@';
}

// What the code so far leaves open for the next line: an open parenthesis, or an operand still to
// come ("exec", "execute", "=" or "," last). A line after such code continues a statement.
class StatementStarts {
  public:
    bool NextLineStarts(const ScannedLine& line) const {
        return line.startsInCode && depth_ == 0 && last_ != "exec" && last_ != "execute" && last_ != "=" &&
               last_ != "," && last_ != "(";
    }
    void Read(const ScannedLine& line) {
        if (GoLineCount(line) > 0) {
            // A new batch starts afresh.
            depth_ = 0;
            last_.clear();
            return;
        }
        const std::string& code = line.code;
        for (char c : code) {
            if (c == '(') ++depth_;
            if (c == ')' && depth_ > 0) --depth_;
        }
        const size_t end = code.find_last_not_of(" \t\r\n\f\v");
        if (end == std::string::npos) return;  // blank or comment only: the code before still counts
        size_t begin = end;
        if (WordChar(code[end])) {
            while (begin > 0 && WordChar(code[begin - 1])) --begin;
        }
        last_ = LowerCase(code.substr(begin, end - begin + 1));
    }

  private:
    int depth_ = 0;
    std::string last_;
};

}  // namespace

std::vector<std::string> BuildStatementList(const std::vector<std::string>& runLines,
                                            const std::string& typeCode) {
    // "exec" is Transact-SQL; sqlplus's EXEC is no SQL, and Oracle would refuse it (ORA-00900).
    const std::string type = UpperCase(typeCode.substr(0, 3));
    const bool execRule = type == "SYB" || type == "SQL";
    std::vector<std::string> statements;
    StatementStarts starts;
    for (const ScannedLine& line : ScanScript(runLines, SqlDialectOf(typeCode))) {
        if (execRule && starts.NextLineStarts(line) && line.text.size() > 3 &&
            UpperCase(line.text.substr(0, 3)) == "SP_") {
            statements.push_back("exec " + line.text);
        } else {
            statements.push_back(line.text);
        }
        starts.Read(line);
    }
    return statements;
}

bool NothingToRun(const std::vector<std::string>& statements) {
    for (const std::string& line : statements) {
        if (!Trim(line).empty() && GoTextCount(line) == 0) return false;
    }
    return true;
}

std::vector<ScriptBatch> OdbcRunBatches(const std::vector<std::string>& statements,
                                        const std::string& typeCode) {
    const SqlDialect dialect = SqlDialectOf(typeCode);
    std::vector<ScriptBatch> out;
    for (const ScriptBatch& batch : SplitBatches(statements, dialect)) {
        ScriptBatch sent;
        sent.count = batch.count;
        sent.firstLine = batch.firstLine;
        if (dialect == SqlDialect::Oracle) {
            for (const std::vector<std::string>& statement : SplitStatements(batch.lines)) {
                const std::string text = JoinEditorText(OracleExecutableLines(statement));
                if (!Trim(text).empty()) sent.lines.push_back(text);
            }
        } else {
            // As typed, as isql and osql send it: a "/" line is sqlplus's alone, and here an operator
            // of the statement (a procedure's source keeps its indentation too).
            const std::string text = JoinEditorText(batch.lines);
            if (!Trim(text).empty()) sent.lines.push_back(text);
        }
        if (!sent.lines.empty()) out.push_back(std::move(sent));
    }
    return out;
}

std::string OdbcBatchText(const std::vector<std::string>& statements) { return JoinEditorText(statements); }

std::string SessionConnectionString(const std::string& connStr, const std::string& typeCode,
                                    const std::string& database) {
    std::string type = UpperCase(typeCode.substr(0, 3));
    if ((type == "SYB" || type == "SQL") && !database.empty()) {
        return connStr + ";database=" + ConnectionStringValue(database);
    }
    return connStr;
}

std::string RowLimitCommand(const std::string& typeCode, const std::string& limit, bool* valid) {
    if (valid) *valid = true;
    std::string type = UpperCase(typeCode.substr(0, 3));
    if (type != "SYB" && type != "SQL") return {};
    std::string digits = Trim(limit);
    bool allDigits = !digits.empty() && digits.size() <= 9;
    for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
    if (!allDigits) {
        if (valid) *valid = false;
        return {};
    }
    return "set rowcount " + digits;
}

std::vector<std::string> SetCommands(const std::string& typeCode, const std::string& item12,
                                     const std::string& item13, const std::string& item14) {
    auto onOff = [](const std::string& item) {
        return item == "T" ? std::string(" on") : std::string(" off");
    };
    std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "SYB") {
        return {"set showplan" + onOff(item12), "set statistics io" + onOff(item13),
                "set noexec" + onOff(item14)};
    }
    if (type == "SQL") {
        return {"set showplan_text" + onOff(item12), "set showplan_all" + onOff(item13),
                "set statistics IO" + onOff(item14)};
    }
    return {};
}

std::vector<std::string> PrependSetCommands(const std::vector<std::string>& statements,
                                            const std::vector<std::string>& setCommands) {
    std::vector<std::string> result;
    for (const std::string& command : setCommands) {
        result.push_back(command);
        result.push_back("go");
    }
    result.insert(result.end(), statements.begin(), statements.end());
    return result;
}

std::vector<std::string> NativeRunScript(const std::vector<std::string>& statements, ClientKind kind,
                                         const std::string& outputFile, const std::string& separator,
                                         const std::string& database, const std::string& rowLimit,
                                         int version) {
    std::vector<std::string> lines = statements;
    // isql and osql end their batches at the go lines themselves; sqlplus has none.
    if (kind == ClientKind::Oracle) {
        lines.clear();
        for (const ScannedLine& line : ScanScript(statements, SqlDialect::Oracle))
            if (GoLineCount(line) == 0) lines.push_back(line.text);
    }
    ScriptFraming framing = NativeScriptFraming(kind, outputFile, separator, database, rowLimit);
    framing.version = version;
    return FrameClientScript(lines, framing);
}

namespace {

// Whether a batch's code reads what its previous batch left: a marker batch between would change it.
bool ReadsTheBatchBefore(const std::vector<ScannedLine>& lines, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        const std::string code = LowerCase(lines[i].code);
        for (const char* name : {"@@error", "@@rowcount", "@@transtate", "@@sqlstatus", "rowcount_big"})
            if (code.find(name) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

MarkedStatements MarkBatches(const std::vector<std::string>& statements, const std::string& token) {
    MarkedStatements out;
    const std::vector<ScannedLine> lines = ScanScript(statements, SqlDialect::TransactSql);
    // The batches as SplitBatches reads them: [first, end) before a go line, blank ones left out.
    struct Span {
        size_t first, end;
    };
    std::vector<Span> spans;
    size_t first = 0;
    for (size_t i = 0; i <= lines.size(); ++i) {
        if (i < lines.size() && GoLineCount(lines[i]) == 0) continue;
        bool blank = true;
        for (size_t j = first; j < i; ++j) blank = blank && Trim(lines[j].text).empty();
        if (!blank) spans.push_back({first, i});
        first = i + 1;
    }
    out.firstLine = spans.empty() ? 0 : static_cast<int>(spans.front().first);
    size_t copied = 0;
    for (size_t b = 1; b < spans.size(); ++b) {
        if (ReadsTheBatchBefore(lines, spans[b].first, spans[b].end)) {
            // Its rows join those of the batch before it, which then has no known start either.
            if (out.marks.empty()) {
                out.firstLine = -1;
            } else {
                out.marks.back().firstLine = -1;
            }
            continue;
        }
        out.statements.insert(out.statements.end(), statements.begin() + static_cast<std::ptrdiff_t>(copied),
                              statements.begin() + static_cast<std::ptrdiff_t>(spans[b].first));
        copied = spans[b].first;
        BatchMark mark{"[batch " + std::to_string(b + 1) + " of run " + token + "]",
                       static_cast<int>(spans[b].first)};
        out.statements.push_back("print '" + mark.text + "'");
        out.statements.push_back("go");
        out.marks.push_back(std::move(mark));
    }
    out.statements.insert(out.statements.end(), statements.begin() + static_cast<std::ptrdiff_t>(copied),
                          statements.end());
    return out;
}

bool PrintsAlone(const std::string& typeCode, const std::vector<std::string>& setCommands) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    for (const std::string& command : setCommands) {
        const std::string c = LowerCase(Trim(command));
        if (type == "SYB" &&
            (c == "set noexec on" || c == "set showplan on" || c == "set statistics io on"))
            return false;
        if (type == "SQL" && (c == "set showplan_text on" || c == "set showplan_all on")) return false;
    }
    return true;
}

std::string RunStartMark(const std::string& token) { return "[start of run " + token + "]"; }

std::vector<std::string> WithStartMark(const std::vector<std::string>& statements,
                                       const std::string& mark) {
    std::vector<std::string> out = {"print '" + mark + "'", "go"};
    out.insert(out.end(), statements.begin(), statements.end());
    return out;
}

std::vector<std::string> NativeRunSwitchLines(ClientKind kind, const std::string& database, int version) {
    ScriptFraming framing = NativeScriptFraming(kind, "", "^", database, "");
    framing.version = version;
    return FramingUseLines(framing);
}
