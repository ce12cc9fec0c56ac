#include "datasources/datasourceform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/kvo/catalogue.h"
#include "common/session/datasourcelookup.h"
#include "common/session/drivers.h"
#include "common/session/password.h"
#include "datasources/registration.h"
#include "platform/process/workers.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/datasources/windowfixture.h"
#include "tests/support/freetdsdriver.h"
#include "tests/support/kvodsns.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/rescue.h"
#include "tests/support/sortwait.h"
#include "tests/support/versionstatements.h"
#include "tests/support/waitfor.h"
#include "tests/support/widgettexts.h"

namespace fs = std::filesystem;
using datasources::RowFields;

namespace {

const char* kScript = R"(
connect
  refuse PWD=wrong
end
match exact select 'version'=convert(varchar(255),@@version)
  columns version VARCHAR(255)
  row Adaptive Server Enterprise/15.7/EBF 25127/P/x86_64/Linux
end
match exact select banner from v$version
  columns BANNER VARCHAR(80)
  row Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production
end
)";

const char* kSqlIni =
    "[SYB1]\r\nMASTER=TCP,host1,5000\r\nQUERY=TCP,host1,5000\r\n\r\n[NOQUERY]\r\n"
    "MASTER=TCP,hn,1\r\n[SYB2]\r\nQUERY=TCP,host2,5100\r\n";

}  // namespace

class DataSourceWindowTest : public RegistryFixture {
  protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        stub_->WriteScript(kScript);
        WriteFile("sql.ini", kSqlIni);
        window_ = std::make_unique<TFDataSource>("DataSource1");
        window_->FormShow();
    }
    void TearDown() override {
        window_.reset();
        RegistryFixture::TearDown();
    }

    void Fill(const std::string& server, const std::string& dsn, const std::string& login = "sa",
              const std::string& password = "secret") {
        window_->CBSrvr->setEditText(QString::fromStdString(server));
        window_->CBDsn->setEditText(QString::fromStdString(dsn));
        window_->ELogin->setText(QString::fromStdString(login));
        window_->EPassword->setText(QString::fromStdString(password));
    }

    // Each kind that registers through ODBC: its button, a server of the fixture's entries, the
    // session's driver slot and the setting that names the driver.
    struct DriverCase {
        QRadioButton* button;
        std::string server;
        std::string* slot;
        const char* setting;
    };
    std::vector<DriverCase> DriverCases() {
        return {{window_->RBSybase, "SYB1", &data_.AseDriverSlot, "AseDriver"},
                {window_->RBSqlServer, "MS1", &data_.MssDriverSlot, "MssDriver"},
                {window_->RBOracle, "ORA1", &data_.OraDriverSlot, "OraDriver"}};
    }

    std::unique_ptr<TFDataSource> window_;
};

TEST_F(DataSourceWindowTest, RegistersAndPublishesTheEntry) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    EXPECT_EQ(stub_->Statements(), std::vector<std::string>{versionstatements::kAse});
    ASSERT_EQ(stub_->ConnectionStrings().size(), 1u);
    EXPECT_EQ(stub_->ConnectionStrings()[0],
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=secret");

    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string> f = RowFields(rows[0]);
    ASSERT_EQ(f.size(), 12u);
    EXPECT_EQ(UnscramblePassword(f[3], kDefaultPwdAlphabet), "secret");
    EXPECT_EQ(rows[0], "SYB1~syb1dsn~sa~" + f[3] + "~DEV~N~N~NN~SYBASE~15.7~host1~5000");

    EXPECT_EQ(params_.MDataSrc.Count(), 12);
    EXPECT_EQ(params_.MDataSrc[1], "syb1dsn_DSN");
    EXPECT_EQ(params_.MDataSrc[3], "secret");
    EXPECT_EQ(params_.LBDSN.Lines(), std::vector<std::string>{"syb1dsn,DEV,SYBASE"});
    const StringGrid& grid = window_->SG1->Grid();
    EXPECT_EQ(grid.Cells(1, 1), "SYB1");
    EXPECT_EQ(grid.Cells(4, 1), "********");
    EXPECT_EQ(grid.Cells(8, 0), "Trusted/Sysdba");
    EXPECT_EQ(grid.Cells(0, 1), "1");

    std::vector<StringList> posted = TakePosted();
    std::vector<std::string> messages = MessageLines(posted);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find(": Registering DataSource syb1dsn"), std::string::npos);
    EXPECT_EQ(messages[1], "Rows Affected: 1");
    EXPECT_EQ(posted.back().Lines(), (std::vector<std::string>{"redsn9.txt", "redsn9.txt"}));
    EXPECT_FALSE(window_->SBAdd->isEnabled());
    EXPECT_FALSE(fs::exists(Path("kvodts9.sql")));
    EXPECT_FALSE(fs::exists(Path("xx9.sql")));

    // The same name again, in other letters and for another server: refused before any query.
    stub_->ClearLog();
    Fill("SYB2", "SYB1DSN");
    window_->SBAddClick();
    EXPECT_TRUE(stub_->Statements().empty());
    messages = MessageLines(TakePosted());
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find(": ** DataSource Already Registered SYB1DSN"), std::string::npos);
    EXPECT_EQ(Rows().size(), 1u);
}

// Whether the server answered is the test's own status: a version text that holds the engine's
// count words is a value like any other, and the data source is registered with its version.
TEST_F(DataSourceWindowTest, AVersionHoldingCountWordsIsRegisteredLikeAnyOther) {
    struct Case {
        std::string dsn, version;
    } cases[] = {
        {"counted", "Adaptive Server Enterprise/15.7/EBF 25127 Rows Affected: 1/P/x86_64/Linux"},
        {"rows_affected", "Adaptive Server Enterprise/16.0 SP04/Rows Affected/P/x86_64/Linux"},
        {"plain", "Adaptive Server Enterprise/15.7/EBF 25127/P/x86_64/Linux"},
    };
    std::vector<std::string> registered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        stub_->WriteScript(std::string("match exact ") + versionstatements::kAse +
                           "\n  columns version VARCHAR(255)\n  row " + c.version + "\nend\n");
        Fill("SYB1", c.dsn);
        window_->SBAddClick();
        EXPECT_TRUE(DataSourceListed(params_.MDataSrc, c.dsn));
        EXPECT_TRUE(dialogs_.Messages().empty()) << ::testing::PrintToString(dialogs_.Messages());
    }
    for (const std::string& row : Rows()) {
        const std::vector<std::string> f = RowFields(row);
        registered.push_back(f[1] + " " + f[9]);
    }
    EXPECT_EQ(registered,
              (std::vector<std::string>{"counted 15.7", "rows_affected 16.0 SP04", "plain 15.7"}));
}

// A server whose answer names no version is stored without one, never with the version of the server
// registered before it.
TEST_F(DataSourceWindowTest, AnAnswerNamingNoVersionKeepsNoOtherServersVersion) {
    const std::pair<std::string, std::string> cases[] = {
        {"first", "Adaptive Server Enterprise/15.7/EBF 25127/P/x86_64/Linux"},
        {"second", "a gateway that names no release"},
    };
    for (const auto& [dsn, version] : cases) {
        SCOPED_TRACE(dsn);
        stub_->WriteScript(std::string("match exact ") + versionstatements::kAse +
                           "\n  columns version VARCHAR(255)\n  row " + version + "\nend\n");
        Fill("SYB1", dsn);
        window_->SBAddClick();
        EXPECT_TRUE(DataSourceListed(params_.MDataSrc, dsn));
    }
    std::vector<std::string> registered;
    for (const std::string& row : Rows()) {
        const std::vector<std::string> f = RowFields(row);
        registered.push_back(f[1] + " " + f[9]);
    }
    EXPECT_EQ(registered, (std::vector<std::string>{"first 15.7", "second "}));
}

