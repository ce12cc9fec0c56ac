// The agent's connection string for a job's data source reaches a real driver: a PostgreSQL data
// source registered in odbc.ini, through psqlodbc.
#include <gtest/gtest.h>

#include <fstream>

#include "agent/scheduler/agentlists.h"
#include "agent/scheduler/handoff.h"
#include "common/odbc/odbc.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"

TEST(AgentConnection, APostgreSqlDataSourceConnectsThroughItsDriver) {
    std::string why;
    pgserver::PgServer* pg = pgserver::SharedServer(&why);
    if (!pg) GTEST_SKIP() << why;
    odbcstub::RegisterDrivers({{"Velmora PostgreSQL", pgserver::PostgresDriverPath()}});
    {
        std::ofstream ini(odbcstub::OdbcIniFolder() + "/odbc.ini");
        ini << "[PG1]\nDriver=Velmora PostgreSQL\nServername=127.0.0.1\nPort=" << pg->port()
            << "\nDatabase=postgres\n";
    }
    const AgentDataSource source{{"p", "PG1", "velmora"}};
    OdbcConnection connection;
    const Status opened = connection.Connect(JobConnectionString(source, "velmora"), 30);
    ASSERT_TRUE(opened.ok()) << opened.message();
    CollectingSink sink;
    const OdbcRunResult run = connection.Execute("select current_user", sink);
    ASSERT_TRUE(run.status.ok()) << run.status.message();
    ASSERT_EQ(sink.resultSets.size(), 1u);
    ASSERT_EQ(sink.resultSets[0].rows.size(), 1u);
    EXPECT_EQ(sink.resultSets[0].rows[0][0].value_or(""), "velmora");
}
