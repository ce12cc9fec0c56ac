#include "common/jobs/reposql.h"

#include "common/jobs/schedule.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/kvovalues.h"
#include "common/kvo/repotables.h"
#include "platform/text/strings.h"

bool KnownRepoKind(const std::string& kind) {
    return kind == "BRISABASE" || kind == "SYBASE" || kind == "SQLSERVER" || kind == "ORACLE";
}

char RepoQuote(const std::string& kind) { return kind == "BRISABASE" || kind == "SYBASE" ? '"' : '\''; }

std::string RepoText(const std::string& kind, const std::string& value) {
    const char q = RepoQuote(kind);
    std::string out(1, q);
    for (char c : value) {
        out += c;
        if (c == q && !FileRepo(kind)) out += c;
    }
    return out + q;
}

Status CheckRepoValue(const std::string& kind, const std::string& field, const std::string& value) {
    if (FileRepo(kind)) return CheckStatementValue(field, value);
    for (char c : value) {
        if (c == '\r' || c == '\n' || c == '\0') return Status::Error(field + " may not hold a line break");
        // A server's answer reaches the windows and the agent as lines of values between "~", as the
        // file repository's does: a value holding one would come back in pieces.
        if (c == '~')
            return Status::Error(field +
                                 " may not hold \"~\": the job repository parts its values with it");
    }
    return Status::Ok();
}

Status CheckRepoCondition(const std::string& kind, const std::string& field, const std::string& value) {
    if (Status s = CheckRepoValue(kind, field, value); !s.ok()) return s;
    if (FileRepo(kind) && value.find_first_of(" \t") != std::string::npos)
        return Status::Error(field + " may not hold a blank: the repository could not find it again");
    return Status::Ok();
}

Status CheckWholeNumber(const std::string& field, const std::string& value) {
    bool ok = !value.empty() && value.size() <= 9;
    for (char c : value) ok = ok && c >= '0' && c <= '9';
    if (!ok) return Status::Error(field + ": '" + value + "' is not a whole number");
    return Status::Ok();
}

Status CheckHistoryDate(const std::string& value) {
    if (!ReadOnceDate(value) || value.size() != 10)
        return Status::Error("Date: '" + value + "' is not a date MM/DD/YYYY");
    return Status::Ok();
}

std::string RepoDayCondition(const std::string& kind, const std::string& day, DayConditionStyle style) {
    const bool first = style == DayConditionStyle::JobList;
    const std::string word = first ? "where " : "and ";
    if (FileRepo(kind))
        return word + (style == DayConditionStyle::Rows ? "rundate =" : "rundate=") + "\"" + day + "\"";
    if (kind == "ORACLE") return word + "to_char(to_date(rundate),'mm/dd/yyyy') ='" + day + "'";
    return word + "convert(char(10),rundate,101)" + (style == DayConditionStyle::Rows ? "='" : " = '") +
           day + "'";
}

std::vector<std::string> DataLines(const std::vector<std::string>& lines, const DataLineOptions& options) {
    std::vector<std::string> out;
    const std::vector<std::string> body = KvoAnswerBody(lines);
    for (size_t i = options.skipHeader ? 1 : 0; i < body.size(); ++i)
        if (!Trim(body[i]).empty()) out.push_back(body[i]);
    return out;
}

std::vector<std::string> WithoutEchoedRows(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // An echoed row is a record: its table id, then "~" and the values.
        const size_t tilde = line.find('~');
        bool row = tilde != std::string::npos && tilde > 0;
        for (size_t i = 0; row && i < tilde; ++i) row = line[i] >= '0' && line[i] <= '9';
        if (!row) out.push_back(line);
    }
    return out;
}

std::string FailureWithoutEchoedRows(const std::string& message) {
    const std::string marker = "; output: ";
    const size_t at = message.find(marker);
    if (at == std::string::npos) return message;
    std::vector<std::string> parts;
    const std::string output = message.substr(at + marker.size());
    for (size_t from = 0;;) {
        const size_t bar = output.find(" | ", from);
        parts.push_back(output.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) break;
        from = bar + 3;
    }
    std::string kept;
    for (const std::string& p : WithoutEchoedRows(parts)) kept += (kept.empty() ? "" : " | ") + p;
    return message.substr(0, at) + (kept.empty() ? "" : marker + kept);
}

const std::vector<std::string>& JobIdTables() {
    static const std::vector<std::string> tables = {
        "qj_procs", "qj_schs", "qj_notis", "qj_hists", "qj_hist_details", "qj_hist_emails", "qj_counter"};
    return tables;
}

std::string JobIdStatement(const std::string& kind, const std::string& table) {
    return FileRepo(kind) ? "select jobid from " + table + " " : "select max(jobid) from " + table + " ";
}

long long HighestJobId(const std::vector<std::string>& lines) {
    long long most = 0;
    for (const std::string& line : lines) {
        const std::string id = Trim(line.substr(0, line.find('~')));
        if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos)
            continue;
        most = std::max(most, std::stoll(id));
    }
    return most;
}

std::string ServerJobTableScript(const std::string& kind, const std::string& table) {
    const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(table);
    if (columns.empty() || !KnownRepoKind(kind) || FileRepo(kind)) return {};
    const bool oracle = kind == "ORACLE";
    std::string sql = "create table " + table + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const RepositoryColumn& c = columns[i];
        std::string type;
        switch (c.type) {
            case RepositoryColumnType::Int:
                type = oracle ? "number(10)" : "int";
                break;
            case RepositoryColumnType::Date:
                type = oracle ? "date" : "datetime";
                break;
            case RepositoryColumnType::Char:
                type = (oracle ? "varchar2(" : "varchar(") + std::to_string(c.width) + ")";
                break;
        }
        sql += (i ? ", " : "") + c.name + " " + type + (c.notNull ? " not null" : " null");
    }
    if (table == "qj_procs") sql += ", unique (jobid)";
    return sql + ")";
}

std::string ServerColumnWidthSql(const std::string& kind, const std::string& table,
                                 const std::string& column) {
    if (kind == "ORACLE")
        return "select data_length from user_tab_columns where table_name = '" + UpperCase(table) +
               "' and column_name = '" + UpperCase(column) + "'";
    if (kind == "SYBASE" || kind == "SQLSERVER")
        return "select col_length('" + table + "','" + column + "')";
    return {};
}

std::string ServerWidenColumnSql(const std::string& kind, const std::string& table,
                                 const std::string& column) {
    for (const RepositoryColumn& c : RepositoryTableColumns(table)) {
        if (c.name != column || c.type != RepositoryColumnType::Char) continue;
        const std::string width = std::to_string(c.width);
        const std::string null = c.notNull ? " not null" : " null";
        // Oracle refuses to make a column nullable that is so already: its nullability stays.
        if (kind == "ORACLE")
            return "alter table " + table + " modify (" + column + " varchar2(" + width + "))";
        if (kind == "SYBASE")
            return "alter table " + table + " modify " + column + " varchar(" + width + ")" + null;
        if (kind == "SQLSERVER")
            return "alter table " + table + " alter column " + column + " varchar(" + width + ")" + null;
    }
    return {};
}
