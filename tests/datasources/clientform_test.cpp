#include "datasources/clientform.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <atomic>
#include <filesystem>
#include <thread>
#include <tuple>

#include "common/client/clientrunner.h"
#include "common/kvo/kvorunner.h"
#include "datasources/registration.h"
#include "tests/datasources/windowfixture.h"
#include "tests/support/loopbacklistener.h"

using datasources::RowFields;

class ClientWindowTest : public RegistryFixture {
  protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        WriteFile("sql.ini", "[SYB1]\r\nMASTER=TCP,host1,5000\r\nQUERY=TCP,host1,5000\r\n");
        WriteFile("tnsnames.ora",
                  "ORA1 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h1)(PORT = 1521))\r\n"
                  "    (CONNECT_DATA = (SERVICE_NAME = one)))\r\n"
                  "ORA2 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))\r\n"
                  "    (CONNECT_DATA = (SERVICE_NAME = two)))\r\n");
    }

    void Choose(TFClient& w, const std::string& name) {
        w.CBSrvr->setEditText(QString::fromStdString(name));
        w.CBSrvrChange();
    }
};

TEST_F(ClientWindowTest, SybaseEntryAddedFoundEditedAndDeleted) {
    data_.ServerTypeSlot = "SYB125";
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_EQ(w.LFile->text().toStdString(), "File: " + Path("sql.ini"));
    Choose(w, "SYB9");
    EXPECT_TRUE(w.SBAdd->isEnabled());
    w.EHost->setText("h1");
    w.EPort->setText("5000");
    w.SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Added...");
    const std::string added =
        "[SYB1]\r\nMASTER=TCP,host1,5000\r\nQUERY=TCP,host1,5000\r\n\r\n[SYB9]\r\n"
        "MASTER=TCP,h1,5000\r\nQUERY=TCP,h1,5000\r\n";
    EXPECT_EQ(ReadFile("sql.ini"), added);

    w.EHost->clear();
    Choose(w, "syb9");
    // The host as the entry writes it.
    EXPECT_EQ(w.EHost->text().toStdString(), "h1");
    EXPECT_EQ(w.EPort->text().toStdString(), "5000");
    EXPECT_TRUE(w.SBEdit->isEnabled());
    EXPECT_TRUE(w.SBDelete->isEnabled());

    // Edit of the first entry: its values change in place, the host keeps its case.
    Choose(w, "SYB1");
    w.EPort->setText("5001");
    const size_t before = dialogs_.Messages().size();
    w.SBEditClick();
    EXPECT_EQ(dialogs_.Messages().size(), before + 1);
    EXPECT_EQ(dialogs_.Messages().back(), "Record Modified...");
    EXPECT_EQ(ReadFile("sql.ini"),
              "[SYB1]\r\nMASTER=TCP,host1,5001\r\nQUERY=TCP,host1,5001\r\n\r\n[SYB9]\r\n"
              "MASTER=TCP,h1,5000\r\nQUERY=TCP,h1,5000\r\n");

    // Delete asks first, naming the entry and the file; No keeps it.
    Choose(w, "SYB1");
    dialogs_.Answer(DialogAnswer::No());
    w.SBDeleteClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Are you sure, Delete SYB1 from " + Path("sql.ini") + " ?");
    EXPECT_NE(ReadFile("sql.ini").find("[SYB1]"), std::string::npos);
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBDeleteClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Deleted...");
    EXPECT_EQ(ReadFile("sql.ini"), "[SYB9]\r\nMASTER=TCP,h1,5000\r\nQUERY=TCP,h1,5000\r\n");
}

