#include "tests/schema/testhost.h"

#include <cstdlib>
#include <tuple>

#include "common/sqltext/sqltext.h"
#include "schema/ddlframe.h"
#include "tests/support/hostile/hostile.h"

namespace schematest {

bool SchemaFormThroughWindow() {
    const char* host = std::getenv("VELMORA_SCHEMA_TEST_HOST");
    return host && std::string(host) == "window";
}

std::string OracleFileHead() {
    std::string head;
    if (SchemaFormThroughWindow())
        for (const std::string& line : SqlPlusScriptHead()) head += line + "\n";
    return head;
}

DdlServer ServerOf(const std::string& profile, const std::string& database) {
    return {profile.substr(0, 3), profile.substr(3), database};
}

std::string DriverOf(const DdlServer& server) {
    if (server.IsOracle()) return "Oracle in XE";
    return server.IsAse() ? "Adaptive Server Enterprise" : "SQL Server";
}

TestHost::TestHost(DdlServer server, DdlSettings settings, bool throughWindow)
    : server_(std::move(server)),
      settings_(std::move(settings)),
      throughWindow_(throughWindow && settings_.form == DdlForm::Schema) {
    if (!throughWindow_) return;
    runner_ = std::make_unique<OdbcScriptRunner>(true);
    cancel_ = std::make_unique<OdbcCancel>();
}

TestHost::~TestHost() {
    window_.reset();
    if (runner_) runner_->Release();
}

std::string TestHost::ConnectionString() const {
    const std::string connection = "DRIVER={" + DriverOf(server_) + "};UID=sa;PWD=secret";
    if (settings_.form == DdlForm::Explorer) return connection;
    return connection + ";database=" + ConnectionStringValue(server_.database);
}

namespace {

bool SameChoice(const SchemaRunRequest& a, const SchemaRunRequest& b) {
    auto key = [](const SchemaRunRequest& q) {
        const DdlSelection& s = q.selection;
        return std::tie(s.mode, s.kind, s.owner, s.name, s.grantee, s.grant, s.forLoad, q.saveFolder,
                        q.saveExtension);
    };
    return key(a) == key(b);
}

}  // namespace

SchemaRunHost* TestHost::Window() const {
    if (!throughWindow_) return nullptr;
    SchemaRunRequest q;
    q.mode = selection.mode;
    q.server = server_;
    q.selection = selection;
    q.saveFolder = saveFolder;
    q.saveExtension = saveExtension;
    q.connection = ConnectionString();
    q.workSuffix = settings_.workSuffix;
    q.loginTimeout = 10;
    if (!window_ || !SameChoice(window_->Request(), q)) {
        window_ = std::make_unique<SchemaRunHost>(q, *runner_, *cancel_);
        notesTaken_ = namesTaken_ = 0;
    }
    return window_.get();
}

void TestHost::Collect() {
    for (std::string& line : window_->TakeLines()) output.push_back(std::move(line));
    const std::vector<std::string> n = window_->Notes();
    notes.insert(notes.end(), n.begin() + static_cast<long>(notesTaken_), n.end());
    notesTaken_ = n.size();
    const std::vector<std::string> names = window_->Names();
    shownNames.insert(shownNames.end(), names.begin() + static_cast<long>(namesTaken_), names.end());
    namesTaken_ = names.size();
}

DdlServer TestHost::Server() const {
    const SchemaRunHost* window = Window();
    return window ? window->Server() : server_;
}

const DdlSettings& TestHost::Settings() const {
    const SchemaRunHost* window = Window();
    return window ? window->Settings() : settings_;
}

DdlSelection TestHost::Selection() const {
    const SchemaRunHost* window = Window();
    return window ? window->Selection() : selection;
}

void TestHost::Write(const std::string& line) {
    SchemaRunHost* window = Window();
    if (!window) {
        output.push_back(line);
        return;
    }
    window->Write(line);
    Collect();
}

bool TestHost::SavesObjects() const {
    const SchemaRunHost* window = Window();
    return window ? window->SavesObjects() : !saveFolder.empty();
}

void TestHost::Deferred(const std::vector<std::string>& lines) {
    if (!keepDeferred) return DdlHost::Deferred(lines);
    deferred.insert(deferred.end(), lines.begin(), lines.end());
}

void TestHost::ShowNames(const std::vector<std::string>& names) {
    SchemaRunHost* window = Window();
    if (!window) {
        shownNames = names;
        return;
    }
    window->ShowNames(names);
    Collect();
}

void TestHost::Note(const std::string& line) {
    SchemaRunHost* window = Window();
    if (!window) {
        notes.push_back(line);
        return;
    }
    window->Note(line);
    Collect();
}

void TestHost::WorkFile(const std::string& name, const std::vector<std::string>& lines) {
    // The window's host writes work files only into its install directory: the test keeps them here.
    workFiles[name] = lines;
    if (SchemaRunHost* window = Window()) window->WorkFile(name, lines);
}

void TestHost::Progress(int position, int maximum) {
    SchemaRunHost* window = Window();
    if (!window) {
        progress.push_back({position, maximum});
        return;
    }
    window->Progress(position, maximum);
    progress.push_back(window->CurrentProgress());
}

namespace {

DdlResult ResultOf(const OdbcRunResult& run, const CollectingSink& sink) {
    DdlResult result;
    result.status = run.status;
    for (const auto& set : sink.resultSets) result.resultSets.push_back(set.rows);
    return result;
}

}  // namespace

DdlResult TestHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    const std::string connection = ConnectionString();
    CollectingSink sink;
    if (SchemaRunHost* window = Window()) {
        batches.push_back({ScriptRunText(batch), database});
        DdlResult result = window->Run(batch, database);
        Collect();
        return result;
    }
    if (settings_.form == DdlForm::Explorer) {
        std::string text;
        for (const std::string& line : batch) text += (text.empty() ? "" : "\n") + line;
        batches.push_back({text, database});
        const std::string full =
            connection + (database.empty() ? "" : ";database=" + ConnectionStringValue(database));
        return ResultOf(RunOdbc(full, 10, text, sink), sink);
    }
    std::string text = ScriptRunText(batch);
    batches.push_back({text, database});
    if (!kept_.connected()) {
        Status connected = kept_.Connect(connection, 10);
        if (!connected) return DdlResult{connected, {}};
    }
    return ResultOf(kept_.Execute(text, sink), sink);
}

Status TestHost::Save(const std::string& fileName, bool secret) {
    if (SchemaRunHost* window = Window()) {
        const Status saved = secret ? window->EndSecretObject(fileName) : window->EndObject(fileName);
        if (saved) savedFiles.push_back(fileName + saveExtension);
        return saved;
    }
    std::vector<std::string> lines(output.begin() + static_cast<long>(savedUpTo_), output.end());
    Status saved = SaveObjectFile(saveFolder, fileName, saveExtension, lines, secret);
    if (!saved) return saved;
    savedFiles.push_back(fileName + saveExtension);
    output.resize(savedUpTo_);
    return Status::Ok();
}

bool TestHost::StopRequested() {
    ++polls_;
    const bool stop = stopAfterPolls >= 0 && polls_ > stopAfterPolls;
    SchemaRunHost* window = Window();
    if (!window) return stop;
    if (stop) window->RequestStop();
    return window->StopRequested();
}

std::string Text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string StubValue(const std::optional<std::string>& value) { return hostile::ScriptValue(value); }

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

std::string Literal(const std::string& text) { return hostile::Literal(text); }

}  // namespace schematest
