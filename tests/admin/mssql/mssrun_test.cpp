// The SQL Server administration runs without the window: osql against a target in its four login
// forms (always "-b", the password on standard input and never on the command line), a refused
// login, the work files; the target of a registered entry.
#include "admin/mssql/mssrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "common/session/datasourceentry.h"
#include "tests/support/clients/standinfixture.h"

namespace {

using Lines = std::vector<std::string>;

MssTarget Target(const std::string& flags) {
    MssTarget t;
    t.server = {"TGT", "bob", "p;w", flags, "HOST", ""};
    t.version = 20050;
    return t;
}

MssClientRequest Request(const std::string& flags, const std::string& dir) {
    MssClientRequest r;
    r.osql = clientstandin::ToolPath("osql");
    r.target = Target(flags);
    r.statements = {"use master", "go", "select 1"};
    r.scriptFile = "MDBAdmin19.sql";
    r.outputFile = "MDBAdmin19.sql.out";
    (void)dir;
    return r;
}

TEST(MssRunClientTest, FourLoginFormsStopOnErrorAndKeepThePasswordOffTheCommandLine) {
    clientstandin::StandinFixture standin("[osql]\n| 1\n");
    const struct {
        std::string flags;
        Lines login;
        std::string passwordFrom;
    } cases[] = {
        {"NN", {"-Ubob", "-STGT"}, "stdin"},
        {"LN", {"-Ubob", "-SHOST\\TGT"}, "stdin"},
        {"NY", {"-E", "-S", "TGT"}, "none"},
        {"LY", {"-E", "-S", "HOST\\TGT"}, "none"},
    };
    ClientRunOptions options;
    options.workDir = standin.Dir();
    for (const auto& c : cases) {
        MssClientRequest r = Request(c.flags, standin.Dir());
        r.trace = true;
        const MssClientOutcome out = MssRunClient(r, options);
        EXPECT_FALSE(out.failed) << c.flags;
        EXPECT_EQ(out.resultLines, (Lines{"1"})) << c.flags;
        ASSERT_EQ(out.traceLines.size(), 1u);
        EXPECT_EQ(out.traceLines[0].rfind("mdbadmin-1 ", 0), 0u);
        EXPECT_EQ(out.traceLines[0].find("p;w"), std::string::npos);
    }
    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        Lines expected = cases[i].login;
        for (const char* a :
             {"-s^", "-n", "-h-1", "-w8000", "-b", "-iMDBAdmin19.sql", "-oMDBAdmin19.sql.out"})
            expected.push_back(a);
        EXPECT_EQ(log[i].args, expected) << cases[i].flags;
        EXPECT_EQ(log[i].passwordFrom, cases[i].passwordFrom) << cases[i].flags;
        // "go" closes the script only where it is missing.
        EXPECT_EQ(*log[i].File("MDBAdmin19.sql"), (Lines{"use master", "go", "select 1", "go"}));
    }
    EXPECT_FALSE(std::filesystem::exists(standin.Path("MDBAdmin19.sql")));
    EXPECT_FALSE(std::filesystem::exists(standin.Path("MDBAdmin19.sql.out")));
}

// The trace names no password, even one that reads like another word of the command line.
TEST(MssRunClientTest, TraceHidesThePasswordWhereverItStands) {
    clientstandin::StandinFixture standin("[osql]\n| 1\n");
    ClientRunOptions options;
    options.workDir = standin.Dir();
    MssClientRequest r = Request("LN", standin.Dir());
    r.target.server.password = "TGT";
    r.trace = true;
    const MssClientOutcome out = MssRunClient(r, options);
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(out.traceLines.size(), 1u);
    const std::string& trace = out.traceLines[0];
    EXPECT_EQ(trace.rfind("mdbadmin-1 ", 0), 0u) << trace;
    EXPECT_NE(trace.find("-SHOST\\********"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("TGT"), std::string::npos) << trace;
    ASSERT_EQ(standin.Log().size(), 1u);
    EXPECT_EQ(standin.Log()[0].args[1], "-SHOST\\TGT");
}

TEST(MssRunClientTest, RefusedLoginFailsWithTheClientsLines) {
    clientstandin::StandinFixture standin("[osql]\npassword other\n| never\n");
    ClientRunOptions options;
    options.workDir = standin.Dir();
    MssClientRequest r = Request("NN", standin.Dir());
    r.keepFiles = true;
    const MssClientOutcome out = MssRunClient(r, options);
    EXPECT_TRUE(out.failed);
    ASSERT_FALSE(out.errorLines.empty());
    EXPECT_EQ(out.errorLines[0].rfind("Msg 18456", 0), 0u) << out.errorLines[0];
    // "-d" keeps the files for a look.
    EXPECT_TRUE(std::filesystem::exists(standin.Path("MDBAdmin19.sql")));
}

// The target of a registered entry with its version read for the osql forms.
TEST(MssTargetTest, TheRegisteredVersionIsNormalised) {
    DataSourceEntry e;
    e.server = "TGT";
    e.loginFlags = "LY";
    e.host = "HOST";
    for (const auto& [version, number] : {std::pair{"2005", 20050}, {"2000", 20000}, {"new", 0}}) {
        e.version = version;
        const MssTarget t = MssTargetOf(e);
        EXPECT_EQ(t.version, number) << version;
        EXPECT_EQ(t.server.server, "TGT");
        EXPECT_EQ(t.server.loginFlags, "LY");
        EXPECT_EQ(t.server.host, "HOST");
    }
}

}  // namespace
