#include "sqlwindow/sqlscript.h"

#include <cctype>

#include "platform/text/strings.h"

std::vector<std::string> BuildStatementList(const std::vector<std::string>& runLines) {
    std::vector<std::string> statements;
    for (const std::string& line : runLines) {
        if (UpperCase(Trim(line)) == "GO") continue;
        if (line.size() > 3 && UpperCase(line.substr(0, 3)) == "SP_") {
            statements.push_back("exec " + line);
        } else {
            statements.push_back(line);
        }
    }
    return statements;
}

bool NothingToRun(const std::vector<std::string>& statements) {
    for (const std::string& line : statements) {
        if (!Trim(line).empty()) return false;
    }
    return true;
}

std::string OdbcBatchText(const std::vector<std::string>& statements) {
    std::string text;
    bool first = true;
    for (const std::string& line : statements) {
        std::string trimmed = Trim(line);
        if (UpperCase(trimmed) == "GO" || trimmed == "/") continue;
        if (!first) text += '\n';
        text += trimmed;
        first = false;
    }
    return text;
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
                                         const std::string& database, const std::string& rowLimit) {
    std::string type = kind == ClientKind::SqlServer ? "SQL" : "SYB";
    std::string quoted = database.empty() ? database : QuoteIdentifier(type, database);
    return FrameClientScript(statements,
                             NativeScriptFraming(kind, outputFile, separator, quoted, rowLimit));
}
