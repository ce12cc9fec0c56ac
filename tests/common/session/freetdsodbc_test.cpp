// The real FreeTDS ODBC driver against a loopback listener, in a process of its own: unixODBC keeps
// the driver list it read first, which the other tests of the folder point at the stub driver.
#include <gtest/gtest.h>

#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/session/drivers.h"
#include "tests/support/logincatcher.h"
#include "tests/support/loopbacklistener.h"

namespace {

bool FreeTdsRegistered() {
    std::vector<std::string> drivers;
    return ListOdbcDrivers(drivers).ok() && DriverListed("FreeTDS", drivers);
}

}  // namespace

// The FreeTDS ODBC driver, as Debian installs it, reaches a SQL Server at the host and port of its
// entry: the string it gets names them (given the entry's name as Server, it takes that for a host
// and finds none).
TEST(FreeTdsOdbc, ReachesTheSqlServerAtItsEntrysHostAndPort) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    LoopbackListener server;
    ASSERT_GT(server.Port(), 0);
    const std::string conn = BuildConnectionString(
        {"SQL", "FreeTDS", "NN", "MS1", "127.0.0.1", std::to_string(server.Port()), "sa", "pw"});
    EXPECT_EQ(conn, "Driver={FreeTDS};TDS_Version=7.4;Server=127.0.0.1;Port=" +
                        std::to_string(server.Port()) + ";Uid=sa;Pwd=pw");
    OdbcConnection connection;
    // The listener hangs up: the login fails, but only after the driver reached the address.
    (void)connection.Connect(conn, 5);
    EXPECT_TRUE(server.Accepted());
}

// A SQL Server login that gets no answer (a listener that stays silent), or whose connection is
// reset after its first packet, fails at its time-out: it is never sent again as a TDS 5.0 login
// (packet type 0x02), which carries the login and password in clear. Each listener sees the TDS 7
// prelogin (0x12) and nothing of the password.
TEST(FreeTdsOdbc, AnUnansweredSqlServerLoginIsNeverSentAgainInClear) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    for (const RecordingListener::Mode mode :
         {RecordingListener::Mode::Silent, RecordingListener::Mode::HangUpAfterFirstPacket}) {
        const char* what = mode == RecordingListener::Mode::Silent ? "silent" : "hangs up";
        RecordingListener server(mode);
        ASSERT_GT(server.Port(), 0);
        const std::string conn = BuildConnectionString(
            {"SQL", "FreeTDS", "NN", "MS1", "127.0.0.1", std::to_string(server.Port()), "sa", "Secret123"});
        OdbcConnection connection;
        EXPECT_FALSE(connection.Connect(conn, 2).ok()) << what;
        const std::vector<std::string> received = server.Received();
        ASSERT_FALSE(received.empty()) << what;
        for (const std::string& bytes : received) {
            ASSERT_FALSE(bytes.empty()) << what;
            EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x12) << what;
            EXPECT_EQ(bytes.find("Secret123"), std::string::npos) << what;
        }
    }
}

// An ASE or Replication Server login through the real driver asks for password encryption: the TDS
// 5.0 login packet (type 0x02) names the login and holds no password in clear, so a server that
// requires encryption is reached (it sends its key and gets the password encrypted).
TEST(FreeTdsOdbc, AnAseOrReplicationServerLoginHoldsNoPasswordInClear) {
    if (!FreeTdsRegistered()) GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    for (const char* type : {"SYB", "REP"}) {
        LoginCatcher server;
        ASSERT_GT(server.port(), 0);
        const std::string conn =
            BuildConnectionString({type, "FreeTDS", "NN", "ASE1", "127.0.0.1",
                                   std::to_string(server.port()), "velmora_dba", "Secret123"});
        OdbcConnection connection;
        // No time-out of the driver's: the catcher hangs up once the login has come.
        EXPECT_FALSE(connection.Connect(conn, 0).ok()) << type;
        const std::string login = server.Received();
        ASSERT_FALSE(login.empty()) << type;
        EXPECT_EQ(static_cast<unsigned char>(login[0]), 0x02) << type;
        EXPECT_NE(login.find("velmora_dba"), std::string::npos) << type;
        EXPECT_EQ(login.find("Secret123"), std::string::npos) << type;
    }
}
