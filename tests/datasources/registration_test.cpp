#include "datasources/registration.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "common/session/datasourcelookup.h"
#include "common/session/password.h"
#include "tests/datasources/windowfixture.h"
#include "tests/support/versionstatements.h"

namespace {

const char* kHeader =
    "server~dsn~user~pass~envtype~autoconn~confirmact~savehist~srvrgrp~version~hostip~port";

}  // namespace

TEST(Statements, ExactTexts) {
    DsnRow row{"SYB1", "syb1", "sa", "123456", "DEV", "Y", "N", "NY", "SYBASE", "15.7", "H1", "5000"};
    EXPECT_EQ(
        InsertStatement(row).lines,
        (std::vector<std::string>{"insert into kvo_dsns values(\"SYB1\",", "\"syb1\",\"sa\",\"123456\",",
                                  "\"DEV\",\"Y\",\"N\",\"NY\",\"SYBASE\",\"15.7\",", "\"H1\",\"5000\")"}));
    EXPECT_EQ(
        UpdateStatement({{"dsn", "d2"}, {"user", "u2"}}, "SYB1", "d1", "u1").lines,
        (std::vector<std::string>{"update kvo_dsns ", "set dsn=\"d2\",", "user=\"u2\"",
                                  "where server = \"SYB1\"", "and dsn = \"d1\"", "and user = \"u1\""}));
    EXPECT_TRUE(UpdateStatement({}, "S", "d", "u").lines.empty());
    EXPECT_EQ(DeleteStatement("S", "d").lines,
              (std::vector<std::string>{"delete from kvo_dsns where server = \"S\"", "and dsn = \"d\""}));
    EXPECT_EQ(SelectGroupStatement("ORACLE").lines[0], "select * from kvo_dsns where srvrgrp = \"ORACLE\"");
    EXPECT_EQ(EntryLookupStatement("S", "SYBASE", "d").lines[0],
              "select * from kvo_dsns where server=\"S\" and srvrgrp=\"SYBASE\" and dsn=\"d\"");
    EXPECT_EQ(ServerDsnsStatement("S", "SYBASE").lines[0],
              "select * from kvo_dsns where server=\"S\" and srvrgrp=\"SYBASE\"");
    EXPECT_EQ(ExportStatement("SYBASE").lines,
              (std::vector<std::string>{"select server,dsn,user,pass from kvo_dsns",
                                        "where srvrgrp=\"SYBASE\""}));
    EXPECT_EQ(
        ImportStatement("SYBASE", "S", "d", "u", "111222").lines,
        (std::vector<std::string>{"update kvo_dsns", "set pass =\"111222\"", "where srvrgrp=\"SYBASE\"",
                                  "and server=\"S\"", "and dsn=\"d\"", "and user=\"u\""}));
    // Save and Test ask each kind as the connect and the agent do; Replication Server through its client.
    EXPECT_EQ(RegistrationStatement("SYBASE"), versionstatements::kAse);
    EXPECT_EQ(RegistrationStatement("SQLSERVER"), versionstatements::kMss);
    EXPECT_EQ(RegistrationStatement("ORACLE"), versionstatements::kOracle);
    EXPECT_EQ(RegistrationStatement("REPSYBASE"), "admin version");
}

