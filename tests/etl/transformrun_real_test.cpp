// The transformation run on real drivers: the stub driver as an ASE source and target (exact
// batches, a failing batch, PRINT output, a cancel the server ignores), the stub as an ASE source and
// an Oracle target (every statement Oracle's driver receives), and PostgreSQL between two databases
// and from a delimited file, checked by count and checksum.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/transfer/columnpairing.h"
#include "etl/transformrun.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "tests/etl/maprow.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"
#include "tests/support/triggerswitches.h"

namespace {

const DefinitionScope kScope{"SRC", "sales"};

ColumnMapRecord Row(const std::string& src, const std::string& srcType, const std::string& tgt,
                    const std::string& tgtType, const std::string& expr) {
    return MapRow(kScope, "people map", src, srcType, tgt, tgtType, expr);
}

// A column mapping of people (id, name, amount) into `target`, source `source` or a flat file.
void StoreMapping(const std::string& folder, const std::string& source, const std::string& target,
                  const std::string& sourceDb, const std::string& targetDb,
                  const std::string& targetKind = "S", const std::string& targetOwner = "dbo",
                  const std::string& targetTable = "people") {
    ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(folder)
                    .Save("people map", kScope,
                          {Row(source + " A", "", target, "", ""), Row("A.id", "int", "id", "int", "A.id"),
                           Row("A.name", "varchar(40)", "name", "varchar", "A.name"),
                           Row("A.amount", "numeric(10,2)", "amount", "numeric", "A.amount")})
                    .ok());
    std::vector<SchemaMapRecord> records;
    ASSERT_TRUE(BuildSchemaMapRecords("sch", kScope, {"SRC", "S", "dbo", sourceDb, {"people"}},
                                      {"TGT", targetKind, targetOwner, targetDb, {targetTable}}, records)
                    .ok());
    ASSERT_TRUE(DefinitionStore<SchemaMapRecord>(folder).Save("sch", kScope, records).ok());
}

// The target table's triggers as the catalogue read matching `read` gives them: people_audit enabled,
// people_old disabled by the DBA before the run.
std::string TriggerCatalogue(const std::string& read) {
    return "  match regex " + read +
           "\n"
           "    columns owner VARCHAR(30) | name VARCHAR(30) | disabled INT\n"
           "    row dbo | people_audit | 0\n"
           "    row dbo | people_old | 1\n"
           "  end\n";
}

class EtlStubRunTest : public ::testing::Test {
  protected:
    static std::string IdentityProbe() {
        std::string text;
        for (const std::string& l : IdentityProbeSql("S", "dbo", "people")) text += l + "\r\n";
        return text;
    }

    void SetUp() override {
        StoreMapping(tmp_.path(), "dbo.people", "dbo.people", "sales", "dw");
        env_.folder = tmp_.path();
        env_.scope = kScope;
        env_.sessionKind = "S";
        env_.sessionConnection = stub_.ConnectionString("Server=SRC;UID=sa;PWD=p;w");
        env_.lookupTarget = [this](const std::string& name, EtlTargetConnection& c) {
            c = {"S", stub_.ConnectionString("Server=" + name + ";UID=sa;PWD={se;cret}")};
            return Status::Ok();
        };
        env_.now = [] { return "now"; };
    }

    void Script(const std::string& targetRules) {
        stub_.WriteScript(
            "server SRC\n"
            "  match prefix SELECT\n"
            "    columns id INT | name VARCHAR(60) | amount NUMERIC(10,2)\n"
            "    generate 7 {n} | O'Neil ^{n}~ | 1,234.5{n}\n"
            "  end\n"
            "end\n"
            "server TGT\n"
            "  match regex a\\.status & 8\n"
            "    columns name VARCHAR(255) | nulls INT | def INT | ident INT | type VARCHAR(30)\n"
            "    row id | 0 | 0 | 0 | int\n"
            "    row name | 8 | 0 | 0 | varchar\n"
            "    row amount | 8 | 0 | 0 | numeric\n"
            "  end\n" +
            targetRules +
            "  match any\n"
            "    rowcount 1\n"
            "  end\n"
            "end\n");
    }

    TempDir tmp_{"velmora-etlstub-"};
    odbcstub::StubFixture stub_;
    EtlRunEnvironment env_;
};

