#include "installer/wizard.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <set>

#include "platform/process/workers.h"
#include "platform/registry/installdir.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/installer/sourcefixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

QApplication* EnsureQtApp() {
    static int argc = 1;
    static char name[] = "installer_wizard_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    // unixODBC takes its folder from the first use in the process.
    odbcstub::OdbcIniFolder();
    return qApp;
}

TEST(Backdrop, BandsFollowTheHeight) {
    const struct {
        int height, band, top, bottom;
    } cases[] = {
        {100, 0, 0, 0},       {100, 1, 0, 0}, {100, 2, 0, 1}, {100, 255, 99, 100},  {256, 0, 0, 1},
        {256, 255, 255, 256}, {600, 0, 0, 2}, {600, 3, 7, 9}, {600, 255, 597, 600},
    };
    for (const auto& c : cases) {
        const BandRows rows = BackdropBand(c.height, c.band);
        EXPECT_EQ(rows.top, c.top) << c.height << " " << c.band;
        EXPECT_EQ(rows.bottom, c.bottom) << c.height << " " << c.band;
    }
    int painted = 0;
    for (int i = 0; i < 256; ++i) painted += BackdropBand(100, i).bottom > BackdropBand(100, i).top;
    EXPECT_EQ(painted, 100);
}

ProductTable OfType(const std::string& installType) {
    ProductTable product;
    product.installType = installType;
    return product;
}

class Wizard : public InstallSource {
  protected:
    explicit Wizard(const std::string& installType = "General")
        : app_(EnsureQtApp()), scoped_(&dialogs_), setup_(OfType(installType), tmp_ / "src") {
        setup_.exitHook = [this] { ++exits_; };
        setup_.Timer1Timer();
        wizard_ = setup_.FInstall;
    }
    template <class T>
    T* Find(const char* name) {
        T* w = wizard_->findChild<T*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    QString NextCaption() { return Find<QPushButton>("BBNext")->text(); }
    void GoToAgreement(const std::string& dir) {
        Find<QLineEdit>("ECompany")->setText("Quelfin ^ \"Ltd\"");
        wizard_->BBNextClick();
        Find<QLineEdit>("EDir")->setText(QString::fromStdString(dir));
        wizard_->BBNextClick();
    }

    QApplication* app_;
    ScriptedDialogs dialogs_;
    ScopedAppDialogs scoped_;
    TFSetup setup_;
    TFInstall* wizard_ = nullptr;
    int exits_ = 0;
};

TEST_F(Wizard, GeneralInstallWalksEveryPageAndFinishes) {
    ASSERT_TRUE(wizard_);
    EXPECT_EQ(setup_.findChild<QLabel*>("Label1")->text(), QString(24, ' ') + "Database Management Tool  ");
    setup_.Timer1Timer();
    EXPECT_EQ(setup_.FInstall, wizard_);
    EXPECT_EQ(wizard_->WizardPage(), 0);
    wizard_->BBNextClick();
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Enter Company Name"});
    EXPECT_EQ(wizard_->WizardPage(), 0);

    GoToAgreement(tmp_ / "home/velmora");
    EXPECT_EQ(wizard_->WizardPage(), 2);
    EXPECT_EQ(NextCaption(), "Agree");
    EXPECT_EQ(Find<QPlainTextEdit>("RichEdit1")->toPlainText(), "Terms\nline \"^\" two\n");
    wizard_->BBBackClick();
    EXPECT_EQ(NextCaption(), "&Continue");
    wizard_->BBNextClick();
    EXPECT_EQ(NextCaption(), "Agree");

    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 4);
    EXPECT_EQ(NextCaption(), "&Finish");
    EXPECT_EQ(Find<QLabel>("Panel1")->text(), " Installation Complete, Press Finish ");
    EXPECT_FALSE(Find<QPushButton>("BBCancel")->isEnabled());
    EXPECT_EQ(ReadInstallDirectory(), tmp_ / "home/velmora");
    EXPECT_EQ(dialogs_.Messages().size(), 1u);

    // Installed: Back is off, and the pages are not walked again.
    EXPECT_FALSE(Find<QPushButton>("BBBack")->isEnabled());
    wizard_->BBBackClick();
    EXPECT_EQ(wizard_->WizardPage(), 4);
    EXPECT_EQ(NextCaption(), "&Finish");

    wizard_->BBNextClick();
    EXPECT_EQ(exits_, 1);
    EXPECT_TRUE(fs::exists(tmp_ / "home/velmora/brisa.env"));
    EXPECT_EQ(ModeOf(tmp_ / "home/velmora/brisa.env"), 0600);
}

