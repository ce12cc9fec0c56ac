#include "sqlwindow/sqlscript.h"

#include <cctype>

#include "common/odbc/oraclesql.h"
#include "platform/text/strings.h"
#include "platform/text/textformat.h"

std::vector<std::string> BuildStatementList(const std::vector<std::string>& runLines,
                                            const std::string& typeCode) {
    std::vector<std::string> statements;
    for (const ScannedLine& line : ScanScript(runLines, SqlDialectOf(typeCode))) {
        if (line.startsInCode && line.text.size() > 3 && UpperCase(line.text.substr(0, 3)) == "SP_") {
            statements.push_back("exec " + line.text);
        } else {
            statements.push_back(line.text);
        }
    }
    return statements;
}

bool NothingToRun(const std::vector<std::string>& statements) {
    for (const std::string& line : statements) {
        if (!Trim(line).empty() && GoTextCount(line) == 0) return false;
    }
    return true;
}

namespace {

// A batch's lines with the blanks around them and the "/" lines gone, where they lie in code.
std::vector<std::string> CleanedLines(const std::vector<std::string>& lines, SqlDialect dialect,
                                      bool dropSlashLines) {
    std::vector<std::string> out;
    for (const ScannedLine& line : ScanScript(lines, dialect)) {
        std::string text = line.text;
        if (line.endsInCode) text = TrimRight(text);
        if (line.startsInCode) {
            text = TrimLeft(text);
            if (dropSlashLines && text == "/") continue;
        }
        out.push_back(text);
    }
    return out;
}

}  // namespace

std::vector<ScriptBatch> OdbcRunBatches(const std::vector<std::string>& statements,
                                        const std::string& typeCode) {
    const SqlDialect dialect = SqlDialectOf(typeCode);
    std::vector<ScriptBatch> out;
    for (const ScriptBatch& batch : SplitBatches(statements, dialect)) {
        ScriptBatch sent;
        sent.count = batch.count;
        if (dialect == SqlDialect::Oracle) {
            for (const std::vector<std::string>& statement :
                 SplitStatements(CleanedLines(batch.lines, dialect, false))) {
                const std::string text = JoinEditorText(OracleExecutableLines(statement));
                if (!Trim(text).empty()) sent.lines.push_back(text);
            }
        } else {
            const std::string text = JoinEditorText(CleanedLines(batch.lines, dialect, true));
            if (!Trim(text).empty()) sent.lines.push_back(text);
        }
        if (!sent.lines.empty()) out.push_back(std::move(sent));
    }
    return out;
}

std::string OdbcBatchText(const std::vector<std::string>& statements) {
    return JoinEditorText(CleanedLines(statements, SqlDialect::TransactSql, true));
}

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