// A driver without parameter arrays gets the text batches.
TEST_F(EtlStubRunTest, BatchesReachTheTargetAsFramedAndFailedOnesAreSaved) {
    stub_.SetDriverKey("Adaptive Server Enterprise", "ParamArrays", "No");
    Script(
        "  match regex \\n4,'O\n"
        "    error 23000 2601 [FreeTDS][SQL Server]Attempt to insert duplicate key row\n"
        "  end\n"
        "  match regex \\n1,'O\n"
        "    info 01000 0 [FreeTDS][SQL Server]a PRINT line\n"
        "  end\n");
    const EtlRunReport report = RunTransformation(env_, {"people map"}, {"3", "N", "N", "N"});
    EXPECT_EQ(report.status.message(),
              "The run failed: 3 of 7 rows were not inserted (failed batches saved to files: 1).");
    EXPECT_EQ(report.insertedRows, 4);
    EXPECT_EQ(report.failedRows, 3);

    std::vector<std::string> batches;
    for (const std::string& s : stub_.StatementsOf("TGT")) {
        if (s.find("insert into") != std::string::npos) batches.push_back(s);
    }
    ASSERT_EQ(batches.size(), 3u);
    auto row = [](int n) {
        return "insert into dbo.people (id,name,amount) values (\r\n" + std::to_string(n) + ",'O''Neil ^" +
               std::to_string(n) + "~',1234.5" + std::to_string(n) +
               ") if @@error != 0 select @sts = 1\r\n";
    };
    EXPECT_EQ(batches[0],
              "use dw\r\nset quoted_identifier off\r\nset string_rtruncation on\r\ndeclare @sts int\r\n"
              "select @sts = 0\r\n"
              "begin tran xx\r\n" +
                  row(1) + row(2) + row(3) +
                  "if (@sts=0) \r\n    commit tran xx \r\nelse \r\n    rollback tran xx \r\n");
    EXPECT_EQ(batches[2],
              "set string_rtruncation on\r\ninsert into dbo.people (id,name,amount) values (\r\n"
              "7,'O''Neil ^7~',1234.57)\r\n");
    for (const std::string& c : stub_.ConnectionStrings()) {
        if (c.find("Server=TGT") != std::string::npos) {
            EXPECT_NE(c.find(";database=dw"), std::string::npos) << c;
        }
    }
    std::string failed;
    ASSERT_TRUE(ReadFileText(tmp_ / "people map.failed.1.sql", failed).ok());
    EXPECT_NE(failed.find("4,'O''Neil ^4~',1234.54)"), std::string::npos);
    std::string answer;
    ASSERT_TRUE(ReadFileText(tmp_ / "people map.failed.1.log", answer).ok());
    EXPECT_EQ(answer, "E:2 > Attempt to insert duplicate key row\r\n");
}

// The array sender: every row's values as parameters of one prepared INSERT per batch, the set
// committed only when every row went in; a failed set is rolled back and saved in the text form.
TEST_F(EtlStubRunTest, ArraysSendTheRowsAsParametersAndAFailedSetIsSavedAsText) {
    Script(
        "  match prefix insert into\n"
        "    failrow 4 23000 2601 [FreeTDS][SQL Server]Attempt to insert duplicate key row\n"
        "    rowcount 1\n"
        "  end\n");
    const EtlRunReport report = RunTransformation(env_, {"people map"}, {"4", "N", "N", "N"});
    EXPECT_EQ(report.status.message(),
              "The run failed: 4 of 7 rows were not inserted (failed batches saved to files: 1).");
    EXPECT_EQ(report.insertedRows, 3);
    EXPECT_EQ(report.failedRows, 4);
    const std::string insert = "insert into dbo.people (id,name,amount) values (?,?,?)";
    auto params = [](int n) {
        return "PARAMS " + std::to_string(n) + " | O'Neil ^" + std::to_string(n) + "~ | 1234.5" +
               std::to_string(n);
    };
    std::string columnRead;
    for (const std::string& l : TargetColumnsSql("SYB", "dbo", "people", 0, "dw")) columnRead += l + "\r\n";
    // One connection: the setup and the prepared INSERT once, the failed set rolled back on it and
    // the next set going in on it.
    std::vector<std::string> expected = {
        "CONNECT",        "EXEC " + IdentityProbe(), "EXEC " + columnRead, "EXEC set string_rtruncation on",
        "AUTOCOMMIT OFF", "PREPARE " + insert};
    for (int first : {1, 5}) {
        expected.push_back("EXEC " + insert);
        for (int n = first; n < first + 4 && n <= 7; ++n) expected.push_back(params(n));
        expected.push_back(first == 1 ? "ROLLBACK " : "COMMIT ");
    }
    expected.insert(expected.end(), {"ROLLBACK ", "DISCONNECT"});
    std::vector<std::string> received;
    for (const odbcstub::LogEntry& e : stub_.Log()) {
        if (e.connection == "TGT")
            received.push_back(e.kind == "CONNECT" || e.kind == "DISCONNECT" ? e.kind
                                                                             : e.kind + " " + e.text);
    }
    EXPECT_EQ(received, expected);
    // Read back as a later pass would: the batch's framed INSERTs, and the target's answer.
    std::string failed;
    ASSERT_TRUE(ReadFileText(tmp_ / "people map.failed.1.sql", failed).ok());
    EXPECT_EQ(
        failed.rfind("use dw\r\ngo\r\nset quoted_identifier off\r\ngo\r\nset string_rtruncation on\r\n"
                     "declare @sts int\r\n"
                     "select @sts = 0\r\nbegin tran xx\r\n",
                     0),
        0u);
    EXPECT_NE(
        failed.find(
            "insert into dbo.people (id,name,amount) values (\r\n4,'O''Neil ^4~',1234.54) if @@error"),
        std::string::npos);
    std::string answer;
    ASSERT_TRUE(ReadFileText(tmp_ / "people map.failed.1.log", answer).ok());
    EXPECT_EQ(answer, "E:2 > Attempt to insert duplicate key row\r\n");
    std::string log;
    ASSERT_TRUE(ReadFileText(tmp_ / "etl9.log", log).ok());
    EXPECT_NE(log.find("Failed Rows: 4\r\npeople map End:now\r\nError: The run failed: 4 of 7"),
              std::string::npos)
        << log;
}

