/*
 * Gives a test its own temporary folder and passes the scenario and log paths to the tools it
 * starts through the process environment. Construction saves the old variables before setting new
 * ones, so destruction can put them back and then delete the folder. In between, the tools' log is
 * read whole and folded line by line into one record per run.
 */
#include "tests/support/clients/standinfixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace clientstandin {
namespace {

std::optional<std::string> GetEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void RestoreEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

std::string StandinDir() { return VELMORA_CLIENT_STANDINS; }

std::string ToolPath(const std::string& tool) { return StandinDir() + "/" + tool; }

std::optional<std::vector<std::string>> LogRecord::File(const std::string& name) const {
    // Compares path endings only, so "a.sql" also matches "data.sql"; the first file in log order
    // wins.
    for (const auto& [path, lines] : files)
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
            return lines;
    return std::nullopt;
}

std::vector<LogRecord> ParseLog(const std::string& text) {
    std::vector<LogRecord> records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t blank = line.find(' ');
        // Splits at the first blank only, so "arg a b" gives "arg" and "a b"; without a blank the
        // whole line is the word.
        std::string word = line.substr(0, blank);
        std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        if (word == "run") {
            records.push_back(LogRecord{rest, {}, {}, {}, "none"});
        } else if (records.empty() || word == "end") {
            continue;
        } else if (word == "arg") {
            records.back().args.push_back(rest);
        } else if (word == "stdin") {
            records.back().stdinLines.push_back(rest);
        } else if (word == "file") {
            // Starts with no lines; the "|" lines that follow are added to the latest file of the
            // latest run.
            records.back().files.emplace_back(rest, std::vector<std::string>{});
        } else if (word == "|" && !records.back().files.empty()) {
            records.back().files.back().second.push_back(rest);
        } else if (word == "password") {
            records.back().passwordFrom = rest;
        }
    }
    return records;
}

StandinFixture::StandinFixture(const std::string& scenario) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-clients-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    oldScenario_ = GetEnv("VELMORA_CLIENT_SCENARIO");
    oldLog_ = GetEnv("VELMORA_CLIENT_LOG");
    ::setenv("VELMORA_CLIENT_LOG", Path("client.log").c_str(), 1);
    SetScenario(scenario);
}

StandinFixture::~StandinFixture() {
    RestoreEnv("VELMORA_CLIENT_SCENARIO", oldScenario_);
    RestoreEnv("VELMORA_CLIENT_LOG", oldLog_);
    // With an error code, remove_all reports a failed removal there instead of throwing from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void StandinFixture::SetScenario(const std::string& scenario) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // a tool starts.
    std::ofstream(Path("client.scenario"), std::ios::binary | std::ios::trunc) << scenario;
    ::setenv("VELMORA_CLIENT_SCENARIO", Path("client.scenario").c_str(), 1);
}

std::string StandinFixture::LogText() const {
    // If the log does not exist yet, the result is an empty string, which parses to no records.
    std::ifstream in(Path("client.log"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace clientstandin