// A registered data source keeps a copy of its server's address: an entry changed in ServerEntry
// refreshes the copy of every data source of that server, and the lists are read again.
TEST_F(ClientWindowTest, AnEntryChangeRefreshesTheAddressCopyOfItsDataSources) {
    for (const char* row : {"\"SYB1\",\"syb1sa\"", "\"SYB1\",\"syb1mon\"", "\"SYB2\",\"other\""})
        Kvo({std::string("insert into kvo_dsns values(") + row + ",\"sa\",\"" + Scrambled("pw") +
             "\",\"DEV\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"15\",\"host1\",\"5000\")"});
    data_.ServerTypeSlot = "SYB157";
    TFClient w("ServerEntry1");
    w.FormShow();
    Choose(w, "SYB1");
    w.EHost->setText("newhost");
    w.EPort->setText("5100");
    TakePosted();
    w.SBEditClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Modified...");
    std::vector<std::string> addresses;
    for (const std::string& row : Rows()) {
        const std::vector<std::string> f = RowFields(row);
        addresses.push_back(f[1] + "@" + f[10] + ":" + f[11]);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"syb1sa@newhost:5100", "syb1mon@newhost:5100", "other@host1:5000"}));
    bool notice = false;
    for (const StringList& f : TakePosted()) notice = notice || f.LineOrEmpty(0) == "redsn9.txt";
    EXPECT_TRUE(notice);
}

// The address copy goes through the repository's value writer: a host read from a client entry that
// holds a double quote would end its value and set other columns (the login, the stored password);
// it is refused and every row stays as it was. A host the engine keeps whole ("," included) is
// stored whole, and nothing else of the row changes.
TEST_F(ClientWindowTest, AnAddressCopyChangesTheAddressAndNothingElse) {
    for (const char* row : {"\"ORA1\",\"ora1app\"", "\"ORA2\",\"ora2app\""})
        Kvo({std::string("insert into kvo_dsns values(") + row + ",\"app\",\"" + Scrambled("pw") +
             "\",\"DEV\",\"Y\",\"N\",\"NN\",\"ORACLE\",\"19\",\"h1\",\"1521\")"});
    const std::vector<std::string> before = Rows();
    KvoRunOptions options;
    options.installDir = dir_;
    KvoResult answer;
    const Status refused = RunKvoSql(
        "velmora.sdb", "copy9.sql",
        AddressCopyStatement("ORA1", {"ORACLE"}, "newhost\", user = \"guest\", pass = \"150151", "1521"),
        options, answer);
    EXPECT_EQ(refused.message(),
              "The value of \"Host\" may not hold a double quote, \"~\", a line break or NUL.");
    EXPECT_EQ(Rows(), before);
    ASSERT_TRUE(RunKvoSql("velmora.sdb", "copy9.sql",
                          AddressCopyStatement("ORA1", {"ORACLE"}, "h1,h2", "1530"), options, answer)
                    .ok());
    std::vector<std::string> after = Rows();
    ASSERT_EQ(after.size(), before.size());
    const std::vector<std::string> was = RowFields(before[0]), now = RowFields(after[0]);
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < was.size(); ++i)
        EXPECT_EQ(now[i], i == 10 ? "h1,h2" : i == 11 ? "1530" : was[i]) << "column " << i;
    EXPECT_EQ(after[1], before[1]);
}

// The copy of a host by its whole DNS name (34 characters) is kept; one the repository refuses (a
// host wider than its column) is said, not passed over under "Record Modified...".
TEST_F(ClientWindowTest, ALongHostIsCopiedAndARefusedCopyIsSaid) {
    Kvo({std::string("insert into kvo_dsns values(\"SYB1\",\"syb1sa\",\"sa\",\"") + Scrambled("pw") +
         "\",\"DEV\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"15\",\"host1\",\"5000\")"});
    data_.ServerTypeSlot = "SYB157";
    TFClient w("ServerEntry1");
    w.FormShow();
    struct Case {
        std::string host;
        std::string copied;  // the row's host after the Edit
        bool said;
    } cases[] = {
        {"ase-prod-01.datacenter.example.com", "ase-prod-01.datacenter.example.com", false},
        {std::string(254, 'h'), "ase-prod-01.datacenter.example.com", true},
    };
    for (const Case& c : cases) {
        Choose(w, "SYB1");
        w.EHost->setText(QString::fromStdString(c.host));
        dialogs_.Reset();
        w.SBEditClick();
        const std::vector<std::string> said = dialogs_.Messages();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), "Record Modified...");
        EXPECT_EQ(said.size(), c.said ? 2u : 1u) << c.host.size() << ": " << said.front();
        if (c.said)
            EXPECT_NE(said.front().find("keep their old address"), std::string::npos) << said.front();
        EXPECT_EQ(RowFields(Rows()[0])[10], c.copied) << c.host.size();
    }
}