// Both senders send every batch of a run on one connection to the target. A failed text batch is
// rolled back on it (a frame an error cut short may leave its transaction open) and the next goes
// on it; the array sender's failed set, rolled back the same way, is shown above.
TEST_F(EtlStubRunTest, EveryBatchOfBothSendersGoesOnOneConnection) {
    for (const bool arrays : {false, true}) {
        SCOPED_TRACE(arrays);
        stub_.ClearLog();
        env_.parameterArrays = arrays;
        // Matches the second text batch only; the arrays' INSERT holds markers, not values.
        Script(
            "  match regex \\n3,'O\n"
            "    error 23000 2601 [FreeTDS][SQL Server]Attempt to insert duplicate key row\n"
            "  end\n");
        const EtlRunReport report = RunTransformation(env_, {"people map"}, {"2", "N", "N", "Y"});
        EXPECT_EQ(report.insertedRows, arrays ? 7 : 5);
        EXPECT_EQ(report.failedRows, arrays ? 0 : 2);
        std::vector<std::string> target;  // what reached the target, in order
        for (const odbcstub::LogEntry& e : stub_.Log()) {
            if (e.connection != "TGT") continue;
            const bool insert = e.text.find("insert into") != std::string::npos;
            if (e.kind == "CONNECT" || e.kind == "DISCONNECT" || e.kind == "PREPARE")
                target.push_back(e.kind);
            else if (e.kind == "EXEC" && (insert || e.text.find("rollback tran") == 0 ||
                                          e.text == "if @@trancount > 0 rollback tran"))
                target.push_back(insert ? "insert" : e.text);
        }
        std::vector<std::string> expected = {"CONNECT"};
        if (arrays) expected.push_back("PREPARE");
        for (int batch = 1; batch <= 4; ++batch) {
            expected.push_back("insert");
            if (batch == 2 && !arrays) expected.push_back("if @@trancount > 0 rollback tran");
        }
        expected.push_back("DISCONNECT");
        EXPECT_EQ(target, expected);
    }
}

// A batch whose link the server lost fails alone; the connection is dropped and the next batch
// connects again (a refused connect would count its rows as not sent, as a lost target always has).
TEST_F(EtlStubRunTest, ALostLinkDropsTheConnectionAndTheNextBatchConnectsAgain) {
    Script(
        "  match regex \\n3,'O\n"
        "    error 08S01 20006 [FreeTDS][SQL Server]Write to the server failed\n"
        "  end\n");
    env_.parameterArrays = false;
    const EtlRunReport report = RunTransformation(env_, {"people map"}, {"2", "N", "N", "N"});
    EXPECT_EQ(report.insertedRows, 5);
    EXPECT_EQ(report.failedRows, 2);
    std::vector<std::string> target;
    for (const odbcstub::LogEntry& e : stub_.Log()) {
        if (e.connection != "TGT") continue;
        if (e.kind == "CONNECT" || e.kind == "DISCONNECT") target.push_back(e.kind);
        if (e.kind == "EXEC" && e.text.find("insert into") != std::string::npos) target.push_back("insert");
        if (e.kind == "EXEC" && e.text.find("rollback tran") == 0) target.push_back(e.text);
    }
    EXPECT_EQ(target, (std::vector<std::string>{"CONNECT", "insert", "insert", "DISCONNECT", "CONNECT",
                                                "insert", "insert", "DISCONNECT"}));
}

