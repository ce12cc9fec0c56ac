// The built workbench, started as a user starts it: it finds its install directory through the
// registry file, loads the registered data sources through kvosql and reconnects the one used last,
// here on the stub ODBC driver. The test watches velmora.log and ends the program once the session
// is connected.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "tests/mainwindow/installfixture.h"
#include "tests/support/odbcstub/asescript.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/testpaths.h"

namespace {

std::string ReadLog(const std::string& dir) {
    std::string text;
    ReadFileText(dir + "/velmora.log", text);
    return text;
}

}  // namespace

TEST(VelmoraProgram, StartsAndConnectsTheLastDataSource) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(
        odbcstub::AseScript({.version = "Adaptive Server Enterprise/16.0 SP04/EBF 30399/P/x86_64/Linux",
                             .roles = "sa_role",
                             .databases = {"master", "pubs2"}}));
    InstallFixture install;
    install.RegisterPath(install.dir());
    install.WriteClientLocations();
    install.MakeRepository(
        {{"SYB16", "ase16", "sa", "topsecret", "DEV", "Y", "N", "NN", "SYBASE", "16.0", "dbhost", "5000"}});
    install.WriteFile("KVOconnect.env", {"ase16"});

    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/velmora";
    launch.workingDir = "/";
    launch.env = {{"QT_QPA_PLATFORM", "offscreen"}};
    Process velmora;
    ASSERT_TRUE(velmora.Start(launch).ok());
    WaitOptions wait;
    wait.timeout = std::chrono::minutes(2);
    wait.cancelled = [&] {
        return ReadLog(install.dir()).find("connected with role") != std::string::npos;
    };
    const ProcessResult result = velmora.Wait(wait);
    ASSERT_TRUE(result.cancelled) << "velmora ended or hung before connecting; log:\n"
                                  << ReadLog(install.dir());

    const std::string log = ReadLog(install.dir());
    EXPECT_NE(log.find("Opening MenuItem .. DBExplore1"), std::string::npos) << log;
    EXPECT_NE(log.find("Connecting To ase16"), std::string::npos) << log;
    EXPECT_NE(log.find("DataSource ase16 Connected as < sa >"), std::string::npos) << log;
    EXPECT_NE(log.find("User < sa > connected with role :  SA_ROLE"), std::string::npos) << log;
    EXPECT_EQ(log.find("topsecret"), std::string::npos);
    ASSERT_FALSE(stub.ConnectionStrings().empty());
    EXPECT_EQ(stub.ConnectionStrings().front(),
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=dbhost;Port=5000;Uid=sa;Pwd=topsecret");
    // The work files of the run are private, and dsns9.dat keeps the passwords scrambled.
    std::string entries;
    EXPECT_TRUE(ReadFileText(install.dir() + "/dsns9.dat", entries).ok());
    EXPECT_EQ(entries.find("topsecret"), std::string::npos);
    EXPECT_TRUE(IsPrivateDirectory(install.dir()));
}
