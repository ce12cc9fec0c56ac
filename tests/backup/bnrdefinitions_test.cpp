// The definition store against the real kvosql on the installer's tables, tidy values and values
// real servers hold.
#include "common/kvo/bnrdefinitions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "common/session/bnrpassword.h"
#include "common/session/password.h"
#include "platform/files/files.h"
#include "tests/support/kvorun.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

using Lines = std::vector<std::string>;

namespace {

DumpLoadDefinition AseDump(const std::string& name, Lines lines) {
    DumpLoadDefinition d;
    d.name = name;
    d.dltype = "DD";
    d.srvrtype = "SYB";
    d.srvrname = "SYBPROD";
    d.dbname = "sales";
    d.devtype = "F";
    d.onlinedb = "N";
    d.agu = "N";
    d.suffix = "YYMMDD";
    d.cmptype = "R";
    d.cmplevel = "5";
    d.lines = std::move(lines);
    return d;
}

class BnrStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        options_.kvo.installDir = dir_.path();
        options_.kvo.program = std::string(VELMORA_BIN) + "/kvosql";
        options_.scriptFile = "BackupLoad19.sql";
        ASSERT_TRUE(
            kvo::CreateRepositoryFile(dir_ / "velmora.sdb", "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00")
                .ok());
        for (const std::string& t : RepositoryTableNames())
            ASSERT_TRUE(
                RunKvoSql("velmora.sdb", "brisain.sql", RepositoryTableScript(t), options_.kvo).ok());
    }
    std::vector<DumpLoadDefinition> List(const std::string& server, const std::string& dltype = "DD") {
        std::vector<DumpLoadDefinition> found;
        EXPECT_TRUE(ListDefinitions(BnrTable::SqlSyb, server, dltype, "SYB", options_, found).ok());
        return found;
    }
    TempDir dir_{"bnrstore"};
    BnrStoreOptions options_;
};

TEST_F(BnrStoreTest, SaveListModifyDelete) {
    const DumpLoadDefinition three =
        AseDump("nightly", {"Dump Database sales", " TO '/d/s1.dmp'", "Stripe on '/d/s2.dmp'"});
    int saved = 0;
    const Status first = SaveDefinition(three, false, options_, &saved);
    ASSERT_TRUE(first.ok()) << first.message();
    EXPECT_EQ(saved, 3);
    ASSERT_TRUE(
        SaveDefinition(AseDump("weekly", {"Dump Database sales TO dumpdev1"}), false, options_).ok());
    std::vector<DumpLoadDefinition> found = List("SYBPROD");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "nightly");
    // The engine trims values, so the leading blank of a line is not kept.
    EXPECT_EQ(found[0].lines, (Lines{"Dump Database sales", "TO '/d/s1.dmp'", "Stripe on '/d/s2.dmp'"}));
    EXPECT_EQ(found[0].suffix, "YYMMDD");
    EXPECT_EQ(found[0].cmplevel, "5");
    EXPECT_TRUE(List("OTHER").empty());
    EXPECT_EQ(List("").size(), 2u);

    // Saved again under its name: refused; Modify replaces the rows.
    const Status again = SaveDefinition(three, false, options_);
    EXPECT_FALSE(again.ok());
    EXPECT_NE(again.message().find("use Modify"), std::string::npos);
    DumpLoadDefinition four = three;
    four.lines.push_back("Stripe on '/d/s3.dmp'");
    const Status modified = SaveDefinition(four, true, options_);
    ASSERT_TRUE(modified.ok()) << modified.message();
    found = List("SYBPROD");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].name, "nightly");
    EXPECT_EQ(found[1].lines.size(), 4u);

    ASSERT_TRUE(DeleteDefinition(BnrTable::SqlSyb, "SYBPROD", "DD", "SYB", "nightly", options_).ok());
    found = List("SYBPROD");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "weekly");
    EXPECT_FALSE(DeleteDefinition(BnrTable::SqlSyb, "SYBPROD", "DD", "SYB", "nightly", options_).ok());
}