// A target that ignores the cancel: the run ends once the server lets the statement go, sends no
// further batch, and still enables the triggers it disabled. Both senders.
TEST_F(EtlStubRunTest, CancelDuringABatchTheServerHoldsEndsTheRunAndEnablesTriggers) {
    for (const bool arrays : {false, true}) {
        SCOPED_TRACE(arrays);
        stub_.ClearLog();
        env_.parameterArrays = arrays;
        const std::string release = tmp_ / ("release" + std::to_string(arrays));
        const std::string rule = arrays ? "match prefix insert into" : "match regex \\n1,'O";
        Script("  " + rule + "\n    hold " + release + "\n    rowcount 3\n  end\n" +
               TriggerCatalogue("t\\.instrig"));
        OdbcCancel cancel;
        EtlRunReport report;
        std::thread run([&] {
            report = RunTransformation(env_, {"people map"}, {"3", "N", "N", "Y"}, &cancel);
        });
        for (int i = 0; i < 500; ++i) {
            bool sent = false;
            for (const std::string& s : stub_.StatementsOf("TGT"))
                sent = sent || s.find("insert into") != std::string::npos;
            if (sent) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cancel.Cancel();
        std::ofstream(release).put('x');
        run.join();
        EXPECT_TRUE(report.cancelled);
        EXPECT_EQ(report.insertedRows, 0);
        std::vector<std::string> sent;
        for (const std::string& s : stub_.StatementsOf("TGT")) {
            if (s.find("a.status") == std::string::npos && s.find("t.instrig") == std::string::npos &&
                s.rfind("set string_rtruncation", 0) != 0)
                sent.push_back(s.find("trigger people_") == std::string::npos ? s.substr(0, 40) : s);
        }
        // The cancelled frame's transaction is rolled back on the run's connection before the
        // triggers go back on (the array sender's set by the driver's rollback).
        ASSERT_EQ(sent.size(), arrays ? 3u : 4u);
        EXPECT_EQ(sent[0], "alter table dbo.people disable trigger people_audit\r\n");
        if (!arrays) {
            EXPECT_EQ(sent[2], "if @@trancount > 0 rollback tran");
        }
        EXPECT_EQ(sent.back(), "alter table dbo.people enable trigger people_audit\r\n");
        std::vector<std::string> connects;
        for (const odbcstub::LogEntry& e : stub_.Log())
            if (e.connection == "TGT" && e.kind == "CONNECT") connects.push_back(e.text);
        EXPECT_EQ(connects.size(), 1u);
        if (arrays) {
            // The held set was rolled back, not committed.
            std::vector<std::string> ends;
            for (const odbcstub::LogEntry& e : stub_.Log()) {
                if (e.kind == "COMMIT" || e.kind == "ROLLBACK") ends.push_back(e.kind);
            }
            EXPECT_EQ(std::count(ends.begin(), ends.end(), "COMMIT"), 0);
        }
    }
}

// A table with one trigger the DBA disabled and one enabled ends as it began: only the enabled one
// goes off for the rows and on again, by name, in the form the target's kind and version take; the
// disabled one is never named. Each kind's catalogue gives the states.
TEST_F(EtlStubRunTest, ATriggerTheDbaDisabledStaysDisabled) {
    struct Case {
        std::string kind;
        int version;
        std::string read, off, on;
    };
    const Case cases[] = {
        {"S", 157, "t\\.instrig", "alter table dbo.people disable trigger people_audit",
         "alter table dbo.people enable trigger people_audit"},
        {"S", 125, "t\\.instrig", "alter table dbo.people disable trigger people_audit",
         "alter table dbo.people enable trigger people_audit"},
        {"M", 20000, "ExecIsTriggerDisabled", "alter table dbo.people disable trigger people_audit",
         "alter table dbo.people enable trigger people_audit"},
        {"M", 20190, "sys\\.triggers", "DISABLE TRIGGER dbo.people_audit ON dbo.people",
         "ENABLE TRIGGER dbo.people_audit ON dbo.people"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind + std::to_string(c.version));
        const std::string folder = tmp_ / (c.kind + std::to_string(c.version));
        std::filesystem::create_directories(folder);
        StoreMapping(folder, "dbo.people", "dbo.people", "sales", "dw", c.kind);
        env_.folder = folder;
        env_.lookupTarget = [&](const std::string& name, EtlTargetConnection& t) {
            t = {c.kind, stub_.ConnectionString("Server=" + name + ";UID=sa;PWD=p"), c.version};
            return Status::Ok();
        };
        Script(TriggerCatalogue(c.read));
        stub_.ClearLog();
        const EtlRunReport report = RunTransformation(env_, {"people map"}, {"3", "Y", "N", "Y"});
        ASSERT_TRUE(report.status.ok()) << report.status.message();
        EXPECT_EQ(report.insertedRows, 7);
        const TriggerSwitches switched =
            FindTriggerSwitches(stub_.StatementsOf("TGT"), {"people_audit", "people_old"});
        EXPECT_EQ(switched.statements, (std::vector<std::string>{c.off + "\r\n", c.on + "\r\n"}));
        EXPECT_LT(switched.first, switched.firstInsert);
        EXPECT_GT(switched.last, switched.lastInsert);
    }
}

// A stored transformation from an ASE source into an Oracle target, both the stub: what Oracle's
// driver receives, statement by statement, for values a careless writer would break.
TEST(EtlStubOracleRunTest, AseRowsReachOracleAsCommittedBlocksWithoutClosingSemicolons) {
    TempDir tmp("velmora-etlora-");
    StoreMapping(tmp.path(), "dbo.people", "SCOTT.PEOPLE", "sales", "", "O", "SCOTT", "PEOPLE");
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "Oracle in XE"});
    stub.WriteScript(
        "server SRC\n"
        "  match prefix SELECT\n"
        "    columns id INT | name VARCHAR(60) | amount NUMERIC(10,2)\n"
        "    row 1 | O'Neil ^1 | 1,234.5\n"
        "    row 2 | two;\\n/\\nlines | 2\n"
        "    row 3 | \\N | \\N\n"
        "    row 4 | NULL | 0\n"
        "    row 5 | it''s ^ | 5\n"
        "    row 6 | \\s | 6\n"
        "    row 7 | x'); drop table PEOPLE;\\n/\\nend; | 7\n"
        "  end\n"
        "end\n"
        "server ORA\n"
        "  match prefix select column_name,nullable\n"
        "    columns COLUMN_NAME VARCHAR(30) | NULLABLE VARCHAR(1) | D VARCHAR(9) | V VARCHAR(3) | G "
        "VARCHAR(9)\n"
        "    row ID | N | \\N | NO | \\N\n"
        "    row NAME | Y | \\N | NO | \\N\n"
        "    row AMOUNT | Y | \\N | NO | \\N\n"
        "  end\n"
        "  match any\n"
        "    rowcount 1\n"
        "  end\n"
        "end\n");
    EtlRunEnvironment env;
    env.folder = tmp.path();
    env.scope = kScope;
    env.sessionKind = "S";
    env.sessionConnection = stub.ConnectionString("Server=SRC;UID=sa;PWD=p");
    env.lookupTarget = [](const std::string&, EtlTargetConnection& c) {
        c = {"O", "DRIVER={Oracle in XE};Dbq=ORA;UID=scott;PWD={ti;ger}"};
        return Status::Ok();
    };
    env.now = [] { return "now"; };
    env.parameterArrays = false;
    const EtlRunReport report = RunTransformation(env, {"people map"}, {"3", "Y", "N", "N"});
    ASSERT_TRUE(report.status.ok()) << report.status.message();
    EXPECT_EQ(report.insertedRows, 7);
    EXPECT_EQ(report.failedRows, 0);

    auto block = [](const std::vector<std::string>& values) {
        std::string text = "begin\r\n";
        for (const std::string& v : values)
            text += "insert into SCOTT.PEOPLE (ID,NAME,AMOUNT) values (\r\n" + v + ");\r\n";
        return text +
               "commit;\r\nexception\r\n"
               "    when others then rollback; raise;\r\nend;\r\n";
    };
    // Every batch on the run's one connection, committed by its block (the single INSERT by the
    // driver's autocommit); no ";" closes a plain statement and a value's own lines stay inside it.
    const std::string connect = "DRIVER={Oracle in XE};Dbq=ORA;UID=scott;PWD={ti;ger}";
    // The target's columns read first: the mapping's names find the target's upper-case ones.
    std::string columnRead;
    for (const std::string& l : TargetColumnsSql("ORA", "SCOTT", "PEOPLE", 0)) columnRead += l + "\r\n";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CONNECT", connect},
        {"EXEC", columnRead},
        {"EXEC", "truncate table SCOTT.PEOPLE\r\n"},
        {"EXEC", block({"1,'O''Neil ^1',1234.5", "2,'two;\n/\nlines',2", "3,NULL,NULL"})},
        {"EXEC", block({"4,'NULL',0", "5,'it''''s ^',5", "6,' ',6"})},
        {"EXEC",
         "insert into SCOTT.PEOPLE (ID,NAME,AMOUNT) values (7,'x''); drop table PEOPLE;\n/\nend;',7)\r\n"},
        {"DISCONNECT", ""}};
    std::vector<std::pair<std::string, std::string>> received;
    for (const odbcstub::LogEntry& e : stub.Log()) {
        if (e.connection == "ORA") received.emplace_back(e.kind, e.text);
    }
    EXPECT_EQ(received, expected);

    // The array sender: one INSERT prepared once for every batch, the values as they came (no
    // quoting to break), committed by the run; the disconnect's rollback finds nothing left.
    stub.ClearLog();
    env.parameterArrays = true;
    const EtlRunReport arrays = RunTransformation(env, {"people map"}, {"3", "Y", "N", "N"});
    ASSERT_TRUE(arrays.status.ok()) << arrays.status.message();
    EXPECT_EQ(arrays.insertedRows, 7);
    const std::string insert = "insert into SCOTT.PEOPLE (ID,NAME,AMOUNT) values (?,?,?)";
    std::vector<std::pair<std::string, std::string>> arrayExpected = {
        {"CONNECT", connect},
        {"EXEC", columnRead},
        {"EXEC", "truncate table SCOTT.PEOPLE\r\n"},
        {"AUTOCOMMIT", "OFF"},
        {"PREPARE", insert}};
    for (const std::vector<std::string>& batch : std::vector<std::vector<std::string>>{
             {"1 | O'Neil ^1 | 1234.5", "2 | two;\\n/\\nlines | 2", "3 | \\N | \\N"},
             {"4 | NULL | 0", "5 | it''s ^ | 5", "6 | \\s | 6"},
             {"7 | x'); drop table PEOPLE;\\n/\\nend; | 7"}}) {
        arrayExpected.emplace_back("EXEC", insert);
        for (const std::string& row : batch) arrayExpected.emplace_back("PARAMS", row);
        arrayExpected.emplace_back("COMMIT", "");
    }
    arrayExpected.insert(arrayExpected.end(), {{"ROLLBACK", ""}, {"DISCONNECT", ""}});
    received.clear();
    for (const odbcstub::LogEntry& e : stub.Log()) {
        if (e.connection == "ORA") received.emplace_back(e.kind, e.text);
    }
    EXPECT_EQ(received, arrayExpected);
}

class EtlPostgresRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        pg_ = pgserver::SharedServer(&why);
        if (!pg_) PGSERVER_MISSING(why);
        for (const char* db : {"etl_src", "etl_dst"}) {
            pg_->Psql(std::string("drop database if exists ") + db);
            ASSERT_TRUE(pg_->Psql(std::string("create database ") + db).ok());
        }
        const std::string base = pg_->DirectConnectionString();
        source_ = StringReplace(base, "Database=postgres", "Database=etl_src");
        target_ = StringReplace(base, "Database=postgres", "Database=etl_dst");
        const std::string ddl =
            "create table people (id integer primary key, name varchar(40), amount numeric(10,2))";
        Exec(source_, ddl);
        Exec(target_, ddl);
        Exec(source_,
             "insert into people select n, 'O''Neil ^' || n || chr(10) || 'x', n * 1.25 "
             "from generate_series(1, 2500) n");
        Exec(source_, "insert into people values (2501, NULL, NULL), (2502, 'NULL', 0)");
        StoreMapping(tmp_.path(), "public.people", "public.people", "", "");
        env_.folder = tmp_.path();
        env_.scope = kScope;
        env_.sessionConnection = source_;
        env_.lookupTarget = [this](const std::string&, EtlTargetConnection& c) {
            c = {"", target_};
            return Status::Ok();
        };
    }

    static void Exec(const std::string& conn, const std::string& sql) {
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(conn, 30, sql, sink);
        ASSERT_TRUE(r.status.ok()) << sql.substr(0, 80) << ": " << r.status.message();
    }
    static std::string Sum(const std::string& conn) {
        CollectingSink sink;
        const OdbcRunResult r = RunOdbc(
            conn, 30,
            "select count(*) || ':' || md5(string_agg(id || '|' || coalesce(name, '<null>') || '|' || "
            "coalesce(amount::text, '<null>'), ',' order by id)) from people",
            sink);
        EXPECT_TRUE(r.status.ok()) << r.status.message();
        return sink.resultSets.empty() ? "" : *sink.resultSets[0].rows[0][0];
    }

    pgserver::PgServer* pg_ = nullptr;
    TempDir tmp_{"velmora-etlpg-"};
    std::string source_, target_;
    EtlRunEnvironment env_;
};

