// A DDL host for tests: the explorer's setting opens a connection per read with ";database=", the
// schema window's keeps one connection and sends its batches with their "use" lines, as the windows
// do. Output, notes, names, work files and saved files are kept for the test to read; the stop can
// be requested after a number of objects. Also a builder of stub-driver scripts for catalogue rows.
//
// With VELMORA_SCHEMA_TEST_HOST=window in the environment the schema window's setting runs through
// the window's own host instead (SchemaRunHost on a kept OdbcScriptRunner), so the same cases and
// goldens check it; CMake registers the schema-form cases a second time that way.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/odbc/scriptrunner.h"
#include "schema/ddlhost.h"
#include "schema/window/schemarun.h"

namespace schematest {

// "SYB125" -> ASE 12.5, "SQL20000" -> SQL Server 2000; the stub is registered under the driver
// name the kind uses.
DdlServer ServerOf(const std::string& profile, const std::string& database = "pubs2");
std::string DriverOf(const DdlServer& server);

// True when VELMORA_SCHEMA_TEST_HOST is "window".
bool SchemaFormThroughWindow();
// What the window's host writes ahead of each Oracle object file it saves (the sqlplus head, each
// line ended by "\n"); nothing in the generators' own form.
std::string OracleFileHead();

class TestHost : public DdlHost {
  public:
    TestHost(DdlServer server, DdlSettings settings, bool throughWindow = SchemaFormThroughWindow());
    ~TestHost() override;

    DdlServer Server() const override;
    const DdlSettings& Settings() const override;
    DdlSelection Selection() const override;
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override;
    void Write(const std::string& line) override;
    bool SavesObjects() const override;
    Status EndObject(const std::string& fileName) override { return Save(fileName, false); }
    Status EndSecretObject(const std::string& fileName) override { return Save(fileName, true); }
    // Kept in `deferred` when keepDeferred is set, as the explorer keeps them; else written at once.
    void Deferred(const std::vector<std::string>& lines) override;
    void ShowNames(const std::vector<std::string>& names) override;
    void Note(const std::string& line) override;
    void WorkFile(const std::string& name, const std::vector<std::string>& lines) override;
    void Progress(int position, int maximum) override;
    bool StopRequested() override;

    // The connection string every read uses: the stub's driver, ";database=" on a kept connection.
    std::string ConnectionString() const;

    DdlSelection selection;
    std::string saveFolder;     // saving one file per object when set
    std::string saveExtension;  // as the window's extension box holds it
    int stopAfterPolls = -1;    // StopRequested answers yes from this poll on (-1: never)
    bool keepDeferred = false;

    std::vector<std::string> output;
    std::vector<std::string> deferred;
    std::vector<std::string> notes;
    std::vector<std::string> shownNames;
    std::map<std::string, std::vector<std::string>> workFiles;
    std::vector<std::string> savedFiles;
    std::vector<std::pair<int, int>> progress;
    // Every batch as sent, with the database it was asked for.
    std::vector<std::pair<std::string, std::string>> batches;

  private:
    Status Save(const std::string& fileName, bool secret);
    // The window's host of the current choice: a new one (a new run on the same kept runner, as each
    // OK of the window makes) when the test changed the choice since the last call; null in the
    // explorer's form or without the environment setting.
    SchemaRunHost* Window() const;
    // Copies what the window's host holds into the fields tests read.
    void Collect();
    DdlServer server_;
    DdlSettings settings_;
    OdbcConnection kept_;
    int polls_ = 0;
    size_t savedUpTo_ = 0;

    bool throughWindow_;
    std::unique_ptr<OdbcScriptRunner> runner_;
    std::unique_ptr<OdbcCancel> cancel_;
    mutable std::unique_ptr<SchemaRunHost> window_;
    mutable size_t notesTaken_ = 0, namesTaken_ = 0;
};

// The whole output as text, one line each followed by "\n".
std::string Text(const std::vector<std::string>& lines);

// ---- stub scripts ------------------------------------------------------------------------------

// A result set for a script: column defs ("name VARCHAR(30)") and rows (std::nullopt is NULL).
struct StubSet {
    std::vector<std::string> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// A script value: "\N" for NULL; backslash, "|", tab, line breaks and edge blanks escaped.
std::string StubValue(const std::optional<std::string>& value);
// `match regex PATTERN` answering these result sets in order.
std::string StubRule(const std::string& regex, const std::vector<StubSet>& sets);
// A rule whose statement fails with this message.
std::string StubError(const std::string& regex, const std::string& message);
// A rule answering one VARCHAR result set per value, one row each (index_col, index_colorder,
// column-name batches); missing positions up to `total` answer NULL.
std::string StubAnswers(const std::string& regex, const std::vector<std::optional<std::string>>& values,
                        size_t total = 0);
// Statements no other rule took (drops, updates) succeed with nothing.
std::string StubOkRest();
// A regex matching `text` literally.
std::string Literal(const std::string& text);

}  // namespace schematest