// Modify on a full disk: the engine may add only 0 to 4 records to the repository (a file size limit
// in front of the real engine plays the disk). The stored definition is then the old one or the
// new one, whole, and the save fails where it is the old one.
TEST_F(BnrStoreTest, AModifyOnAFullDiskKeepsTheOldDefinitionOrTheNewWhole) {
    const Lines old = {"Dump Database sales", "TO '/d/s1.dmp'"};
    const Lines now = {"Dump Database sales", "TO '/d/n1.dmp'", "Stripe on '/d/n2.dmp'"};
    const std::string engine = options_.kvo.program;
    for (int freeRecords = 0; freeRecords <= 4; ++freeRecords) {
        SCOPED_TRACE(freeRecords);
        options_.kvo.program = engine;
        (void)DeleteDefinition(BnrTable::SqlSyb, "SYBPROD", "DD", "SYB", "nightly", options_);
        ASSERT_TRUE(SaveDefinition(AseDump("nightly", old), false, options_).ok());
        const auto size = std::filesystem::file_size(dir_ / "velmora.sdb");
        const std::string limited = dir_ / "fullkvosql";
        ASSERT_TRUE(WriteFileAtomic(limited,
                                    "#!/bin/sh\ntrap '' XFSZ\nexec prlimit --fsize=" +
                                        std::to_string(size + static_cast<size_t>(freeRecords) * kvo::PageSize) +
                                        " " + engine + " \"$@\"\n",
                                    0700)
                        .ok());
        options_.kvo.program = limited;
        const Status modified = SaveDefinition(AseDump("nightly", now), true, options_);
        options_.kvo.program = engine;
        const std::vector<DumpLoadDefinition> found = List("SYBPROD");
        ASSERT_EQ(found.size(), 1u);
        const Lines expected = freeRecords >= static_cast<int>(now.size()) ? now : old;
        EXPECT_EQ(found[0].lines, expected) << modified.message();
        EXPECT_EQ(modified.ok(), expected == now) << modified.message();
    }
}

// A Modify whose second run stops after one or two of its batches (the runner's bound ends the engine
// after the wait for the lock): the stored definition is the old one or the new one, whole, and the
// next Modify and Delete find it.
TEST_F(BnrStoreTest, AModifyStoppedBetweenItsBatchesKeepsTheOldDefinitionOrTheNew) {
    const Lines old = {"Dump Database sales", "TO '/d/s1.dmp'"};
    const Lines now = {"Dump Database sales", "TO '/d/n1.dmp'", "Stripe on '/d/n2.dmp'"};
    const std::string engine = options_.kvo.program;
    for (int batchesRun = 1; batchesRun <= 2; ++batchesRun) {
        SCOPED_TRACE(batchesRun);
        options_.kvo.program = engine;
        (void)DeleteDefinition(BnrTable::SqlSyb, "SYBPROD", "DD", "SYB", "nightly", options_);
        ASSERT_TRUE(SaveDefinition(AseDump("nightly", old), false, options_).ok());
        // The engine runs only the first batches of the run that gives the rows their kinds.
        const std::string stopped = dir_ / "stoppedkvosql";
        const std::string cut =
            "awk '{ print } /^go\\r?$/ { if (++n >= " + std::to_string(batchesRun) + ") exit }'";
        ASSERT_TRUE(
            WriteFileAtomic(stopped,
                            "#!/bin/sh\nscript=\"${1#*,}\"\n"
                            "if grep -q 'set srvrtype' \"$script\"; then\n  " +
                                cut +
                                " \"$script\" > \"$script.cut\" && mv \"$script.cut\" \"$script\"\nfi\n"
                                "exec " +
                                engine + " \"$@\"\n",
                            0700)
                .ok());
        options_.kvo.program = stopped;
        EXPECT_FALSE(SaveDefinition(AseDump("nightly", now), true, options_).ok());
        options_.kvo.program = engine;
        std::vector<DumpLoadDefinition> found = List("SYBPROD");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].srvrtype, "SYB");
        EXPECT_EQ(found[0].lines, batchesRun == 1 ? old : now);
        // Saved again as new: refused, the name is taken.
        EXPECT_FALSE(
            SaveDefinition(AseDump("nightly", {"Dump Database sales TO dumpdev1"}), false, options_).ok());
        const Lines third = {"Dump Database sales TO dumpdev2"};
        const Status modified = SaveDefinition(AseDump("nightly", third), true, options_);
        ASSERT_TRUE(modified.ok()) << modified.message();
        found = List("SYBPROD");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].lines, third);
        ASSERT_TRUE(DeleteDefinition(BnrTable::SqlSyb, "SYBPROD", "DD", "SYB", "nightly", options_).ok());
        EXPECT_TRUE(List("SYBPROD").empty());
    }
}