TEST_F(DataSourceWindowTest, AnEngineRefusalIsAnErrorAndTheNameIsNotKept) {
    // A version wider than its column: refused, and nothing is stored.
    stub_->WriteScript(R"(
match exact select 'version'=convert(varchar(255),@@version)
  columns version VARCHAR(255)
  row Adaptive Server Enterprise/16.0 SP04 PL05 with an uncommonly long patch text/EBF 1/P/Linux
end
)");
    Fill("SYB1", "long");
    window_->SBAddClick();
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(DataSourceListed(params_.MDataSrc, "long"));
    std::vector<StringList> posted = TakePosted();
    std::vector<std::string> messages = MessageLines(posted);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().rfind("Error:", 0), 0u) << messages.back();
    for (const StringList& f : posted) EXPECT_NE(f.LineOrEmpty(0), "redsn9.txt");

    // A password the repository cannot hold is said in a box before the server is asked.
    stub_->WriteScript(kScript);
    stub_->ClearLog();
    dialogs_.Reset();
    Fill("SYB1", "toolong", "sa", std::string(99, 'p'));
    window_->SBAddClick();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("The password of toolong is too long to be stored"), std::string::npos);
    EXPECT_FALSE(DataSourceListed(params_.MDataSrc, "toolong"));
}

// A quote would change the statement; a blank makes a name the repository can store but never
// find, edit or delete again.
TEST_F(DataSourceWindowTest, AQuoteOrABlankInANameIsRefusedBeforeAnythingRuns) {
    struct Case {
        std::string dsn, login, field, rule;
    } cases[] = {
        {"a\"b", "sa", "\"DataSource\"", "double quote"},
        {"prod 1", "sa", "\"DataSource\"", "blank"},
        {"x and y", "sa", "\"DataSource\"", "blank"},
        {"syb1dsn", "my login", "\"User\"", "blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn + " / " + c.login);
        dialogs_.Reset();
        Fill("SYB1", c.dsn, c.login);
        window_->SBAddClick();
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_NE(dialogs_.Messages().back().find(c.field), std::string::npos)
            << dialogs_.Messages().back();
        EXPECT_NE(dialogs_.Messages().back().find(c.rule), std::string::npos) << dialogs_.Messages().back();
        EXPECT_TRUE(stub_->Log().empty());
        EXPECT_TRUE(Rows().empty());
        EXPECT_TRUE(window_->SBAdd->isEnabled());
        EXPECT_TRUE(TakePosted().empty());
    }
}

// A server entry without an address is refused with a message naming the server and the file: it
// would be stored as "X" and connect to Server=X;Port=X. A port that is no number likewise.
TEST_F(DataSourceWindowTest, AServerWithoutAnAddressIsRefusedNamingTheFile) {
    WriteFile("sql.ini", std::string(kSqlIni) + "[BADPORT]\r\nQUERY=TCP,host3,50x0\r\n");
    struct Case {
        const char* server;
        std::string message;
    } cases[] = {
        // [NOQUERY] has no QUERY line; the next section's is not its own.
        {"NOQUERY", "No host for the server NOQUERY in " + Path("sql.ini")},
        {"SYB9", "No host for the server SYB9 in " + Path("sql.ini")},
        {"BADPORT", "The port of the server BADPORT in " + Path("sql.ini") + " is not a number: 50x0"},
    };
    for (const Case& c : cases) {
        Fill(c.server, std::string(c.server) + "dsn");
        window_->SBAddClick();
        EXPECT_TRUE(Rows().empty()) << c.server;
        EXPECT_TRUE(stub_->ConnectionStrings().empty()) << c.server;
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_EQ(dialogs_.Messages().back().rfind("Error: " + c.message, 0), 0u)
            << dialogs_.Messages().back();
        EXPECT_FALSE(DataSourceListed(params_.MDataSrc, std::string(c.server) + "dsn")) << c.server;
    }
    EXPECT_NE(std::find(dialogs_.Messages().begin(), dialogs_.Messages().end(),
                        "Server entry missing for SYB9 in " + Path("sql.ini")),
              dialogs_.Messages().end());
}

TEST_F(DataSourceWindowTest, VersionQueriesOfEachKind) {
    WriteFile("sql.ms", "#[Server]\r\n#QUERY=TCP,HOST,PORT\r\n[MS1]\r\nQUERY=TCP,mshost,1433\r\n");
    WriteFile("tnsnames.ora",
              "ORA1 =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = dbhost)(PORT = 1521))\n"
              "    (CONNECT_DATA = (SERVICE_NAME = orcl)))\n");
    // Save and Test ask as the connect and the agent ask, each kind with its one statement (Oracle's
    // without a closing ";", which its drivers refuse), and read a text as long as the server gives
    // it.
    struct Case {
        QRadioButton* button;
        std::string server, statement, connection, version;
    } cases[] = {
        {window_->RBSybase, "SYB1", versionstatements::kAse,
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=secret",
         "16.0 SP04 PL05"},
        {window_->RBSqlServer, "MS1", versionstatements::kMss,
         // SQL Server at the host and port of its sql.ms entry.
         "Driver={SQL Server};TDS_Version=7.4;Uid=sa;Server=mshost,1433;Pwd=secret", "2019"},
        {window_->RBOracle, "ORA1", versionstatements::kOracle,
         // Oracle at its entry's address and service.
         "Driver={Oracle in XE};Uid=sa;Dbq=dbhost:1521/orcl;Pwd=secret", "9.2.0.1"},
    };
    stub_->WriteScript(
        std::string("match exact ") + versionstatements::kMss + "\n  columns version VARCHAR(300)\n  row " +
        versionstatements::kMss2019Text + "\nend\nmatch exact " + versionstatements::kAse +
        "\n  columns version VARCHAR(255)\n  row " + versionstatements::kAse16Text + "\nend\n" + kScript);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        stub_->ClearLog();
        c.button->setChecked(true);
        Fill(c.server, c.server + "dsn");
        window_->SBAddClick();
        EXPECT_EQ(stub_->Statements(), std::vector<std::string>{c.statement});
        ASSERT_FALSE(stub_->ConnectionStrings().empty());
        EXPECT_EQ(stub_->ConnectionStrings()[0], c.connection);
        bool found = false;
        for (const std::string& row : Rows()) {
            const std::vector<std::string> f = RowFields(row);
            if (f[0] != c.server) continue;
            found = true;
            EXPECT_EQ(f[9], c.version);
        }
        EXPECT_TRUE(found);
        stub_->ClearLog();
        window_->SBTestClick();
        EXPECT_EQ(dialogs_.Messages().back(), "Connection Successful...");
        EXPECT_EQ(stub_->Statements(), std::vector<std::string>{c.statement});
    }
}

// The DBA moved SYB1 in its client entry after registering it: Test reaches it where the entry
// says now, and an Edit refreshes the address the row keeps as a copy.
TEST_F(DataSourceWindowTest, TestAndEditFollowAnEntryMovedAfterRegistration) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 1u);
    WriteFile("sql.ini", "[SYB1]\r\nMASTER=TCP,newhost,5100\r\nQUERY=TCP,newhost,5100\r\n");
    window_->CBSrvr->setEditText("SYB1");
    window_->CBSrvrChange();
    stub_->ClearLog();
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Connection Successful...");
    ASSERT_EQ(stub_->ConnectionStrings().size(), 1u);
    EXPECT_EQ(stub_->ConnectionStrings()[0],
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=newhost;Port=5100;Uid=sa;Pwd=secret");
    window_->CBType->setEditText("PROD");
    window_->SBEditClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Rows Affected: 1");
    const std::vector<std::string> f = RowFields(Rows()[0]);
    EXPECT_EQ(f[10], "newhost");
    EXPECT_EQ(f[11], "5100");
    // The entry taken out of the file: Test says so and connects nowhere.
    WriteFile("sql.ini", "[SYB2]\r\nQUERY=TCP,host2,5100\r\n");
    stub_->ClearLog();
    window_->SBTestClick();
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
    EXPECT_NE(dialogs_.Messages().back().find("Server entry missing for SYB1 in " + Path("sql.ini")), std::string::npos)
        << dialogs_.Messages().back();
}