TEST_F(ClientWindowTest, OracleEntriesWithoutBlankLinesBetweenThem) {
    data_.ServerTypeSlot = "ORA92";
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_TRUE(w.RBOracle->isChecked());
    EXPECT_EQ(w.Label1->text().toStdString(), "InstanceName");
    Choose(w, "ORA1");
    EXPECT_EQ(w.LookupResult(), 3);
    EXPECT_EQ(w.EService->text().toStdString(), "one");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBDeleteClick();
    // ORA2 followed ORA1 without a blank line and stays whole.
    EXPECT_EQ(ReadFile("tnsnames.ora"),
              "ORA2 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))\r\n"
              "    (CONNECT_DATA = (SERVICE_NAME = two)))\r\n");

    Choose(w, "ORA9");
    w.EHost->setText("h9");
    w.EPort->setText("1529");
    w.EService->setText("nine");
    w.RBYes->setChecked(true);
    w.SBAddClick();
    EXPECT_NE(ReadFile("tnsnames.ora").find("\r\n         (SERVER = DEDICATED)\r\n"), std::string::npos);
    w.RBNo->setChecked(true);
    Choose(w, "ORA9");
    EXPECT_TRUE(w.RBYes->isChecked());
    EXPECT_EQ(w.EHost->text().toStdString(), "h9");
    EXPECT_EQ(w.EService->text().toStdString(), "nine");
}

// A new user has no session: the checked kind, Sybase, is the file shown and the one Save writes.
TEST_F(ClientWindowTest, NoSessionShowsTheCheckedKindAndAMissingFileIsCreatedBySave) {
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_TRUE(w.RBSybase->isChecked());
    EXPECT_EQ(w.LFile->text().toStdString(), "File: " + Path("sql.ini"));
    EXPECT_NE(w.RichEdit1->toPlainText().indexOf("[SYB1]"), -1);
    w.RBSql->setChecked(true);
    Choose(w, "MS1");
    w.EHost->setText("mshost");
    w.EPort->setText("1433");
    w.SBAddClick();
    EXPECT_EQ(ReadFile("sql.ms"), "\r\n[MS1]\r\nQUERY=TCP,mshost,1433\r\n");
}

TEST_F(ClientWindowTest, AnEntryChangeLeavesEveryOtherByteOfALatin1File) {
    // LF line ends, Latin-1 comments and a no-break space, as an old interfaces file may hold them.
    const std::string head =
        "; serveur de r\xE9"
        "f\xE9rence M\xFCller\n[SYB1]\nQUERY=TCP,host1,5000\n";
    const std::string tail =
        "\n; \xA0"
        "comment\n[SYB2]\nQUERY=TCP,host2,5000\n";
    WriteFile("sql.ini", head + tail);
    data_.ServerTypeSlot = "SYB125";
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_NE(w.RichEdit1->toPlainText().indexOf(QString::fromUtf8("r\xC3\xA9"
                                                                   "f\xC3\xA9rence M\xC3\xBCller")),
              -1);

    Choose(w, "SYB3");
    w.EHost->setText("h3");
    w.EPort->setText("5003");
    w.SBAddClick();
    EXPECT_EQ(ReadFile("sql.ini"), head + tail + "\n[SYB3]\nMASTER=TCP,h3,5003\nQUERY=TCP,h3,5003\n");

    // Deleting an entry keeps the next one's comment lines and every other byte.
    Choose(w, "SYB1");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBDeleteClick();
    EXPECT_EQ(ReadFile("sql.ini"),
              "; serveur de r\xE9"
              "f\xE9rence M\xFCller\n" +
                  tail.substr(1) + "\n[SYB3]\nMASTER=TCP,h3,5003\nQUERY=TCP,h3,5003\n");

    // A character Latin-1 cannot hold is written only when the user agrees to UTF-8.
    const std::string before = ReadFile("sql.ini");
    Choose(w, QString::fromUtf8("SYB\xE2\x82\xAC").toStdString());
    w.EHost->setText("h4");
    w.EPort->setText("5004");
    dialogs_.Answer(DialogAnswer::No());
    w.SBAddClick();
    EXPECT_EQ(ReadFile("sql.ini"), before);
}