// The windows' and the pages' texts as the installer always had them, its three misspellings mended.
TEST_F(Wizard, CaptionsAndPageTexts) {
    const std::string title = "Velmora Tool Setup ";
    EXPECT_EQ(setup_.windowTitle().toStdString(), title);
    EXPECT_EQ(wizard_->windowTitle().toStdString(), "Velmora Setup");
    const struct {
        const char* name;
        std::string text;
    } labels[] = {
        {"Panel1", std::string(12, ' ') + title},
        {"Label1", "Welcome! "},
        {"Label2", "Welcome to the " + title + " wizard."},
        {"Label3", "This wizard will install all necessary components."},
        {"Label4", "Type Company Name and Press 'Next' Button to continue."},
        {"Label5", "Company Name"},
        {"Label6", "Setup Application Folder"},
        {"Label7", "Please specify the  Installation folder."},
        {"Label8", "Directory "},
    };
    for (const auto& l : labels) EXPECT_EQ(Find<QLabel>(l.name)->text().toStdString(), l.text) << l.name;
    // Before the wizard starts, the backdrop is plain "Setup".
    TFSetup fresh(ProductTable{}, tmp_ / "src");
    EXPECT_EQ(fresh.windowTitle(), "Setup");
}

// The agreement wraps at the page's width: it is read without scrolling sideways.
TEST_F(Wizard, TheLicenceTextWraps) {
    Put(tmp_ / "src/license.txt", std::string(60, 'w') + " " + std::string(400, 'x') + "\n", 0644);
    wizard_->show();
    GoToAgreement(tmp_ / "home/velmora");
    ASSERT_EQ(wizard_->WizardPage(), 2);
    auto* text = Find<QPlainTextEdit>("RichEdit1");
    QApplication::processEvents();
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(text->document()->lineCount(), 1);
}

// The explorer's start picture: drawn at its size (640 x 480), not one colour.
TEST(StartPicture, IsAPictureOfTheExplorersSize) {
    EnsureQtApp();
    const QImage picture(QString::fromStdString(std::string(VELMORA_BIN) + "/kvopict.bmp"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(640, 480));
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
}

TEST_F(Wizard, AnExistingFolderIsAskedAboutAndNoEndsTheInstaller) {
    fs::create_directories(tmp_ / "home/velmora");
    ::chmod((tmp_ / "home/velmora").c_str(), 0700);
    dialogs_.Answer(DialogAnswer::No());
    GoToAgreement(tmp_ / "home/velmora");
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Last().text, "Dir Already Exists, Continue Installation ?");
    EXPECT_EQ(dialogs_.Last().caption, "Warning");
    EXPECT_EQ(exits_, 1);
}

TEST_F(Wizard, AnExistingFolderAnsweredYesGoesOn) {
    fs::create_directories(tmp_ / "home/velmora");
    ::chmod((tmp_ / "home/velmora").c_str(), 0700);
    dialogs_.Answer(DialogAnswer::Yes());
    GoToAgreement(tmp_ / "home/velmora");
    EXPECT_EQ(wizard_->WizardPage(), 2);
    EXPECT_EQ(exits_, 0);
}

TEST_F(Wizard, AFolderOthersCanWriteIsRefusedOnThePage) {
    fs::create_directories(tmp_ / "shared");
    ::chmod((tmp_ / "shared").c_str(), 0777);
    GoToAgreement(tmp_ / "shared");
    EXPECT_EQ(wizard_->WizardPage(), 1);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_EQ(exits_, 0);
}

TEST_F(Wizard, AFailedRunStaysForARetry) {
    fs::remove(tmp_ / "src/kvohelp.hlp");
    GoToAgreement(tmp_ / "home/velmora");
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 2);
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Messages()[0].find("kvohelp.hlp"), std::string::npos);
    EXPECT_TRUE(Find<QPushButton>("BBCancel")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("BBNext")->isEnabled());
    Put(tmp_ / "src/kvohelp.hlp", "help", 0644);
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 4);
}

TEST_F(Wizard, NextCancelAndCloseWhileTheRunWorksAreRefused) {
    GoToAgreement(tmp_ / "home/velmora");
    wizard_->show();
    int page = -1;
    bool buttonsOff = false;
    // Fires inside the run, from its event pump.
    QTimer::singleShot(0, wizard_, [&] {
        page = wizard_->WizardPage();
        buttonsOff =
            !Find<QPushButton>("BBNext")->isEnabled() && !Find<QPushButton>("BBCancel")->isEnabled();
        wizard_->BBNextClick();
        wizard_->BBCancelClick();
        wizard_->BBBackClick();
        wizard_->close();
    });
    wizard_->BBNextClick();
    EXPECT_EQ(page, 4);
    EXPECT_TRUE(buttonsOff);
    EXPECT_TRUE(dialogs_.Asked().empty());
    EXPECT_EQ(exits_, 0);
    EXPECT_EQ(wizard_->WizardPage(), 4);
    EXPECT_EQ(NextCaption(), "&Finish");
    EXPECT_TRUE(wizard_->isVisible());
}