// SYB1 was registered as 15.7 and upgraded in place: a Test or an Edit that asks the server keeps
// the version it gives in the row, and the lists (dsn9.dat for the agent) are published again; one
// that answers as stored writes nothing.
TEST_F(DataSourceWindowTest, TestAndEditKeepTheVersionTheServerGivesNow) {
    struct Case {
        const char* what;
        bool edit;
        const char* banner;
        const char* stored;
    } cases[] = {
        {"Test, upgraded", false, "Adaptive Server Enterprise/16.0 SP04 PL05/EBF 30399/P/x86_64/Linux",
         "16.0 SP04 PL05"},
        {"Edit of the password, upgraded", true, "Adaptive Server Enterprise/16.0 SP03/EBF 27000/P/x86_64/Linux",
         "16.0 SP03"},
        {"Test, same version", false, "Adaptive Server Enterprise/15.7.0/EBF 25127/P/x86_64/Linux", "15.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kvo({"delete from kvo_dsns where server = \"SYB1\""});
        params_.MDataSrc.Clear();
        stub_->WriteScript(kScript);
        Fill("SYB1", "syb1dsn");
        window_->SBAddClick();
        ASSERT_EQ(Rows().size(), 1u);
        ASSERT_EQ(RowFields(Rows()[0])[9], "15.7");
        stub_->WriteScript("match prefix select\n  columns version VARCHAR(99)\n  row " + std::string(c.banner) +
                           "\nend\n");
        window_->CBSrvr->setEditText("SYB1");
        window_->CBSrvrChange();
        TakePosted();
        if (c.edit) {
            window_->EPassword->setText("newsecret");
            window_->SBEditClick();
        } else {
            window_->SBTestClick();
            EXPECT_EQ(dialogs_.Messages().back(), "Connection Successful...");
        }
        EXPECT_EQ(RowFields(Rows()[0])[9], c.stored);
        const std::vector<StringList> posted = TakePosted();
        bool republished = false;
        for (const StringList& p : posted) republished = republished || (p.Count() > 0 && p[0] == "redsn9.txt");
        EXPECT_EQ(republished, c.edit || std::string(c.stored) != "15.7");
        // The published entry carries it too.
        ASSERT_GE(params_.MDataSrc.Count(), 10);
        EXPECT_EQ(params_.MDataSrc[9], c.stored);
    }
}

// Edit of a login or password tries it first, as Save does: one the server refuses is stored only
// when the DBA says so, and the question's default is No.
TEST_F(DataSourceWindowTest, AnEditedPasswordTheServerRefusesIsStoredOnlyWhenTheDbaSaysSo) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    window_->CBSrvr->setEditText("SYB1");
    window_->CBSrvrChange();
    window_->EPassword->setText("wrong");
    dialogs_.Answer(DialogAnswer::No());
    window_->SBEditClick();
    EXPECT_NE(dialogs_.Messages().back().find("The server refused the login of syb1dsn"), std::string::npos)
        << dialogs_.Messages().back();
    // Enter answers No: a refused password is stored only when the DBA picks Yes.
    EXPECT_EQ(dialogs_.Last().defaultButton, DialogButton::No);
    EXPECT_EQ(UnscramblePassword(RowFields(Rows()[0])[3], kDefaultPwdAlphabet), "secret");
    EXPECT_TRUE(window_->SBEdit->isEnabled());
    dialogs_.Answer(DialogAnswer::Yes());
    window_->SBEditClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Rows Affected: 1");
    EXPECT_EQ(UnscramblePassword(RowFields(Rows()[0])[3], kDefaultPwdAlphabet), "wrong");
}

// Any password the server takes is stored whole: longer than ten characters, or with letters of
// another script, through Save, the published list and the repository's row.
TEST_F(DataSourceWindowTest, PasswordsOfAnyLengthAndScriptAreStoredWhole) {
    const std::string passwords[] = {"0123456789", "Abcdefgh!234", std::string(64, 'k') + "", "s\xC3\xA4ure",
                                     "quote\"d~^"};
    int n = 0;
    for (const std::string& password : passwords) {
        const std::string dsn = "pw" + std::to_string(n++);
        Fill("SYB1", dsn, "sa", password);
        window_->SBAddClick();
        bool stored = false;
        for (const std::string& row : Rows()) {
            const std::vector<std::string> f = RowFields(row);
            if (f[1] != dsn) continue;
            stored = true;
            EXPECT_EQ(UnscramblePassword(f[3], kDefaultPwdAlphabet), password) << dsn;
        }
        EXPECT_TRUE(stored) << dsn << " " << ::testing::PrintToString(dialogs_.Messages());
        const DataSourceLookup found = LookupDataSource(params_.MDataSrc, dsn);
        ASSERT_NE(found.status, DataSourceLookupStatus::NotFound) << dsn;
        EXPECT_EQ(found.entry.password, password) << dsn;
    }
}

// Register All whose last server is down still publishes the servers stored before it; a second
// login of one server is a data source of its own.
TEST_F(DataSourceWindowTest, RegisterAllPublishesWhatWasStoredAndASecondLoginOfAServerIsTaken) {
    WriteFile("sql.ini", "[PR1]\r\nQUERY=TCP,p1,5000\r\n[PR2]\r\nQUERY=TCP,p2,5000\r\n");
    std::string down = kScript;
    down.replace(down.find("refuse PWD=wrong"), 16, "refuse Server=p2;");
    stub_->WriteScript(down);
    window_->CBSrvrDropDown();
    window_->CBSrvr->setEditText("PR1");
    window_->CBSrvrChange();
    window_->CBoxRegAll->setChecked(true);
    window_->CBoxRegAllClick();
    window_->ELogin->setText("sa");
    window_->EPassword->setText("secret");
    TakePosted();
    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(RowFields(Rows()[0])[0], "PR1");
    EXPECT_NE(LookupDataSource(params_.MDataSrc, "PR1").status, DataSourceLookupStatus::NotFound);
    bool notice = false;
    for (const StringList& f : TakePosted()) notice = notice || f.LineOrEmpty(0) == "redsn9.txt";
    EXPECT_TRUE(notice);

    window_->CBoxRegAll->setChecked(false);
    window_->CBoxRegAllClick();
    Fill("PR1", "pr1monitor", "monitor", "secret");
    window_->SBAddClick();
    EXPECT_EQ(Rows().size(), 2u) << ::testing::PrintToString(MessageLines(TakePosted()));
    EXPECT_NE(LookupDataSource(params_.MDataSrc, "pr1monitor").status, DataSourceLookupStatus::NotFound);
}

TEST_F(DataSourceWindowTest, EditsTheLoadedEntryAndRefusesATakenName) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    ListPendingDataSource(params_.MDataSrc, "SYB2", "other");
    TakePosted();

    window_->CBSrvr->setEditText("SYB1");
    window_->CBSrvrChange();
    EXPECT_EQ(window_->CBDsn->currentText().toStdString(), "syb1dsn");
    EXPECT_EQ(window_->EPassword->text().toStdString(), "secret");
    EXPECT_TRUE(window_->SBEdit->isEnabled());
    EXPECT_TRUE(window_->SBTest->isEnabled());
    EXPECT_FALSE(window_->SBAdd->isEnabled());

    window_->CBDsn->setEditText("OTHER");
    window_->SBEditClick();
    EXPECT_NE(dialogs_.Messages().back().find("** DataSource Already Registered OTHER"), std::string::npos);
    EXPECT_EQ(RowFields(Rows()[0])[1], "syb1dsn");
    EXPECT_TRUE(window_->SBEdit->isEnabled());

    window_->CBDsn->setEditText("syb1dsn");
    window_->ELogin->setText("sa2");
    window_->SBEditClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Rows Affected: 1");
    EXPECT_EQ(RowFields(Rows()[0])[2], "sa2");
    EXPECT_EQ(UnscramblePassword(RowFields(Rows()[0])[3], kDefaultPwdAlphabet), "secret");
    EXPECT_EQ(TakePosted().back().Lines(), (std::vector<std::string>{"redsn9.txt", "redsn91.txt"}));
    EXPECT_FALSE(fs::exists(Path("xx.sql")));
}

