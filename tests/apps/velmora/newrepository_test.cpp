// velmora-newrepo on the real kvosql: the new file, the workbench's tables in their slots, a second
// run adding nothing, an older file gaining the tables that came later, and a failed table run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "common/session/password.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

using Lines = std::vector<std::string>;

// Records of a new non-job repository: the first table and column slots.
constexpr int kFirstTableSlot = 507;
constexpr int kFirstColumnSlot = 543;

class NewRepositoryTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return tmp_ / name; }

    ProcessResult NewRepo(const Lines& args) const {
        ProcessLaunch launch;
        launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
        launch.args = args;
        launch.stderrTarget = OutputTarget::Capture();
        return RunProcess(launch);
    }
    void ExpectMade(const Lines& args) const {
        const ProcessResult run = NewRepo(args);
        ASSERT_TRUE(run.status.ok() && run.exitCode == 0) << run.stderrText;
    }

    // The record texts, up to the NUL of each 254-byte record.
    Lines Records(const std::string& name) const {
        std::string bytes;
        EXPECT_TRUE(ReadFileText(Path(name), bytes).ok());
        Lines texts;
        for (size_t at = 0; at + kvo::PageSize <= bytes.size(); at += kvo::PageSize)
            texts.push_back(std::string(bytes.c_str() + at + 1));
        return texts;
    }
    std::string Bytes(const std::string& name) const {
        std::string bytes;
        EXPECT_TRUE(ReadFileText(Path(name), bytes).ok());
        return bytes;
    }
    // Runs one statement through kvosql on the file and gives its answer.
    Lines Kvo(const std::string& statement, const std::string& db = "velmora.sdb") const {
        EXPECT_TRUE(WriteTextLines(Path("check9.sql"), {statement, "go"}).ok());
        ProcessLaunch kvosql;
        kvosql.program = std::string(VELMORA_BIN) + "/kvosql";
        kvosql.args = {db + ",check9.sql"};
        kvosql.workingDir = tmp_.path();
        EXPECT_TRUE(RunProcess(kvosql).status.ok());
        Lines out;
        EXPECT_TRUE(ReadTextLines(Path("check9.sql.out"), out).ok());
        return out;
    }
    mode_t Mode(const std::string& name) const {
        struct stat st {};
        EXPECT_EQ(stat(Path(name).c_str(), &st), 0);
        return st.st_mode & 0777;
    }

    TempDir tmp_{"newrepo"};
};

}  // namespace

TEST_F(NewRepositoryTest, MakesTheWorkbenchRepositoryWithItsTables) {
    ExpectMade({Path("velmora.sdb")});
    EXPECT_EQ(Mode("velmora.sdb"), 0600u);
    Lines r = Records("velmora.sdb");
    ASSERT_EQ(r.size(), 577u) << "tables take catalogue slots; no record is added";
    EXPECT_EQ(r[0].rfind("~SYBASE~~~~~~~", 0), 0u) << r[0];
    EXPECT_GT(r[0].size(), std::string("~SYBASE~~~~~~~").size()) << "the date of creation";
    EXPECT_EQ(r[501], "idxend");
    EXPECT_EQ(r[kFirstTableSlot], "1021000 kvo_dsns T 1");
    EXPECT_EQ(r[kFirstTableSlot + 1], "1021001 qj_bnr_ora T 1");
    EXPECT_EQ(r[kFirstTableSlot + 2], "1021002 qj_bnr_sqlsyb T 1");
    EXPECT_EQ(r[kFirstTableSlot + 3], "1021003 qj_bnr_orapw T 1");
    EXPECT_EQ(r[kFirstTableSlot + 4], "sysobjid1004");
    EXPECT_EQ(r[kFirstColumnSlot + 1],
              "1031001 1 name char 20 1 2 dltype char 2 1 3 srvrtype char 3 1 4 srvrname char 30 1 "
              "5 tabname char 30 0 6 cmd char 120 1 7 devtype char 1 1 8 orauser char 20 0 "
              "9 orapass char 20 0 10 suffix char 15 0 11 orafuser char 20 0 ");
    EXPECT_EQ(r[kFirstColumnSlot + 3],
              "1031003 1 name char 20 1 2 dltype char 2 1 3 srvrname char 30 1 4 orapass char 180 1 ");
    EXPECT_EQ(
        Kvo("select * from qj_bnr_sqlsyb"),
        (Lines{"name~dltype~srvrtype~srvrname~dbname~cmd~devtype~onlinedb~agu~suffix~cmptype~cmplevel",
               "Rows Affected: 0"}));
    for (const char* work : {"brisain.sql", "brisain.sql.out", "brisain.sql.done"})
        EXPECT_FALSE(std::filesystem::exists(Path(work))) << work;

    // A second run finds every table and adds nothing.
    const std::string before = Bytes("velmora.sdb");
    ExpectMade({Path("velmora.sdb")});
    EXPECT_TRUE(Bytes("velmora.sdb") == before);
}

