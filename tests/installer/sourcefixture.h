// A source folder as the build makes it (the real engine, small stand-ins for the other product
// files) and a private home holding the registry, the desktop and the menu folders.
// Threading: the test's thread; the environment is process-wide.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "installer/installrun.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace fs = std::filesystem;

inline int ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return st.st_mode & 07777;
}

inline std::string Slurp(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadFileText(path, text).ok()) << path;
    return text;
}

inline void Put(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

inline std::string ReadValue(RootKey root, const std::string& key, const std::string& name) {
    Registry reg(root);
    if (!reg.OpenKey(key, false).ok()) return "<no key>";
    return reg.ReadString(name);
}

class InstallSource : public ::testing::Test {
  protected:
    InstallSource()
        : tmp_("velmora-install-"),
          home_("HOME", tmp_ / "home"),
          registry_("VELMORA_REGISTRY", tmp_ / "registry.ini"),
          data_("XDG_DATA_HOME", tmp_ / "home/.local/share"),
          desktop_("XDG_DESKTOP_DIR", tmp_ / "home/Desktop") {
        fs::create_directories(tmp_ / "home/Desktop");
        fs::create_directories(tmp_ / "src");
        fs::copy_file(std::string(VELMORA_BIN) + "/kvosql", tmp_ / "src/kvosql");
        for (const char* program : {"velmora", "velmoraagent", "brisajobsetup", "uninstall"})
            Put(tmp_ / "src" + "/" + program, "#!/bin/sh\n", 0755);
        Put(tmp_ / "src/kvopict.bmp", "BM", 0644);
        Put(tmp_ / "src/kvohelp.hlp", "help", 0644);
        Put(tmp_ / "src/license.txt", "Terms\nline \"^\" two\n", 0644);
        request_.sourceDir = tmp_ / "src";
        request_.installDir = tmp_ / "home/velmora";
        request_.company = "Quelfin \"^\" Ltd";
        request_.desktopDir = UserDesktopDir();
        request_.applicationsDir = UserApplicationsDir();
    }

    TempDir tmp_;
    ScopedEnv home_, registry_, data_, desktop_;
    InstallRequest request_;
};