// Save needs a name; a click on a registered row loads it, and the name box offers the registered
// names, so Edit, Delete and Test are reached without typing the exact name.
TEST_F(DataSourceWindowTest, SaveNeedsANameAndARowClickOrAPickLoadsTheEntry) {
    window_->resize(900, 600);
    window_->show();
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    Fill("SYB2", "syb2dsn", "sb", "other");
    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 2u);
    TakePosted();

    // A server without an entry proposes its own name; without a name there is nothing to save.
    window_->CBSrvr->setEditText("SYB3");
    window_->CBSrvrChange();
    EXPECT_TRUE(window_->SBAdd->isEnabled());
    window_->CBDsn->lineEdit()->clear();
    emit window_->CBDsn->lineEdit()->textEdited("");
    EXPECT_FALSE(window_->SBAdd->isEnabled());
    window_->SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Enter the DataSource name before Save");
    EXPECT_EQ(Rows().size(), 2u);
    for (const std::string& m : MessageLines(TakePosted()))
        EXPECT_EQ(m.find("Already Registered"), std::string::npos) << m;

    window_->CBSrvr->setEditText("");
    window_->RefreshDataSourceList();
    std::vector<std::string> offered;
    for (int i = 0; i < window_->CBDsn->count(); ++i)
        offered.push_back(window_->CBDsn->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"syb1dsn", "syb2dsn"}));

    const StringGrid& grid = window_->SG1->Grid();
    int row2 = -1;
    for (int r = 1; r < grid.RowCount(); ++r)
        if (grid.Cells(2, r) == "syb2dsn") row2 = r;
    ASSERT_GT(row2, 0);
    window_->SG1->Model()->Flush();
    const QPoint at = window_->SG1->visualRect(window_->SG1->model()->index(row2, 3)).center();
    window_->SG1MouseUp(at.x(), at.y());
    EXPECT_EQ(window_->CBSrvr->currentText().toStdString(), "SYB2");
    EXPECT_EQ(window_->CBDsn->currentText().toStdString(), "syb2dsn");
    EXPECT_EQ(window_->ELogin->text().toStdString(), "sb");
    EXPECT_EQ(window_->EPassword->text().toStdString(), "other");
    EXPECT_TRUE(window_->SBEdit->isEnabled());
    EXPECT_TRUE(window_->SBDelete->isEnabled());
    EXPECT_TRUE(window_->SBTest->isEnabled());
    EXPECT_FALSE(window_->SBAdd->isEnabled());
    if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR"))
        window_->grab().save(QString(shots) + "/datasource-row-click.png");

    window_->CBDsnPicked("syb1dsn");
    EXPECT_EQ(window_->CBSrvr->currentText().toStdString(), "SYB1");
    EXPECT_EQ(window_->ELogin->text().toStdString(), "sa");
    EXPECT_TRUE(window_->SBEdit->isEnabled());
}

TEST_F(DataSourceWindowTest, DeleteAsksAndRemoves) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    TakePosted();
    dialogs_.Answer(DialogAnswer::No());
    window_->SBDeleteClick();
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(TakePosted().empty());

    dialogs_.Answer(DialogAnswer::Yes());
    window_->SBDeleteClick();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(dialogs_.Asked().back().caption, "Warning");
    EXPECT_EQ(params_.MDataSrc.Count(), 0);
    EXPECT_TRUE(Registration().LastRegisteredServer.empty());
    std::vector<StringList> posted = TakePosted();
    EXPECT_EQ(MessageLines(posted).back(), "Rows Affected: 1");
    EXPECT_EQ(posted.back().Lines(), (std::vector<std::string>{"redsn9.txt", "redsn91.txt"}));

    // The same server registers again once the entry is gone.
    Fill("SYB1", "again");
    window_->SBAddClick();
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(DataSourceWindowTest, ExportAndImportPasswords) {
    for (const std::string& row : {"\"S1\",\"d1\",\"sa\",\"" + Scrambled("old1") + "\"",
                                   "\"S2\",\"d2\",\"sa\",\"" + Scrambled("old2") + "\""})
        Kvo({"insert into kvo_dsns values(" + row +
             ",\"DEV\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"15\",\"h\",\"1\")"});
    window_->RefreshDataSourceList();
    EXPECT_TRUE(window_->SBPDown->isEnabled());
    window_->SBPDownClick();
    const std::string expected = "server~dsn~user~pass~\r\nS1~d1~sa~old1\r\nS2~d2~sa~old2\r\n";
    EXPECT_EQ(ReadFile("SYBASE.pwd9"), expected);
    EXPECT_EQ(ReadFile("SYBASETemp.pwd9"), expected);
    struct stat st {};
    ASSERT_EQ(stat(Path("SYBASE.pwd9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(window_->SBPUp->isEnabled());
    EXPECT_FALSE(window_->SBPDown->isEnabled());

    // A short line would store an empty password: refused, both files stay.
    WriteFile("SYBASE.pwd9", "server~dsn~user~pass~\r\nS1~d1~sa~\r\nS2~d2~sa~old2\r\n");
    dialogs_.Answer(DialogAnswer::Yes());
    window_->SBPUpClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Invalid reocrd S1~d1~sa");
    EXPECT_TRUE(fs::exists(Path("SYBASE.pwd9")));

    WriteFile("SYBASE.pwd9", "server~dsn~user~pass~\r\nS1~d1~sa~old1\r\nS2~d2~sa~new2\r\n");
    dialogs_.Answer(DialogAnswer::Yes());
    window_->SBPUpClick();
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(UnscramblePassword(RowFields(rows[0])[3], kDefaultPwdAlphabet), "old1");
    EXPECT_EQ(UnscramblePassword(RowFields(rows[1])[3], kDefaultPwdAlphabet), "new2");
    EXPECT_FALSE(fs::exists(Path("SYBASE.pwd9")));
    EXPECT_FALSE(fs::exists(Path("SYBASETemp.pwd9")));
    EXPECT_TRUE(window_->SBPDown->isEnabled());
    std::vector<std::string> messages = MessageLines(TakePosted());
    EXPECT_NE(messages.back().find(": Rows Affected: 1"), std::string::npos);
}

// The edited file holds the typed passwords: an import that could not store every changed row keeps
// both files and names the rows, so they can be mended and imported again.
TEST_F(DataSourceWindowTest, AnImportWithAFailedRowKeepsBothFilesAndNamesTheRows) {
    for (const std::string& row : {"\"S1\",\"d1\",\"sa\",\"" + Scrambled("old1") + "\"",
                                   "\"S2\",\"d2\",\"sa\",\"" + Scrambled("old2") + "\"",
                                   "\"S3\",\"d3\",\"sa\",\"" + Scrambled("old3") + "\""})
        Kvo({"insert into kvo_dsns values(" + row +
             ",\"DEV\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"15\",\"h\",\"1\")"});
    window_->RefreshDataSourceList();
    window_->SBPDownClick();
    const std::string exported = ReadFile("SYBASETemp.pwd9");
    auto passwords = [&] {
        std::vector<std::string> clear;
        for (const std::string& row : Rows())
            clear.push_back(UnscramblePassword(RowFields(row)[3], kDefaultPwdAlphabet));
        return clear;
    };
    auto import = [&](const std::string& edited) {
        WriteFile("SYBASE.pwd9", edited);
        TakePosted();
        dialogs_.Answer(DialogAnswer::Yes());
        window_->SBPUpClick();
        return MessageLines(TakePosted());
    };
    auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };

    // d2's server was changed by mistake: its update matches no entry.
    const std::string wrongServer =
        "server~dsn~user~pass~\r\nS1~d1~sa~new1\r\nS9~d2~sa~new2\r\nS3~d3~sa~old3\r\n";
    std::vector<std::string> messages = import(wrongServer);
    EXPECT_EQ(passwords(), (std::vector<std::string>{"new1", "old2", "old3"}));
    EXPECT_EQ(ReadFile("SYBASE.pwd9"), wrongServer);
    EXPECT_EQ(ReadFile("SYBASETemp.pwd9"), exported);
    EXPECT_TRUE(window_->SBPUp->isEnabled());
    EXPECT_FALSE(window_->SBPDown->isEnabled());
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(has(messages, "No registered entry matches S9~d2~sa"));
    EXPECT_NE(messages.back().find(
                  "Passwords not imported for S9~d2~sa; SYBASE.pwd9 and SYBASETemp.pwd9 are kept"),
              std::string::npos)
        << messages.back();
    EXPECT_EQ(messages.back().rfind("Error: ", 0), 0u);
    EXPECT_FALSE(has(messages, "new2"));

    // The engine refuses every update: both changed rows are named, nothing is lost.
    Kvo({"drop table kvo_dsns"});
    const std::string twoChanged =
        "server~dsn~user~pass~\r\nS1~d1~sa~new1\r\nS2~d2~sa~new2\r\nS3~d3~sa~new3\r\n";
    messages = import(twoChanged);
    EXPECT_EQ(ReadFile("SYBASE.pwd9"), twoChanged);
    EXPECT_TRUE(fs::exists(Path("SYBASETemp.pwd9")));
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(has(messages, "Error: table not found kvo_dsns"));
    EXPECT_NE(messages.back().find("Passwords not imported for S1~d1~sa, S2~d2~sa, S3~d3~sa;"),
              std::string::npos)
        << messages.back();

    // Mended, the import stores the rest and removes both files.
    ASSERT_EQ(Kvo(KvoDsnsCreateLines()), std::vector<std::string>{"Rows Affected: 1"});
    for (const std::string& row : {"\"S1\",\"d1\",\"sa\",\"" + Scrambled("new1") + "\"",
                                   "\"S2\",\"d2\",\"sa\",\"" + Scrambled("old2") + "\"",
                                   "\"S3\",\"d3\",\"sa\",\"" + Scrambled("old3") + "\""})
        Kvo({"insert into kvo_dsns values(" + row +
             ",\"DEV\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"15\",\"h\",\"1\")"});
    messages = import(twoChanged);
    EXPECT_EQ(passwords(), (std::vector<std::string>{"new1", "new2", "new3"}));
    EXPECT_FALSE(fs::exists(Path("SYBASE.pwd9")));
    EXPECT_FALSE(fs::exists(Path("SYBASETemp.pwd9")));
    EXPECT_TRUE(window_->SBPDown->isEnabled());
    EXPECT_FALSE(has(messages, "Error"));
}

TEST_F(DataSourceWindowTest, ReplicationServerThroughIsql) {
    standin_->SetScenario(
        "[isql]\nmatch admin version\npassword secret\nresult Version\n"
        "row Replication Server/15.7.1/EBF 25405 SP206/Linux AMD64/1/OPT64\n");
    window_->RBRepSybase->setChecked(true);
    Fill("REP1", "rep1");
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Connection Successful...");
    std::vector<clientstandin::LogRecord> log = standin_->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].args, (std::vector<std::string>{"-s~", "-w8000", "-Usa", "-SREP1", "-X",
                                                     "-ikvodts9.sql", "-okvodts9.sql.out"}));
    EXPECT_EQ(log[0].passwordFrom, "stdin");
    EXPECT_EQ(log[0].File("kvodts9.sql"), (std::vector<std::string>{"admin version", "go"}));
    for (const char* f : {"kvodts9.sql", "kvodts9.sql.out", "kvodts9.sql.done"})
        EXPECT_FALSE(fs::exists(Path(f)));

    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(RowFields(Rows()[0])[9], "15.7.1");
    EXPECT_EQ(RowFields(Rows()[0])[8], "REPSYBASE");

    // A refused login is the client's error text.
    window_->EPassword->setText("wrong");
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back().rfind("Error: ", 0), 0u);
    EXPECT_NE(dialogs_.Messages().back().find("Msg 4002"), std::string::npos) << dialogs_.Messages().back();

    // A client that cannot start is a failure, never a success.
    data_.IsqlSlot = Path("nosuch/isql");
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back().rfind("Error: Unable to Execute: ", 0), 0u)
        << dialogs_.Messages().back();
}

