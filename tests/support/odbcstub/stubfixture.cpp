#include "tests/support/odbcstub/stubfixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/testpaths.h"

namespace odbcstub {

namespace {

const char* const kEnvNames[] = {"VELMORA_STUB_SCRIPT", "VELMORA_STUB_LOG"};

// A fixture that cannot set itself up leaves nothing worth testing.
[[noreturn]] void Abort(const std::string& why) {
    std::fprintf(stderr, "odbcstub fixture: %s\n", why.c_str());
    std::abort();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) Abort("cannot write " + path);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-odbcstub-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Abort("cannot make a temporary folder");
    return pattern;
}

std::string& IniFolder() {
    static std::string folder;
    return folder;
}

void RemoveIniFolder() {
    std::error_code ignored;
    if (!IniFolder().empty()) std::filesystem::remove_all(IniFolder(), ignored);
}

std::vector<std::string> TextsOf(const std::vector<LogEntry>& log, const char* kind) {
    std::vector<std::string> texts;
    for (const LogEntry& e : log) {
        if (e.kind == kind) texts.push_back(e.text);
    }
    return texts;
}

}  // namespace

std::string DriverPath() { return std::string(VELMORA_TEST_SUPPORT) + "/libvelmoraodbcstub.so"; }

std::string OdbcIniFolder() {
    if (IniFolder().empty()) {
        IniFolder() = MakeTempFolder();
        WriteText(IniFolder() + "/odbcinst.ini", "");
        WriteText(IniFolder() + "/odbc.ini", "");
        std::atexit(RemoveIniFolder);
    }
    setenv("ODBCSYSINI", IniFolder().c_str(), 1);
    unsetenv("ODBCINSTINI");
    setenv("ODBCINI", (IniFolder() + "/odbc.ini").c_str(), 1);
    return IniFolder();
}

void RegisterDrivers(const std::vector<std::pair<std::string, std::string>>& drivers) {
    std::string text;
    for (const auto& [name, library] : drivers) {
        text += "[" + name + "]\nDescription = " + name + "\nDriver = " + library + "\nUsageCount = 1\n\n";
    }
    std::string folder = OdbcIniFolder();
    WriteText(folder + "/odbcinst.ini", text);
    WriteText(folder + "/odbc.ini", "");
}

StubFixture::StubFixture(std::vector<std::string> driverNames) : drivers_(std::move(driverNames)) {
    dir_ = MakeTempFolder();
    for (const char* name : kEnvNames) {
        const char* value = std::getenv(name);
        hadEnv_[name] = value != nullptr;
        if (value) savedEnv_[name] = value;
    }
    std::vector<std::pair<std::string, std::string>> drivers;
    for (const std::string& name : drivers_) drivers.emplace_back(name, DriverPath());
    RegisterDrivers(drivers);
    WriteText(scriptPath(), "");
    setenv("VELMORA_STUB_SCRIPT", scriptPath().c_str(), 1);
    setenv("VELMORA_STUB_LOG", logPath().c_str(), 1);
}

StubFixture::~StubFixture() {
    for (const char* name : kEnvNames) {
        if (hadEnv_[name]) setenv(name, savedEnv_[name].c_str(), 1);
        else unsetenv(name);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string StubFixture::scriptPath() const { return dir_ + "/script.txt"; }

std::string StubFixture::logPath() const { return dir_ + "/statements.log"; }

void StubFixture::WriteScript(const std::string& text) {
    // Whole or not at all: the driver may read it for a connect on another thread meanwhile.
    WriteText(scriptPath() + ".new", text);
    if (std::rename((scriptPath() + ".new").c_str(), scriptPath().c_str()) != 0)
        Abort("cannot write " + scriptPath());
}

void StubFixture::SetDriverKey(const std::string& driver, const std::string& key, const std::string& value) {
    driverKeys_[driver][key] = value;
    std::string text;
    for (const std::string& name : drivers_) {
        text += "[" + name + "]\nDescription = " + name + "\nDriver = " + DriverPath() +
                "\nUsageCount = 1\n";
        for (const auto& [k, v] : driverKeys_[name]) text += k + " = " + v + "\n";
        text += "\n";
    }
    WriteText(OdbcIniFolder() + "/odbcinst.ini", text);
}

void StubFixture::AddDataSource(const std::string& name, const std::string& driver,
                                const std::map<std::string, std::string>& keys) {
    odbcIni_ += "[" + name + "]\nDriver = " + driver + "\n";
    for (const auto& [key, value] : keys) odbcIni_ += key + " = " + value + "\n";
    odbcIni_ += "\n";
    WriteText(OdbcIniFolder() + "/odbc.ini", odbcIni_);
}

std::string StubFixture::WriteFile(const std::string& name, const std::string& text) const {
    std::string path = dir_ + "/" + name;
    WriteText(path, text);
    return path;
}

std::string StubFixture::ConnectionString(const std::string& extra) const {
    return "DRIVER={" + drivers_.front() + "};" + extra;
}

std::vector<LogEntry> StubFixture::Log() const {
    std::vector<LogEntry> entries;
    std::string text = ReadText(logPath());
    size_t at = 0;
    while (at < text.size()) {
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos) break;
        std::string header = text.substr(at, lineEnd - at);
        size_t space = header.find(' ');
        if (space == std::string::npos) break;
        size_t length = std::stoul(header.substr(space + 1));
        if (lineEnd + 1 + length > text.size()) break;
        size_t nameAt = header.find(' ', space + 1);
        entries.push_back({header.substr(0, space), text.substr(lineEnd + 1, length),
                           nameAt == std::string::npos ? std::string() : header.substr(nameAt + 1)});
        at = lineEnd + 1 + length + 1;
    }
    return entries;
}

std::vector<std::string> StubFixture::Statements() const { return TextsOf(Log(), "EXEC"); }

std::vector<std::string> StubFixture::Kinds() const {
    std::vector<std::string> kinds;
    for (const LogEntry& e : Log())
        if (e.kind != "CANCEL" || kinds.empty() || kinds.back() != "CANCEL") kinds.push_back(e.kind);
    return kinds;
}

std::vector<std::string> StubFixture::StatementsOf(const std::string& connection) const {
    auto upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    std::vector<std::string> texts;
    for (const LogEntry& e : Log()) {
        if (e.kind == "EXEC" && upper(e.connection) == upper(connection)) texts.push_back(e.text);
    }
    return texts;
}

std::vector<std::string> StubFixture::ConnectionStrings() const { return TextsOf(Log(), "CONNECT"); }

std::vector<std::string> StubFixture::ParameterRows() const { return TextsOf(Log(), "PARAMS"); }

void StubFixture::ClearLog() const { WriteText(logPath(), ""); }

}  // namespace odbcstub
