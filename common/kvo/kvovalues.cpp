#include "common/kvo/kvovalues.h"

#include "platform/text/strings.h"

Status CheckStatementValue(const std::string& field, const std::string& value) {
    for (char c : value) {
        if (c == '"' || c == '~' || c == '\r' || c == '\n' || c == '\0') {
            return Status::Error("The value of \"" + field +
                                 "\" may not hold a double quote, \"~\", a line break or NUL.");
        }
    }
    return Status::Ok();
}

Status CheckConditionValue(const std::string& field, const std::string& value) {
    if (Status st = CheckStatementValue(field, value); !st) return st;
    // The engine ends a condition value at a blank and reads parentheses as grouping.
    if (value.find_first_of(" ()") != std::string::npos) {
        return Status::Error("The value of \"" + field +
                             "\" may not hold a blank or a parenthesis: the repository could not find "
                             "it again.");
    }
    return Status::Ok();
}

std::string KvoValueWriter::Written(Status checked, const std::string& value) {
    if (!checked.ok()) {
        if (status_.ok()) status_ = checked;
        return "\"\"";
    }
    return "\"" + value + "\"";
}

std::string KvoValueWriter::Text(const std::string& field, const std::string& value) {
    return Written(CheckStatementValue(field, value), value);
}

std::string KvoValueWriter::Key(const std::string& field, const std::string& value) {
    return Written(CheckConditionValue(field, value), value);
}

KvoStatement KvoStatementOf(const KvoValueWriter& values, std::vector<std::string> lines) {
    KvoStatement statement;
    statement.status = values.status();
    if (statement.status.ok()) statement.lines = std::move(lines);
    return statement;
}

int CountOfLine(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return -1;
    int n = 0;
    return TryStrToInt(Trim(line.substr(colon + 1)), n) ? n : -1;
}

int AffectedRows(const std::vector<std::string>& lines) {
    return lines.empty() ? -1 : CountOfLine(lines.back());
}