TEST_F(DataSourceWindowTest, ConnectionTestReportsTheDriverMessageWithThePasswordMasked) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    window_->CBSrvr->setEditText("SYB1");
    window_->CBSrvrChange();
    window_->EPassword->setText("wrong");
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Error: Login failed.\r\n");

    window_->EPassword->setText("secret");
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Connection Successful...");

    data_.SwitchArgSlot = "-d";
    const size_t boxes = dialogs_.Messages().size();
    TakePosted();
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().size(), boxes);
    // The test's wait serves the relay timer, which may have sent the first line on already.
    std::vector<std::string> lines = MessageLines(TakePosted());
    for (const std::string& l : window_->REMsg.Lines()) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(": DSN Connection String :Driver={Adaptive Server "
                            "Enterprise};TDS_Version=5.0;EncryptPassword=2;"),
              std::string::npos);
    EXPECT_EQ(lines[0].find("secret"), std::string::npos);
    EXPECT_EQ(lines[1].rfind("Info:", 0), 0u);
    EXPECT_NE(lines[1].find(": DSN Test Result :Connection Successful..."), std::string::npos);

    // A driver that echoes the connection string in its refusal: the box masks the password.
    data_.SwitchArgSlot.clear();
    stub_->WriteScript(
        "connect\n  refuse PWD=wrong\n"
        "  error 28000 4002 [stub]Login failed for Uid=sa;Pwd=wrong;Server=HOST1\nend\n");
    window_->EPassword->setText("wrong");
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Error: Login failed for Uid=sa;Pwd=********;Server=HOST1\r\n");
}

TEST_F(DataSourceWindowTest, HelpRequestAndMessageRelay) {
    window_->SBHelpClick();
    window_->SBHelpClick();
    EXPECT_EQ(ReadFile("help9.txt"), "Misc\r\nDatasource\r\n");
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowHelp");
    std::filesystem::remove(Path("help9.txt"));
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_->ELogin, Qt::Key_F1);
    EXPECT_EQ(ReadFile("help9.txt"), "Misc\r\nDatasource\r\n");
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowHelp");

    TakePosted();
    window_->Timer1Timer();
    EXPECT_TRUE(TakePosted().empty());
    window_->REMsg = StringList{"Error:one", "Info:two", "three"};
    window_->Timer1Timer();
    std::vector<StringList> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Lines(), (std::vector<std::string>{"mesg9", "Error:one", "Info:two", "three"}));
    EXPECT_EQ(window_->REMsg.Count(), 0);
}

TEST_F(DataSourceWindowTest, OpensOnTheSessionsKindAndFollowsTheExportFile) {
    WriteFile("ORACLE.pwd9", "server~dsn~user~pass~\r\n");
    data_.ServerTypeSlot = "ORA92";
    TFDataSource window("DataSource2");
    window.FormShow();
    EXPECT_TRUE(window.RBOracle->isChecked());
    EXPECT_FALSE(window.CheckBox3->isHidden());
    EXPECT_EQ(window.CheckBox3->text().toStdString(), "as sysdba");
    EXPECT_TRUE(window.SBPUp->isEnabled());
    EXPECT_FALSE(window.SBPDown->isEnabled());
    window.CheckBox3->setChecked(true);
    window.RBSqlServer->setChecked(true);
    EXPECT_EQ(window.CheckBox3->text().toStdString(), "trusted connection");
    EXPECT_TRUE(window.CheckBox3->isChecked());
    EXPECT_FALSE(window.SBPUp->isEnabled());
    // An empty table: titles and one blank row.
    EXPECT_EQ(window.SG1->Grid().RowCount(), 2);
    EXPECT_EQ(window.CBSrvr->count(), 0);
}

TEST_F(DataSourceWindowTest, DropDownOffersTheClientConfigurationsServers) {
    window_->CBSrvrDropDown();
    const std::vector<std::string> items = BoxItems(window_->CBSrvr);
    EXPECT_EQ(items, (std::vector<std::string>{"NOQUERY", "SYB1", "SYB2"}));

    // A server without registered names prepares a new registration.
    window_->CBSrvr->setEditText("SYB2");
    window_->CBSrvrChange();
    EXPECT_EQ(window_->CBDsn->currentText().toStdString(), "SYB2");
    EXPECT_TRUE(window_->SBAdd->isEnabled());
    EXPECT_FALSE(window_->SBTest->isEnabled());
    EXPECT_EQ(window_->RegisterServers, items);
}

TEST_F(DataSourceWindowTest, CancelEndsAHangingClient) {
    standin_->SetScenario("[isql]\nhang\n");
    window_->RBRepSybase->setChecked(true);
    Fill("REP1", "rep1");
    // Cancel is pressed while the client runs; the runner keeps the event loop going meanwhile.
    QTimer::singleShot(200, window_.get(), [this] { window_->SBCancelClick(); });
    window_->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back().rfind("Error: Unable to Execute: ", 0), 0u)
        << dialogs_.Messages().back();
    EXPECT_EQ(Registration().ClientStatus, "DONE");
    EXPECT_FALSE(window_->Running());
    for (const char* f : {"kvodts9.sql", "kvodts9.sql.out"}) EXPECT_FALSE(fs::exists(Path(f)));
}