// A definition named kb on the server kb is listed like any other.
TEST_F(BnrStoreTest, NameAndServerKbAreListed) {
    DumpLoadDefinition d = AseDump("kb", {"Dump Tran sales TO dumpdev1"});
    d.srvrname = "kb";
    ASSERT_TRUE(SaveDefinition(d, false, options_).ok());
    ASSERT_EQ(List("").size(), 1u);
    EXPECT_EQ(List("")[0].name, "kb");
}

TEST_F(BnrStoreTest, RefusalsNameTheFieldAndSendNothing) {
    struct Case {
        const char* what;
        DumpLoadDefinition def;
        const char* expect;
    };
    DumpLoadDefinition longName = AseDump(std::string(21, 'n'), {"Dump Database sales"});
    DumpLoadDefinition longLine = AseDump("a", {"Dump Database sales", std::string(121, 'x')});
    DumpLoadDefinition quote = AseDump("a", {"Dump Database \"sales\""});
    DumpLoadDefinition tilde = AseDump("a", {"Dump Database sa~les"});
    DumpLoadDefinition leadingQuote = AseDump("a", {"'/d/a.dmp'"});
    DumpLoadDefinition blankName = AseDump("my def", {"Dump Database sales"});
    DumpLoadDefinition empty = AseDump("a", {});
    DumpLoadDefinition noDev = AseDump("a", {"Dump Database sales"});
    noDev.devtype = "";
    DumpLoadDefinition ora;
    ora.table = BnrTable::Ora;
    ora.name = std::string(20, 'n');
    ora.dltype = "E";
    ora.srvrtype = "ORA";
    ora.srvrname = std::string(30, 's');
    ora.dbname = std::string(30, 't');
    ora.devtype = "T";
    ora.orauser = std::string(20, 'u');
    ora.orapass = std::string(20, 'p');
    ora.suffix = "YYMMDDHHMI";
    ora.orafuser = std::string(20, 'f');
    ora.lines = {std::string(120, 'c')};
    const std::vector<Case> cases = {
        {"name width", longName, "\"name\" is longer than 20"},
        {"line width", longLine, "\"cmd (line 2)\" is longer than 120"},
        {"quote", quote, "cmd (line 1)"},
        {"tilde", tilde, "cmd (line 1)"},
        {"leading quote", leadingQuote, "may not begin or end with a single quote"},
        {"blank in name", blankName, "\"Name\" may not hold a blank"},
        {"empty text", empty, "nothing to save"},
        {"not null", noDev, "\"devtype\" may not be empty"},
        {"record size", ora, "at most 246"},
    };
    for (const Case& c : cases) {
        const Status st = SaveDefinition(c.def, false, options_);
        EXPECT_FALSE(st.ok()) << c.what;
        EXPECT_NE(st.message().find(c.expect), std::string::npos) << c.what << ": " << st.message();
    }
    EXPECT_TRUE(List("").empty());
}

TEST_F(BnrStoreTest, EngineComplaintIsTheError) {
    // A table the repository lacks: the engine's own words come back.
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "x9.sql", {"drop table qj_bnr_sqlsyb"}, options_.kvo).ok());
    const Status st = SaveDefinition(AseDump("a", {"Dump Database sales"}), false, options_);
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("repository engine"), std::string::npos) << st.message();
}

