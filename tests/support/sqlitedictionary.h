// A SQLite database on a real driver (unixODBC's SQLite3 driver) standing in for a server's
// dictionary: the tables a test creates, read by the very statements the programs send. Link
// common_odbc and odbcstub_fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

class SqliteDictionary {
  public:
    static constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    // Where the driver is not installed the test skips.
    static bool Available() { return std::filesystem::exists(kDriver); }

    explicit SqliteDictionary(const std::string& prefix) : dir_(prefix) {
        odbcstub::RegisterDrivers({{"SQLite3", kDriver}});
        connected_ = connection_.Connect("DRIVER={SQLite3};Database=" + dir_.path() + "/dict.db;", 30).ok();
    }

    // Runs each statement; the first that fails says why.
    ::testing::AssertionResult Create(const std::vector<std::string>& statements) {
        if (!connected_) return ::testing::AssertionFailure() << "SQLite did not connect";
        for (const std::string& statement : statements) {
            CollectingSink sink;
            const OdbcRunResult run = connection_.Execute(statement, sink);
            if (!run.status.ok()) return ::testing::AssertionFailure() << statement << ": " << run.status.message();
        }
        return ::testing::AssertionSuccess();
    }

    // The lines as one statement, each followed by a line break; the first result set's rows, or
    // the failure in `error`.
    std::vector<OdbcRow> Rows(const std::vector<std::string>& lines, std::string& error) {
        std::string sql;
        for (const std::string& line : lines) sql += line + "\n";
        CollectingSink sink;
        const OdbcRunResult run = connection_.Execute(sql, sink);
        error = run.status.ok() ? std::string() : run.status.message() + "\n" + sql;
        return sink.resultSets.empty() ? std::vector<OdbcRow>{} : sink.resultSets[0].rows;
    }

  private:
    TempDir dir_;
    OdbcConnection connection_;
    bool connected_ = false;
};
