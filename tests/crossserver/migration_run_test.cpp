// The table data migration against the stub driver playing the session's server and a registered
// target: the text and array senders, a block holding a bad row rolled back and saved whole, the
// retry pass recovering its good rows over the run's one target connection, Stop after a block
// with the triggers switched back on, a source that cannot be read leaving the target untouched,
// and an Oracle target's blocks and constraints.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "common/transfer/columnreaders.h"
#include "common/transfer/targetswitch.h"
#include "common/transfer/typemappings.h"
#include "crossserver/findcolumn.h"
#include "crossserver/migration.h"
#include "platform/files/files.h"
#include "tests/support/cliententries.h"
#include "tests/support/crlf.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"
#include "tests/support/triggerswitches.h"

using odbcstub::StubFixture;

namespace {

// A source table of ASE with a reserved word for a name, the values real tables hold: quotes, NULL
// and the text NULL, "~", a line break, bits as 1 and TRUE, money, dates and a row version.
const char* const kSource = R"(
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
    row name | varchar | 2 | 0
    row flag | bit | 3 | 0
    row amount | smallmoney | 4 | 0
    row created | datetime | 5 | 0
    row ver | timestamp | 6 | 0
  end
  match prefix select * from
    columns id INTEGER | name VARCHAR(300) | flag BIT | amount DECIMAL | created VARCHAR(30) | ver VARBINARY(8)
    row 1 | O'Brien | 1 | 1.50 | 2004-01-02 03:04:05.000 | 0x01
    row 2 | \N | TRUE | \N | \N | 0x02
    row 3 | Bad | 0 | 2 | 2004-01-02 03:04:05.000 | 0x03
    row 4 | NULL | 1 | 3 | 2004-01-02 03:04:05.000 | 0x04
    row 5 | a~b^c | 0 | 4 | 2004-01-02 03:04:05.000 | 0x05
    row 6 | Bad | 0 | 5 | 2004-01-02 03:04:05.000 | 0x06
    row 7 | line\nbreak | 1 | 6 | 2004-01-02 03:04:05.000 | 0x07
  end
end
)";

const char* const kTarget = R"(
server TGT
  match prefix select convert(int,a.status
    columns INTEGER
    row 0
  end
  match regex a\.status & 8
    columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | cmp INT
    row id | 0 | 0 | 0 | int | 0
    row name | 8 | 0 | 0 | varchar | 0
    row flag | 0 | 0 | 0 | bit | 0
    row amount | 8 | 0 | 0 | smallmoney | 0
    row created | 8 | 0 | 0 | datetime | 0
    row ver | 8 | 0 | 0 | timestamp | 0
  end
  match prefix insert into
    failrow 3 23000 2627 [FreeTDS][SQL Server]Violation of PRIMARY KEY constraint
  end
  match regex 'Bad'
    error 23000 2627 [FreeTDS][SQL Server]Violation of PRIMARY KEY constraint
  end
  match any
    rowcount 1
  end
end
)";

MigrationChoices AseToSqlServer() {
    MigrationChoices c;
    c.sourceKind = "SYBASE";
    c.sourceServer = "SRC";
    c.sourceDatabase = "db1";
    c.sourceOwner = "dbo";
    c.sourceTable = "order";
    c.targetKind = "SQLSERVER";
    c.targetDataSource = "tgt";
    c.targetServer = "TGT";
    c.targetDatabase = "db2";
    c.targetOwner = "dbo";
    c.targetTable = "order";
    c.batchSize = "3";
    return c;
}

// Into SCOTT.T of an Oracle target, its keys and triggers switched off for the rows.
MigrationChoices OracleScottT() {
    MigrationChoices c = AseToSqlServer();
    c.targetKind = "ORACLE";
    c.targetOwner = "SCOTT";
    c.targetTable = "T";
    c.switchConstraints = true;
    return c;
}

MigrationPlan PlanFor(const StubFixture& stub, const MigrationChoices& c, const std::string& folder) {
    MigrationPlan plan;
    plan.choices = c;
    size_t size = 0;
    EXPECT_TRUE(CheckMigrationChoices(c, size).ok());
    plan.batchSize = size;
    plan.sourceConnection = "DRIVER={Adaptive Server Enterprise};Server=SRC;UID=sa;PWD=s1";
    plan.targetConnection =
        "DRIVER={" + std::string(TransferKind(c.targetKind) == "ORA" ? "Oracle in XE" : "SQL Server") +
        "};Server=TGT;UID=sa;PWD=t1;database=db2";
    plan.mappings = InitTypeMappings(TransferMember::Migration, "SYB");
    plan.loginTimeoutSeconds = 5;
    plan.folder = folder;
    (void)stub;
    return plan;
}

long long Connects(const StubFixture& stub, const std::string& server) {
    const auto log = stub.Log();
    return std::count_if(log.begin(), log.end(), [&](const odbcstub::LogEntry& e) {
        return e.kind == "CONNECT" && e.connection == server;
    });
}

struct SenderCase {
    const char* name;
    bool arrays;
};

class MigrationSenderTest : public ::testing::TestWithParam<SenderCase> {};

TEST_P(MigrationSenderTest, BadRowsFailTheirBlocksWhichTheRetryPassSeparates) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    if (!GetParam().arrays) stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    stub.WriteScript(std::string(kSource) + kTarget);
    TempDir dir("velmora-migrate-");
    std::vector<TransferLine> lines;
    const MigrationReport r = RunMigration(PlanFor(stub, AseToSqlServer(), dir.path()), nullptr, nullptr,
                                           [&](const TransferLine& l) { lines.push_back(l); });
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.arrays, GetParam().arrays);
    EXPECT_EQ(r.sourceRows, 7);
    EXPECT_EQ(r.targetRows, 1);
    EXPECT_EQ(r.failedRows, 6);
    ASSERT_EQ(r.failedFiles, (std::vector<std::string>{"order.Failed.1", "order.Failed.2"}));
    ASSERT_TRUE(r.target);

    // Whichever sender sent it, a failed block is saved whole in text, as the retry reads it.
    std::vector<std::string> saved, answer;
    ASSERT_TRUE(ReadTextLines(dir.path() + "/order.Failed.1", saved).ok());
    const std::string note = " if @@error != 0 select @sts = 1";
    EXPECT_EQ(saved, (std::vector<std::string>{
                         "use db2", "go", "set nocount on", "go", "set quoted_identifier off", "go",
                         "declare @sts int", "select @sts = 0", "begin tran xx",
                         // The row version is the server's: neither named nor given a value.
                         "insert into dbo.[order] (id,name,flag,amount,created) values (",
                         "1,'O''Brien',1,1.50,'2004-01-02T03:04:05.000')" + note,
                         "insert into dbo.[order] (id,name,flag,amount,created) values (",
                         "2,NULL,1,NULL,NULL)" + note,
                         "insert into dbo.[order] (id,name,flag,amount,created) values (",
                         "3,'Bad',0,2,'2004-01-02T03:04:05.000')" + note, "if (@sts=0) ",
                         "    commit tran xx ", "else ", "    rollback tran xx "}));
    ASSERT_TRUE(ReadTextLines(dir.path() + "/order.Failed.1.err", answer).ok());
    ASSERT_FALSE(answer.empty());
    EXPECT_NE(answer[0].find("Violation of PRIMARY KEY"), std::string::npos);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const TransferLine& l) {
        return l.red && l.text == "Failed SQL Saved to File: order.Failed.2";
    }));
    if (GetParam().arrays) {
        const auto log = stub.Log();
        // Only the good last block is committed.
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const odbcstub::LogEntry& e) { return e.kind == "COMMIT"; }),
                  1);
    }

    lines.clear();
    const RetryReport retry = RetryFailedBlocks(*r.target, r.failedFiles, nullptr, nullptr,
                                                [&](const TransferLine& l) { lines.push_back(l); });
    EXPECT_EQ(retry.retried, 6);
    EXPECT_EQ(retry.recovered, 4);
    EXPECT_EQ(retry.failedAgain, 2);
    EXPECT_EQ(retry.failedFiles, (std::vector<std::string>{"order.FailedAgain.1", "order.FailedAgain.2"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "Retried: 6, recovered: 4, failed again: 2");
    // One target connection from the first block to the end of the retry pass.
    EXPECT_EQ(Connects(stub, "TGT"), 1);
    // A retried row goes alone in a block of its own.
    const auto sent = stub.StatementsOf("TGT");
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [&](const std::string& s) {
        return s.find("begin tran xx\r\ninsert into dbo.[order] ") != std::string::npos &&
               s.find("\r\n4,'NULL',1,3,'2004-01-02T03:04:05.000')" + note + "\r\nif (@sts=0) ") !=
                   std::string::npos;
    })) << sent.back();
}