TEST_F(BnrStoreTest, MissingEngineFailsWithoutWaiting) {
    options_.kvo.program = dir_ / "nosuchkvosql";
    const Status st = SaveDefinition(AseDump("a", {"Dump Database sales"}), false, options_);
    EXPECT_FALSE(st.ok());
}

// A definition over what real servers hold: the database named `dbname`.
DumpLoadDefinition Hostile(const std::string& dbname, Lines lines) {
    DumpLoadDefinition d = AseDump("hostile", std::move(lines));
    d.dbname = dbname;
    return d;
}

const std::string kDb30 = hostile::Padded("sales_", 30);
const std::string kDb255 = hostile::Padded("sales_", 255);
const std::string kDev30 = hostile::Padded("dumpdev_", 30);

// What the store keeps comes back byte for byte: a 30-character database, a reserved word, "^" and a
// quote inside a path.
TEST_F(BnrStoreTest, StoredDefinitionsComeBackByteForByte) {
    const DumpLoadDefinition cases[] = {
        Hostile(kDb30, {"Dump Database " + kDb30, "TO '/d/a^b/it''s.dmp'"}),
        Hostile("order", {"Dump Database [order]", "TO 'compress::/d/^.dmp' WITH compression = 9"}),
        Hostile("user", {"Dump Database [user] TO " + kDev30}),
    };
    for (const DumpLoadDefinition& d : cases) {
        SCOPED_TRACE(d.dbname);
        // The first saves, the others replace it.
        const Status st = SaveDefinition(d, &d != &cases[0], options_);
        ASSERT_TRUE(st.ok()) << st.message();
        const std::vector<DumpLoadDefinition> found = List("SYBPROD");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].dbname, d.dbname);
        EXPECT_EQ(found[0].lines, d.lines);
        EXPECT_EQ(found[0].name, d.name);
        EXPECT_EQ(found[0].suffix, d.suffix);
    }
}

// What the store cannot keep is refused before anything is sent, naming the field; the stored
// definition stays as it was.
TEST_F(BnrStoreTest, WhatCannotBeKeptIsRefusedAndLosesNothing) {
    const DumpLoadDefinition kept = Hostile("sales", {"Dump Database sales TO dumpdev1"});
    ASSERT_TRUE(SaveDefinition(kept, false, options_).ok());
    struct Case {
        DumpLoadDefinition def;
        std::string message;
    };
    const Case cases[] = {
        {Hostile(kDb255, {"Dump Database sales"}), "\"dbname\" is longer than 30"},
        {Hostile("sales", {"Dump Database " + kDb255}), "\"cmd (line 1)\" is longer than 120"},
        {Hostile("sales", {"Dump Database sales", "TO '/d/a\nb.dmp'"}), "may not hold a double quote"},
        {Hostile("sales", {"Dump Database \"sales\""}), "may not hold a double quote"},
    };
    for (const Case& c : cases) {
        const Status st = SaveDefinition(c.def, true, options_);
        EXPECT_FALSE(st.ok()) << c.message;
        EXPECT_NE(st.message().find(c.message), std::string::npos) << st.message();
    }
    const std::vector<DumpLoadDefinition> found = List("SYBPROD");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].lines, kept.lines);
}

// The repository file refusing the read: the failure comes back, nothing is listed.
TEST_F(BnrStoreTest, ARefusedReadIsAFailure) {
    ASSERT_TRUE(
        SaveDefinition(Hostile("sales", {"Dump Database sales TO dumpdev1"}), false, options_).ok());
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "x9.sql", {"drop table qj_bnr_sqlsyb"}, options_.kvo).ok());
    std::vector<DumpLoadDefinition> found;
    const Status st = ListDefinitions(BnrTable::SqlSyb, "SYBPROD", "DD", "SYB", options_, found);
    EXPECT_FALSE(st.ok());
    EXPECT_TRUE(found.empty());
}