// What registration stores is what the connect and the agent read from the same answer: each
// version's own text, and the texts that name none keep what was found before.
TEST(VersionText, PerGroup) {
    struct Case {
        std::string group, row, previous, expected;
    } cases[] = {
        {"SQLSERVER", "Microsoft SQL Server  2000 - 8.00.760 (Intel X86)", "", "2000"},
        {"SQLSERVER", "Microsoft SQL Server 2005 - 9.00.1399.06", "", "2005"},
        {"SQLSERVER", "Microsoft SQL Server 2008 (SP3) - 10.0.5500.0 (X64)", "", "2008"},
        {"SQLSERVER", "Microsoft SQL Server 2008 R2 (RTM) - 10.50.1600.1 (X64)", "", "2008"},
        {"SQLSERVER", "Microsoft SQL Server 2012 - 11.0.2100.60 (X64)", "", "2012"},
        {"SQLSERVER", "Microsoft SQL Server 2014 (SP2) (KB3171021) - 12.0.5000.0 (X64)", "", "2014"},
        {"SQLSERVER", "Microsoft SQL Server 2016 (SP1) (KB3182545) - 13.0.4001.0 (X64)", "", "2016"},
        {"SQLSERVER", "Microsoft SQL Server 2017 (RTM) - 14.0.1000.169 (X64)", "", "2017"},
        {"SQLSERVER", "Microsoft SQL Server 2019 (RTM-CU8) (KB4577194) - 15.0.4073.23 (X64)", "", "2019"},
        // No "SERVER" after the vendor's name: no version, not five characters from the start.
        {"SQLSERVER", "Microsoft SQL Azure (RTM) - 12.0.2000.8", "keep", "keep"},
        {"SYBASE", "Adaptive Server Enterprise/12.5.3/EBF 13325/P/NT", "", "12.5.3"},
        {"SYBASE", "Adaptive Server Enterprise/15.0.3/EBF 17157 ESD#4/P/x86_64/Enterprise Linux/ase1503",
         "", "15.0.3"},
        {"SYBASE", "Adaptive Server Enterprise/15.7/EBF 25127 SMP SP130 /P/x86_64/Enterprise Linux", "",
         "15.7"},
        {"SYBASE", "Adaptive Server Enterprise/16.0 SP03 PL07/EBF 29704 SMP/P/x86_64/SLES 11.1", "",
         "16.0 SP03 PL07"},
        {"SYBASE", "Adaptive Server Enterprise", "keep", "keep"},
        {"SYBASE", "something else", "keep", "keep"},
        {"ORACLE", "Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", "", "9.2.0.1"},
        {"ORACLE", "Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - 64bi", "", "10.2.0."},
        {"ORACLE", "Oracle Database 11g Enterprise Edition Release 11.2.0.4.0 - 64bit Production", "",
         "11.2.0."},
        {"ORACLE", "Oracle Database 12c Enterprise Edition Release 12.1.0.2.0 - 64bit Production", "",
         "12.1.0."},
        {"ORACLE", "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production", "", "19.0.0."},
        {"ORACLE", "no number here", "keep", "keep"},
        {"REPSYBASE", "Replication Server/15.7.1/EBF 25405 SP100 rs1571sp100/Linux AMD Opteron", "",
         "15.7.1"},
        {"REPSYBASE", "Replication Server/12.6/EBF 12345 ESD#9/Sun_svr4/OS 5.8", "", "12.6"},
        {"REPSYBASE", "Replication Server/15.7.1", "", "15.7.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionText(c.group, c.row, c.previous), c.expected) << c.row;
}

TEST(ResultLine, CountLineOrTheEngineMessageBeforeIt) {
    EXPECT_EQ(ResultLine({"Rows Affected: 1"}), "Rows Affected: 1");
    EXPECT_EQ(ResultLine({"Column does not accept null values for pass", "Rows Affected: 0"}),
              "Column does not accept null values for pass");
    EXPECT_EQ(ResultLine({"Rows Affected: 0"}), std::nullopt);
    EXPECT_EQ(ResultLine({}), std::nullopt);
}

TEST(RebuildSharedLists, ANameHoldingRowsStays) {
    TFParams params;
    const std::string pass = Scrambled("pw");
    std::vector<std::string> lines = {kHeader, "S1~Rows1~sa~" + pass + "~DEV~Y~N~NN~SYBASE~15~h~1",
                                      "S2~prod~sa~" + pass + "~PROD~Y~N~NN~SYBASE~Rows~h~1",
                                      "Rows Affected: 2"};
    EXPECT_TRUE(RebuildSharedLists(lines, kDefaultPwdAlphabet, params).empty());
    EXPECT_EQ(params.MDataSrc.Count(), 24);
    EXPECT_EQ(params.MDataSrc[1], "Rows1_DSN");
    EXPECT_EQ(params.MDataSrc[3], "pw");
    EXPECT_EQ(params.LBDSN.Lines(), (std::vector<std::string>{"prod,PROD,SYBASE", "Rows1,DEV,SYBASE"}));
    EXPECT_EQ(params.LBEnvType.Lines(), (std::vector<std::string>{"DEV,Rows1,SYBASE", "PROD,prod,SYBASE"}));
    EXPECT_EQ(params.MMisc.Lines(), (std::vector<std::string>{lines[1], lines[2]}));
    EXPECT_TRUE(DataSourceListed(params.MDataSrc, "ROWS1"));
    UnlistDataSource(params.MDataSrc, "rows1");
    EXPECT_FALSE(DataSourceListed(params.MDataSrc, "Rows1"));
}

// Save lists the name it registers until the list is rebuilt; a password that reads like that
// name's key neither counts as the name nor is taken out with it.
TEST(PendingDataSource, APasswordEqualToTheKeyIsNeitherListedNorRemoved) {
    TFParams params;
    params.MDataSrc.Clear();
    AppendDataSourceEntry(params.MDataSrc, {"S1", "odd_DSN", "sa", "new_DSN", "DEV", "Y", "N", "NN",
                                            "SYBASE", "15", "h", "1"});
    const StringList registered = params.MDataSrc;
    EXPECT_FALSE(DataSourceListed(params.MDataSrc, "new"));
    UnlistDataSource(params.MDataSrc, "new");
    EXPECT_EQ(params.MDataSrc, registered);

    ListPendingDataSource(params.MDataSrc, "S2", "new");
    ListPendingDataSource(params.MDataSrc, "S3", "next");
    EXPECT_EQ(params.MDataSrc.Count(), 36);
    EXPECT_TRUE(DataSourceListed(params.MDataSrc, "NEW"));
    EXPECT_TRUE(DataSourceListed(params.MDataSrc, "next"));
    EXPECT_EQ(LookupDataSource(params.MDataSrc, "odd").entry.password, "new_DSN");

    UnlistDataSource(params.MDataSrc, "new");
    EXPECT_FALSE(DataSourceListed(params.MDataSrc, "new"));
    EXPECT_TRUE(DataSourceListed(params.MDataSrc, "next"));
    UnlistDataSource(params.MDataSrc, "next");
    EXPECT_EQ(params.MDataSrc, registered);
}

TEST(RegisteredGridLines, PasswordMaskedTitleRenamedAndNonRowsKept) {
    std::vector<std::string> lines = {kHeader, "S1~d1~sa~123456~DEV~Y~N~LY~SQLSERVER~2005~h~1", " ~x",
                                      "Table not found", "Rows Affected: 1"};
    std::vector<GridLine> grid = RegisteredGridLines(lines);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_TRUE(grid[0].title);
    EXPECT_EQ(grid[0].cells[7], "Trusted/Sysdba");
    EXPECT_EQ(grid[0].cells[3], "pass");
    EXPECT_EQ(grid[1].cells[3], "********");
    EXPECT_EQ(grid[1].cells[7], "LY");
    EXPECT_EQ(grid[2].cells, std::vector<std::string>{"Table not found"});
}

TEST(PasswordExport, LinesOfTheFileAndTheChangedRecords) {
    const std::string p1 = Scrambled("old1"), p2 = Scrambled("old2");
    std::vector<std::string> exported =
        ExportLines({"server~dsn~user~pass", "S1~d1~sa~" + p1, "S2~d2~sa~" + p2, "Rows Affected: 2"},
                    kDefaultPwdAlphabet);
    EXPECT_EQ(exported,
              (std::vector<std::string>{"server~dsn~user~pass~", "S1~d1~sa~old1", "S2~d2~sa~old2"}));

    StringList copy, edited;
    for (const std::string& l : exported) copy.Add(l);
    edited = copy;
    EXPECT_TRUE(ChangedImportLines(edited, copy).empty());
    edited.Set(2, "S2~d2~sa~new2");
    edited.Add("S3~d3~sa~new3");
    EXPECT_EQ(ChangedImportLines(edited, copy),
              (std::vector<std::string>{"S2~d2~sa~new2", "S3~d3~sa~new3"}));
}

TEST(ParseImportLine, FourFieldsExactly) {
    ImportRecord r;
    ASSERT_TRUE(ParseImportLine("S1~d1~sa~new", r).ok());
    EXPECT_EQ(r.password, "new");
    EXPECT_EQ(r.dsn, "d1");
    struct Case {
        std::string line, message;
    } refused[] = {
        {"S1~d1~sa~pa~ss", "Invalid reocrd S1~d1~sa~********"},
        // A short line would store an empty password.
        {"S1~d1~sa~", "Invalid reocrd S1~d1~sa"},
        {"S1~d1~sa~  ", "Invalid reocrd S1~d1~sa"},
        {"S1", "Invalid reocrd S1"},
    };
    for (const Case& c : refused) {
        Status s = ParseImportLine(c.line, r);
        EXPECT_FALSE(s.ok()) << c.line;
        EXPECT_EQ(s.message(), c.message);
    }
}

// Every character draws its own number, and two saves within one second store different texts.
TEST(ScramblePassword, DrawsFreshNumbersForEveryCharacter) {
    std::string first, second;
    ASSERT_TRUE(ScramblePassword("aaaaaaaaaa", kDefaultPwdAlphabet, first).ok());
    ASSERT_TRUE(ScramblePassword("aaaaaaaaaa", kDefaultPwdAlphabet, second).ok());
    EXPECT_NE(first, second);
    std::set<std::string> draws;
    for (size_t at = 0; at < first.size(); at += 6) draws.insert(first.substr(at, 3));
    EXPECT_GT(draws.size(), 1u);
    EXPECT_EQ(UnscramblePassword(first, kDefaultPwdAlphabet), "aaaaaaaaaa");
    EXPECT_EQ(UnscramblePassword(second, kDefaultPwdAlphabet), "aaaaaaaaaa");
}