INSTANTIATE_TEST_SUITE_P(Senders, MigrationSenderTest,
                         ::testing::Values(SenderCase{"Text", false}, SenderCase{"Arrays", true}),
                         [](const auto& info) { return info.param.name; });

// The target's answer to the copy's column read: name | null bit | default | identity bit | type |
// computed, one row per column.
std::string TargetColumns(const std::string& rows, const std::string& owner = "") {
    return "  match regex a\\.status & 8" +
           (owner.empty() ? std::string() : "[\\s\\S]*user_name\\(c\\.uid\\) = '" + owner + "'") +
           "\n    columns name VARCHAR(255) | nulls INTEGER | def INTEGER | ident INTEGER | type "
           "VARCHAR(30) | "
           "computed INTEGER\n" +
           rows + "  end\n";
}

const std::string kIdTarget =
    "server TGT\n" + TargetColumns("    row id | 0 | 0 | 0 | int | 0\n") + "end\n";

// The target table's triggers as the catalogue read matching `read` gives them: tr_audit enabled,
// tr_old disabled by the DBA before the run.
std::string TriggerCatalogue(const std::string& read, const std::string& owner = "dbo") {
    return "  match regex " + read +
           "\n    columns owner VARCHAR(30) | name VARCHAR(30) | disabled INTEGER\n" + "    row " + owner +
           " | tr_audit | 0\n    row " + owner + " | tr_old | 1\n  end\n";
}

// A source table of one int column holding 1 to `rows`.
std::string IdSource(int rows) {
    return R"(
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
  end
  match prefix select * from
    columns id INTEGER
    generate )" +
           std::to_string(rows) + R"( {n}
  end
end
)";
}

TEST(MigrationRunTest, StopEndsAfterTheCurrentBlockAndSwitchesTriggersBackOn) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    // A SQL Server target of unknown version: its triggers read as every version takes it.
    stub.WriteScript(IdSource(40) + "server TGT\n" + TargetColumns("    row id | 0 | 0 | 0 | int | 0\n") +
                     TriggerCatalogue("ExecIsTriggerDisabled") + "end\n" + R"(
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    MigrationChoices c = AseToSqlServer();
    c.batchSize = "2";
    c.switchConstraints = true;
    c.truncate = true;
    std::atomic<bool> stop{false};
    std::vector<std::string> texts;
    const MigrationReport r =
        RunMigration(PlanFor(stub, c, dir.path()), nullptr, &stop, [&](const TransferLine& l) {
            texts.push_back(l.text);
            if (l.text == "rows migrated successfully... 4") stop = true;
        });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.targetRows, 4);
    EXPECT_EQ(texts.back(), "Stopped");
    const auto sent = stub.StatementsOf("TGT");
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent.back(), "alter table dbo.[order] enable trigger tr_audit\r\n");
    const auto disable =
        std::find(sent.begin(), sent.end(), "alter table dbo.[order] disable trigger tr_audit\r\n");
    const auto truncate = std::find(sent.begin(), sent.end(), "truncate table dbo.[order]\r\n");
    ASSERT_NE(disable, sent.end());
    ASSERT_NE(truncate, sent.end());
    EXPECT_LT(disable, truncate);
    EXPECT_EQ(
        std::count_if(sent.begin(), sent.end(),
                      [](const std::string& s) { return s.find("begin tran xx") != std::string::npos; }),
        2);
}

// The target goes away in the second block: the rows read but never sent count as failed, so the
// final lines add up.
TEST(MigrationRunTest, RowsNeverSentAfterALostConnectionCountAsFailed) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    stub.WriteScript(IdSource(6) + R"(
server TGT
)" + TargetColumns("    row id | 0 | 0 | 0 | int | 0\n") +
                     R"(
  match regex \n3\)
    error 08S01 0 [FreeTDS][SQL Server]Communication link failure
  end
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    MigrationChoices c = AseToSqlServer();
    c.batchSize = "2";
    const MigrationReport r = RunMigration(PlanFor(stub, c, dir.path()), nullptr, nullptr, {});
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.targetRows, 2);
    EXPECT_GT(r.sourceRows, 2);
    EXPECT_EQ(r.failedRows, r.sourceRows - r.targetRows);
    const std::vector<std::string> final = MigrationFinalLines(r, "end");
    EXPECT_EQ(final[3], "Failed Rows: " + std::to_string(r.sourceRows - 2));
}

TEST(MigrationRunTest, ASourceThatCannotBeReadLeavesTheTargetUntouched) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.WriteScript(R"(
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
  end
  match prefix select * from
    error 42000 229 [Sybase][ODBC Driver][Adaptive Server Enterprise]SELECT permission denied on object order
  end
end
)" + kIdTarget + R"(
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    MigrationChoices c = AseToSqlServer();
    c.switchConstraints = true;
    c.truncate = true;
    const MigrationReport r = RunMigration(PlanFor(stub, c, dir.path()), nullptr, nullptr, {});
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(r.status.message().find("SELECT permission denied"), std::string::npos) << r.status.message();
    for (const std::string& s : stub.StatementsOf("TGT")) {
        EXPECT_EQ(s.find("truncate"), std::string::npos) << s;
        EXPECT_EQ(s.find("TRIGGER"), std::string::npos) << s;
    }
}