TEST_F(Wizard, CancelAndAWindowCloseAsk) {
    dialogs_.Answer({DialogAnswer::No(), DialogAnswer::Yes()});
    wizard_->show();
    wizard_->BBCancelClick();
    EXPECT_EQ(exits_, 0);
    EXPECT_TRUE(wizard_->isVisible());
    wizard_->close();
    EXPECT_EQ(dialogs_.Asked().size(), 2u);
    EXPECT_EQ(dialogs_.Last().text, "Are you sure, cancel Installation ?");
    EXPECT_EQ(exits_, 1);
}

class ClientWizard : public Wizard {
  protected:
    ClientWizard() : Wizard("Client") {}
};

// "Client" detects the drivers and the tools but has no repository page; Finish saves the tools.
TEST_F(ClientWizard, DetectsTheToolsAndInstallsWithoutTheRepositoryPage) {
    ASSERT_EQ(wizard_->ClientLocationLines.size(), 6u);
    EXPECT_EQ(wizard_->ClientLocationLines[4], " ");
    EXPECT_TRUE(fs::exists(tmp_ / "src/brisa.env"));
    EXPECT_FALSE(Find<QGroupBox>("GroupBox1")->isVisibleTo(wizard_));
    GoToAgreement(tmp_ / "home/velmora");
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 4);
    wizard_->BBNextClick();
    EXPECT_EQ(exits_, 1);
    EXPECT_EQ(Slurp(tmp_ / "home/velmora/brisa.env"), Slurp(tmp_ / "src/brisa.env"));
}

// The repository server: the stub under the vendors' driver names, a Sybase client whose sql.ini
// holds the servers, and an Oracle home whose tnsnames.ora names them.
class ServerWizard : public Wizard {
  protected:
    ServerWizard()
        : Wizard("Server"),
          stub_({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE", "PostgreSQL Unicode",
                 "MySQL ODBC 8.0 Driver"}) {
        stub_.SetDriverKey("Adaptive Server Enterprise", "DriverODBCVer", "03.51");
        stub_.WriteScript(R"(
connect
  refuse PWD=wrong
  error 28000 4002 [Velmora][Stub]Login failed for user 'sa'.
end
match any
  columns VARCHAR(30)
  row 2026-12-15 10:00:00
end
)");
        // The wizard's start again, now with the stub and the client tools in place.
        fs::remove(tmp_ / "src/brisa.env");
        Prepare();
        EXPECT_TRUE(wizard_->FormShow());
    }
    void Prepare() {
        fs::create_directories(tmp_ / "sybase/ini");
        fs::create_directories(tmp_ / "sybase/OCS-16_0/bin");
        Put(tmp_ / "sybase/OCS-16_0/bin/isql", "#!/bin/sh\n", 0700);
        Put(tmp_ / "sybase/ini/sql.ini",
            "[DBSRV]\r\nquery=tcp,DbHost,5000\r\n[dbsrv_xp]\r\nquery=tcp,xp,1\r\n[NOQUERY]\r\n[NEXT]\r\n"
            "query=tcp,next,2\r\n[MYQUERYSRV]\r\nquery=tcp,myq,3\r\n",
            0600);
        sybase_.emplace("SYBASE", tmp_ / "sybase");
        ocs_.emplace("SYBASE_OCS", "OCS-16_0");
    }
    QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
    void ToRepositoryPage() {
        GoToAgreement(tmp_ / "home/velmora");
        wizard_->BBNextClick();
    }
    void Fill(const RepositoryChoice& c) {
        Combo("CBSrvrType")->setCurrentText(QString::fromStdString(c.type));
        Combo("CBSrvr")->setCurrentText(QString::fromStdString(c.server));
        Find<QLineEdit>("EDatabase")->setText(QString::fromStdString(c.database));
        Find<QLineEdit>("EUser")->setText(QString::fromStdString(c.user));
        Find<QLineEdit>("EPass")->setText(QString::fromStdString(c.password));
    }
    std::vector<std::string> Items(const char* combo) {
        std::vector<std::string> items;
        for (int i = 0; i < Combo(combo)->count(); ++i)
            items.push_back(Combo(combo)->itemText(i).toStdString());
        return items;
    }