TEST_F(NewRepositoryTest, TheJobRepositoryGetsItsLargerIndexAndTheJobTables) {
    ExpectMade({Path("brisajob.sdb"), "BRISABASE"});
    EXPECT_EQ(Mode("brisajob.sdb"), 0600u);
    Lines r = Records("brisajob.sdb");
    ASSERT_EQ(r.size(), 10077u);
    EXPECT_EQ(std::filesystem::file_size(Path("brisajob.sdb")), 2559558u);
    EXPECT_EQ(r[0].rfind("~BRISABASE~~~~~~~", 0), 0u) << r[0];
    EXPECT_EQ(r[10007], "1021000 qj_hosts T 1");
    EXPECT_EQ(r[10014], "1021007 qj_counter T 1");
    EXPECT_EQ(r[10015], "sysobjid1008");
    EXPECT_EQ(Kvo("select * from qj_procs ", "brisajob.sdb"),
              (Lines{"jobid~server_type~dsn_name~proctype~jobname~savehist~status~param1~param2~created~"
                     "spare~outfmt",
                     "Rows Affected: 0"}));

    // An existing file is never replaced, whatever the kind asked.
    const std::string before = Bytes("brisajob.sdb");
    ExpectMade({Path("brisajob.sdb"), "BRISABASE"});
    EXPECT_TRUE(Bytes("brisajob.sdb") == before);
}

// A repository with the three tables of before, holding a saved definition, gains the password table
// in the next slot; its rows and catalogue stay as they were.
TEST_F(NewRepositoryTest, ARepositoryOfThreeTablesGainsThePasswordTable) {
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~~~~~~~05/24/2012 07:05:00").ok());
    for (const char* table : {"kvo_dsns", "qj_bnr_ora", "qj_bnr_sqlsyb"}) {
        std::string create;
        for (const std::string& line : RepositoryTableScript(table)) create += line + " ";
        ASSERT_EQ(Kvo(create), Lines{"Rows Affected: 1"});
    }
    ASSERT_EQ(Kvo("insert into qj_bnr_ora values(\"exp\",\"E\",\"ORA\",\"ORCL\",\"\",\"FILE=/e.dmp\",\"A\","
                  "\"SCOTT\",\"tiger\",\"\",\"SCOTT\")"),
              Lines{"Rows Affected: 1"});
    const Lines before = Records("velmora.sdb");

    ExpectMade({Path("velmora.sdb")});
    Lines r = Records("velmora.sdb");
    ASSERT_EQ(r.size(), before.size());
    for (size_t i = 0; i < r.size(); ++i)
        if (i != static_cast<size_t>(kFirstTableSlot + 3) &&
            i != static_cast<size_t>(kFirstTableSlot + 4) &&
            i != static_cast<size_t>(kFirstColumnSlot + 3) &&
            i != static_cast<size_t>(kFirstColumnSlot + 4))
            EXPECT_EQ(r[i], before[i]) << i;
    EXPECT_EQ(r[kFirstTableSlot + 3], "1021003 qj_bnr_orapw T 1");
    EXPECT_EQ(Kvo("select name,orapass from qj_bnr_ora"),
              (Lines{"name~orapass", "exp~tiger", "Rows Affected: 1"}));
    EXPECT_EQ(Kvo("select * from qj_bnr_orapw"),
              (Lines{"name~dltype~srvrname~orapass", "Rows Affected: 0"}));
}