TEST_F(ClientWindowTest, ASymlinkedSharedTnsnamesIsChangedWhereItLives) {
    namespace fs = std::filesystem;
    fs::create_directories(Path("oracle/network/admin"));
    const std::string shared = Path("oracle/network/admin/tnsnames.ora");
    fs::rename(Path("tnsnames.ora"), shared);
    ::chmod(shared.c_str(), 0664);
    fs::create_symlink(shared, Path("tnsnames.ora"));
    data_.ServerTypeSlot = "ORA92";
    TFClient w("ServerEntry1");
    w.FormShow();
    Choose(w, "ORA2");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBDeleteClick();
    EXPECT_TRUE(fs::is_symlink(Path("tnsnames.ora")));
    EXPECT_EQ(ReadFile("oracle/network/admin/tnsnames.ora"),
              "ORA1 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h1)(PORT = 1521))\r\n"
              "    (CONNECT_DATA = (SERVICE_NAME = one)))\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// An entry without a host, with "X" or with a port that is no number is refused with a message that
// names the server and the file; nothing is written, and an Edit keeps the old entry.
TEST_F(ClientWindowTest, AnEntryWithoutAnAddressIsRefusedAndLosesNothing) {
    const std::string before = ReadFile("sql.ini");
    struct Case {
        const char* host;
        const char* port;
    } cases[] = {{"", "5000"}, {"X", "X"}, {"h1", "X"}, {"h1", "50a"}, {"h1", ""}};
    TFClient w("ServerEntry1");
    w.FormShow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + "/" + c.port);
        Choose(w, "SYB9");
        w.EHost->setText(c.host);
        w.EPort->setText(c.port);
        w.SBAddClick();
        ASSERT_FALSE(dialogs_.Messages().empty());
        EXPECT_NE(dialogs_.Messages().back().find("SYB9"), std::string::npos) << dialogs_.Messages().back();
        EXPECT_NE(dialogs_.Messages().back().find(Path("sql.ini")), std::string::npos);
        EXPECT_EQ(ReadFile("sql.ini"), before);
        Choose(w, "SYB1");
        w.EHost->setText(c.host);
        w.EPort->setText(c.port);
        w.SBEditClick();
        EXPECT_EQ(ReadFile("sql.ini"), before);
    }
    // No file named for the kind: Save says so instead of writing to an empty path.
    data_.SqlIniSlot.clear();
    w.FormShow();
    Choose(w, "SYB9");
    w.EHost->setText("h1");
    w.EPort->setText("5000");
    w.SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), NoEntryFileText(ClientFileKind::SqlIni));
}

// The message for a kind without its file names the line of velmora.env and what to write there.
TEST(NoEntryFile, TheMessageNamesTheLineAndWhatToWrite) {
    const std::tuple<ClientFileKind, const char*, const char*> cases[] = {
        {ClientFileKind::SqlIni, "line 1 of velmora.env", "interfaces"},
        {ClientFileKind::TnsNames, "line 3 of velmora.env", "tnsnames.ora"},
        {ClientFileKind::SqlMs, "line 5 of velmora.env", "sql.ms"},
    };
    for (const auto& [kind, line, what] : cases) {
        const std::string text = NoEntryFileText(kind);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Write there the full path of ")), std::string::npos) << text;
        EXPECT_NE(text.find(what), std::string::npos) << text;
    }
}