    std::optional<ScopedEnv> sybase_, ocs_;
    odbcstub::StubFixture stub_;
};

TEST_F(ServerWizard, TheRepositoryPageOffersTheKnownServers) {
    EXPECT_EQ(wizard_->ClientLocationLines,
              (std::vector<std::string>{tmp_ / "sybase/ini/sql.ini", tmp_ / "sybase/OCS-16_0/bin/isql",
                                        wizard_->ClientLocationLines[2], wizard_->ClientLocationLines[3],
                                        " ", wizard_->ClientLocationLines[5]}));
    EXPECT_EQ(wizard_->Drivers.ase.version, "03.51");
    EXPECT_EQ(wizard_->Drivers.mss.name, "SQL Server");
    EXPECT_TRUE(fs::exists(tmp_ / "src/brisa.env"));
    ToRepositoryPage();
    EXPECT_EQ(wizard_->WizardPage(), 3);
    EXPECT_EQ(NextCaption(), "Next");
    EXPECT_TRUE(Find<QGroupBox>("GroupBox1")->isVisible());
    EXPECT_EQ(Combo("CBSrvrType")->currentText(), "ORACLE");
    EXPECT_EQ(Combo("CBSrvr")->currentText(), "XE");
    EXPECT_EQ(Find<QLineEdit>("EPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QLabel>("Label13")->text(), "Database");

    if (const char* keep = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        wizard_->show();
        QApplication::processEvents();
        wizard_->grab().save(QString(keep) + "/installer-repository-page.png");
    }
    Combo("CBSrvrType")->setCurrentText("SYBASE");
    EXPECT_EQ(Items("CBSrvr"), (std::vector<std::string>{"DBSRV", "NOQUERY", "NEXT", "MYQUERYSRV"}));
    EXPECT_EQ(Combo("CBSrvr")->currentText(), "XE");
    Combo("CBSrvrType")->setCurrentText("ORACLE");
    EXPECT_EQ(Find<QLabel>("Label13")->text(), "Tablespace");
    Combo("CBSrvrType")->setCurrentText("BRISABAS");
    EXPECT_TRUE(Items("CBSrvr").empty());
    Combo("CBSrvrType")->setCurrentText("BRISABASE");
    EXPECT_EQ(Combo("CBSrvr")->currentText(), "BrisaBase");
    EXPECT_EQ(Find<QLineEdit>("EDatabase")->text(), "dunmere");
    EXPECT_EQ(Find<QLineEdit>("EPass")->text(), "quelfin");

    // Back and Next again set the page's defaults anew.
    wizard_->BBBackClick();
    EXPECT_EQ(wizard_->WizardPage(), 2);
    EXPECT_EQ(NextCaption(), "&Agree");
    wizard_->BBNextClick();
    EXPECT_EQ(Combo("CBSrvr")->currentText(), "XE");

    // A value that would break the repository's header stays on the page.
    Find<QLineEdit>("EUser")->setText("sa~x");
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 3);
    EXPECT_EQ(dialogs_.Messages().back(), "The repository parameters may not hold \"~\" or a line break.");
}

// Every server type installs through the page; the file repository has no server to test.
TEST_F(ServerWizard, EachServerTypeRegistersTestsAndInstalls) {
    struct Case {
        RepositoryChoice choice;
        std::string connection, statement;
        size_t bytes;
    } cases[] = {
        {{"SQLSERVER", "MS1", "velmora", "sa", "pw"},
         "Driver={SQL Server};TDS_Version=7.4;Server=MS1;UID=sa;PWD=pw;database=velmora",
         "select getdate()\r\n",
         146558},
        {{"SYBASE", "DBSRV", "velmora", "sa", "pw"},
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=DBHOST;Port=5000;UID=sa;PWD=pw;database="
         "velmora",
         "select getdate()\r\n",
         146558},
        {{"ORACLE", "XE", "users", "system", "pw"},
         "Driver={Oracle in XE};Uid=system;Dbq=XE;Pwd=pw",
         "select sysdate from dual\r\n",
         146558},
        {{"BRISABASE", "BrisaBase", "dunmere", "sa", "quelfin"}, "", "", 2559558},
    };
    ToRepositoryPage();
    std::unique_ptr<TFSetup> next;
    for (const Case& c : cases) {
        stub_.ClearLog();
        Fill(c.choice);
        wizard_->BBNextClick();
        ASSERT_EQ(wizard_->WizardPage(), 4)
            << c.choice.type << " " << ::testing::PrintToString(dialogs_.Messages());
        EXPECT_EQ(NextCaption(), "&Finish");
        const std::vector<std::string> connects =
            c.connection.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.connection};
        EXPECT_EQ(stub_.ConnectionStrings(), connects) << c.choice.type;
        EXPECT_EQ(stub_.Statements(),
                  c.statement.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.statement});
        const std::string sdb = Slurp(tmp_ / "home/velmora/velmora.sdb");
        EXPECT_EQ(sdb.size(), c.bytes);
        const RepositoryChoice& r = c.choice;
        EXPECT_EQ(sdb.substr(1, sdb.find('\0') - 1)
                      .rfind("~" + r.type + "~" + r.server + "~" + r.database + "~" + r.user + "~" +
                                 r.password + "~~~",
                             0),
                  0u);
        // Installed, Back is off: the next kind goes through a wizard of its own, into a new folder.
        fs::remove_all(tmp_ / "home/velmora");
        next = std::make_unique<TFSetup>(OfType("Server"), tmp_ / "src");
        next->exitHook = [this] { ++exits_; };
        next->Timer1Timer();
        wizard_ = next->FInstall;
        ASSERT_TRUE(wizard_->FormShow());
        ToRepositoryPage();
    }
    const std::string odbcIni = Slurp(odbcstub::OdbcIniFolder() + "/odbc.ini");
    for (const char* section : {"[MS1]", "[DBSRV]", "[XE]"})
        EXPECT_NE(odbcIni.find(section), std::string::npos);
    EXPECT_EQ(odbcIni.find("[BrisaBase]"), std::string::npos);
    // ASE at 03.51: its own section's host, in its own case.
    EXPECT_NE(odbcIni.find("Port=5000\nserver=DbHost\n"), std::string::npos) << odbcIni;
}

