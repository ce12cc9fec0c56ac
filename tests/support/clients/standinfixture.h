// Test fixture for the client stand-ins: a temporary working folder holding a scenario file and the
// log the stand-ins append to. While the fixture lives, VELMORA_CLIENT_SCENARIO and VELMORA_CLIENT_LOG
// point at them; the previous environment comes back on destruction.
//
// Threading: one fixture per test, used on the test's thread. The environment variables are
// process-wide, so fixtures must not overlap in time.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clientstandin {

// The folder of the built stand-ins, and the path of one tool in it ("isql", "sqlplus", ...).
std::string StandinDir();
std::string ToolPath(const std::string& tool);

// One run of a stand-in as its log records it.
struct LogRecord {
    std::string tool;
    std::vector<std::string> args;        // argv without the program
    std::vector<std::string> stdinLines;  // every line it read from standard input
    std::vector<std::pair<std::string, std::vector<std::string>>> files;  // input files it read
    std::string passwordFrom;  // "argv", "stdin", "connect" or "none"

    // Lines of the input file whose path ends with `name`; nullopt when it read none such.
    std::optional<std::vector<std::string>> File(const std::string& name) const;
};

std::vector<LogRecord> ParseLog(const std::string& text);

class StandinFixture {
  public:
    explicit StandinFixture(const std::string& scenario = "");
    ~StandinFixture();
    StandinFixture(const StandinFixture&) = delete;
    StandinFixture& operator=(const StandinFixture&) = delete;

    const std::string& Dir() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void SetScenario(const std::string& scenario);
    std::string LogText() const;
    std::vector<LogRecord> Log() const { return ParseLog(LogText()); }

  private:
    std::string dir_;
    std::optional<std::string> oldScenario_;
    std::optional<std::string> oldLog_;
};

}  // namespace clientstandin