// A No to overwriting a file changed since the window read it: nothing is written, that is said,
// the pane shows the file as it is now, and the typed entry stays in the boxes to be added again.
TEST_F(ClientWindowTest, ANoToOverwritingShowsTheFileAsItIsNowAndKeepsTheEntry) {
    data_.ServerTypeSlot = "SYB125";
    TFClient w("ServerEntry1");
    w.FormShow();
    const std::string now = "[SYB1]\r\nMASTER=TCP,host1,5000\r\nQUERY=TCP,host1,5000\r\n\r\n[SYB7]\r\n"
                            "MASTER=TCP,other,6000\r\nQUERY=TCP,other,6000\r\n";
    WriteFile("sql.ini", now);
    Choose(w, "SYB9");
    w.EHost->setText("h9");
    w.EPort->setText("5009");
    dialogs_.Answer(DialogAnswer::No());
    w.SBAddClick();
    EXPECT_EQ(ReadFile("sql.ini"), now);
    EXPECT_EQ(dialogs_.Messages().back().rfind("Not saved: " + Path("sql.ini") + " was changed", 0), 0u)
        << dialogs_.Messages().back();
    EXPECT_NE(w.RichEdit1->toPlainText().toStdString().find("[SYB7]"), std::string::npos);
    EXPECT_EQ(w.CBSrvr->currentText().toStdString(), "SYB9");
    EXPECT_EQ(w.EHost->text().toStdString(), "h9");
    EXPECT_EQ(w.EPort->text().toStdString(), "5009");
    // Added again, over the file as it is now: both entries are kept.
    w.SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Added...");
    EXPECT_NE(ReadFile("sql.ini").find("[SYB7]"), std::string::npos);
    EXPECT_NE(ReadFile("sql.ini").find("[SYB9]"), std::string::npos);
}

// A file that cannot be written (here a folder has taken its name since it was read): Add, Edit and
// Delete each report the one failure, and the pane keeps showing what the file holds.
TEST_F(ClientWindowTest, AChangeTheFileDoesNotTakeLeavesThePaneAsTheFileIs) {
    const std::string before = ReadFile("sql.ini");
    for (const char* action : {"add", "edit", "delete"}) {
        SCOPED_TRACE(action);
        std::filesystem::remove_all(Path("sql.ini"));
        WriteFile("sql.ini", before);
        TFClient w("ServerEntry1");
        w.FormShow();
        const QString pane = w.RichEdit1->toPlainText();
        std::filesystem::remove(Path("sql.ini"));
        std::filesystem::create_directory(Path("sql.ini"));
        const std::string act = action;
        Choose(w, act == "add" ? "SYB9" : "SYB1");
        w.EHost->setText("h2");
        w.EPort->setText("5002");
        const size_t shown = dialogs_.Messages().size();
        if (act == "add") w.SBAddClick();
        if (act == "edit") w.SBEditClick();
        if (act == "delete") {
            dialogs_.Answer(DialogAnswer::Yes());
            w.SBDeleteClick();
        }
        // Delete asks first: its question, then the one failure.
        ASSERT_EQ(dialogs_.Messages().size(), shown + (act == "delete" ? 2 : 1));
        EXPECT_NE(dialogs_.Messages().back().find("not a regular file"), std::string::npos)
            << dialogs_.Messages().back();
        EXPECT_EQ(w.RichEdit1->toPlainText(), pane);
    }
}


