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

std::vector<std::string> DefaultDrivers(Server kind) {
    switch (kind) {
        case Server::Ase:
            return {"Adaptive Server Enterprise"};
        case Server::SqlServer:
            return {"SQL Server"};
        case Server::Oracle:
            return {"Oracle in XE"};
    }
    return {};
}

void UseSession(Server kind, const odbcstub::StubFixture& stub, TFMain& form) {
    FData->LoginTimeout = 5;
    switch (kind) {
        case Server::Ase:
            FData->ServerTypeSlot = "SYB150";
            FData->ServerSlot = "SYB1";
            FData->LoginSlot = "sa";
            FData->PasswordSlot = "pw";
            FData->DatabaseSlot = "pubs2";
            FData->AseDriverSlot = "Adaptive Server Enterprise";
            FData->ConnStrSlot = stub.ConnectionString("SERVER=SYB1;UID=sa;PWD=pw");
            form.Session.CurrentTypeCode = "SYB";
            break;
        case Server::SqlServer:
            FData->ServerTypeSlot = "SQL20050";
            FData->ServerSlot = "MSS1";
            FData->LoginSlot = "sa";
            FData->PasswordSlot = "pw";
            FData->DatabaseSlot = "pubs";
            FData->MssDriverSlot = "SQL Server";
            FData->ConnStrSlot = stub.ConnectionString("Server=MSS1;UID=sa;PWD=pw");
            form.Session.CurrentTypeCode = "SQL";
            break;
        case Server::Oracle:
            FData->ServerTypeSlot = "ORA102";
            FData->ServerSlot = "ORCL";
            FData->LoginSlot = "system";
            FData->PasswordSlot = "manager";
            FData->OraDriverSlot = "Oracle in XE";
            FData->WindowRoleSlot = " CONNECT DBA";
            FData->ConnStrSlot = stub.ConnectionString("UID=system;PWD=manager;DBQ=ORCL");
            form.Session.CurrentTypeCode = "ORA";
            break;
    }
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