TEST_F(NewRepositoryTest, AnOlderRepositoryGainsTheTablesItLacks) {
    // As the set-up script made it before: kvo_dsns only, with a registered data source.
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~~~~~~~05/24/2012 07:05:00").ok());
    std::string create;
    for (const std::string& line : RepositoryTableScript("kvo_dsns")) create += line + " ";
    ASSERT_EQ(Kvo(create), Lines{"Rows Affected: 1"});
    ASSERT_EQ(Kvo("insert into kvo_dsns values(\"S1\",\"d1\",\"sa\",\"pw\",\"DEV\",\"Y\",\"N\",\"NN\","
                  "\"SYBASE\",\"15\",\"h\",\"5000\")"),
              Lines{"Rows Affected: 1"});

    ExpectMade({Path("velmora.sdb")});
    Lines r = Records("velmora.sdb");
    EXPECT_EQ(r[0], "~SYBASE~~~~~~~05/24/2012 07:05:00");
    EXPECT_EQ(r[kFirstTableSlot], "1021000 kvo_dsns T 1");
    EXPECT_EQ(r[kFirstTableSlot + 1], "1021001 qj_bnr_ora T 1");
    EXPECT_EQ(r[kFirstTableSlot + 2], "1021002 qj_bnr_sqlsyb T 1");
    EXPECT_EQ(r[kFirstTableSlot + 3], "1021003 qj_bnr_orapw T 1");
    EXPECT_EQ(Kvo("select server,dsn from kvo_dsns"), (Lines{"server~dsn", "S1~d1", "Rows Affected: 1"}));
}

// A job repository made by the table script of before holds the host password 40 wide, six
// scrambled characters: the next start widens the column in its catalogue and changes nothing else;
// the rows saved before read as they did and a longer password, scrambled, is taken.
TEST_F(NewRepositoryTest, AnOlderJobRepositoryGetsTheWiderHostPassword) {
    const std::string db = "brisajob.sdb";
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path(db), "~BRISABASE~~~~~~~05/24/2012 07:05:00").ok());
    for (const std::string& table : JobRepositoryTableNames()) {
        std::string create;
        for (const std::string& line : RepositoryTableScript(table)) create += line + " ";
        if (table == "qj_hosts") {
            const size_t at = create.find("char(133)");
            ASSERT_NE(at, std::string::npos);
            create.replace(at, 9, "char(40)");
        }
        ASSERT_EQ(Kvo(create, db), Lines{"Rows Affected: 1"}) << table;
    }
    const auto host = [](const std::string& name, const std::string& pass) {
        return "insert into qj_hosts values(\"Unix\",\"" + name + "\",\"root\",\"" + pass + "\",\"x\")";
    };
    std::string six, twenty;
    ASSERT_TRUE(StoredHostPassword("sixsix", "", kDefaultPwdAlphabet, six).ok());
    ASSERT_TRUE(StoredHostPassword("a password of twenty", "", kDefaultPwdAlphabet, twenty).ok());
    ASSERT_EQ(Kvo(host("web00", "0ld pw"), db), Lines{"Rows Affected: 1"});
    ASSERT_EQ(Kvo(host("web01", six), db), Lines{"Rows Affected: 1"});
    // The regression: refused by the engine while the column is 40 wide.
    const Lines refused = Kvo(host("web02", twenty), db);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ(refused[0].rfind("Column value exceeds limit for host_pass", 0), 0u) << refused[0];
    const Lines before = Records(db);

    ExpectMade({Path(db), "BRISABASE"});
    const Lines after = Records(db);
    ASSERT_EQ(after.size(), before.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) changed.push_back(i);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(after[changed[0]],
              "1031000 1 type char 10 1 2 name char 40 1 3 login char 30 0 4 host_pass char 133 0 5 "
              "created char 20 0 ");
    EXPECT_EQ(Mode(db), 0600u);
    EXPECT_EQ(Kvo("select name,host_pass from qj_hosts", db),
              (Lines{"name~host_pass", "web00~0ld pw", "web01~" + six, "Rows Affected: 2"}));
    EXPECT_EQ(HostPassword(six, kDefaultPwdAlphabet), "sixsix");
    ASSERT_EQ(Kvo(host("web02", twenty), db), Lines{"Rows Affected: 1"});
    const Lines read = Kvo("select host_pass from qj_hosts where name=\"web02\"", db);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(HostPassword(read[1], kDefaultPwdAlphabet), "a password of twenty");

    // The next start finds it wide and leaves the file as it is.
    const std::string bytes = Bytes(db);
    ExpectMade({Path(db), "BRISABASE"});
    EXPECT_TRUE(Bytes(db) == bytes);
}

