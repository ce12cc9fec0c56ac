// A private install directory with a repository built by the engine (table kvo_dsns created through
// the real kvosql), the session record and shared lists, the stub ODBC driver under the names of
// real drivers, the client stand-ins and scripted dialogs: what the registration windows run against.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/session/sessionrecord.h"
#include "platform/text/stringlist.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

// The stored form of a password, drawn from a fixed seed.
std::string Scrambled(const std::string& clear);

class RegistryFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void WriteFile(const std::string& name, const std::string& text) const;
    std::string ReadFile(const std::string& name) const;
    // Runs statements through kvosql on the fixture's repository and returns the output lines.
    std::vector<std::string> Kvo(const std::vector<std::string>& statements);
    // The rows of kvo_dsns, header and count line left out.
    std::vector<std::string> Rows();
    // Every command file posted so far, oldest first (the queue is emptied).
    std::vector<StringList> TakePosted();
    // The message lines of the posted batches ("mesg9" left out).
    static std::vector<std::string> MessageLines(const std::vector<StringList>& posted);

    TempDir tmp_{"dsntest"};
    const std::string dir_ = tmp_.path();
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::unique_ptr<clientstandin::StandinFixture> standin_;

  private:
    std::unique_ptr<ScopedEnv> registryFile_;
};
