// Servers a client cannot reach, as the runner names them. UnreachedAseEntries: ASE servers whose
// client entries (sql.ini) put them at a loopback port nothing listens on, made the clients' and the
// runner's while the object lives: FreeTDS's fisql and freebcp are refused there ("msgno 20009"), and
// a run that never reached one names it at that address. ScopedServerAddresses: the addresses alone,
// for the stand-ins of clients FreeTDS does not play (sqlplus, exp). Both unset what they set at
// the end.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/session/freetdsconfig.h"
#include "common/session/serverlocation.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/tempdir.h"

class UnreachedAseEntries {
  public:
    explicit UnreachedAseEntries(const std::vector<std::string>& servers)
        : dir_("velmora-unreached-"), port_(ClosedLoopbackPort()) {
        EXPECT_GT(port_, 0);
        const std::string sqlIni = dir_ / "sql.ini";
        {
            std::ofstream file(sqlIni);
            for (const std::string& server : servers)
                file << "[" << server << "]\r\nQUERY=TCP,127.0.0.1," << port_ << "\r\n";
        }
        const FreeTdsUserFiles none{"", "", dir_ / "no-system.conf"};
        EXPECT_TRUE(WriteFreeTdsConfig(dir_.path(), sqlIni, dir_ / "no-sql.ms", none).ok());
        NameServerAddressesFrom({sqlIni, "", ""});
    }
    ~UnreachedAseEntries() {
        SetServerAddressSource(nullptr);
        SetFreeTdsConfigFile("");
    }
    UnreachedAseEntries(const UnreachedAseEntries&) = delete;
    UnreachedAseEntries& operator=(const UnreachedAseEntries&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // How a failed run names `server`: "cannot connect to SYB1 at 127.0.0.1:40123".
    std::string Named(const std::string& server) const {
        return "cannot connect to " + server + " at " + Address();
    }

  private:
    TempDir dir_;
    int port_;
};

class ScopedServerAddresses {
  public:
    // `server` at `address` ("host:port"), whatever the kind; no address for another.
    ScopedServerAddresses(const std::string& server, const std::string& address) {
        SetServerAddressSource([server, address](ClientKind, const std::string& asked) {
            return asked == server ? address : std::string();
        });
    }
    ~ScopedServerAddresses() { SetServerAddressSource(nullptr); }
    ScopedServerAddresses(const ScopedServerAddresses&) = delete;
    ScopedServerAddresses& operator=(const ScopedServerAddresses&) = delete;
};
