// A ready install directory for tests of the workbench's start-up: private folder, bin/kvosql, a
// repository velmora.sdb made by the real kvosql with data sources registered in it, velmora.env,
// and a registry file naming the folder as Path (VELMORA_REGISTRY points at it while the fixture
// lives).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

struct RegisteredSource {
    std::string server, name, login, password, envType, autoConnect, confirm, flags, group, version, host,
        port;
};

class InstallFixture {
  public:
    InstallFixture();
    ~InstallFixture();
    InstallFixture(const InstallFixture&) = delete;
    InstallFixture& operator=(const InstallFixture&) = delete;

    const std::string& dir() const { return dir_; }
    const std::string& registryFile() const { return registry_; }

    // Writes the registry file; an empty path writes none.
    void RegisterPath(const std::string& path);
    // velmora.sdb with kvo_dsns holding these rows (passwords scrambled with the built-in alphabet).
    void MakeRepository(const std::vector<RegisteredSource>& sources);
    // The six client-location lines, all empty unless given.
    void WriteClientLocations(const std::vector<std::string>& lines = {});
    void WriteFile(const std::string& name, const std::vector<std::string>& lines) const;
    std::vector<std::string> ReadLines(const std::string& name) const;

  private:
    std::string RunKvoSql(const std::vector<std::string>& script);

    TempDir tmp_{"velmorainstall"};
    const std::string dir_ = tmp_.path();
    std::string registry_;
    std::unique_ptr<ScopedEnv> registryFile_;
};