// A truncate the target refuses (SQL Server's Msg 4712 for a table a foreign key names) stops the
// run before any row goes in on top of the old ones, naming the statement and the answer; the
// triggers it switched off come on again.
TEST(MigrationRunTest, ARefusedTruncateStopsTheRunBeforeAnyRow) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    stub.WriteScript(IdSource(4) + R"(
server TGT
)" + TargetColumns("    row id | 0 | 0 | 0 | int | 0\n") +
                     TriggerCatalogue("ExecIsTriggerDisabled") + R"(
  match prefix truncate table
    error 42000 4712 [FreeTDS][SQL Server]Cannot truncate table 'dbo.order' because it is being referenced by a FOREIGN KEY constraint.
  end
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    MigrationChoices c = AseToSqlServer();
    c.switchConstraints = true;
    c.truncate = true;
    const MigrationReport r = RunMigration(PlanFor(stub, c, dir.path()), nullptr, nullptr, {});
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.targetRows, 0);
    EXPECT_NE(r.status.message().find("truncate table dbo.[order]"), std::string::npos)
        << r.status.message();
    EXPECT_NE(r.status.message().find("Cannot truncate table 'dbo.order'"), std::string::npos);
    const auto sent = stub.StatementsOf("TGT");
    for (const std::string& s : sent) EXPECT_EQ(s.find("insert"), std::string::npos) << s;
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "alter table dbo.[order] enable trigger tr_audit\r\n");
}

// A table with one trigger the DBA disabled and one enabled ends as it began: only the enabled one
// goes off for the rows and on again, by name, in the form the target's kind and version take; the
// disabled one is never named. Each kind's catalogue gives the states.
TEST(MigrationRunTest, ATriggerTheDbaDisabledStaysDisabled) {
    struct Case {
        std::string kind;
        int version;
        std::string read, off, on;
    };
    const Case cases[] = {
        {"SQLSERVER", 20190, "sys\\.triggers", "DISABLE TRIGGER dbo.tr_audit ON dbo.[order]\r\n",
         "ENABLE TRIGGER dbo.tr_audit ON dbo.[order]\r\n"},
        {"SQLSERVER", 20000, "ExecIsTriggerDisabled",
         "alter table dbo.[order] disable trigger tr_audit\r\n",
         "alter table dbo.[order] enable trigger tr_audit\r\n"},
        {"SYBASE", 160, "t\\.instrig", "alter table dbo.[order] disable trigger tr_audit\r\n",
         "alter table dbo.[order] enable trigger tr_audit\r\n"},
        {"SYBASE", 125, "t\\.instrig",
         "set quoted_identifier on\r\nalter table dbo.\"order\" disable trigger tr_audit\r\n",
         "set quoted_identifier on\r\nalter table dbo.\"order\" enable trigger tr_audit\r\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind + std::to_string(k.version));
        StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.SetDriverKey("SQL Server", "ParamArrays", "No");
        stub.WriteScript(IdSource(4) + "server TGT\n" +
                         TargetColumns("    row id | 0 | 0 | 0 | int | 0\n") + TriggerCatalogue(k.read) +
                         "end\nmatch any\n  rowcount 1\nend\n");
        TempDir dir("velmora-migrate-");
        MigrationChoices c = AseToSqlServer();
        c.targetKind = k.kind;
        c.targetVersion = k.version;
        c.switchConstraints = true;
        const MigrationReport r = RunMigration(PlanFor(stub, c, dir.path()), nullptr, nullptr, {});
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 4);
        const TriggerSwitches switched =
            FindTriggerSwitches(stub.StatementsOf("TGT"), {"tr_audit", "tr_old"});
        EXPECT_EQ(switched.statements, (std::vector<std::string>{k.off, k.on}));
        EXPECT_LT(switched.first, switched.firstInsert);
        EXPECT_GT(switched.last, switched.lastInsert);
    }
}