DumpLoadDefinition OraExport(const std::string& name, const std::string& password) {
    DumpLoadDefinition d;
    d.table = BnrTable::Ora;
    d.name = name;
    d.dltype = "E";
    d.srvrtype = "ORA";
    d.srvrname = "ORCL";
    d.devtype = "A";
    d.orauser = "SCOTT";
    d.orafuser = "SCOTT";
    d.lines = {"USERID=SCOTT/********@ORCL", "FILE=/exp/scott.dmp"};
    EXPECT_TRUE(ScrambleDefinitionPassword(password, kDefaultPwdAlphabet, d.storedPassword).ok());
    return d;
}

// An Oracle definition's password: its own row, scrambled, replaced by Modify (removed when none is
// given), gone with the definition; the definition's rows never hold it. The widest row fits.
TEST_F(BnrStoreTest, AnOracleDefinitionKeepsItsPasswordScrambledInItsOwnRow) {
    const std::string longest = hostile::Padded("Ti}ger~\"'", 30);
    const std::string server30 = hostile::Padded("orcl_", 30);
    std::vector<DumpLoadDefinition> found;
    const auto list = [&](const std::string& server) {
        found.clear();
        const Status st = ListDefinitions(BnrTable::Ora, server, "E", "ORA", options_, found);
        EXPECT_TRUE(st.ok()) << st.message();
    };
    const auto passwordOf = [&](const std::string& name) {
        for (const DumpLoadDefinition& d : found)
            if (d.name == name) return UnscramblePassword(d.storedPassword, kDefaultPwdAlphabet);
        return std::string("(not listed)");
    };
    // A password row keeps its check value in its record: with a 30-character password and server,
    // the name takes 18 characters at the most.
    DumpLoadDefinition wide = OraExport(std::string(20, 'n'), longest);
    wide.srvrname = server30;
    const Status tooWide = SaveDefinition(wide, false, options_);
    EXPECT_EQ(tooWide.message(), "The password is too long to be kept with the name and server of this definition: "
                                 "shorten one of the three.");
    wide.name = std::string(18, 'n');
    int saved = 0;
    bool kept = false;
    for (const DumpLoadDefinition& d : {OraExport("nightly", "tiger"), OraExport("weekly", "lion"), wide}) {
        const Status st = SaveDefinition(d, false, options_, &saved, &kept);
        ASSERT_TRUE(st.ok()) << st.message();
        EXPECT_EQ(saved, 2);
        EXPECT_TRUE(kept);
    }
    std::string file;
    ASSERT_TRUE(ReadFileText(dir_ / "velmora.sdb", file).ok());
    for (const char* clear : {"tiger", "lion", "Ti}ger"}) EXPECT_EQ(file.find(clear), std::string::npos);
    list("ORCL");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(passwordOf("nightly"), "tiger");
    EXPECT_EQ(passwordOf("weekly"), "lion");
    EXPECT_TRUE(found[0].orapass.empty());
    list(server30);
    EXPECT_EQ(passwordOf(std::string(18, 'n')), longest);
    list("");
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(passwordOf("nightly"), "tiger");

    ASSERT_TRUE(SaveDefinition(OraExport("nightly", "puma"), true, options_, &saved, &kept).ok());
    ASSERT_TRUE(SaveDefinition(OraExport("weekly", ""), true, options_, &saved, &kept).ok());
    EXPECT_TRUE(kept);
    ASSERT_TRUE(DeleteDefinition(BnrTable::Ora, server30, "E", "ORA", std::string(18, 'n'), options_).ok());
    list("");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(passwordOf("nightly"), "puma");
    EXPECT_EQ(passwordOf("weekly"), "");
    KvoResult names;
    ASSERT_TRUE(
        RunKvoSql("velmora.sdb", "x9.sql", {"select name from qj_bnr_orapw"}, options_.kvo, names).ok());
    EXPECT_EQ(names.lines,
              (Lines{"name", "nightly", "Rows Affected: 1"}));

    // A password the row cannot hold is refused before anything is sent.
    DumpLoadDefinition tooLong = OraExport("long", "x");
    tooLong.storedPassword = std::string(186, '1');
    const Status refused = SaveDefinition(tooLong, false, options_);
    EXPECT_NE(refused.message().find("longer than 30 characters"), std::string::npos) << refused.message();
}

