// A session record of the test's own, made the workbench's (FData) while it lives, whose client files
// (sql.ini, sql.ms, tnsnames.ora) are in a temporary folder: the entries a test moves and removes
// between two connects. Also a registered entry of a server as the data-source lists hold it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

class ClientEntries {
  public:
    explicit ClientEntries(const std::string& prefix = "velmora-entries-") : dir_(prefix), saved_(FData) {
        data.SqlIniSlot = dir_ / "sql.ini";
        data.SqlMsSlot = dir_ / "sql.ms";
        data.TnsNamesSlot = dir_ / "tnsnames.ora";
        FData = &data;
    }
    ~ClientEntries() { FData = saved_; }
    ClientEntries(const ClientEntries&) = delete;
    ClientEntries& operator=(const ClientEntries&) = delete;

    // Replaces a client file (one of the data's slots) with these lines.
    static void Write(const std::string& file, const std::vector<std::string>& lines) {
        ASSERT_TRUE(WriteTextLines(file, lines).ok()) << file;
    }

    TFData data;

  private:
    TempDir dir_;
    TFData* saved_;
};

// A registered entry: login "sa", password "pw", no flags, the address its registration stored.
inline DataSourceEntry RegisteredEntry(const std::string& server, const std::string& group,
                                       const std::string& version, const std::string& host,
                                       const std::string& port) {
    DataSourceEntry e;
    e.server = server;
    e.key = DataSourceKey(server);
    e.login = "sa";
    e.password = "pw";
    e.autoConnect = "Y";
    e.loginFlags = "NN";
    e.serverGroup = group;
    e.version = version;
    e.host = host;
    e.port = port;
    return e;
}
