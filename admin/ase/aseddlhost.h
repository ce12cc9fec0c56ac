// The ASE administration window as a host of the DDL generators: each read is one ODBC run on the
// session's server in the database the generator names (the window database when it names none),
// script lines and notes are kept for the window to take once the generator has finished.
//
// Threading: built on the user-interface thread, then used by one worker thread while the window
// waits; only the cancel may be touched from another thread meanwhile.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "schema/ddlhost.h"

class AseAdminDdlHost : public DdlHost {
  public:
    // `version`: the session's normalised version ("150"); `connectionString` without a database.
    AseAdminDdlHost(std::string connectionString, std::string version, std::string database,
                    int loginTimeout, DdlSettings settings, OdbcCancel* cancel = nullptr);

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