TEST_F(ServerWizard, AFailedTestStaysOnThePageAndACorrectedRetryInstalls) {
    ToRepositoryPage();
    Fill({"SQLSERVER", "MS1", "velmora", "sa", "wrong"});
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 3);
    EXPECT_TRUE(Find<QPushButton>("BBCancel")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("BBNext")->isEnabled());
    const std::vector<std::string> messages = dialogs_.Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "Login failed for user 'sa'.-->select getdate()\r\n");
    EXPECT_EQ(messages.back(), "Login failed for user 'sa'.");
    EXPECT_FALSE(fs::exists(tmp_ / "home/velmora/velmora.sdb"));

    Find<QLineEdit>("EPass")->setText("right");
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 4);
    EXPECT_TRUE(fs::exists(tmp_ / "home/velmora/velmora.sdb"));
}

// A server that never answers, not even the cancel: Next, Back and a close are refused while the test
// waits; a time-out gives it up and stays for a retry; Cancel answered Yes gives it up and ends the
// wizard.
TEST_F(ServerWizard, AHeldTestIsGivenUpByTheTimeOutOrByCancel) {
    const std::string gate = stub_.dir() + "/gate";
    stub_.WriteScript("match any\n  hold " + gate + "\n  columns VARCHAR(30)\n  row 1\nend\n");
    wizard_->show();
    ToRepositoryPage();
    Fill({"SQLSERVER", "MS1", "velmora", "sa", "pw"});
    wizard_->batchTimeoutMs = 400;
    bool cancelOn = false;
    // Each step acts once the server holds the statement, however slow the machine.
    auto held = [this] {
        return [this, sent = stub_.Statements().size()] { return stub_.Statements().size() > sent; };
    };
    WhenReady(wizard_, held(), [&] {
        cancelOn = Find<QPushButton>("BBCancel")->isEnabled() && !Find<QPushButton>("BBNext")->isEnabled();
        wizard_->BBNextClick();
        wizard_->BBBackClick();
    });
    wizard_->BBNextClick();
    EXPECT_TRUE(cancelOn);
    EXPECT_EQ(wizard_->WizardPage(), 3);
    EXPECT_EQ(dialogs_.Messages().back(),
              "No answer from the server within 1 s, the statement was given up");
    EXPECT_EQ(exits_, 0);

    wizard_->batchTimeoutMs = 60000;
    dialogs_.Answer({DialogAnswer::No(), DialogAnswer::Yes()});
    WhenReady(wizard_, held(), [&] {
        wizard_->close();          // asked, No
        wizard_->BBCancelClick();  // asked, Yes
        wizard_->BBCancelClick();  // once is enough
    });
    wizard_->BBNextClick();
    int questions = 0;
    for (const auto& asked : dialogs_.Asked())
        questions += asked.text == "Are you sure, cancel Installation ?";
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(exits_, 1);
    EXPECT_FALSE(wizard_->isVisible());
    Put(gate, "", 0600);
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(10)));
}

}  // namespace