// psqlodbc takes parameter arrays: both senders, a target of no listed kind.
TEST_F(EtlPostgresRunTest, TableToTableKeepsEveryValue) {
    for (const bool arrays : {true, false}) {
        SCOPED_TRACE(arrays);
        env_.parameterArrays = arrays;
        const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "Y", "N", "Y"});
        ASSERT_TRUE(report.status.ok()) << report.status.message();
        EXPECT_EQ(report.insertedRows, 2502);
        EXPECT_EQ(Sum(target_), Sum(source_));
    }
}

// A key the target numbers itself keeps the source's values, and its numbering goes on past them:
// the application's next INSERT gets the next key, not 1 (a duplicate of a copied row). An identity
// BY DEFAULT, one ALWAYS (taken through OVERRIDING SYSTEM VALUE) and a serial, by both senders.
TEST_F(EtlPostgresRunTest, AnIdentityGoesOnPastTheCopiedKeys) {
    const char* const keys[] = {"integer generated by default as identity primary key",
                                "integer generated always as identity primary key", "serial primary key"};
    for (const char* key : keys) {
        for (const bool arrays : {true, false}) {
            SCOPED_TRACE(std::string(key) + (arrays ? " arrays" : " text"));
            Exec(target_, "drop table people");
            Exec(target_, std::string("create table people (id ") + key +
                              ", name varchar(40), amount numeric(10,2))");
            env_.parameterArrays = arrays;
            const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "Y", "N", "Y"});
            ASSERT_TRUE(report.status.ok()) << report.status.message();
            EXPECT_EQ(report.insertedRows, 2502);
            CollectingSink sink;
            const OdbcRunResult added = RunOdbc(
                target_, 30, "insert into people (name) values ('the application') returning id", sink);
            ASSERT_TRUE(added.status.ok()) << added.status.message();
            ASSERT_FALSE(sink.resultSets.empty());
            EXPECT_EQ(sink.resultSets[0].rows, (std::vector<OdbcRow>{{"2503"}}));
        }
    }
}