// A repository made before the password table: definitions are saved, listed and deleted as before,
// and the caller learns that the password was not kept. A password row left over under a name is
// replaced by the next save of it.
TEST_F(BnrStoreTest, ARepositoryWithoutThePasswordTableKeepsTheDefinition) {
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "x9.sql", {"drop table qj_bnr_orapw"}, options_.kvo).ok());
    int saved = 0;
    bool kept = true;
    const Status st = SaveDefinition(OraExport("nightly", "tiger"), false, options_, &saved, &kept);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(saved, 2);
    EXPECT_FALSE(kept);
    std::vector<DumpLoadDefinition> found;
    ASSERT_TRUE(ListDefinitions(BnrTable::Ora, "ORCL", "E", "ORA", options_, found).ok());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].lines, (Lines{"USERID=SCOTT/********@ORCL", "FILE=/exp/scott.dmp"}));
    EXPECT_EQ(found[0].storedPassword, "");
    ASSERT_TRUE(DeleteDefinition(BnrTable::Ora, "ORCL", "E", "ORA", "nightly", options_).ok());
    ASSERT_TRUE(ListDefinitions(BnrTable::Ora, "ORCL", "E", "ORA", options_, found).ok());
    EXPECT_TRUE(found.empty());

    ASSERT_TRUE(
        RunKvoSql("velmora.sdb", "x9.sql", RepositoryTableScript("qj_bnr_orapw"), options_.kvo).ok());
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "x9.sql", PasswordInsertStatements(OraExport("nightly", "old")),
                          options_.kvo)
                    .ok());
    ASSERT_TRUE(SaveDefinition(OraExport("nightly", "tiger"), false, options_, &saved, &kept).ok());
    EXPECT_TRUE(kept);
    ASSERT_TRUE(ListDefinitions(BnrTable::Ora, "ORCL", "E", "ORA", options_, found).ok());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(UnscramblePassword(found[0].storedPassword, kDefaultPwdAlphabet), "tiger");
}

TEST(BnrStatementsTest, ExactText) {
    DumpLoadDefinition d = AseDump("n1", {"Dump Tran sales TO dumpdev1"});
    EXPECT_EQ(DefinitionInsertStatements(d),
              (Lines{"insert into qj_bnr_sqlsyb values(\"n1\",\"DD\",\"SYB\",",
                     "\"SYBPROD\",\"sales\",\"Dump Tran sales TO "
                     "dumpdev1\",\"F\",\"N\",\"N\",\"YYMMDD\",\"R\",\"5\")"}));
    d.lines = {" TO '/d/a.dmp'"};
    EXPECT_EQ(DefinitionInsertStatements(d)[1],
              "\"SYBPROD\",\"sales\",\" TO '/d/a.dmp' --\",\"F\",\"N\",\"N\",\"YYMMDD\",\"R\",\"5\")");
    EXPECT_EQ(DefinitionSelectStatements(BnrTable::Ora, "ORCL", "E", "ORA"),
              (Lines{"select * from qj_bnr_ora where srvrname = \"ORCL\"", "and dltype=\"E\"",
                     "and srvrtype in (\"ORA\",\"old\")"}));
    EXPECT_EQ(DefinitionDeleteStatements(BnrTable::SqlSyb, "S", "LD", "SQL", "n"),
              (Lines{"delete from qj_bnr_sqlsyb where srvrname = \"S\"", "and dltype=\"LD\"",
                     "and srvrtype in (\"SQL\",\"old\")", "and name=\"n\""}));
    DumpLoadDefinition o;
    o.name = "n1";
    o.dltype = "I";
    o.srvrname = "ORCL";
    o.storedPassword = "123456";
    EXPECT_EQ(PasswordInsertStatements(o),
              (Lines{"insert into qj_bnr_orapw values(\"n1\",\"I\",\"ORCL\",", "\"123456\")"}));
    EXPECT_EQ(PasswordDeleteStatements("ORCL", "I", "n1"),
              (Lines{"delete from qj_bnr_orapw where srvrname = \"ORCL\"", "and dltype=\"I\"",
                     "and name=\"n1\""}));
    // Another query's rows (a server list) are passed over.
    EXPECT_TRUE(DefinitionsFromRows(BnrTable::SqlSyb, {"n1", "n1~x"}).empty());
}