// An Oracle key that cannot be enabled again (ORA-02298: rows that break it went in while it was
// off) fails the run; the final lines name it and the rows that break it.
TEST(MigrationRunTest, AnOracleKeyNotEnabledAgainFailsTheRunAndIsNamed) {
    StubFixture stub({"Adaptive Server Enterprise", "Oracle in XE"});
    stub.SetDriverKey("Oracle in XE", "ParamArrays", "No");
    stub.WriteScript(IdSource(2) + R"(
server TGT
  match prefix select constraint_name
    columns constraint_name VARCHAR(30) | table_name VARCHAR(30)
    row FK_PERSON | T
  end
  match prefix select owner,trigger_name
    columns owner VARCHAR(30) | trigger_name VARCHAR(30) | disabled INTEGER
  end
  match prefix select column_name,nullable
    columns COLUMN_NAME VARCHAR(30) | NULLABLE VARCHAR(1) | D VARCHAR(30) | V VARCHAR(3) | G VARCHAR(10) | T VARCHAR(30) | L INTEGER | P INTEGER | S INTEGER | CL INTEGER | CU VARCHAR(1)
    row ID | Y | \N | NO | \N | NUMBER | 22 | 10 | 0 | 0 | \N
  end
  match prefix ALTER TABLE SCOTT.T ENABLE CONSTRAINT
    error 23000 2298 [Oracle][ODBC][Ora]ORA-02298: cannot validate (SCOTT.FK_PERSON) - parent keys not found
  end
  match prefix select a.column_name
    columns c VARCHAR(30) | o VARCHAR(30) | t VARCHAR(30) | r VARCHAR(30)
    row ID | SCOTT | PERSON | ID
  end
  match prefix select count(*) from SCOTT.T c
    columns INTEGER
    row 2
  end
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    const MigrationReport r = RunMigration(PlanFor(stub, OracleScottT(), dir.path()), nullptr, nullptr, {});
    EXPECT_EQ(r.targetRows, 2);
    const std::string said =
        "Left disabled: the foreign key FK_PERSON of SCOTT.T: ORA-02298: cannot validate (SCOTT.FK_PERSON) "
        "- parent keys not found; 2 rows of SCOTT.T name no row of SCOTT.PERSON";
    EXPECT_EQ(r.leftDisabled, (std::vector<std::string>{said}));
    EXPECT_FALSE(r.status.ok());
    const std::vector<std::string> final = MigrationFinalLines(r, "end");
    EXPECT_NE(std::find(final.begin(), final.end(), said), final.end());
}

// Its enabled foreign keys and triggers go off by name before the rows and on again after them; the
// trigger the DBA disabled is never named.
TEST(MigrationRunTest, OracleTargetGetsPlsqlBlocksAndItsForeignKeysAndTriggersSwitched) {
    StubFixture stub({"Adaptive Server Enterprise", "Oracle in XE"});
    stub.SetDriverKey("Oracle in XE", "ParamArrays", "No");
    stub.WriteScript(R"(
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
    row created | datetime | 2 | 0
    row raw | varbinary | 3 | 0
    row flag | bit | 4 | 0
  end
  match prefix select * from
    columns id INTEGER | created VARCHAR(30) | raw VARCHAR(10) | flag BIT
    row 1 | 2004-01-02 03:04:05.123 | 0x0aff | 1
  end
end
server TGT
  match prefix select constraint_name
    columns constraint_name VARCHAR(30) | table_name VARCHAR(30)
    row FK_T_1 | T
  end
  match prefix select owner,trigger_name
    columns owner VARCHAR(30) | trigger_name VARCHAR(30) | disabled INTEGER
    row SCOTT | T_ID | 0
    row SCOTT | T_OLD | 1
  end
  match prefix select column_name,nullable
    columns COLUMN_NAME VARCHAR(30) | NULLABLE VARCHAR(1) | D VARCHAR(30) | V VARCHAR(3) | G VARCHAR(10) | T VARCHAR(30) | L INTEGER | P INTEGER | S INTEGER | CL INTEGER | CU VARCHAR(1)
    row ID | N | \N | NO | \N | NUMBER | 22 | 10 | 0 | 0 | \N
    row CREATED | Y | \N | NO | \N | TIMESTAMP(3) | 11 | \N | 3 | 0 | \N
    row RAW | Y | \N | NO | \N | RAW | 2 | \N | \N | 0 | \N
    row FLAG | Y | \N | NO | \N | NUMBER | 22 | 1 | 0 | 0 | \N
  end
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    const MigrationReport r = RunMigration(PlanFor(stub, OracleScottT(), dir.path()), nullptr, nullptr, {});
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 1);
    EXPECT_EQ(
        stub.StatementsOf("TGT"),
        (std::vector<std::string>{
            "select constraint_name,table_name\r\nfrom all_constraints\r\nwhere owner = 'SCOTT'\r\n"
            "and table_name = 'T'\r\nand constraint_type = 'R' and status = 'ENABLED' order by 1\r\n",
            "select owner,trigger_name,case when status = 'ENABLED' then 0 else 1 end\r\nfrom "
            "all_triggers\r\n"
            "where table_owner = 'SCOTT'\r\nand table_name = 'T'\r\norder by 1,2\r\n",
            "select column_name,nullable,data_default,'NO',NULL,data_type,data_length,data_precision,"
            "data_scale,char_length,char_used,(select value from nls_database_parameters where parameter = "
            "'NLS_CHARACTERSET')\r\nfrom all_tab_columns\r\n"
            "where owner = 'SCOTT' and table_name = 'T'\r\norder by column_id\r\n",
            "ALTER TABLE SCOTT.T DISABLE CONSTRAINT FK_T_1\r\n", "ALTER TRIGGER SCOTT.T_ID DISABLE\r\n",
            // The milliseconds a TIMESTAMP(3) keeps, which TO_DATE would cut.
            "begin\r\ninsert into SCOTT.T (ID,CREATED,\"RAW\",FLAG) values (\r\n"
            "1,TO_TIMESTAMP('2004-01-02 03:04:05.123','YYYY-MM-DD HH24:MI:SS.FF'),HEXTORAW('0aff'),'1');"
            "\r\n"
            "commit;\r\nexception\r\n"
            "    when others then rollback; raise;\r\nend;\r\n",
            "ALTER TABLE SCOTT.T ENABLE CONSTRAINT FK_T_1\r\n", "ALTER TRIGGER SCOTT.T_ID ENABLE\r\n"}));
}

// A 19c target whose virtual column refuses any value: the INSERTs name the other columns and the
// source's value there is not sent; an identity BY DEFAULT keeps its value and goes on past it
// afterwards, and one GENERATED ALWAYS, which would number the rows anew, refuses the copy before any
// row moves.
TEST(MigrationRunTest, OracleTargetsVirtualColumnsAreLeftToItAndItsAlwaysIdentitiesRefused) {
    for (const std::string generation : {"BY DEFAULT", "ALWAYS"}) {
        SCOPED_TRACE(generation);
        StubFixture stub({"Adaptive Server Enterprise", "Oracle in XE"});
        stub.SetDriverKey("Oracle in XE", "ParamArrays", "No");
        stub.WriteScript(R"(
dbmsversion 19.00.0000
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
    row name | varchar | 2 | 0
    row total | int | 3 | 0
    row code | int | 4 | 0
  end
  match prefix select * from
    columns id INTEGER | name VARCHAR(30) | total INTEGER | code INTEGER
    row 7 | Ann | 14 | 3
  end
end
server TGT
  match prefix select column_name
    columns COLUMN_NAME VARCHAR(30) | NULLABLE VARCHAR(1) | D VARCHAR(30) | V VARCHAR(3) | GT VARCHAR(10)
    row ID | N | \N | NO | )" +
                         generation + R"(
    row NAME | Y | \N | NO | \N
    row TOTAL | Y | \N | YES | \N
    row CODE | N | \N | NO | BY DEFAULT ON NULL
  end
end
match any
  rowcount 1
end
)");
        TempDir dir("velmora-migrate-");
        MigrationChoices c = AseToSqlServer();
        c.targetKind = "ORACLE";
        c.targetOwner = "SCOTT";
        c.targetTable = "T";
        const MigrationReport r = RunMigration(PlanFor(stub, c, dir.path()), nullptr, nullptr, {});
        const std::string columnRead =
            "select column_name,nullable,data_default,virtual_column,(select i.generation_type || "
            "decode(c.default_on_null,'YES',' ON NULL') from "
            "all_tab_identity_cols i where i.owner = c.owner and i.table_name = c.table_name and "
            "i.column_name = c.column_name),data_type,data_length,data_precision,data_scale,char_length,"
            "char_used,(select value from nls_database_parameters where parameter = 'NLS_CHARACTERSET')"
            "\r\nfrom all_tab_cols c\r\n"
            "where owner = 'SCOTT' and table_name = 'T'\r\nand hidden_column = 'NO'\r\n"
            "order by column_id\r\n";
        if (generation == "ALWAYS") {
            EXPECT_EQ(
                r.status.message(),
                "Error: The column ID of SCOTT.T is an identity GENERATED ALWAYS, which takes no value: "
                "the server would number the rows anew and the source's values of id would not arrive. "
                "Make it GENERATED BY DEFAULT AS IDENTITY to copy them.");
            EXPECT_EQ(r.failedRows, 0);
            EXPECT_EQ(stub.StatementsOf("TGT"), (std::vector<std::string>{columnRead}));
            continue;
        }
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.targetRows, 1);
        EXPECT_EQ(stub.StatementsOf("TGT"),
                  (std::vector<std::string>{
                      columnRead,
                      "begin\r\ninsert into SCOTT.T (ID,NAME,CODE) values (\r\n7,'Ann',3);\r\n"
                      "commit;\r\nexception\r\n"
                      "    when others then rollback; raise;\r\nend;\r\n",
                      // Each identity goes on past the copied keys, its generation as it was.
                      "ALTER TABLE SCOTT.T MODIFY (ID GENERATED BY DEFAULT AS IDENTITY (START WITH LIMIT "
                      "VALUE))\r\n",
                      "ALTER TABLE SCOTT.T MODIFY (CODE GENERATED BY DEFAULT ON NULL AS IDENTITY (START "
                      "WITH LIMIT "
                      "VALUE))\r\n"}));
    }
}