// The ODBC connection test against a server that ignores the cancel: Cancel ends it, a second Test
// meanwhile starts nothing, and a close stops it and closes the window without a box.
TEST_F(DataSourceWindowTest, CancelOrCloseEndsAConnectionTestTheServerNeverAnswers) {
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    const std::string gate = Path("gate");
    stub_->WriteScript(std::string("match exact ") + versionstatements::kAse + "\n  hold " + gate +
                       "\n  columns VARCHAR(255)\n  row x\nend\n");
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "cancel");
        fs::remove(gate);
        stub_->ClearLog();
        dialogs_.Reset();
        window_->CBSrvr->setEditText("SYB1");
        window_->CBSrvrChange();
        int connects = 0;
        QTimer::singleShot(200, window_.get(), [this] { window_->SBTestClick(); });  // a second request
        QTimer::singleShot(400, window_.get(), [this, close] {
            if (!close) return window_->SBCancelClick();
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(window_->close());
        });
        {
            // A test that waited for the server would wait for this gate.
            Rescue rescue([&] { std::ofstream(gate).put('x'); });
            window_->SBTestClick();
            EXPECT_TRUE(rescue.Done()) << "the test waited for the server";
        }
        for (const odbcstub::LogEntry& e : stub_->Log()) connects += e.kind == "CONNECT";
        EXPECT_EQ(connects, 1);
        EXPECT_FALSE(window_->Running());
        if (close) {
            ASSERT_EQ(dialogs_.Asked().size(), 1u);
            EXPECT_EQ(dialogs_.Asked()[0].text,
                      "The connection test is still running.\nStop it and close the window?");
            QApplication::processEvents();
            EXPECT_FALSE(window_->ClosePending());
        } else {
            EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Error: Cancelled\r\n"});
        }
        std::ofstream(gate).put('x');
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
    }
}

// A server that takes the connection and never answers the login, reached through the real driver
// with a login time-out no run reaches: Cancel or a close during Test, Register or Register All ends
// the login at once, its socket closed, says so (a close without a box) and stores nothing; a second
// Test meanwhile starts nothing, and Register All asks no later server.
TEST_F(DataSourceWindowTest, CancelOrCloseEndsALoginTheServerNeverAnswers) {
    const std::string driver = FreeTdsDriverLibrary();
    if (driver.empty()) GTEST_SKIP() << "FreeTDS's ODBC driver is not installed";
    enum class Run { Test, Register, RegisterAll };
    struct Case {
        Run run;
        bool close;
        const char* name;
    } cases[] = {
        {Run::Test, false, "Test, Cancel"},
        {Run::Test, true, "Test, close"},
        {Run::Register, false, "Register, Cancel"},
        {Run::Register, true, "Register, close"},
        {Run::RegisterAll, false, "Register All, Cancel"},
    };
    data_.AseDriverSlot = driver;
    data_.LoginTimeout = 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener server(RecordingListener::Mode::Silent);
        ASSERT_GT(server.Port(), 0);
        const std::string at = "QUERY=TCP,127.0.0.1," + std::to_string(server.Port()) + "\r\n";
        WriteFile("sql.ini", "[SILENT1]\r\n" + at + "[SILENT2]\r\n" + at);
        // Test is for a registered entry.
        if (c.run == Run::Test)
            Kvo({"insert into kvo_dsns values(\"SILENT1\",\"tested\",\"sa\",\"" + Scrambled("secret") +
                 "\",\"DEV\",\"N\",\"N\",\"NN\",\"SYBASE\",\"15.7\",\"127.0.0.1\",\"" +
                 std::to_string(server.Port()) + "\")"});
        const std::vector<std::string> before = Rows();
        window_ = std::make_unique<TFDataSource>("DataSource1");
        window_->FormShow();
        Registration().ListedDrivers.push_back(driver);
        dialogs_.Reset();
        if (c.run == Run::Test) {
            window_->CBSrvr->setEditText("SILENT1");
            window_->CBSrvrChange();
            ASSERT_EQ(window_->CBDsn->currentText().toStdString(), "tested");
        } else if (c.run == Run::RegisterAll) {
            window_->CBSrvrDropDown();
            window_->CBSrvr->setEditText("SILENT1");
            window_->CBSrvrChange();
            window_->CBoxRegAll->setChecked(true);
            window_->CBoxRegAllClick();
            window_->ELogin->setText("sa");
            window_->EPassword->setText("secret");
        } else {
            Fill("SILENT1", "silent1");
        }
        // Once the login has reached the server: a second Test, then the stop.
        bool stopped = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (stopped || server.Received().empty() || server.Received().front().empty()) return;
            stopped = true;
            window_->SBTestClick();
            if (!c.close) return window_->SBCancelClick();
            dialogs_.Answer(DialogAnswer::Yes());
            EXPECT_FALSE(window_->close());
        });
        poll.start(10);
        {
            // A window that waited for the login would wait for the server to hang up.
            Rescue rescue([&] { server.HangUp(); });
            if (c.run == Run::Test) {
                window_->SBTestClick();
            } else {
                window_->SBAddClick();
            }
            EXPECT_TRUE(rescue.Done()) << "the window waited for the login";
        }
        poll.stop();
        EXPECT_TRUE(stopped);
        const bool closed = WaitFor([&] { return server.ClosedByClient() == 1; }, std::chrono::seconds(60));
        if (!closed) server.HangUp();
        EXPECT_TRUE(closed) << "the login's socket stayed open";
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(60)));
        EXPECT_EQ(server.Received().size(), 1u);
        EXPECT_FALSE(window_->Running());
        EXPECT_EQ(Rows(), before);
        for (const char* dsn : {"silent1", "SILENT1", "SILENT2"})
            EXPECT_FALSE(DataSourceListed(params_.MDataSrc, dsn)) << dsn;
        if (c.close) {
            ASSERT_EQ(dialogs_.Asked().size(), 1u);
            EXPECT_EQ(dialogs_.Asked()[0].text,
                      "The connection test is still running.\nStop it and close the window?");
            QApplication::processEvents();
            EXPECT_FALSE(window_->ClosePending());
            // The question, and no box after it.
            EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{dialogs_.Asked()[0].text});
        } else {
            EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Error: Cancelled\r\n"});
        }
        Kvo({"delete from kvo_dsns where server = \"SILENT1\""});
    }
}

TEST_F(DataSourceWindowTest, SqlServerDropDownAddsTheLocalInstanceToSqlMsOnce) {
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS", true).ok());
    ASSERT_TRUE(registry.WriteString("SRV1", "DBMSSOCN,srv1,1433").ok());
    ASSERT_TRUE(
        registry.OpenKey("SOFTWARE\\MICROSOFT\\Microsoft SQL SERVER\\instance names\\sql", true).ok());
    ASSERT_TRUE(registry.WriteString("MSSQLSERVER", "MSSQL.1").ok());
    ASSERT_TRUE(registry
                    .OpenKey("SOFTWARE\\MICROSOFT\\Microsoft SQL SERVER\\MSSQLSERVER\\MSSQLServer\\"
                             "SuperSocketNetLib\\Tcp",
                             true)
                    .ok());
    ASSERT_TRUE(registry.WriteString("TcpPort", "1433").ok());
    WriteFile("sql.ms", "#[Server]\r\n#QUERY=TCP,HOST,PORT\r\n[MS1]\r\nQUERY=TCP,mshost,1433\r\n");
    setenv("COMPUTERNAME", "BOX", 1);
    window_->RBSqlServer->setChecked(true);
    window_->CBSrvrDropDown();
    window_->CBSrvrDropDown();
    unsetenv("COMPUTERNAME");
    EXPECT_EQ(BoxItems(window_->CBSrvr), (std::vector<std::string>{"MS1", "MSSQLSERVER", "SRV1"}));
    EXPECT_EQ(ReadFile("sql.ms"),
              "#[Server]\r\n#QUERY=TCP,HOST,PORT\r\n[MS1]\r\nQUERY=TCP,mshost,1433\r\n"
              "[MSSQLSERVER]\r\nQUERY=TCP,BOX,1433\r\n");
}

