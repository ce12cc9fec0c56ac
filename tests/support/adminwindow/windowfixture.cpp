#include "tests/support/adminwindow/windowfixture.h"

#include <QDir>

#include "common/session/sessionrecord.h"

namespace adminwindow {

bool AnyStartsWith(const Lines& lines, const std::string& prefix) {
    for (const std::string& s : lines)
        if (s.rfind(prefix, 0) == 0) return true;
    return false;
}

bool AnyHolds(const Lines& lines, const std::string& text) {
    for (const std::string& s : lines)
        if (s.find(text) != std::string::npos) return true;
    return false;
}

Lines Holding(const Lines& lines, const std::string& text) {
    Lines found;
    for (const std::string& s : lines)
        if (s.find(text) != std::string::npos) found.push_back(s);
    return found;
}

std::vector<std::pair<std::string, std::string>> RunsWithDatabase(const odbcstub::StubFixture& stub) {
    std::vector<std::pair<std::string, std::string>> runs;
    std::string database;
    for (const auto& e : stub.Log()) {
        if (e.kind == "CONNECT") database = e.text.substr(e.text.rfind('=') + 1);
        if (e.kind == "EXEC") runs.push_back({e.text, database});
    }
    return runs;
}

namespace {

// The test server of one kind as the session holds it after a login.
struct SessionFields {
    Server kind;
    const char* serverType;
    const char* server;
    const char* login;
    const char* password;
    const char* database;
    const char* driver;
    const char* connection;  // after the stub's DRIVER={...};
    const char* windowRole;
    const char* typeCode;
};

const SessionFields kSessions[] = {
    {Server::Ase, "SYB150", "SYB1", "sa", "pw", "pubs2", "Adaptive Server Enterprise",
     "SERVER=SYB1;UID=sa;PWD=pw", nullptr, "SYB"},
    {Server::SqlServer, "SQL20050", "MSS1", "sa", "pw", "pubs", "SQL Server", "Server=MSS1;UID=sa;PWD=pw",
     nullptr, "SQL"},
    {Server::Oracle, "ORA102", "ORCL", "system", "manager", nullptr, "Oracle in XE",
     "UID=system;PWD=manager;DBQ=ORCL", " CONNECT DBA", "ORA"},
};

const SessionFields& FieldsOf(Server kind) {
    for (const SessionFields& f : kSessions)
        if (f.kind == kind) return f;
    return kSessions[0];
}

}  // namespace

std::vector<std::string> DefaultDrivers(Server kind) { return {FieldsOf(kind).driver}; }

void UseSession(Server kind, const odbcstub::StubFixture& stub, TFMain& form) {
    const SessionFields& f = FieldsOf(kind);
    FData->LoginTimeout = 5;
    FData->ServerTypeSlot = f.serverType;
    FData->ServerSlot = f.server;
    FData->LoginSlot = f.login;
    FData->PasswordSlot = f.password;
    if (f.database) FData->DatabaseSlot = f.database;
    if (f.windowRole) FData->WindowRoleSlot = f.windowRole;
    // Each kind reads the driver name from its own field.
    std::string& driver = kind == Server::Ase         ? FData->AseDriverSlot
                          : kind == Server::SqlServer ? FData->MssDriverSlot
                                                      : FData->OraDriverSlot;
    driver = f.driver;
    FData->ConnStrSlot = stub.ConnectionString(f.connection);
    form.Session.CurrentTypeCode = f.typeCode;
}

void RegisterTargets(const std::vector<DataSourceEntry>& entries) {
    FParams->MDataSrc.Clear();
    for (const DataSourceEntry& e : entries) AppendDataSourceEntry(FParams->MDataSrc, e);
}

void WindowFixture::SetUp() {
    MainFormFixture::SetUp();
    FData->InstallDirSlot = dir_.path();
    QDir::setCurrent(QString::fromStdString(dir_.path()));
}

void WindowFixture::TearDown() {
    form_.reset();
    stub_.reset();
    MainFormFixture::TearDown();
}

void WindowFixture::StartSession(Server kind, const std::string& script, std::vector<std::string> drivers) {
    stub_ = std::make_unique<odbcstub::StubFixture>(drivers.empty() ? DefaultDrivers(kind)
                                                                    : std::move(drivers));
    stub_->WriteScript(script);
    UseSession(kind, *stub_, *form_);
}

bool WindowFixture::SentStartingWith(const std::string& prefix) const {
    return AnyStartsWith(stub_->Statements(), prefix);
}

bool WindowFixture::SentHolding(const std::string& text) const {
    return AnyHolds(stub_->Statements(), text);
}

Lines WindowFixture::SentWith(const std::string& text) const { return Holding(stub_->Statements(), text); }

}  // namespace adminwindow