struct CheckCase {
    const char* field;
    const char* value;
    bool truncate;
    const char* message;  // "" : the choices pass
};

const CheckCase kChecks[] = {
    {"sourceDatabase", "", false, "Empty Database"},
    {"sourceTable", "", false, "Select Source Table "},
    {"targetServer", "", false, "Select Target DataSource "},
    {"targetOwner", "", false, "Select Owner"},
    {"batchSize", "1O", false, "'1O' is not a valid integer value"},
    {"batchSize", "0", false, "BatchSize must be a whole number from 1"},
    {"targetServer", "src", true,
     "The target table is the source table: Truncate Table would empty it before it is read"},
    {"targetServer", "src", false, ""},
    {"targetTable", "ORDER2", true, ""},
};

TEST(MigrationChecksTest, FirstFailingCheckOrTheBatchSize) {
    for (const CheckCase& k : kChecks) {
        MigrationChoices c = AseToSqlServer();
        c.targetKind = "SYBASE";
        c.targetDatabase = "db1";
        c.truncate = k.truncate;
        const std::string field = k.field;
        std::string& slot = field == "sourceDatabase" ? c.sourceDatabase
                            : field == "sourceTable"  ? c.sourceTable
                            : field == "targetServer" ? c.targetServer
                            : field == "targetOwner"  ? c.targetOwner
                            : field == "targetTable"  ? c.targetTable
                                                      : c.batchSize;
        slot = k.value;
        size_t size = 0;
        const Status s = CheckMigrationChoices(c, size);
        EXPECT_EQ(s.ok() ? std::string() : s.message(), k.message) << k.field << "=" << k.value;
    }
}

// The same table of the same server, spelled otherwise, is refused as the server reads the names:
// ASE and SQL Server may ignore case; Oracle reads "order" (quoted) and ORDER as two tables.
TEST(MigrationChecksTest, TheSourceTableAsTheTargetReadsItsName) {
    const struct {
        const char* kind;
        const char* sourceOwner;
        const char* sourceTable;
        bool refused;
    } cases[] = {
        {"SYBASE", "dbo", "ORDER", true},   {"SQLSERVER", "DBO", "Order", true},
        {"SYBASE", "sales", "order", false}, {"ORACLE", "dbo", "order", true},
        {"ORACLE", "dbo", "ORDER", false},   {"ORACLE", "DBO", "order", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.kind) + " " + k.sourceOwner + "." + k.sourceTable);
        MigrationChoices c = AseToSqlServer();
        c.sourceKind = c.targetKind = k.kind;
        c.targetServer = c.sourceServer;
        c.targetDatabase = c.sourceDatabase;
        c.sourceOwner = k.sourceOwner;
        c.sourceTable = k.sourceTable;
        c.truncate = true;
        size_t size = 0;
        const Status s = CheckMigrationChoices(c, size);
        EXPECT_EQ(s.ok() ? std::string() : s.message(),
                  k.refused ? "The target table is the source table: Truncate Table would empty it "
                              "before it is read"
                            : "");
    }
}

TEST(MigrationSqlTest, ListsAndNamesQuoteWhatTheUserTyped) {
    EXPECT_EQ(MigrationListSql(MigrationList::SourceOwners, "SYB", "my db", "").lines,
              (std::vector<std::string>{
                  "use [my db]",
                  "select distinct convert(varchar(255),user_name(uid)) from sysobjects where "
                  "type='U' order by 1"}));
    EXPECT_TRUE(MigrationListSql(MigrationList::TargetOwners, "SYB", "", "").lines.empty());
    EXPECT_EQ(MigrationListSql(MigrationList::TargetTables, "SYB", "db", "o'x").lines,
              (std::vector<std::string>{"select convert(varchar(255),name) from sysobjects where type='U'",
                                        "and user_name(uid)='o''x' order by 1"}));
    EXPECT_EQ(
        MigrationListSql(MigrationList::SourceTables, "ORA", "", "SCOTT").lines,
        (std::vector<std::string>{"select table_name from dba_tables where owner='SCOTT' order by 1;"}));
    MigrationChoices c = AseToSqlServer();
    c.sourceTable = "a]b";
    c.sourceKind = "SQLSERVER";
    EXPECT_EQ(MigrationSourceSelect(c), "select * from db1.dbo.[a]]b]");
    c.sourceKind = "SYBASE";
    c.sourceTable = "t";
    EXPECT_EQ(MigrationSourceSelect(c), "select * from db1.dbo.t");
    c.sourceKind = "ORACLE";
    c.sourceOwner = "SCOTT";
    c.sourceTable = "EMP";
    EXPECT_EQ(MigrationSourceSelect(c), "select * from SCOTT.EMP;");
}