TEST_F(DataSourceWindowTest, DebugCopiesOfStatementsArePrivate) {
    data_.SwitchArgSlot = "-d";
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 1u);
    struct stat st {};
    ASSERT_EQ(stat(Path("xx9.sql").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile("xx9.sql").find("insert into kvo_dsns values(\"SYB1\","), std::string::npos);

    // Edit's copy holds the new scrambled password: private too.
    window_->CBSrvr->setEditText("SYB1");
    window_->CBSrvrChange();
    window_->EPassword->setText("other");
    window_->SBEditClick();
    ASSERT_EQ(stat(Path("xx.sql").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile("xx.sql").rfind("update kvo_dsns \r\nset pass=", 0), 0u) << ReadFile("xx.sql");
}

// Two servers registered in one run: each answers the version query from its own block of the stub's
// script (the connection string names the host), and each row keeps its own server's version.
TEST_F(DataSourceWindowTest, RegisterAllWithAPrefix) {
    WriteFile("sql.ini",
              "[PR1]\r\nQUERY=TCP,p1,5000\r\n[PR2]\r\nQUERY=TCP,p2,5000\r\n[QA1]\r\nQUERY=TCP,q1,5000\r\n"
              "[pr3]\r\nQUERY=TCP,p3,5000\r\n");
    stub_->WriteScript(R"(
server p1
  match exact select 'version'=convert(varchar(255),@@version)
    columns version VARCHAR(255)
    row Adaptive Server Enterprise/15.7/EBF 25127/P/x86_64/Linux
  end
end
server p2
  match exact select 'version'=convert(varchar(255),@@version)
    columns version VARCHAR(255)
    row Adaptive Server Enterprise/16.0 SP04/EBF 30399/P/x86_64/Linux
  end
end
)");
    window_->CBSrvrDropDown();
    window_->CBSrvr->setEditText("PR1");
    window_->CBSrvrChange();
    window_->CBoxRegAll->setChecked(true);
    window_->CBoxRegAllClick();
    window_->EDSNLike->setText("PR");
    window_->ELogin->setText("sa");
    window_->EPassword->setText("secret");
    window_->SBAddClick();
    std::vector<std::string> registered, versions;
    for (const std::string& row : Rows()) {
        const std::vector<std::string> f = RowFields(row);
        EXPECT_EQ(f[0], f[1]);
        EXPECT_EQ(f[2], "sa");
        registered.push_back(f[0]);
        versions.push_back(f[9]);
    }
    EXPECT_EQ(registered, (std::vector<std::string>{"PR1", "PR2"}));
    EXPECT_EQ(versions, (std::vector<std::string>{"15.7", "16.0 SP04"}));
    for (const char* host : {"P1", "P2"})
        EXPECT_EQ(stub_->StatementsOf(host), std::vector<std::string>{versionstatements::kAse}) << host;
    EXPECT_EQ(dialogs_.Messages().back(), "Multiple DataSource Register Is Complete");
}

TEST_F(DataSourceWindowTest, DoubleClickOnATitleSortsTheGrid) {
    for (const char* row : {"\"S2\",\"b\"", "\"S1\",\"c\"", "\"S3\",\"a\""})
        Kvo({std::string("insert into kvo_dsns values(") + row + ",\"sa\",\"" + Scrambled("pw") +
             "\",\"DEV\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"15\",\"h\",\"1\")"});
    window_->resize(900, 500);
    window_->show();
    QCoreApplication::processEvents();
    window_->RefreshDataSourceList();
    StringGridView* grid = window_->SG1;
    grid->Model()->Flush();
    QCoreApplication::processEvents();
    const QPoint title(grid->columnViewportPosition(2) + 5, grid->rowViewportPosition(0) + 5);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, title);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, title);
    ASSERT_TRUE(SortEnded(*window_));
    EXPECT_EQ(window_->GridState.SelectedCol, 2);
    EXPECT_EQ(window_->GridState.SelectedRow, 0);
    std::vector<std::string> dsns;
    for (int r = 1; r < grid->Grid().RowCount(); ++r) dsns.push_back(grid->Grid().Cells(2, r));
    EXPECT_EQ(dsns, (std::vector<std::string>{"a", "b", "c"}));
}

// The server lookup waits for a pause in the typing; a name typed into the data-source box before it
// ran is what Save registers, and without one the server's name is.
TEST_F(DataSourceWindowTest, ANameTypedRightAfterTheServerIsKept) {
    struct Case {
        std::string server, typedDsn, registered;
    } cases[] = {{"SYB1", "mine", "mine"}, {"SYB2", "", "SYB2"}};
    for (const Case& c : cases) {
        window_->CBSrvr->setEditText("");
        window_->CBDsn->setEditText("");
        QTest::keyClicks(window_->CBSrvr->lineEdit(), QString::fromStdString(c.server));
        if (!c.typedDsn.empty())
            QTest::keyClicks(window_->CBDsn->lineEdit(), QString::fromStdString(c.typedDsn));
        window_->ELogin->setText("sa");
        window_->EPassword->setText("secret");
        window_->SBAddClick();
        bool found = false;
        for (const std::string& row : Rows()) found = found || RowFields(row)[0] == c.server;
        ASSERT_TRUE(found) << c.server;
        for (const std::string& row : Rows()) {
            if (RowFields(row)[0] == c.server) EXPECT_EQ(RowFields(row)[1], c.registered) << c.server;
        }
    }
}

// Picking a server fills the DataSource box with its name until the user types there: the first keys
// replace that name, a name typed before the pick stays, and another pick replaces only a name a
// pick gave.
TEST_F(DataSourceWindowTest, TheDataSourceBoxKeepsWhatTheUserTyped) {
    auto pick = [this](const char* server) {
        window_->CBSrvr->setEditText(server);
        emit window_->CBSrvr->textActivated(server);
    };
    auto dsn = [this] { return window_->CBDsn->currentText().toStdString(); };
    pick("SYB1");
    EXPECT_EQ(dsn(), "SYB1");
    pick("SYB2");
    EXPECT_EQ(dsn(), "SYB2");
    QTest::keyClicks(window_->CBDsn->lineEdit(), "syb2dsn");
    EXPECT_EQ(dsn(), "syb2dsn");
    EXPECT_TRUE(window_->SBAdd->isEnabled());
    pick("SYB1");
    EXPECT_EQ(dsn(), "syb2dsn");
    // Emptied by the user: the next pick fills it again, and typing replaces that again.
    window_->CBDsn->lineEdit()->selectAll();
    QTest::keyClick(window_->CBDsn->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(dsn(), "");
    pick("SYB2");
    EXPECT_EQ(dsn(), "SYB2");
    QTest::keyClicks(window_->CBDsn->lineEdit(), "mine");
    EXPECT_EQ(dsn(), "mine");
    pick("SYB1");
    EXPECT_EQ(dsn(), "mine");
}

// A Save the server refuses leaves every field filled in and Save and Test enabled: the retry needs
// no edit of the name to be allowed.
TEST_F(DataSourceWindowTest, AFailedSaveLeavesSaveAndTestForTheRetry) {
    Fill("SYB1", "syb1dsn", "sa", "wrong");
    window_->SBAddClick();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(window_->CBDsn->currentText().toStdString(), "syb1dsn");
    EXPECT_EQ(window_->ELogin->text().toStdString(), "sa");
    EXPECT_TRUE(window_->SBAdd->isEnabled());
    EXPECT_TRUE(window_->SBTest->isEnabled());
    window_->EPassword->setText("secret");
    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(RowFields(Rows()[0])[1], "syb1dsn");
}

// "ODBC Driver is not installed" is said of a driver unixODBC does not list by that exact name, for
// every kind whose registration connects through ODBC, and never of a listed one: the stub's drivers
// state no version and still serve the registration that follows. A driver that is missing gets the
// message, and the connection test then fails as it says.
TEST_F(DataSourceWindowTest, ADriverIsMissingOnlyWhenUnixOdbcDoesNotListIt) {
    WriteFile("sql.ms", "[MS1]\r\nQUERY=TCP,mshost,1433\r\n");
    WriteFile("tnsnames.ora", "ORA1 =\n  (ADDRESS = (PROTOCOL = TCP)(HOST = dbhost)(PORT = 1521))\n");
    stub_->WriteScript(R"(
match exact select 'version'=convert(varchar(300),@@version)
  columns version VARCHAR(300)
  row Microsoft SQL Server  2000 - 8.00.760 (Intel X86)
end
)" + std::string(kScript));
    const std::vector<DriverCase> cases = DriverCases();
    auto said = [this](const std::string& text) {
        const auto& m = dialogs_.Messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    };
    for (const DriverCase& c : cases) {
        const std::string driver = *c.slot;
        // As listed; in other case (unixODBC finds its section whatever the case); not listed at all.
        // Each a data source of its own on the same server: a second login of one server is taken.
        for (const std::string& named :
             {driver, LowerCase(driver), std::string("Velmora Missing Driver")}) {
            const bool listed = named != "Velmora Missing Driver";
            *c.slot = named;
            dialogs_.Reset();
            stub_->ClearLog();
            c.button->setChecked(true);
            const std::string dsn = c.server + (named == driver ? "dsn" : listed ? "lower" : "nodriver");
            Fill(c.server, dsn);
            window_->SBAddClick();
            EXPECT_EQ(said(MissingDriverText(c.setting)), !listed) << c.server << " " << named;
            EXPECT_EQ(DataSourceListed(params_.MDataSrc, dsn), listed) << c.server << " " << named;
            EXPECT_EQ(stub_->ConnectionStrings().empty(), !listed) << c.server << " " << named;
        }
        *c.slot = driver;
    }
}

// A kind with no ODBC driver at all (a SQL Server where only the ASE driver is installed): Save and
// Test log in nowhere, nothing is stored, and the refusal names the setting. A blank driver would
// otherwise go to the first driver unixODBC lists, password and all.
TEST_F(DataSourceWindowTest, AKindWithoutItsDriverLogsInNowhereAndStoresNothing) {
    WriteFile("sql.ms", "[MS1]\r\nQUERY=TCP,mshost,1433\r\n");
    WriteFile("tnsnames.ora", "ORA1 =\n  (ADDRESS = (PROTOCOL = TCP)(HOST = dbhost)(PORT = 1521))\n");
    const std::vector<DriverCase> cases = DriverCases();
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.server);
        const std::string driver = *c.slot;
        *c.slot = "";
        c.button->setChecked(true);
        stub_->ClearLog();
        Fill(c.server, c.server + "dsn");
        window_->SBTestClick();
        EXPECT_TRUE(stub_->ConnectionStrings().empty());
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_NE(dialogs_.Messages().back().find("The setting " + std::string(c.setting)), std::string::npos)
            << dialogs_.Messages().back();
        window_->SBAddClick();
        EXPECT_TRUE(stub_->ConnectionStrings().empty());
        EXPECT_FALSE(DataSourceListed(params_.MDataSrc, c.server + "dsn"));
        *c.slot = driver;
    }
    EXPECT_TRUE(Rows().empty());
}

