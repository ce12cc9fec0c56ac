// The stub driver's script: which answer each statement gets. The format is described in README.md.
// Parsed once per connect, then read only, so statements of one connection may share it freely.
#pragma once

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace odbcstub {

// A cell the driver refuses to convert (written `\X` in a script): SQLGetData fails with 22018.
inline constexpr const char* kUnconvertibleValue = "\x01unconvertible\x01";

struct StubDiagnostic {
    std::string state;
    long nativeCode = 0;
    std::string message;
    long row = 0;  // the parameter set the record belongs to, from 1 (SQL_DIAG_ROW_NUMBER); 0 unknown
};

struct StubColumn {
    std::string name;
    std::string typeName;  // as the driver reports it (SQL_DESC_TYPE_NAME)
    short sqlType = 0;
    unsigned long size = 0;
    short digits = 0;
    bool nullable = true;
};

using StubValue = std::optional<std::string>;
using StubRow = std::vector<StubValue>;

// One answer of a statement: a result set, a row count, or a failure. Informational records ride
// on whichever item they belong to.
struct StubItem {
    enum class Kind { Empty, ResultSet, RowCount, Error };
    Kind kind = Kind::Empty;
    std::vector<StubColumn> columns;
    std::vector<StubRow> rows;
    // Rows made on the fly: `generated` rows from `generateTemplate`, "{n}" = the row number.
    long long generated = 0;
    StubRow generateTemplate;
    long long rowCount = -1;
    std::vector<StubDiagnostic> infos;
    std::vector<StubDiagnostic> errors;
    int delayMs = 0;       // before the item is answered
    int rowDelayMs = 0;    // before every fetch of its rows
    std::string holdPath;  // before the item is answered, until this file exists; deaf to SQLCancel
    bool holdFinishes = false;  // "finish": a cancel sent during the hold is dropped, the answer comes

    long long RowTotal() const { return static_cast<long long>(rows.size()) + generated; }
    StubRow RowAt(long long index) const;
};

// `failrow N [stop] STATE NATIVE MESSAGE`: the N-th parameter row a rule receives on a connection
// since its last COMMIT or ROLLBACK fails; with `stop` the rows after it in the same set are not run.
struct StubFailRow {
    long long row = 0;
    bool stop = false;
    StubDiagnostic diagnostic;
};

struct StubRule {
    enum class Match { Exact, Prefix, Regex, Any };
    Match match = Match::Any;
    std::string pattern;
    std::regex regex;
    std::vector<StubItem> items;
    std::vector<StubFailRow> failRows;
    int finalDelayMs = 0;  // after the last item, before "no more results"
    std::string finalHoldPath;
    bool finalHoldFinishes = false;

    bool Matches(const std::string& statement) const;
};

struct StubScript;

// A `server NAME ...` block: the connect answers and rules of the connections to those servers.
struct StubServer {
    std::vector<std::string> names;
    std::shared_ptr<StubScript> script;
};

struct StubScript {
    std::string logPath;
    std::string dbmsName = "Velmora Stub";
    std::string dbmsVersion = "01.00.0000";
    // Connect answers.
    bool refuseAlways = false;
    std::vector<std::string> refuseWhen;
    std::vector<StubDiagnostic> connectErrors;
    std::vector<StubDiagnostic> connectInfos;
    std::vector<StubRule> rules;
    std::vector<StubServer> servers;

    bool Refuses(const std::string& connectionString) const;
    const StubRule* Find(const std::string& statement) const;
};

// What one connection sees of `script`: the first server block named like one of `ids` (the DSN and
// the server the connection string names, without regard to case) gives its rules before the shared
// ones and adds its connect lines to the shared ones; `script` itself when no block is named so.
std::shared_ptr<StubScript> ScriptForConnection(std::shared_ptr<StubScript> script,
                                                const std::vector<std::string>& ids);

// Parses `text`; on a bad line returns nothing and sets `error` to "line N: why".
std::shared_ptr<StubScript> ParseScript(const std::string& text, std::string& error);

}  // namespace odbcstub
