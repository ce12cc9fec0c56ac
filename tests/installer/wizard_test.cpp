#include "installer/wizard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/registry/installdir.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/installer/sourcefixture.h"

namespace {

QApplication* EnsureQtApp() {
    static int argc = 1;
    static char name[] = "installer_wizard_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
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

class Wizard : public InstallSource {
  protected:
    Wizard() : app_(EnsureQtApp()), scoped_(&dialogs_), setup_(ProductTable{}, tmp_ / "src") {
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

    // Back from the final page, then Next, installs again.
    wizard_->BBBackClick();
    EXPECT_EQ(NextCaption(), "&Next");
    EXPECT_EQ(wizard_->WizardPage(), 2);
    wizard_->BBNextClick();
    EXPECT_EQ(wizard_->WizardPage(), 4);

    wizard_->BBNextClick();
    EXPECT_EQ(exits_, 1);
    EXPECT_TRUE(fs::exists(tmp_ / "home/velmora/brisa.env"));
    EXPECT_EQ(ModeOf(tmp_ / "home/velmora/brisa.env"), 0600);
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

}  // namespace