// Closing the window while its client runs stops the client; the window goes with the next close.
TEST_F(DataSourceWindowTest, ClosingDuringAClientRunStopsTheClientFirst) {
    standin_->SetScenario("[isql]\nhang\n");
    QMdiArea area;
    auto* window = new TFDataSource("DataSource2");
    QPointer<QMdiSubWindow> sub = area.addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    area.show();
    QCoreApplication::processEvents();
    window->RBRepSybase->setChecked(true);
    window->CBSrvr->setEditText("REP1");
    window->ELogin->setText("sa");
    window->EPassword->setText("secret");
    data_.CloseNoticeSlot.Take();
    QTimer::singleShot(200, sub, [sub] { sub->close(); });
    window->SBTestClick();
    EXPECT_EQ(dialogs_.Messages().back().rfind("Error: Unable to Execute: ", 0), 0u)
        << dialogs_.Messages().back();
    QCoreApplication::processEvents();
    ASSERT_FALSE(sub.isNull());
    EXPECT_EQ(data_.CloseNoticeSlot.Take(), "");

    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(data_.CloseNoticeSlot.Take(), "DataSource2");
}

namespace {

// kvo_dsns as a repository made before kept it: the version 10 wide, the host 30.
std::vector<std::string> OlderKvoDsns() {
    std::vector<std::string> lines = KvoDsnsCreateLines();
    for (std::string& line : lines) {
        if (line.rfind("version", 0) == 0) line = StringReplace(line, "char(30)", "char(10)", ReplaceAll);
        if (line.rfind("hostip", 0) == 0) line = StringReplace(line, "char(253)", "char(30)", ReplaceAll);
    }
    return lines;
}

}  // namespace

// A patched ASE 16 and a host by its whole DNS name register in a repository made before: the
// workbench's start widens its columns (WidenRepositoryColumns), the version text and the host are
// stored whole, and an Edit of the entry moved to another long host name refreshes its copy.
TEST_F(DataSourceWindowTest, APatchedAse16OnALongHostNameRegistersInAnOlderRepository) {
    Kvo({"drop table kvo_dsns"});
    ASSERT_EQ(Kvo(OlderKvoDsns()).back(), "Rows Affected: 1");
    ASSERT_TRUE(WidenRepositoryColumns(Path("velmora.sdb")).ok());
    const std::string host = "ase-prod-01.datacenter.example.com";
    ASSERT_EQ(host.size(), 34u);
    WriteFile("sql.ini", "[SYB1]\r\nMASTER=TCP," + host + ",5000\r\nQUERY=TCP," + host + ",5000\r\n");
    stub_->WriteScript(R"(
match exact select 'version'=convert(varchar(255),@@version)
  columns version VARCHAR(255)
  row Adaptive Server Enterprise/16.0 SP04 PL05/EBF 30399 SMP/P/x86_64/SLES 12.4/ase160sp04pl05x/3576/64-bit
end
)");
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    ASSERT_EQ(Rows().size(), 1u) << (dialogs_.Messages().empty() ? "" : dialogs_.Messages().back());
    std::vector<std::string> f = RowFields(Rows()[0]);
    EXPECT_EQ(f[9], "16.0 SP04 PL05");
    EXPECT_EQ(f[10], host);
    EXPECT_EQ(params_.MDataSrc[9], "16.0 SP04 PL05");

    const std::string moved = "ase-prod-02.datacenter.example.com";
    WriteFile("sql.ini", "[SYB1]\r\nQUERY=TCP," + moved + ",5100\r\n");
    window_->CBSrvr->setEditText("SYB1");
    window_->CBSrvrChange();
    window_->CBType->setEditText("PROD");
    window_->SBEditClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Rows Affected: 1");
    f = RowFields(Rows()[0]);
    EXPECT_EQ(f[4], "PROD");
    EXPECT_EQ(f[10], moved);
    EXPECT_EQ(f[11], "5100");
}

// A value the repository cannot hold is said before any server is asked: a host longer than its
// column in a repository that could not be widened.
TEST_F(DataSourceWindowTest, AHostWiderThanItsColumnIsRefusedBeforeTheServerIsAsked) {
    const std::string host(254, 'h');
    WriteFile("sql.ini", "[SYB1]\r\nQUERY=TCP," + host + ",5000\r\n");
    Fill("SYB1", "syb1dsn");
    window_->SBAddClick();
    EXPECT_TRUE(stub_->ConnectionStrings().empty());
    EXPECT_TRUE(Rows().empty());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("the repository keeps 253"), std::string::npos)
        << dialogs_.Messages().back();
    EXPECT_FALSE(DataSourceListed(params_.MDataSrc, "syb1dsn"));
}

// A data-source name of one's own leaves Auto Connect and trusted connection / as sysdba as the
// DBA set them: none is ticked by typing the name.
TEST_F(DataSourceWindowTest, ANewNameTicksNeitherTrustedNorSysdba) {
    for (QRadioButton* kind : {window_->RBSqlServer, window_->RBOracle}) {
        kind->setChecked(true);
        for (const bool ticked : {false, true}) {
            window_->CheckBox1->setChecked(ticked);
            window_->CheckBox3->setChecked(ticked);
            window_->CBSrvr->setEditText("SRV1");
            window_->CBDsn->setEditText(ticked ? "mine_ticked" : "mine");
            window_->CBDsnExit();
            EXPECT_EQ(window_->CheckBox3->isChecked(), ticked) << kind->text().toStdString();
            EXPECT_EQ(window_->CheckBox1->isChecked(), ticked) << kind->text().toStdString();
            EXPECT_TRUE(window_->SBAdd->isEnabled());
        }
    }
}