// USERID's password: masked for the store and the pane, filled only for the parameter file, in double
// quotes (the tools end an unquoted one at "@" or "/", a value at a blank); one the quotes cannot hold
// is refused.
TEST(BnrStatementsTest, UseridPasswordsMaskedAndFilled) {
    struct Case {
        std::string line, masked, clearUser, clearPassword, filled;
    };
    const Case cases[] = {
        {"USERID=SCOTT/tiger@ORCL", "USERID=SCOTT/********@ORCL", "SCOTT", "tiger",
         "USERID=SCOTT/\"typed\"@ORCL"},
        {"userid=scott/p@ss/w@ORCL.example.com", "userid=scott/********@ORCL.example.com", "scott",
         "p@ss/w", "userid=scott/\"typed\"@ORCL.example.com"},
        {"USERID=\"a/b\"/x y@O", "USERID=\"a/b\"/********@O", "\"a/b\"", "x y", "USERID=\"a/b\"/\"typed\"@O"},
        {"USERID=SCOTT/tiger", "USERID=SCOTT/********", "SCOTT", "tiger", "USERID=SCOTT/\"typed\""},
        {"USERID=SA/pw@ORCL", "USERID=SA/********@ORCL", "SA", "pw", "USERID=SA/\"session\"@ORCL"},
        {"USERID=\"sa\"/pw@ORCL", "USERID=\"sa\"/********@ORCL", "\"sa\"", "pw",
         "USERID=\"sa\"/\"session\"@ORCL"},
        {"USERID=\"SA\"/pw@ORCL", "USERID=\"SA\"/********@ORCL", "\"SA\"", "pw",
         "USERID=\"SA\"/\"typed\"@ORCL"},
        {"FILE=/exp/a/b@c.dmp", "FILE=/exp/a/b@c.dmp", "", "", "FILE=/exp/a/b@c.dmp"},
        {"USERID=SCOTT/\"Spring 2026\"@ORCL", "USERID=SCOTT/********@ORCL", "SCOTT", "Spring 2026",
         "USERID=SCOTT/\"typed\"@ORCL"},
        {"USERID=SCOTT/********@ORCL", "USERID=SCOTT/********@ORCL", "", "", "USERID=SCOTT/\"typed\"@ORCL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::pair<std::string, std::string>> clear;
        const Lines masked = MaskUseridLines({c.line}, &clear);
        EXPECT_EQ(masked, Lines{c.masked});
        if (c.clearUser.empty()) {
            EXPECT_TRUE(clear.empty());
        } else {
            ASSERT_EQ(clear.size(), 1u);
            EXPECT_EQ(clear[0].first, c.clearUser);
            EXPECT_EQ(clear[0].second, c.clearPassword);
        }
        Lines filled;
        ASSERT_TRUE(FillUseridPasswords(masked, "sa", "session", "typed", filled).ok());
        EXPECT_EQ(filled, Lines{c.filled});
    }
    Lines filled = {"left over"};
    const Status st = FillUseridPasswords({"USERID=SCOTT/********@ORCL"}, "sa", "session", "", filled);
    EXPECT_EQ(st.message(),
              "The password of SCOTT is not kept with the definition: type it in Password before Run.");
    EXPECT_TRUE(filled.empty());
    EXPECT_EQ(FillUseridPasswords({"USERID=SCOTT/********@ORCL"}, "sa", "session", "ti\"ger", filled).message(),
              "The password of SCOTT holds a double quote or a line break, which a parameter file cannot carry: "
              "change it to run the definition.");
}

}  // namespace