// A server entered here is found by FreeTDS's own fisql, the client the workbench runs where no
// vendor isql is installed: it connects to the entered address.
TEST_F(ClientWindowTest, FreeTdsClientsFindTheServersEnteredHere) {
    const std::string fisql = "/usr/bin/fisql";
    if (access(fisql.c_str(), X_OK) != 0) GTEST_SKIP() << "FreeTDS's fisql is not installed";
    LoopbackListener server;
    ASSERT_GT(server.Port(), 0);
    data_.ServerTypeSlot = "SYB157";
    TFClient w("ServerEntry1");
    w.FormShow();
    Choose(w, "SYBLOOP");
    w.EHost->setText("127.0.0.1");
    w.EPort->setText(QString::number(server.Port()));
    w.SBAddClick();
    ASSERT_EQ(dialogs_.Messages().back(), "Record Added...");

    ClientScriptRequest request;
    request.login.kind = ClientKind::Sybase;
    request.login.program = fisql;
    request.login.login = "sa";
    request.login.password = "pw";
    request.login.server = "SYBLOOP";
    request.statements = {"select 1"};
    request.scriptFile = "SQL19.sql";
    request.outputFile = "SQL19.sql.out";
    ClientRunOptions options;
    options.workDir = dir_;
    options.timeout = std::chrono::seconds(60);
    const ClientRunResult run = RunClientScript(request, options);
    std::string said = run.status.message();
    for (const std::string& l : run.errorLines) said += "\n" + l;
    EXPECT_TRUE(server.Accepted()) << said;
    SetFreeTdsConfigFile("");
}

// Entries typed into the pane and not saved: the close box, Cancel and a kind button (which reloads
// the pane) ask first. Cancel keeps the window, the pane and the kind; No drops the entries; Yes
// writes them to the file the pane shows, then goes on.
TEST_F(ClientWindowTest, TypedEntriesAreNotDroppedWithoutAQuestion) {
    const std::string original = ReadFile("sql.ini");
    const std::string typed = "\r\n[SYBTYPED]\r\nQUERY=TCP,typedhost,4100\r\n";
    enum class Path { CloseBox, CancelButton, KindButton };
    struct Case {
        Path path;
        DialogAnswer answer;
        bool goesOn;     // closed, or the other file shown
        bool fileSaved;  // sql.ini holds the typed entry
    } cases[] = {
        {Path::CloseBox, DialogAnswer::Cancel(), false, false},
        {Path::CloseBox, DialogAnswer::No(), true, false},
        {Path::CloseBox, DialogAnswer::Yes(), true, true},
        {Path::CancelButton, DialogAnswer::Cancel(), false, false},
        {Path::CancelButton, DialogAnswer::No(), true, false},
        {Path::CancelButton, DialogAnswer::Yes(), true, true},
        {Path::KindButton, DialogAnswer::Cancel(), false, false},
        {Path::KindButton, DialogAnswer::No(), true, false},
        {Path::KindButton, DialogAnswer::Yes(), true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        WriteFile("sql.ini", original);
        dialogs_.Reset();
        TFClient w("ServerEntry1");
        w.show();
        w.FormShow();
        ASSERT_TRUE(w.RBSybase->isChecked());
        w.RichEdit1->moveCursor(QTextCursor::End);
        w.RichEdit1->insertPlainText("\n[SYBTYPED]\nQUERY=TCP,typedhost,4100\n");
        dialogs_.Answer(c.answer);
        if (c.path == Path::CloseBox) w.close();
        if (c.path == Path::CancelButton) w.SBCancel->click();
        if (c.path == Path::KindButton) w.RBOracle->click();
        EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Save Changes?"});
        if (c.path == Path::KindButton) {
            EXPECT_EQ(w.RBOracle->isChecked(), c.goesOn);
            EXPECT_EQ(w.RBSybase->isChecked(), !c.goesOn);
            EXPECT_EQ(w.RichEdit1->toPlainText().contains("ORA1 ="), c.goesOn);
        } else {
            EXPECT_EQ(w.isVisible(), !c.goesOn);
        }
        if (!c.goesOn) EXPECT_TRUE(w.RichEdit1->toPlainText().contains("SYBTYPED"));
        EXPECT_EQ(ReadFile("sql.ini"), c.fileSaved ? original + typed : original);
        // Once saved, nothing more is asked.
        if (c.fileSaved) {
            w.show();
            w.close();
            EXPECT_EQ(dialogs_.Messages().size(), 1u);
        }
        EXPECT_TRUE(dialogs_.Problems().empty()) << dialogs_.Problems().front();
    }
}
