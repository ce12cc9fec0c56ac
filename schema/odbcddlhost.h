// A host of the DDL generators over a plain ODBC connection string: each read is one ODBC run in
// the database the generator names (the server's when it names none); script lines and notes are
// kept for the caller to take once the generator has finished. For windows whose generators run on
// a worker without a window of their own behind them (the ASE administration, the ETL).
//
// Threading: built on the user-interface thread, then used by one worker thread; only the cancel
// may be touched from another thread meanwhile.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "schema/ddlhost.h"

class OdbcDdlHost : public DdlHost {
  public:
    // `connectionString` without a database; `server.database` is the one a read names by default.
    OdbcDdlHost(std::string connectionString, DdlServer server, int loginTimeout, DdlSettings settings,
                OdbcCancel* cancel = nullptr);

    DdlServer Server() const override { return server_; }
    const DdlSettings& Settings() const override { return settings_; }
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override;
    void Write(const std::string& line) override { lines.push_back(line); }
    void Note(const std::string& line) override { notes.push_back(line); }
    bool StopRequested() override { return cancel_ && cancel_->cancelled(); }

    std::vector<std::string> lines;
    std::vector<std::string> notes;

  private:
    std::string connectionString_;
    int loginTimeout_;
    DdlServer server_;
    DdlSettings settings_;
    OdbcCancel* cancel_;
};