TEST(MigrationSqlTest, ReadFailedBlockStopsAtTheFilesEnd) {
    std::vector<RowStatement> rows;
    // No opening line: the file of a failed row or a truncate.
    EXPECT_FALSE(ReadFailedBlock({"-- column id: the value 'x' is not a number"}, "SYBASE", rows));
    EXPECT_TRUE(ReadFailedBlock({"begin tran xx", "insert into t values(",
                                 "1) if @@error != 0 select @sts = 1", "insert into t values("},
                                "SYBASE", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values, "1)");
    // Lines as StatementFileLines gives them: a value's line break inside its line.
    EXPECT_TRUE(ReadFailedBlock({"insert into t values(", "1,'a\nb')", "insert into t values(", "2,'c')"},
                                "PostgreSQL", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, "1,'a\nb')");
    EXPECT_TRUE(
        ReadFailedBlock({"BEGIN", "insert into T values(", "1);", "commit;", "x", "y"}, "ORACLE", rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values, "1)");
}

}  // namespace

namespace {

TEST(MigrationSqlTest, TargetConnectionByKindWithValuesQuoted) {
    DataSourceEntry e;
    e.server = "TGT";
    e.login = "sa";
    e.password = "p;w}d";
    e.loginFlags = "NN";
    e.host = "h1";
    e.port = "5000";
    const std::string sql = MigrationTargetConnection(e, "SQLSERVER", "ase", "mss", "ora", "db2");
    EXPECT_EQ(sql.find("Driver={mss}"), 0u) << sql;
    EXPECT_NE(sql.find("{p;w}}d}"), std::string::npos) << sql;
    EXPECT_EQ(sql.substr(sql.size() - 13), ";database=db2") << sql;
    const std::string ora = MigrationTargetConnection(e, "ORACLE", "ase", "mss", "ora", "USERS");
    EXPECT_EQ(ora.find(";database="), std::string::npos) << ora;
    EXPECT_EQ(MigrationTargetConnection(e, "sybase", "ase", "mss", "ora", "db2"), "");
    EXPECT_EQ(MigrationTargetConnection(e, "REPSYBASE", "ase", "mss", "ora", "db2"), "");
}

// The target is reached where the client entry of the kind chosen says it is now; a target whose
// entry is gone gets no connection string, and the reason.
TEST(MigrationSqlTest, TheTargetGoesWhereItsClientEntrySaysNow) {
    ClientEntries files("velmora-migratenow-");
    const DataSourceEntry e = RegisteredEntry("TGT", "SQLSERVER", "2019", "oldhost", "1433");
    ClientEntries::Write(files.data.SqlMsSlot, {"[TGT]", "QUERY=TCP,newhost,1533"});
    std::string refusal;
    EXPECT_EQ(MigrationTargetConnection(e, "SQLSERVER", "ase", "FreeTDS", "ora", "db2", &refusal),
              "Driver={FreeTDS};TDS_Version=7.4;Uid=sa;Server=newhost;Port=1533;Pwd=pw;database=db2");
    EXPECT_EQ(refusal, "");
    ClientEntries::Write(files.data.SqlMsSlot, {"[OTHER]", "QUERY=TCP,newhost,1533"});
    EXPECT_EQ(MigrationTargetConnection(e, "SQLSERVER", "ase", "FreeTDS", "ora", "db2", &refusal), "");
    EXPECT_EQ(refusal, "Server entry missing for TGT in " + files.data.SqlMsSlot);
}

TEST(MigrationRunTest, TheTargetsInformationBecomesPaneLines) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    stub.WriteScript(R"(
server SRC
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
  end
  match prefix select * from
    columns id INTEGER
    row 1
  end
end
server TGT
)" + TargetColumns("    row id | 0 | 0 | 0 | int | 0\n") +
                     R"(
  match regex begin tran
    info 01000 0 [FreeTDS][SQL Server]Warning: the row was truncated.
    rowcount 1
  end
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    std::vector<std::string> texts;
    const MigrationReport r = RunMigration(PlanFor(stub, AseToSqlServer(), dir.path()), nullptr, nullptr,
                                           [&](const TransferLine& l) { texts.push_back(l.text); });
    EXPECT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Warning: the row was truncated."), texts.end());
}

}  // namespace

namespace {

TEST(MigrationRunTest, OracleSourceStatementsGoWithoutTheirTerminator) {
    StubFixture stub({"Oracle in XE", "Adaptive Server Enterprise"});
    stub.SetDriverKey("Adaptive Server Enterprise", "ParamArrays", "No");
    stub.WriteScript(
        R"(
server SRC
  match prefix select column_name
    columns column_name VARCHAR(30) | data_type VARCHAR(30) | data_length INTEGER | prec INTEGER | scale INTEGER | nullable VARCHAR(1)
    row ID | NUMBER | 22 | 0 | 0 | N
    row HIRED | DATE | 7 | 0 | 0 | Y
    row STAMP | TIMESTAMP(6) | 11 | 0 | 0 | Y
    row NOTE | VARCHAR2 | 40 | 0 | 0 | Y
  end
  match prefix select * from
    columns ID INTEGER | HIRED VARCHAR(30) | STAMP VARCHAR(30) | NOTE VARCHAR(40)
    row 7 | 2004-01-02 03:04:05 | 2004-01-02 03:04:05.123456 | it's
  end
end
server TGT
  match prefix select convert(int,a.status
    columns INTEGER
    row 0
  end
)" +
        TargetColumns(
            "    row id | 0 | 0 | 0 | int | 0\n    row hired | 8 | 0 | 0 | datetime | 0\n"
            "    row stamp | 8 | 0 | 0 | datetime | 0\n    row note | 8 | 0 | 0 | varchar | 0\n") +
        R"(
end
match any
  rowcount 1
end
)");
    TempDir dir("velmora-migrate-");
    MigrationChoices c = AseToSqlServer();
    c.sourceKind = "ORACLE";
    c.sourceOwner = "SCOTT";
    c.sourceTable = "EMP";
    c.targetKind = "SYBASE";
    c.targetTable = "emp";
    MigrationPlan plan = PlanFor(stub, c, dir.path());
    plan.sourceConnection = "DRIVER={Oracle in XE};Server=SRC;UID=scott;PWD=tiger";
    plan.targetConnection = "DRIVER={Adaptive Server Enterprise};Server=TGT;UID=sa;PWD=t1;database=db2";
    plan.mappings = InitTypeMappings(TransferMember::Migration, "ORA");
    const MigrationReport r = RunMigration(plan, nullptr, nullptr, {});
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.targetRows, 1);
    EXPECT_EQ(stub.StatementsOf("SRC"),
              (std::vector<std::string>{
                  "select column_name,data_type,data_length,data_precision prec,\r\n"
                  "data_scale scale ,nullable from all_tab_cols \r\nwhere owner = 'SCOTT'\r\n"
                  "and table_name ='EMP'\r\nand hidden_column = 'NO'\r\norder by column_id\r\n",
                  "select * from SCOTT.EMP\r\n"}));
    std::vector<std::string> sent = stub.StatementsOf("TGT");
    // The run's connection goes back without the frames' setting, for the retry pass.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), "set string_rtruncation off");
    sent.pop_back();
    // The Oracle source's names find the target's of another case.
    EXPECT_NE(
        sent.back().find("insert into dbo.emp (id,hired,stamp,note) values (\r\n7,'20040102 03:04:05',"
                         "'20040102 03:04:05.123456','it''s') if @@error"),
        std::string::npos)
        << sent.back();
}

}  // namespace

namespace {

using Lines = std::vector<std::string>;

// The hostile fixture's rows: joe.orders (two columns, identity) beside dbo.orders (three columns): only
// joe's may be read.
std::string JoesSource() {
    return R"(
server SRC
  match regex ^select 'colname'[\s\S]*user_name\(c\.uid\) =N?'joe'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | numeric | 1 | 128
    row note | varchar | 2 | 0
  end
  match prefix select 'colname'
    columns colname VARCHAR(30) | datatype VARCHAR(30) | colid INTEGER | flag INTEGER
    row id | int | 1 | 0
    row a | int | 2 | 0
    row b | int | 3 | 0
  end
  match exact select * from [select].joe.orders
    columns id INTEGER | note VARCHAR(300)
    row 1 | )" +
           hostile::ScriptValue(hostile::kAwkwardValue) + R"(
    row 2 | Bad
    row 3 | \N
    row 4 | NULL
  end
  match prefix select * from
    columns id INTEGER | a INTEGER | b INTEGER
    row 9 | 9 | 9
  end
end
)";
}

std::string JoesTarget(const std::string& extra = "") {
    return R"(
server TGT
)" + extra +
           R"(
  match regex ^select convert\(int,a\.status[\s\S]*user_name\(c\.uid\) =N?'joe'
    columns INTEGER
    row 128
  end
  match prefix select convert(int,a.status
    columns INTEGER
    row 0
  end
  match regex a\.status & 8[\s\S]*user_name\(c\.uid\) = N?'joe'
    columns n VARCHAR(255) | nul INT | def INT | ide INT | t VARCHAR(30) | cmp INT
    row id | 0 | 0 | 128 | numeric | 0
    row note | 8 | 0 | 0 | varchar | 0
  end
  match regex 'Bad'
    error 23000 2627 [FreeTDS][SQL Server]Violation of PRIMARY KEY constraint
  end
  match any
    rowcount 1
  end
end
)";
}

