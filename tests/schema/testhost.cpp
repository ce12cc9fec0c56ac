#include "tests/schema/testhost.h"

#include "common/odbc/scriptrunner.h"
#include "common/sqltext/sqltext.h"
#include "schema/ddlframe.h"

namespace schematest {

DdlServer ServerOf(const std::string& profile, const std::string& database) {
    return {profile.substr(0, 3), profile.substr(3), database};
}

std::string DriverOf(const DdlServer& server) {
    if (server.IsOracle()) return "Oracle in XE";
    return server.IsAse() ? "Adaptive Server Enterprise" : "SQL Server";
}

TestHost::TestHost(DdlServer server, DdlSettings settings)
    : server_(std::move(server)), settings_(std::move(settings)) {}

namespace {

DdlResult ResultOf(const OdbcRunResult& run, const CollectingSink& sink) {
    DdlResult result;
    result.status = run.status;
    for (const auto& set : sink.resultSets) result.resultSets.push_back(set.rows);
    return result;
}

}  // namespace

DdlResult TestHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    const std::string connection = "DRIVER={" + DriverOf(server_) + "};UID=sa;PWD=secret";
    CollectingSink sink;
    if (settings_.form == DdlForm::Explorer) {
        std::string text;
        for (const std::string& line : batch) text += (text.empty() ? "" : "\n") + line;
        batches.push_back({text, database});
        std::string full =
            connection + (database.empty() ? "" : ";database=" + ConnectionStringValue(database));
        return ResultOf(RunOdbc(full, 10, text, sink), sink);
    }
    std::string text = ScriptRunText(batch);
    batches.push_back({text, database});
    if (!kept_.connected()) {
        Status connected =
            kept_.Connect(connection + ";database=" + ConnectionStringValue(server_.database), 10);
        if (!connected) return DdlResult{connected, {}};
    }
    return ResultOf(kept_.Execute(text, sink), sink);
}

Status TestHost::Save(const std::string& fileName, bool secret) {
    std::vector<std::string> lines(output.begin() + static_cast<long>(savedUpTo_), output.end());
    Status saved = SaveObjectFile(saveFolder, fileName, saveExtension, lines, secret);
    if (!saved) return saved;
    savedFiles.push_back(fileName + saveExtension);
    output.resize(savedUpTo_);
    return Status::Ok();
}

bool TestHost::StopRequested() {
    ++polls_;
    return stopAfterPolls >= 0 && polls_ > stopAfterPolls;
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string StubValue(const std::optional<std::string>& value) {
    if (!value) return "\\N";
    std::string out;
    for (size_t i = 0; i < value->size(); ++i) {
        char c = (*value)[i];
        bool edge = i == 0 || i + 1 == value->size();
        if (c == '\\')
            out += "\\\\";
        else if (c == '|')
            out += "\\|";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == ' ' && edge)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

std::string StubRule(const std::string& regex, const std::vector<StubSet>& sets) {
    std::string rule = "match regex " + regex + "\n";
    for (const StubSet& set : sets) {
        rule += "  columns";
        for (size_t i = 0; i < set.columns.size(); ++i) rule += (i ? " | " : " ") + set.columns[i];
        rule += "\n";
        for (const auto& row : set.rows) {
            rule += "  row";
            for (size_t i = 0; i < row.size(); ++i) rule += (i ? " | " : " ") + StubValue(row[i]);
            rule += "\n";
        }
    }
    return rule + "end\n";
}

std::string StubError(const std::string& regex, const std::string& message) {
    return "match regex " + regex + "\n  error 42000 208 " + message + "\nend\n";
}

std::string StubAnswers(const std::string& regex, const std::vector<std::optional<std::string>>& values,
                        size_t total) {
    std::vector<StubSet> sets;
    for (const auto& value : values) sets.push_back({{"VARCHAR(255)"}, {{value}}});
    while (sets.size() < total) sets.push_back({{"VARCHAR(255)"}, {{std::nullopt}}});
    return StubRule(regex, sets);
}

std::string StubOkRest() { return "match any\nend\n"; }

std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

}  // namespace schematest