TEST_F(EtlPostgresRunTest, AFailedBatchIsRolledBackWholeAndTheRunFails) {
    for (const bool arrays : {true, false}) {
        SCOPED_TRACE(arrays);
        env_.parameterArrays = arrays;
        Exec(target_, "delete from people");
        Exec(target_, "insert into people values (1500, 'there already', 1)");
        const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "N", "N", "N"});
        EXPECT_EQ(
            report.status.message(),
            "The run failed: 1000 of 2502 rows were not inserted (failed batches saved to files: 1).");
        EXPECT_EQ(report.failedRows, 1000);
        EXPECT_EQ(report.insertedRows, 1502);
        std::string failed;
        ASSERT_TRUE(ReadFileText(tmp_ / "people map.failed.1.sql", failed).ok());
        EXPECT_EQ(
            failed.rfind(
                "insert into public.people (id,name,amount) values (1001,'O''Neil ^1001\nx',1251.25)\r\n",
                0),
            0u)
            << failed.substr(0, 200);
        CollectingSink sink;
        RunOdbc(target_, 30, "select count(*) from people where id between 1001 and 2000", sink);
        EXPECT_EQ(*sink.resultSets[0].rows[0][0], "1");
    }
}

// A duplicate key fails its batch alone: the batch is counted and saved, and the next batch goes in
// on the same connection (the server's backend, as each row's default records it). Both senders.
TEST_F(EtlPostgresRunTest, ADuplicateKeyFailsItsBatchAloneOnTheRunsOneConnection) {
    Exec(target_, "alter table people add column backend integer default pg_backend_pid()");
    for (const bool arrays : {true, false}) {
        SCOPED_TRACE(arrays);
        env_.parameterArrays = arrays;
        Exec(target_, "delete from people");
        Exec(target_,
             "insert into people (id, name, amount, backend) values (1500, 'there already', 1, 0)");
        const EtlRunReport report = RunTransformation(env_, {"people map"}, {"500", "N", "N", "N"});
        EXPECT_EQ(report.failedRows, 500);
        EXPECT_EQ(report.insertedRows, 2002);
        EXPECT_EQ(report.failedBatches, 1);
        EXPECT_TRUE(std::filesystem::exists(tmp_ / "people map.failed.1.sql"));
        CollectingSink sink;
        RunOdbc(target_, 30,
                "select count(*) || ':' || count(distinct backend) from people where backend <> 0", sink);
        ASSERT_FALSE(sink.resultSets.empty());
        EXPECT_EQ(*sink.resultSets[0].rows[0][0], "2002:1");
    }
}

// The target judged before any row moves, by both senders: a key the target numbers itself keeps
// the source's values, and a column that would round them refuses the mapping with nothing sent.
TEST_F(EtlPostgresRunTest, TheTargetsKeysAndMeasuresAreJudgedBeforeAnyRowMoves) {
    for (const bool arrays : {true, false}) {
        SCOPED_TRACE(arrays);
        env_.parameterArrays = arrays;
        Exec(target_, "drop table people");
        Exec(target_,
             "create table people (id integer generated always as identity primary key, name varchar(40), "
             "amount numeric(10,2))");
        const EtlRunReport kept = RunTransformation(env_, {"people map"}, {"1000", "Y", "N", "N"});
        ASSERT_TRUE(kept.status.ok()) << kept.status.message();
        EXPECT_EQ(Sum(target_), Sum(source_));

        Exec(target_, "drop table people");
        Exec(target_, "create table people (id integer, name varchar(40), amount numeric(10,1))");
        Exec(target_, "insert into people values (0, 'kept', 0)");
        const EtlRunReport refused = RunTransformation(env_, {"people map"}, {"1000", "Y", "N", "N"});
        EXPECT_EQ(
            refused.status.message(),
            "The mapping people map was not run: The target table public.people would not keep every "
            "value as it left: the column amount (from A.amount): the source's numeric(10,2) holds more "
            "decimals than numeric(10,1) keeps.");
        EXPECT_EQ(refused.insertedRows, 0);
        CollectingSink sink;
        RunOdbc(target_, 30, "select count(*) from people", sink);
        EXPECT_EQ(*sink.resultSets[0].rows[0][0], "1") << "nothing emptied, nothing sent";
    }
}