MigrationChoices JoesOrders() {
    MigrationChoices c = AseToSqlServer();
    c.sourceDatabase = "select";
    c.sourceOwner = "joe";
    c.sourceTable = "orders";
    c.targetDatabase = "key";
    c.targetOwner = "joe";
    c.targetTable = "orders";
    c.batchSize = "2";
    return c;
}

const std::string kNote = " if @@error != 0 select @sts = 1";

// The first block as sent: setuser before the identity line, which names joe's table itself.
Lines FirstBlock(bool withGo) {
    const std::string go = withGo ? "go" : "";
    Lines lines = {"use [key]",
                   go,
                   "set nocount on",
                   go,
                   "set quoted_identifier off",
                   go,
                   "setuser 'joe'",
                   "set identity_insert joe.orders on",
                   "declare @sts int",
                   "select @sts = 0",
                   "begin tran xx",
                   "insert into joe.orders (id,note) values (",
                   "1,'it''s ^ here\nand there')" + kNote,
                   "insert into joe.orders (id,note) values (",
                   "2,'Bad')" + kNote,
                   "if (@sts=0) ",
                   "    commit tran xx ",
                   "else ",
                   "    rollback tran xx ",
                   "setuser"};
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

TEST(MigrationHostileTest, TheChosenOwnersTableWithAwkwardValuesAndAFailedBlockReadBack) {
    StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    stub.SetDriverKey("SQL Server", "ParamArrays", "No");
    stub.WriteScript(JoesSource() + JoesTarget());
    TempDir dir("velmora-migrate-hostile-");
    const MigrationReport r = RunMigration(PlanFor(stub, JoesOrders(), dir.path()), nullptr, nullptr, {});
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_EQ(r.sourceRows, 4);
    EXPECT_EQ(r.targetRows, 2);
    EXPECT_EQ(r.failedRows, 2);
    ASSERT_EQ(r.failedFiles, Lines{"orders.Failed.1"});

    // joe's table is read, never dbo's of the same name.
    const Lines source = stub.StatementsOf("SRC");
    EXPECT_TRUE(std::find(source.begin(), source.end(), "select * from [select].joe.orders") !=
                source.end());
    for (const std::string& s : source) EXPECT_EQ(s.find("='dbo'"), std::string::npos) << s;

    const Lines target = stub.StatementsOf("TGT");
    EXPECT_TRUE(std::find(target.begin(), target.end(), Crlf(FirstBlock(false))) != target.end())
        << Crlf(target);
    const auto second = std::find_if(target.begin(), target.end(), [](const std::string& s) {
        return s.find("3,NULL)" + kNote + "\r\ninsert into joe.orders (id,note) values (\r\n4,'NULL')" +
                      kNote) != std::string::npos;
    });
    EXPECT_NE(second, target.end()) << "NULL and the text NULL stay apart";
    for (const std::string& s : target) {
        EXPECT_EQ(s.find("dbo.orders"), std::string::npos) << s;
        EXPECT_EQ(s.find("identity_insert orders"), std::string::npos) << s;
    }

    // The failed block on disk is the block sent, its "go" lines kept, byte for byte; read back, its
    // rows are the statements sent.
    std::string bytes;
    ASSERT_TRUE(ReadFileText(dir.path() + "/orders.Failed.1", bytes).ok());
    EXPECT_EQ(bytes, Crlf(FirstBlock(true)));
    std::vector<RowStatement> rows;
    ASSERT_TRUE(ReadFailedBlock(StatementFileLines(bytes, "SQLSERVER"), "SQLSERVER", rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].header, "insert into joe.orders (id,note) values (");
    EXPECT_EQ(rows[0].values, "1,'it''s ^ here\nand there')");
    EXPECT_EQ(rows[1].values, "2,'Bad')");

    // The retry sends the awkward row again as it was, into joe's table.
    const RetryReport retry = RetryFailedBlocks(*r.target, r.failedFiles, nullptr, nullptr, {});
    EXPECT_EQ(retry.recovered, 1);
    EXPECT_EQ(retry.failedAgain, 1);
    const Lines after = stub.StatementsOf("TGT");
    EXPECT_TRUE(std::any_of(after.begin() + static_cast<long>(target.size()), after.end(),
                            [](const std::string& s) {
                                return s.find("set identity_insert joe.orders on\r\n") !=
                                           std::string::npos &&
                                       s.find("\r\n1,'it''s ^ here\nand there')") != std::string::npos;
                            }))
        << Crlf(after);
}

TEST(MigrationHostileTest, AReadRefusedOnEitherSideSendsNoRow) {
    const std::string refused = "[FreeTDS][SQL Server]SELECT permission denied on object 'syscolumns'";
    struct Case {
        const char* side;
        std::string script;
    };
    const std::vector<Case> cases = {
        {"source", "\nserver SRC\n  match prefix select 'colname'\n    error 42000 229 " + refused +
                       "\n  end\nend\n" + JoesSource() + JoesTarget()},
        {"target",
         JoesSource() + JoesTarget("  match prefix select convert(int,a.status\n    error 42000 229 " +
                                   refused + "\n  end\n")},
    };
    for (const Case& c : cases) {
        StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
        stub.SetDriverKey("SQL Server", "ParamArrays", "No");
        stub.WriteScript(c.script);
        TempDir dir("velmora-migrate-refused-");
        MigrationChoices choices = JoesOrders();
        choices.truncate = true;
        std::vector<TransferLine> lines;
        const MigrationReport r = RunMigration(PlanFor(stub, choices, dir.path()), nullptr, nullptr,
                                               [&](const TransferLine& l) { lines.push_back(l); });
        EXPECT_FALSE(r.status.ok()) << c.side;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const TransferLine& l) {
            return l.red && l.text.find("permission denied") != std::string::npos;
        })) << c.side;
        for (const std::string& s : stub.StatementsOf("TGT")) {
            EXPECT_EQ(s.find("insert into"), std::string::npos) << c.side << ": " << s;
            EXPECT_EQ(s.find("truncate"), std::string::npos) << c.side << ": " << s;
        }
        EXPECT_TRUE(r.failedFiles.empty()) << c.side;
    }
}