TEST_F(NewRepositoryTest, ANewFileWhoseTablesFailIsRemoved) {
    // An engine that answers every script with an error, found as bin/kvosql of the file's folder.
    std::filesystem::create_directory(Path("bin"));
    ASSERT_TRUE(
        WriteFileAtomic(Path("bin/kvosql"),
                        "#!/bin/sh\nscript=\"${1#*,}\"\n"
                        "printf 'Database is damaged\\r\\n' > \"$script.out\"\n: > \"$script.done\"\n",
                        0700)
            .ok());
    ProcessResult run = NewRepo({Path("velmora.sdb")});
    EXPECT_EQ(run.exitCode, 1);
    // The engine's own words reach the message (its answer, with no count line, is no answer).
    EXPECT_NE(run.stderrText.find("Database is damaged"), std::string::npos) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(Path("velmora.sdb")));

    // A file that was there stays, also when its tables cannot be made.
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~~~~~~~x").ok());
    const std::string before = Bytes("velmora.sdb");
    EXPECT_EQ(NewRepo({Path("velmora.sdb")}).exitCode, 1);
    EXPECT_TRUE(Bytes("velmora.sdb") == before);
}

// One damaged byte in a table's catalogue record, or in its column record: the table may be held
// there, so nothing is created; the damage is reported and the file stays as it is.
TEST_F(NewRepositoryTest, ADamagedCatalogueIsReportedAndNoTableIsMadeAgain) {
    struct Case {
        const char* what;
        int record;
        size_t at;  // the byte within the record's text
        char now;
        const char* said;
    } cases[] = {
        {"the table mark", kFirstTableSlot, 17, 'X', "is damaged (record 508)"},
        {"the table id", kFirstTableSlot, 6, '9', "is damaged (record 508)"},
        // A name that still reads as a name: the record's check value says it changed.
        {"the table name", kFirstTableSlot, 8, 'j', "is damaged (record 508)"},
        {"a column length", kFirstColumnSlot, 22, 'x', "is damaged (record 544)"},
    };
    ExpectMade({Path("velmora.sdb")});
    const std::string made = Bytes("velmora.sdb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = made;
        damaged[static_cast<size_t>(c.record) * kvo::PageSize + 1 + c.at] = c.now;
        ASSERT_TRUE(WriteFileAtomic(Path("velmora.sdb"), damaged, 0600).ok());
        const ProcessResult run = NewRepo({Path("velmora.sdb")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.stderrText.find(c.said), std::string::npos) << run.stderrText;
        EXPECT_NE(run.stderrText.find("was not created"), std::string::npos) << run.stderrText;
        EXPECT_TRUE(Bytes("velmora.sdb") == damaged);
    }
    // A record an earlier engine wrote carries no check value: a name changed there still reads as
    // a name, and the table's columns under it say what it was.
    std::string renamed = made;
    std::string record(kvo::PageSize, '\0');
    record[0] = '\n';
    const std::string text = "1021000 jvo_dsns T 1";
    text.copy(&record[1], text.size());
    renamed.replace(static_cast<size_t>(kFirstTableSlot) * kvo::PageSize, kvo::PageSize, record);
    ASSERT_TRUE(WriteFileAtomic(Path("velmora.sdb"), renamed, 0600).ok());
    const ProcessResult run = NewRepo({Path("velmora.sdb")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.stderrText.find("names the columns of kvo_dsns \"jvo_dsns\""), std::string::npos)
        << run.stderrText;
    EXPECT_TRUE(Bytes("velmora.sdb") == renamed);
}

// An earlier engine stopped between the two writes of a create (an upgrade's new table, the start's
// run of the tool) left the table's entry without its column record: the next run finishes the table
// and the others keep their rows.
TEST_F(NewRepositoryTest, ATableWhoseCreateWasStoppedIsFinished) {
    ExpectMade({Path("velmora.sdb")});
    ASSERT_EQ(
        Kvo("insert into kvo_dsns values(\"s\",\"d\",\"sa\",\"p\",\"DEV\",\"Y\",\"N\",\"\",\"SYBASE\","
            "\"15\",\"h\",\"5000\")"),
        Lines{"Rows Affected: 1"});
    const Lines made = Records("velmora.sdb");
    const size_t last = RepositoryTableNames().size() - 1;
    const std::string columns = made[kFirstColumnSlot + last];
    ASSERT_EQ(columns.substr(0, 8), "103" + std::to_string(1000 + last) + " ");
    std::string bytes = Bytes("velmora.sdb");
    std::string record(kvo::PageSize, '\0');
    record[0] = '\n';
    std::string("syscolid").copy(&record[1], 8);
    bytes.replace((kFirstColumnSlot + last) * kvo::PageSize, kvo::PageSize, record);
    ASSERT_TRUE(WriteFileAtomic(Path("velmora.sdb"), bytes, 0600).ok());
    ExpectMade({Path("velmora.sdb")});
    EXPECT_EQ(Records("velmora.sdb")[kFirstColumnSlot + last], columns);
    const Lines count = Kvo("select count(*) from kvo_dsns");
    ASSERT_EQ(count.size(), 2u);
    EXPECT_EQ(count[1], "1");
}

// A create the engine refuses (it answers with its count line all the same) is a failure.
TEST_F(NewRepositoryTest, ACreateTheEngineRefusesIsAFailure) {
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~~~~~~~x").ok());
    std::filesystem::create_directory(Path("bin"));
    ASSERT_TRUE(WriteFileAtomic(Path("bin/kvosql"),
                                "#!/bin/sh\nscript=\"${1#*,}\"\n"
                                "printf -- '-> no free table slot, table not created\\r\\nRows Affected: 0\\r\\n'"
                                " > \"$script.out\"\n: > \"$script.done\"\n",
                                0700)
                    .ok());
    const std::string before = Bytes("velmora.sdb");
    const ProcessResult run = NewRepo({Path("velmora.sdb")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.stderrText.find("could not create table kvo_dsns: -> no free table slot, table not "
                                  "created | Rows Affected: 0"),
              std::string::npos)
        << run.stderrText;
    EXPECT_TRUE(Bytes("velmora.sdb") == before);
}

TEST_F(NewRepositoryTest, RefusesWhatWouldBreakTheHeaderOrTheEngineArgument) {
    const std::pair<Lines, std::string> cases[] = {
        {{}, "usage: velmora-newrepo FILE [KIND]"},
        {{Path("a.sdb"), "SYB~ASE"}, "invalid repository kind"},
        {{Path("a,b.sdb")}, "may not hold a comma"},
    };
    for (const auto& [args, message] : cases) {
        ProcessResult run = NewRepo(args);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_NE(run.stderrText.find(message), std::string::npos) << run.stderrText;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
}