// Two mappings of one run load one table, the second naming it without its schema: the table is
// emptied once and keeps both mappings' rows. "People" is another table to PostgreSQL (the run quotes
// it): it is emptied for its own mapping, and people keeps the first mapping's rows alone.
TEST_F(EtlPostgresRunTest, ATableTwoMappingsNameDifferentlyIsEmptiedOnce) {
    const std::string columns = " (id integer primary key, name varchar(40), amount numeric(10,2))";
    Exec(source_, "create table more_people" + columns);
    Exec(source_, "insert into more_people values (3001, 'later', 1), (3002, 'later', 2)");
    Exec(target_, "create table \"People\"" + columns);
    struct Case {
        std::string target;
        std::string counts;  // people's rows, then "People"'s
    };
    const Case cases[] = {{"people", "2504:0"}, {"People", "2502:2"}};
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Exec(target_, "delete from people");
        Exec(target_, "delete from \"People\"");
        Exec(target_, "insert into people values (0, 'there before', 0)");
        Exec(target_, "insert into \"People\" values (0, 'there before', 0)");
        const std::string more = "more map " + std::to_string(++run);
        ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(tmp_.path())
                        .Save(more, kScope,
                              {MapRow(kScope, more, "public.more_people A", "", c.target, "", ""),
                               MapRow(kScope, more, "A.id", "int", "id", "int", "A.id"),
                               MapRow(kScope, more, "A.name", "varchar(40)", "name", "varchar", "A.name"),
                               MapRow(kScope, more, "A.amount", "numeric(10,2)", "amount", "numeric",
                                      "A.amount")})
                        .ok());
        const EtlRunReport report = RunTransformation(env_, {"people map", more}, {"1000", "Y", "N", "N"});
        ASSERT_TRUE(report.status.ok()) << report.status.message();
        EXPECT_EQ(report.insertedRows, 2504);
        CollectingSink sink;
        ASSERT_TRUE(RunOdbc(target_, 30,
                            "select (select count(*) from people) || ':' || "
                            "(select count(*) from \"People\" where id <> 0)",
                            sink)
                        .status.ok());
        ASSERT_FALSE(sink.resultSets.empty());
        EXPECT_EQ(*sink.resultSets[0].rows[0][0], c.counts);
        sink = CollectingSink();
        RunOdbc(target_, 30, "select count(*) from people where id = 0", sink);
        EXPECT_EQ(*sink.resultSets[0].rows[0][0], "0") << "the rows there before are gone";
    }
}

TEST_F(EtlPostgresRunTest, DelimitedFileToTable) {
    std::string text = "id|name|amount\n";
    for (int n = 1; n <= 2500; ++n)
        text += std::to_string(n) + "|O'Neil ^" + std::to_string(n) + "|" + std::to_string(n) + ".5\n";
    ASSERT_TRUE(WriteFileAtomic(tmp_ / "people.txt", text).ok());
    ASSERT_TRUE(DefinitionStore<FlatFileRecord>(tmp_.path())
                    .Save("people", kScope,
                          {{"people", tmp_ / "people.txt", "|", "id", "NUMBER"},
                           {"people", tmp_ / "people.txt", "|", "name", "STRING"},
                           {"people", tmp_ / "people.txt", "|", "amount", "NUMBER"}})
                    .ok());
    std::filesystem::remove(tmp_ / "cmap.db");
    ASSERT_TRUE(DefinitionStore<ColumnMapRecord>(tmp_.path())
                    .Save("people map", kScope,
                          {Row("FF->people A", "", "public.people", "", ""),
                           Row("A.id", "NUMBER", "id", "int", "A.id"),
                           Row("A.name", "STRING", "name", "varchar", "A.name"),
                           Row("A.amount", "NUMBER", "amount", "numeric", "A.amount")})
                    .ok());
    const EtlRunReport report = RunTransformation(env_, {"people map"}, {"1000", "Y", "N", "N"});
    ASSERT_TRUE(report.status.ok()) << report.status.message();
    Exec(source_, "delete from people");
    Exec(source_, "insert into people select n, 'O''Neil ^' || n, n + 0.5 from generate_series(1, 2500) n");
    EXPECT_EQ(Sum(target_), Sum(source_));
}

}  // namespace