TEST(MigrationHostileSql, ReservedWordsAndLongNamesGoWholeAndQuoted) {
    MigrationChoices c = JoesOrders();
    c.sourceOwner = "user";
    c.sourceTable = hostile::kTable255;
    c.targetOwner = "user";
    c.targetTable = "order";
    EXPECT_EQ(MigrationSourceSelect(c), "select * from [select].[user]." + hostile::kTable255);
    EXPECT_EQ(MigrationTargetName("SQLSERVER", "user", "order"), "[user].[order]");
    EXPECT_EQ(MigrationTargetName("ORACLE", "USER", "ORDER"), "\"USER\".\"ORDER\"");
    EXPECT_EQ(MigrationTruncateSql(c), "truncate table [user].[order]");
    EXPECT_EQ(TargetTriggerSwitchSql("SQL", c.targetVersion, c.targetOwner, c.targetTable,
                                     {"user", "select", false}, true),
              (Lines{"alter table [user].[order] disable trigger [select]"}));
    const Lines identity = MigrationIdentitySql(c);
    EXPECT_EQ(identity[1],
              "From [key]..syscolumns a,[key]..systypes b,[key]..sysobjects c ,master..spt_values mmv");
    EXPECT_EQ(Lines(identity.begin() + 3, identity.begin() + 5),
              (Lines{"and c.name = N'order'", "and user_name(c.uid) =N'user'"}));
    // The identity line names the chosen owner's table.
    const Lines frame = FrameBatch("SQLSERVER", {{"h", "v"}}, MigrationFrame(c, true));
    EXPECT_TRUE(std::find(frame.begin(), frame.end(), "set identity_insert [user].[order] on") !=
                frame.end());
    // Catalogue names come whole: a cut one would name another table or column.
    EXPECT_EQ(
        ListTableColumnsSql(TransferMember::Migration, "SQLSERVER", "user", "order", "key")[2],
        "select 'column'=convert(nvarchar(128),a.name),'datatype'=convert(nvarchar(128),mmv.name),a.colid");
    EXPECT_EQ(MigrationListSql(MigrationList::TargetTables, "SQL", "key", "user").lines,
              (Lines{"select convert(nvarchar(128),name) from sysobjects where type='U'",
                     "and user_name(uid)=N'user' order by 1"}));
    EXPECT_EQ(MigrationListSql(MigrationList::TargetDatabases, "SQL", "", "").lines,
              (Lines{"select convert(nvarchar(128),name) from master..sysdatabases order by 1"}));
}

// Each side's names in the form its own version reads: an ASE 12.5 side takes a delimited name in
// double quotes, with quoted_identifier on at the head of the same batch; a 15.x side in brackets.
TEST(MigrationHostileSql, EachSideNamesObjectsForItsVersion) {
    MigrationChoices c = JoesOrders();
    c.targetKind = "SYBASE";
    c.sourceOwner = c.targetOwner = "user";
    c.sourceTable = c.targetTable = "order";
    c.sourceVersion = c.targetVersion = 125;
    EXPECT_EQ(MigrationSourceSelect(c),
              "set quoted_identifier on\r\nselect * from \"select\".\"user\".\"order\"");
    EXPECT_EQ(MigrationTruncateSql(c), "truncate table \"user\".\"order\"");
    EXPECT_EQ(
        TargetTriggerSwitchSql("SYB", c.targetVersion, c.targetOwner, c.targetTable,
                               {"user", "tr order", false}, true),
        (Lines{"set quoted_identifier on", "alter table \"user\".\"order\" disable trigger \"tr order\""}));
    const Lines identity = MigrationIdentitySql(c);
    EXPECT_EQ(identity[0], "set quoted_identifier on");
    EXPECT_EQ(
        identity[2],
        "From \"key\"..syscolumns a,\"key\"..systypes b,\"key\"..sysobjects c ,master..spt_values mmv");
    const FrameOptions frame = MigrationFrame(c, true);
    EXPECT_EQ(frame.leading,
              (Lines{"set quoted_identifier on", "go", "use \"key\"", "go", "set nocount on", "go"}));
    EXPECT_EQ(frame.identityName, "\"user\".\"order\"");
    EXPECT_EQ(FrameBatch("SYBASE", {{"insert into \"user\".\"order\" (id) values (", "1)"}}, frame)[6],
              "set quoted_identifier on");
    EXPECT_EQ(MigrationListSql(MigrationList::SourceOwners, "SYB", "select", "", 125).lines[1],
              "use \"select\"");
    EXPECT_EQ(ReadColumnTypesSql(TransferMember::Migration, "SYBASE", "user", "order", "select", 125)[0],
              "set quoted_identifier on");
    c.sourceVersion = c.targetVersion = 157;
    EXPECT_EQ(MigrationSourceSelect(c), "select * from [select].[user].[order]");
    EXPECT_EQ(TargetTriggerSwitchSql("SYB", c.targetVersion, c.targetOwner, c.targetTable,
                                     {"user", "tr order", false}, true),
              (Lines{"alter table [user].[order] disable trigger [tr order]"}));
    EXPECT_EQ(MigrationFrame(c, true).leading, (Lines{"use [key]", "go", "set nocount on", "go"}));
}

// Two owners' tables of one name, and two names alike in their first 30 characters, are rows of
// their own: the finder's distinct runs over whole names.
TEST(FindColumnHostileTest, WholeNamesSoNoTwoTablesMerge) {
    EXPECT_EQ(
        FindColumnSql("SYB", 157, "key,select"),
        (Lines{"select distinct 'column'=convert(varchar(255),a.name),",
               "'datatype'=convert(varchar(255),b.name),a.length,'table'=convert(varchar(255),c.name),",
               "'owner'=convert(varchar(255),user_name(c.uid))",
               "from syscolumns a,systypes b,sysobjects c", "where a.id = c.id and a.usertype = b.usertype",
               "and a.name in ( 'key','select')", "and c.type in ('U','S')", "order by 4"}));
    StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(R"(
server SRC
  match prefix select distinct 'column'=convert(varchar(255),a.name)
    columns column VARCHAR(255) | datatype CHAR(20) | length INT | table VARCHAR(255) | owner VARCHAR(255)
    row key | int | 4 | orders | dbo
    row key | int | 4 | orders | joe
    row key | int | 4 | )" +
                     hostile::kTwinNorth + R"( | dbo
    row key | int | 4 | )" +
                     hostile::kTwinSouth + R"( | dbo
  end
end
)");
    OdbcScriptRunner runner;
    const ScriptRunResult result = runner.Run(
        FindColumnSql("SYB", 157, "key"), OdbcScriptRunner::Choice::Own,
        FindColumnConnection("SYB", "DRIVER={Adaptive Server Enterprise};Server=SRC", "select"), 5);
    std::vector<Lines> grid;
    for (const auto& row : FindColumnGrid(result)) {
        grid.emplace_back();
        for (const ScriptCell& cell : row) grid.back().push_back(cell.text);
    }
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_EQ(grid[1], (Lines{"1", "key", "int", "4", "orders", "dbo"}));
    EXPECT_EQ(grid[2], (Lines{"2", "key", "int", "4", "orders", "joe"}));
    EXPECT_EQ(grid[3][4], hostile::kTwinNorth);
    EXPECT_EQ(grid[4][4], hostile::kTwinSouth);
    EXPECT_EQ(stub.StatementsOf("SRC").size(), 1u);
}

}  // namespace
