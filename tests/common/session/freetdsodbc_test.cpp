// The real FreeTDS ODBC driver against a loopback listener, in a process of its own: unixODBC keeps
// the driver list it read first, which the other tests of the folder point at the stub driver.
#include <gtest/gtest.h>

#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/session/drivers.h"
#include "tests/support/loopbacklistener.h"

// The FreeTDS ODBC driver, as Debian installs it, reaches a SQL Server at the host and port of its
// entry: the string it gets names them (given the entry's name as Server, it takes that for a host
// and finds none).
TEST(FreeTdsOdbc, ReachesTheSqlServerAtItsEntrysHostAndPort) {
    std::vector<std::string> drivers;
    if (!ListOdbcDrivers(drivers).ok() || !DriverListed("FreeTDS", drivers))
        GTEST_SKIP() << "FreeTDS's ODBC driver is not registered";
    LoopbackListener server;
    ASSERT_GT(server.Port(), 0);
    const std::string conn = BuildConnectionString(
        {"SQL", "FreeTDS", "NN", "MS1", "127.0.0.1", std::to_string(server.Port()), "sa", "pw"});
    EXPECT_EQ(conn, "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(server.Port()) + ";Uid=sa;Pwd=pw");
    OdbcConnection connection;
    // The listener hangs up: the login fails, but only after the driver reached the address.
    (void)connection.Connect(conn, 5);
    EXPECT_TRUE(server.Accepted());
}
