// The Login, Group, User and permission tabs of the ASE administration window in the real main
// window offscreen: the stub ODBC driver plays the session's server SYB1 (its own block) and the
// replicate target (every connection naming no block), the isql stand-in plays the client on both.
// Covered: the login details load, Add with its role steps, the login replicate end to end (target
// check in both connection-string forms, the script with and without the option switch, no password
// on the command line, the separate reset after a time-out or a cancel, the lock of a half-made
// login, role grants only after success), the group and user replicates through isql, no second OK
// during a client run, targets that may not be used, and the permission runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "admin/ase/dbadmin.h"
#include "common/client/clientrunner.h"
#include "common/session/datasourceentry.h"
#include "common/text/secrets.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/process/workers.h"
#include "platform/registry/registry.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/scopedenv.h"

namespace {

using Lines = std::vector<std::string>;

// The session's server: what the Login tab's show and details load read.
const char* const kSession = R"(
server SYB1
  match prefix select distinct 'Role'=s.name
    columns Role VARCHAR(30)
    row oper_role
    row sa_role
    row sso_role
  end
  match regex status &2 = 2
    columns CHAR(30)
    row joe
  end
  match regex status &4 = 4
    columns CHAR(30)
  end
  match prefix select logincount
    columns INT
    row 2
  end
  match prefix select distinct class
    columns INT
    row 14
  end
  match prefix select attribute,int_value
    columns INT | INT
    row 0 | 90
  end
  match regex 'minimum password length'
    columns INT
    row 6
  end
  match regex 'maximum failed logins'
    columns INT
    row 5
  end
  match prefix select s.name
    columns VARCHAR(30)
    row sa_role
  end
  match regex sp_role 'grant','sso_role'
    error 42000 12345 [Sybase][ODBC Driver][Adaptive Server Enterprise]Role sso_role refused.
  end
  match any
    rowcount 0
  end
end
)";

// The target's answers by default: "allow updates" off, the login not there yet.
const char* const kTargetOff = R"(
match regex allow updates%
  columns Run_Value CHAR(30)
  row 0
end
match regex from master..syslogins where name = 'joe'\s*$
  columns CHAR(30)
end
match regex password is null or password <>
  columns CHAR(30)
  row joe
end
match any
  rowcount 0
end
)";

const char* const kDetails =
    "[isql]\nmatch select dbname,password,isnull(fullname,'')\nresult dbname password fullname\n"
    "row pubs2 | 0xAB12CD | Joe^Bloggs\n";

using adminwindow::Settle;

class DBAdminSecurityTest : public adminwindow::WindowFixture {
  protected:
    DBAdminSecurityTest() : WindowFixture("velmora-dbadmin-sec-") {}
    void RegisterKinds() override { RegisterModuleKind("DBAdmin", CreateDBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Ase, std::string(kSession) + kTargetOff,
                     {"Adaptive Server Enterprise", "Sybase ASE ODBC Driver"});
        FData->DsnKeySlot = "syb1_DSN";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
        oldTimeout_ = DefaultClientTimeout();
    }
    void TearDown() override {
        SetDefaultClientTimeout(oldTimeout_);
        WindowFixture::TearDown();
    }
    void Script(const std::string& target) { stub_->WriteScript(std::string(kSession) + target); }
    void Register(const std::string& name, const std::string& server, const std::string& autoConnect,
                  const std::string& host) {
        DataSourceEntry e;
        e.server = server;
        e.key = DataSourceKey(name);
        e.login = "tgtsa";
        e.password = "tgtpw";
        e.envType = "DEV";
        e.autoConnect = autoConnect;
        e.confirmAction = "N";
        e.serverGroup = "SYBASE";
        e.version = "15.0";
        e.host = host;
        e.port = "5000";
        AppendDataSourceEntry(FParams->MDataSrc, e);
    }
    TFDBAdmin* OpenLoginTab() {
        form_->Services->DBAdmin1Click();
        TFDBAdmin* w = FDBAdmin;
        if (!w) return nullptr;
        adminwindow::HoldOutbox(*w);
        Settle(*w);
        FParams->MDataSrc.Clear();
        Register("syb1", "SYB1", "Y", "syb1host");
        Register("syb2", "SYB2", "Y", "tgthost");
        Register("syb3", "SYB3", "N", "otherhost");
        adminwindow::ShowTabAt(*w, 4);
        return w;
    }
    // Picks joe from the login list: the details load.
    void PickJoe(TFDBAdmin& w) {
        w.CBLogin1->addItem("joe");
        w.CBLogin1->setCurrentText("joe");
        emit w.CBLogin1->textActivated("joe");
        Settle(w);
    }
    // The statements of the connections to the target (host tgthost, or no server block at all).
    Lines TargetStatements() const {
        Lines out;
        for (const odbcstub::LogEntry& e : stub_->Log())
            if (e.kind == "EXEC" && e.connection != "SYB1") out.push_back(e.text);
        return out;
    }
    Lines SessionStatements() const { return stub_->StatementsOf("SYB1"); }
    static bool Has(const Lines& lines, const std::string& part) {
        return adminwindow::AnyHolds(lines, part);
    }
    static Lines Outbox(const TFDBAdmin& w) {
        Lines out;
        for (int i = 0; i < w.REMesg.Count(); ++i) out.push_back(w.REMesg[i]);
        return out;
    }
    // Replicate joe to SYB2 with `tick` ticked as well.
    void Replicate(TFDBAdmin& w, const std::string& target = "syb2") {
        w.RBLMove->click();
        w.CBLSrvrMove->setEditText(QString::fromStdString(target));
        w.REMesg.Clear();
        stub_->ClearLog();
        w.SBOKClick();
        Settle(w);
    }
    void Tick(TFDBAdmin& w, const std::string& role) {
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            if (w.ListView1->topLevelItem(i)->text(0).toStdString() == role)
                w.ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }

    std::chrono::seconds oldTimeout_{0};
};

TEST_F(DBAdminSecurityTest, DetailsLoadShowsStatusSettingsAndHeldRoles) {
    clientstandin::StandinFixture standin(kDetails);
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    w->EPassword->setText("typed");
    PickJoe(*w);
    EXPECT_EQ(w->CBDefaultDB->currentText().toStdString(), "pubs2");
    EXPECT_EQ(w->EFullName->text().toStdString(), "Joe^Bloggs");
    // The stored value is kept for the replicate only, never in the password box.
    EXPECT_EQ(w->SourcePasswordHash, "0xAB12CD");
    EXPECT_EQ(w->EPassword->text().toStdString(), "");
    EXPECT_EQ(w->LLStatus->text().toStdString(), "Status: Locked ");
    EXPECT_EQ(w->RBLockUnlock->text().toStdString(), "Unlock");
    EXPECT_EQ(w->Lstatus->text().toStdString(), "Account is Locaked  Current Failed Logins: 2");
    EXPECT_TRUE(w->Lstatus->isVisibleTo(w));
    EXPECT_EQ(w->Epwdexpire->text().toStdString(), "90");
    EXPECT_EQ(w->Eminpwdlen->text().toStdString(), "6");
    EXPECT_EQ(w->Emaxfailedlogin->text().toStdString(), "5");
    for (auto [box, value] :
         {std::pair{"defdb", "pubs2"}, std::pair{"fullname", "Joe^Bloggs"}, std::pair{"pwdexpire", "90"},
          std::pair{"minpwdlen", "6"}, std::pair{"maxfailed", "5"}, std::pair{"locked", "Y"}})
        EXPECT_EQ(w->LoginSnapshot.Value(box), value) << box;
    EXPECT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"sa_role"}));
    EXPECT_EQ(w->ListView1->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(w->ListView1->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(w->RBLoginModify->isChecked());
    EXPECT_FALSE(w->RBLoginAdd->isEnabled());
    EXPECT_TRUE(w->RBLMove->isEnabled());
    EXPECT_TRUE(w->SBOK->isEnabled());
    // The server-wide expiration was not asked: the login sets its own.
    EXPECT_FALSE(Has(SessionStatements(), "systemwide password expiration"));

    // A name typed afterwards: Add, no held roles, the ticks kept as a template, OK enabled.
    w->CBLogin1->lineEdit()->setText("ann");
    emit w->CBLogin1->lineEdit()->textEdited("ann");
    EXPECT_TRUE(PumpUntil([&] { return w->RBLoginAdd->isChecked(); }));
    EXPECT_FALSE(w->RBLMove->isEnabled());
    EXPECT_TRUE(w->LoginSnapshot.Held("roles").empty());
    EXPECT_EQ(w->ListView1->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(w->SBOK->isEnabled());
    EXPECT_EQ(w->SourcePasswordHash, "0xAB12CD");

    if (adminwindow::ShotsWanted()) {
        PickJoe(*w);
        adminwindow::KeepShot(*w, 1100, 700, "login_tab.png");
    }
}

// joe's roles as the server holds them after an action: the role query answers `rows`.
std::string SessionHoldingRoles(const std::string& rows) {
    std::string session = kSession;
    const std::string held = "  match prefix select s.name\n    columns VARCHAR(30)\n    row sa_role\n";
    session.replace(session.find(held), held.size(),
                    "  match prefix select s.name\n    columns VARCHAR(30)\n" + rows);
    return session + kTargetOff;
}

// Two actions in turn on one login: a role granted and then taken back both reach the server, the
// second one from what the first left (joe is read again after each run).
TEST_F(DBAdminSecurityTest, RoleGrantedThenTakenBack) {
    clientstandin::StandinFixture standin(kDetails);
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    PickJoe(*w);
    Tick(*w, "oper_role");
    stub_->WriteScript(SessionHoldingRoles("    row sa_role\n    row oper_role\n"));
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(Has(SessionStatements(), "sp_role 'grant','oper_role','joe'"));
    EXPECT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"sa_role", "oper_role"}));
    EXPECT_EQ(w->ListView1->topLevelItem(0)->checkState(0), Qt::Checked);

    w->ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    stub_->WriteScript(SessionHoldingRoles("    row sa_role\n"));
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    const Lines sent = SessionStatements();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0],
              "use master\nexec sp_role 'revoke','oper_role','joe'\n"
              "exec sp_modifylogin joe,'drop default role',oper_role\n");
    EXPECT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"sa_role"}));
}

// A role grant cancelled while the server holds it, which the server carries out after all: what joe
// holds now is unknown, so taking the role back is refused instead of being compared with the roles
// read before the run (which would send nothing); once joe is read again the revoke goes.
TEST_F(DBAdminSecurityTest, ACancelledModifyRefusesTheNextOkUntilTheLoginIsReadAgain) {
    clientstandin::StandinFixture standin(kDetails);
    const std::string gate = dir_.path() + "/grant-done";
    std::string script = SessionHoldingRoles("    row sa_role\n");
    script.insert(script.find("  match regex sp_role 'grant','sso_role'"),
                  "  match regex sp_role 'grant','oper_role'\n    finish " + gate + "\n  end\n");
    stub_->WriteScript(script);
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    PickJoe(*w);
    Tick(*w, "oper_role");
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        if (!Has(SessionStatements(), "sp_role 'grant','oper_role'")) return;
        poll.stop();
        w->SBCancel->click();
        cancelled = true;
    });
    poll.start(10);
    stub_->ClearLog();
    w->REMesg.Clear();
    w->SBOKClick();
    Settle(*w);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(Has(Outbox(*w), "Successful"));
    stub_->WriteScript(SessionHoldingRoles("    row sa_role\n    row oper_role\n"));
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));

    w->ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(SessionStatements().empty());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back(),
              "The action on Login joe was stopped before its end: nothing is sent until it is read again "
              "(pick it from the list)");

    PickJoe(*w);
    EXPECT_EQ(w->LoginSnapshot.Held("roles"), (Lines{"sa_role", "oper_role"}));
    w->ListView1->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    stub_->WriteScript(SessionHoldingRoles("    row sa_role\n"));
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(Has(SessionStatements(), "sp_role 'revoke','oper_role','joe'"));
}

// ann's read fails after joe's: nothing of joe stays in the boxes, and OK sends nothing for ann
// until she is read again.
TEST_F(DBAdminSecurityTest, AFailedReadKeepsNothingOfTheLoginBefore) {
    clientstandin::StandinFixture standin(
        "[isql]\nmatch 'ann'\nmsg 229 14 1 Permission denied on syslogins.\nexit 1\n" +
        std::string(kDetails));
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    PickJoe(*w);
    ASSERT_EQ(w->CBDefaultDB->currentText().toStdString(), "pubs2");
    w->CBLogin1->addItem("ann");
    w->CBLogin1->setCurrentText("ann");
    emit w->CBLogin1->textActivated("ann");
    Settle(*w);
    EXPECT_TRUE(w->LoginSnapshot.ReadFailed());
    EXPECT_EQ(w->CBDefaultDB->currentText().toStdString(), "");
    EXPECT_EQ(w->EFullName->text().toStdString(), "");
    EXPECT_EQ(w->Epwdexpire->text().toStdString(), "");
    EXPECT_EQ(w->ListView1->topLevelItem(1)->checkState(0), Qt::Unchecked);
    w->CBDefaultDB->setEditText("pubs3");
    ASSERT_TRUE(w->RBLoginModify->isChecked());
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(SessionStatements().empty());
    EXPECT_EQ(
        dialogs_.Messages().back(),
        "The read of Login ann failed: nothing is sent until it is read again (pick it from the list)");
}

// Add of a typed name: the password typed, the ticked roles granted after the add succeeded, one
// result line for the add and one for the roles; a failed add sends no role.
TEST_F(DBAdminSecurityTest, AddGrantsTickedRolesOnlyAfterSuccess) {
    clientstandin::StandinFixture standin(kDetails);
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    PickJoe(*w);
    w->CBLogin1->lineEdit()->setText("ann");
    emit w->CBLogin1->lineEdit()->textEdited("ann");
    w->EPassword->setText("it's new");
    Tick(*w, "oper_role");
    dialogs_.Answer(DialogAnswer::Yes());
    w->REMesg.Clear();
    stub_->ClearLog();
    w->SBOKClick();  // the pending look-up runs first
    Settle(*w);
    ASSERT_FALSE(dialogs_.Asked().empty());
    EXPECT_EQ(dialogs_.Last().caption, "Login Add...");
    EXPECT_EQ(dialogs_.Last().text.find("it's new"), std::string::npos) << dialogs_.Last().text;
    const Lines sent = SessionStatements();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0],
              "use master\nexec sp_addlogin ann,@passwd='it''s new',@defdb='pubs2',@fullname='Joe^Bloggs',"
              "@passwdexp=90,@maxfailedlogins=5,@minpwdlen=6\n");
    // oper_role and the template's sa_role are granted; ann holds nothing.
    const std::string roles =
        "use master\nexec sp_role 'grant','oper_role','ann'\n"
        "exec sp_modifylogin ann,'add default role',oper_role\n"
        "exec sp_role 'grant','sa_role','ann'\nexec sp_modifylogin ann,'add default role',sa_role\n";
    const auto at = std::find(sent.begin(), sent.end(), roles);
    ASSERT_NE(at, sent.end());
    // Then the new login is read as the server holds it: the next action modifies it.
    ASSERT_NE(at + 1, sent.end());
    EXPECT_NE((at + 1)->find("where name = 'ann'"), std::string::npos) << *(at + 1);
    EXPECT_TRUE(w->LoginSnapshot.For("ann"));
    EXPECT_TRUE(w->RBLoginModify->isChecked());
    const Lines box = Outbox(*w);
    ASSERT_EQ(box.size(), 2u);
    EXPECT_NE(box[0].find("Login Add......Successful"), std::string::npos);
    EXPECT_NE(box[1].find("Login Roles......Successful"), std::string::npos);

    // A failed add: no role step.
    w->CBLogin1->lineEdit()->setText("bob");
    emit w->CBLogin1->lineEdit()->textEdited("bob");
    w->EPassword->setText("it's new");
    stub_->WriteScript(std::string("server SYB1\n  match regex sp_addlogin\n    error 42000 12345 "
                                   "[Sybase][ODBC Driver]Login exists.\n  end\nend\n") +
                       kSession + kTargetOff);
    dialogs_.Answer(DialogAnswer::Yes());
    w->REMesg.Clear();
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_FALSE(Has(SessionStatements(), "sp_role"));
    ASSERT_FALSE(Outbox(*w).empty());
    EXPECT_EQ(Outbox(*w)[0].rfind("Error:", 0), 0u);
    EXPECT_NE(Outbox(*w)[0].find("Login exists."), std::string::npos);
}

// The replicate in both connection-string forms of the driver: the target's check over ODBC, the
// script through isql on the target with its own login and the password on standard input.
TEST_F(DBAdminSecurityTest, ReplicateEndToEnd) {
    struct Case {
        std::string driver, address;
        std::string runValue;
        bool switched;
    };
    const std::vector<Case> cases = {
        {"Adaptive Server Enterprise", "Server=tgthost;Port=5000", "0", true},
        {"Sybase ASE ODBC Driver", "NA=tgthost,5000", "1", false},
    };
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        std::string target = kTargetOff;
        target.replace(target.find("row 0"), 5, "row " + c.runValue);
        Script(target);
        clientstandin::StandinFixture standin(kDetails);
        FData->AseDriverSlot = c.driver;
        PickJoe(*w);
        Tick(*w, "oper_role");
        dialogs_.Answer(DialogAnswer::Yes());
        Replicate(*w);
        // The check and the existence query reached the target in the driver's form.
        bool checked = false;
        for (const odbcstub::LogEntry& e : stub_->Log())
            if (e.kind == "CONNECT" && e.text.find(c.address) != std::string::npos) checked = true;
        EXPECT_TRUE(checked);
        const Lines onTarget = TargetStatements();
        ASSERT_GE(onTarget.size(), 2u);
        EXPECT_NE(onTarget[0].find("b.name like 'allow updates%'"), std::string::npos);
        // The scripts as the window builds them: the add, then (after its success) the system-table
        // write and the reset in a script of their own.
        Lines script = {"use master", "go"};
        if (c.switched) script.insert(script.end(), {"exec sp_configure 'allow updates',1", "go"});
        script.insert(script.end(),
                      {"exec sp_addlogin joe,@passwd='Kwelpond7',@defdb='pubs2',@fullname='Joe^Bloggs',"
                       "@passwdexp=90,@maxfailedlogins=5,@minpwdlen=6",
                       "go"});
        // joe is locked at the source: his copy is locked too.
        Lines write = {"use master",
                       "go",
                       "update master..syslogins",
                       "set password = strtobin('0xAB12CD')",
                       "where name = 'joe'",
                       "go",
                       "exec sp_locklogin joe,'lock'",
                       "go"};
        if (c.switched) write.push_back("exec sp_configure 'allow updates',0");
        std::string scriptText;
        for (const std::string& l : script) scriptText += (scriptText.empty() ? "" : "\n") + l;
        for (size_t i = 2; i < write.size(); ++i) scriptText += "\n" + write[i];
        // The confirmation shows all of it masked: the write, the reset, neither password.
        EXPECT_EQ(dialogs_.Last().caption, "Login Replicate...");
        const std::string shown = dialogs_.Last().text;
        EXPECT_EQ(shown, MaskSecrets(scriptText));
        EXPECT_NE(shown.find("exec sp_addlogin joe"), std::string::npos);
        EXPECT_NE(shown.find("update master..syslogins\nset password = "), std::string::npos);
        EXPECT_NE(shown.find("where name = 'joe'\ngo"), std::string::npos);
        EXPECT_EQ(shown.find("AB12CD"), std::string::npos);
        EXPECT_EQ(shown.find("Kwelpond7"), std::string::npos);
        const std::string reset = "\nexec sp_configure 'allow updates',0";
        EXPECT_EQ(shown.size() >= reset.size() &&
                      shown.compare(shown.size() - reset.size(), reset.size(), reset) == 0,
                  c.switched)
            << shown;
        // The details load, then the add and the write, each after its "use master" alone.
        const auto log = standin.Log();
        ASSERT_EQ(log.size(), 5u);
        EXPECT_EQ(log[1].File(".sql").value_or(Lines{}), (Lines{"use master", "go"}));
        EXPECT_EQ(log[3].File(".sql").value_or(Lines{}), (Lines{"use master", "go"}));
        EXPECT_EQ(log[2].passwordFrom, "stdin");
        for (const std::string& a : log[2].args) EXPECT_NE(a.rfind("-P", 0), 0u) << a;
        EXPECT_TRUE(std::find(log[2].args.begin(), log[2].args.end(), "-SSYB2") != log[2].args.end());
        EXPECT_TRUE(std::find(log[2].args.begin(), log[2].args.end(), "-Utgtsa") != log[2].args.end());
        // isql gets the real text, in the same order; the client closes a last batch left open.
        const auto file = log[2].File(".sql");
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(*file, script);
        const auto writeFile = log[4].File(".sql");
        ASSERT_TRUE(writeFile.has_value());
        if (c.switched) write.push_back("go");
        EXPECT_EQ(*writeFile, write);
        // The reset runs again on its own when the option was switched; after the success every
        // ticked role is granted on the target, the source's own sa_role as well as oper_role: the
        // login just made there holds none.
        EXPECT_EQ(Has(onTarget, "exec sp_configure 'allow updates',0"), c.switched);
        EXPECT_TRUE(Has(onTarget, "exec sp_role 'grant','oper_role','joe'"));
        EXPECT_TRUE(Has(onTarget,
                        "exec sp_role 'grant','sa_role','joe'\nexec sp_modifylogin joe,'add default "
                        "role',sa_role"));
        EXPECT_FALSE(Has(onTarget, "sp_locklogin"));
        const Lines box = Outbox(*w);
        for (const std::string& l : box) EXPECT_EQ(l.find("Kwelpond7"), std::string::npos) << l;
        EXPECT_TRUE(Has(box, "Login Replicate......Successful"));
        EXPECT_TRUE(Has(box, "Login Replicate Roles......Successful"));
    }
}

// A client run that hangs past the time-out, or is cancelled by a close: the reset still reaches the
// target; a login the run made with the temporary password is locked, one that was there is not;
// no role is granted. After the close the put-right runs without the window waiting for it.
TEST_F(DBAdminSecurityTest, ReplicateThatFailsIsPutRight) {
    struct Case {
        std::string name;
        bool cancel;
        bool existed;
    };
    const std::vector<Case> cases = {
        {"time-out", false, false}, {"existing", false, true}, {"cancel", true, false}};
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    QPointer<TFDBAdmin> alive(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string target = kTargetOff;
        if (c.existed) {
            const std::string exists = "where name = 'joe'\\s*$\n  columns CHAR(30)\n";
            target.replace(target.find(exists), exists.size(), exists + "  row joe\n");
        }
        Script(target);
        // An existing login gets no add: its password write is what hangs.
        const std::string hangs = c.existed ? "update master..syslogins" : "sp_addlogin";
        clientstandin::StandinFixture standin(std::string(kDetails) + "[isql]\nmatch " + hangs +
                                              "\nhang\n");
        PickJoe(*w);
        Tick(*w, "oper_role");
        SetDefaultClientTimeout(std::chrono::seconds(c.cancel ? 60 : 1));
        // The close comes once isql has the script (it logs before it hangs).
        QTimer closer;
        if (c.cancel) {
            QObject::connect(&closer, &QTimer::timeout, w, [w, &standin, &closer, hangs] {
                if (standin.LogText().find(hangs) == std::string::npos) return;
                closer.stop();
                w->close();
            });
            closer.start(20);
        }
        // The existing login's question, the script's confirmation, the close's question.
        dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Yes(), DialogAnswer::Yes()});
        Replicate(*w);
        if (c.cancel) {
            ASSERT_TRUE(WaitForWorkerThreads(std::chrono::seconds(20)));
            EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
        }
        const Lines onTarget = TargetStatements();
        EXPECT_TRUE(Has(onTarget, "exec sp_configure 'allow updates',0"));
        EXPECT_FALSE(Has(onTarget, "sp_role"));
        EXPECT_EQ(Has(onTarget, "exec sp_locklogin joe,'lock'"), !c.existed);
        if (c.cancel) continue;
        const Lines box = Outbox(*w);
        EXPECT_EQ(Has(box, "login joe on syb2 was locked"), !c.existed);
        for (const std::string& l : box) EXPECT_EQ(l.find("Kwelpond7"), std::string::npos) << l;
    }
}

// A login the target holds already: the DBA is asked, naming it and that its password there will be
// replaced; No sends nothing, Yes sends the write without an add. A failed add is never followed by
// the write.
TEST_F(DBAdminSecurityTest, ReplicateOfAnExistingLoginAsksFirst) {
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    std::string existing = kTargetOff;
    const std::string exists = "where name = 'joe'\\s*$\n  columns CHAR(30)\n";
    existing.replace(existing.find(exists), exists.size(), exists + "  row joe\n");
    // joe holds sso_role there.
    existing = "match prefix select s.name\n  columns VARCHAR(30)\n  row sso_role\nend\n" + existing;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        Script(existing);
        clientstandin::StandinFixture standin(kDetails);
        PickJoe(*w);
        dialogs_.Reset();
        dialogs_.Answer({yes ? DialogAnswer::Yes() : DialogAnswer::No(), DialogAnswer::Yes()});
        Replicate(*w);
        ASSERT_FALSE(dialogs_.Asked().empty());
        EXPECT_EQ(dialogs_.Asked()[0].text,
                  "Login joe exists on syb2.\nIts password there will be replaced with the one of SYB1. "
                  "Replicate it?");
        const auto log = standin.Log();
        ASSERT_EQ(log.size(), yes ? 3u : 1u);  // the details, and the write after its switch alone
        if (!yes) {
            EXPECT_TRUE(Has(Outbox(*w), "Login Replicate... skipped: login joe exists on syb2"));
            continue;
        }
        const auto file = log[2].File(".sql");
        ASSERT_TRUE(file.has_value());
        EXPECT_FALSE(Has(*file, "sp_addlogin"));
        EXPECT_TRUE(Has(*file, "update master..syslogins"));
        // The ticked roles are granted as the target lacks them: sa_role, not the sso_role it holds.
        const Lines onTarget = TargetStatements();
        EXPECT_TRUE(Has(onTarget, "exec sp_role 'grant','sa_role','joe'"));
        EXPECT_FALSE(Has(onTarget, "'grant','sso_role'"));
    }
    // The target made the login meanwhile: the add fails and the write does not follow.
    Script(kTargetOff);
    clientstandin::StandinFixture standin(
        std::string(kDetails) + "[isql]\nmatch sp_addlogin\nmsg 12345 16 1 Login joe already exists.\n");
    PickJoe(*w);
    dialogs_.Answer(DialogAnswer::Yes());
    Replicate(*w);
    const auto log = standin.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FALSE(Has(log[2].File(".sql").value_or(Lines{}), "update master..syslogins"));
    EXPECT_TRUE(Has(TargetStatements(), "exec sp_configure 'allow updates',0"));
}

// The group and user replicates: the statement through isql on the target in the session's
// database, with the target's login and no password on the command line; no reload follows.
TEST_F(DBAdminSecurityTest, GroupAndUserReplicatesReachTheClient) {
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    struct Case {
        int tab;
        std::function<void()> fill;
        std::string statement, caption;
    };
    const std::vector<Case> cases = {
        {5,
         [w] {
             w->GrpCBGroup->setEditText("staff");
             w->RBGMove->setEnabled(true);
             w->RBGMove->click();
             w->CBGSrvrMove->setEditText("syb2");
         },
         "Exec sp_addgroup 'staff'", "Group Replicate..."},
        {6,
         [w] {
             w->CBNameInDB->setEditText("");
             w->CBLogin->setEditText("ann");
             w->CBGroup->setEditText("staff");
             w->RBUMove->setEnabled(true);
             w->RBUMove->click();
             w->CBUSrvrMove->setEditText("syb2");
         },
         "exec sp_adduser ann,ann,staff", "User Replicate..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        clientstandin::StandinFixture standin;
        w->PageControl1->setCurrentIndex(c.tab);
        Settle(*w);
        c.fill();
        stub_->ClearLog();
        w->REMesg.Clear();
        dialogs_.Answer(DialogAnswer::Yes());
        w->SBOKClick();
        Settle(*w);
        EXPECT_EQ(dialogs_.Last().caption, c.caption);
        EXPECT_EQ(dialogs_.Last().text, "use pubs2\ngo\n" + c.statement);
        // The database switch alone on the target first, then the statement.
        const auto log = standin.Log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].File(".sql").value_or(Lines{}), (Lines{"use pubs2", "go"}));
        EXPECT_EQ(log[1].passwordFrom, "stdin");
        for (const std::string& a : log[1].args) EXPECT_NE(a.rfind("-P", 0), 0u) << a;
        EXPECT_TRUE(std::find(log[1].args.begin(), log[1].args.end(), "-SSYB2") != log[1].args.end());
        EXPECT_TRUE(std::find(log[1].args.begin(), log[1].args.end(), "-Utgtsa") != log[1].args.end());
        const auto file = log[1].File(".sql");
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(*file, (Lines{"use pubs2", "go", c.statement, "go"}));
        EXPECT_TRUE(stub_->Statements().empty());
        EXPECT_TRUE(Has(Outbox(*w), c.caption + "...Successful"));
    }
}

// A second OK while the client run of an OK waits does nothing; a close meanwhile asks, cancels the
// run and closes the window once the OK has returned.
TEST_F(DBAdminSecurityTest, NoSecondOkDuringAClientRun) {
    SetDefaultClientTimeout(std::chrono::seconds(60));
    clientstandin::StandinFixture standin("[isql]\nmatch sp_addgroup\nhang\n");
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    w->PageControl1->setCurrentIndex(5);
    Settle(*w);
    w->GrpCBGroup->setEditText("staff");
    w->RBGMove->setEnabled(true);
    w->RBGMove->click();
    w->CBGSrvrMove->setEditText("syb2");
    w->REMesg.Clear();
    size_t askedBefore = 0, askedAfter = 0, runsAfter = 0;
    bool closedDuringRun = true;
    // Once isql has the script (it logs before it hangs).
    QTimer poller;
    QObject::connect(&poller, &QTimer::timeout, w, [&] {
        if (standin.LogText().find("sp_addgroup") == std::string::npos) return;
        poller.stop();
        askedBefore = dialogs_.Asked().size();
        dialogs_.Answer(DialogAnswer::Yes());
        w->SBOKClick();
        askedAfter = dialogs_.Asked().size();
        runsAfter = standin.Log().size();
        dialogs_.Answer(DialogAnswer::Yes());
        closedDuringRun = w->close();
    });
    poller.start(20);
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    EXPECT_FALSE(poller.isActive());
    EXPECT_EQ(askedAfter, askedBefore);
    EXPECT_EQ(runsAfter, 2u);  // the switch and the script
    EXPECT_FALSE(closedDuringRun);
    EXPECT_EQ(standin.Log().size(), 2u);
    const Lines box = Outbox(*w);
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.back().rfind("Error:", 0), 0u) << box.back();
    EXPECT_FALSE(Has(box, "Group Replicate......Successful"));
    QPointer<TFDBAdmin> alive(w);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

// Targets that may not be used end the action before anything runs; so does a password value that
// is not the client's hexadecimal form.
TEST_F(DBAdminSecurityTest, TargetsThatMayNotBeUsed) {
    clientstandin::StandinFixture standin(kDetails);
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    PickJoe(*w);
    for (const auto& [target, message] : std::vector<std::pair<std::string, std::string>>{
             {"nosuch", "Invalid server nosuch"},
             {"syb3", "You Must Register DataSource with AutoConnect Mode"}}) {
        Replicate(*w, target);
        EXPECT_EQ(dialogs_.Messages().back(), message);
        EXPECT_TRUE(TargetStatements().empty());
        EXPECT_EQ(standin.Log().size(), 1u);
    }
    w->SourcePasswordHash = "0xAB') --";
    Replicate(*w);
    EXPECT_EQ(dialogs_.Messages().back(),
              "No stored password of login joe was read: choose the login from the list again");
    EXPECT_TRUE(TargetStatements().empty());

    // The group and user replicates stop the same way.
    w->PageControl1->setCurrentIndex(5);
    Settle(*w);
    w->GrpCBGroup->setEditText("staff");
    w->RBGMove->setEnabled(true);
    w->RBGMove->click();
    EXPECT_TRUE(w->CBGSrvrMove->isVisibleTo(w));
    w->CBGSrvrMove->setEditText("syb3");
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "You Must Register DataSource with AutoConnect Mode");
    EXPECT_EQ(standin.Log().size(), 1u);
    // The group and user targets list the own server too; the login's leaves it out.
    w->CBGSrvrMoveDropDown();
    EXPECT_EQ(w->CBGSrvrMove->count(), 3);
    w->CBLSrvrMoveDropDown();
    ASSERT_EQ(w->CBLSrvrMove->count(), 2);
    EXPECT_EQ(w->CBLSrvrMove->itemText(0).toStdString(), "syb2");
}

// Object grants: one run per script with the script and its outcome in the outbox, on after a
// failure; the command batch in one run.
TEST_F(DBAdminSecurityTest, PermissionRuns) {
    Script(std::string(kTargetOff));
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    stub_->WriteScript(R"(
server SYB1
  match regex GRANT update ON dbo.b
    error 42000 4602 [Sybase][ODBC Driver][Adaptive Server Enterprise]Only the owner may grant.
  end
  match any
    rowcount 0
  end
end
)");
    w->PageControl1->setCurrentIndex(7);
    Settle(*w);
    w->CBOwner->setEditText("dbo");
    w->CBUserGroup->setEditText("public");
    w->CBObjectName->addItems({"ALL", "a", "b"});
    w->CBObjectName->setEditText("ALL");
    // Rows the DBA moved in, nothing held: granted on both objects once confirmed.
    w->ObjLists.grant = {"select", "", "update"};
    w->ObjLists.column = {"", "", ""};
    w->ObjLists.option = {"YES", "", ""};
    w->ObjHeld.clear();
    w->REMesg.Clear();
    stub_->ClearLog();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    Settle(*w);
    const Lines sent = SessionStatements();
    EXPECT_EQ(sent, (Lines{"use pubs2\nGRANT select ON dbo.a TO public\nWITH GRANT OPTION\n",
                           "use pubs2\nGRANT select ON dbo.b TO public\nWITH GRANT OPTION\n",
                           "use pubs2\nGRANT update ON dbo.a TO public\n",
                           "use pubs2\nGRANT update ON dbo.b TO public\n"}));
    for (const std::string& conn : stub_->ConnectionStrings())
        EXPECT_NE(conn.find(";database=pubs2"), std::string::npos);
    const Lines box = Outbox(*w);
    ASSERT_EQ(box.size(), 8u);
    EXPECT_NE(box[0].find(": use pubs2\ngo\nGRANT select ON dbo.a TO public\nWITH GRANT OPTION\ngo"),
              std::string::npos);
    EXPECT_NE(box[1].find("Grant......Successful"), std::string::npos);
    EXPECT_EQ(box[7].rfind("Error:", 0), 0u);
    EXPECT_NE(box[7].find("Only the owner may grant."), std::string::npos);

    w->CBOwner->setEditText("");
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Messages().back(), "No User/Group ");

    w->PageControl1->setCurrentIndex(8);
    Settle(*w);
    w->CBUserGroup1->setEditText("joe");
    w->RBRevoke1->setChecked(true);
    // joe as a read left him: he holds both commands.
    w->CmdSnapshot = AdminSnapshot("joe");
    w->CmdSnapshot.SetHeld("commands", {"create table", "create view"});
    w->CmdLists.revoke = {{"create table", "", ""}, {"create view", "", ""}, {"create rule", "", ""}};
    w->REMesg.Clear();
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    // Only what he holds is revoked; then his grants are read again.
    const Lines revoked = SessionStatements();
    ASSERT_FALSE(revoked.empty());
    EXPECT_EQ(revoked[0], "REVOKE create table FROM joe\nREVOKE create view FROM joe\n");
    EXPECT_TRUE(Has(Lines(revoked.begin() + 1, revoked.end()), "user_id('joe')"));
    ASSERT_EQ(Outbox(*w).size(), 2u);
    EXPECT_NE(Outbox(*w)[1].find("Revoke......Successful"), std::string::npos);
}

TEST_F(DBAdminSecurityTest, TemporaryPasswordIsASetting) {
    TempDir reg("velmora-reg-");
    ScopedEnv env("VELMORA_REGISTRY", reg.path() + "/registry.ini");
    EXPECT_EQ(ReplicateTemporaryPassword(), "Kwelpond7");
    Registry r(RootKey::LocalMachine);
    ASSERT_TRUE(r.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    ASSERT_TRUE(r.WriteString("ReplicateLoginPassword", "Other9x").ok());
    EXPECT_EQ(ReplicateTemporaryPassword(), "Other9x");
}

}  // namespace

namespace {

// The Alias, Group and User sections read their tabs and run through the frame in the session's
// database; a group picked from the list makes Drop the action.
TEST_F(DBAdminSecurityTest, AliasGroupAndUserThroughTheFrame) {
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    struct Case {
        int tab;
        std::function<void()> fill;
        std::string sent, caption;
    };
    const std::vector<Case> cases = {
        {3,
         [w] {
             w->CBAliasLogin->setEditText("joe");
             w->CBAliasUser->setEditText("dbo");
             w->RBAliasAdd->setChecked(true);
         },
         "use pubs2\nuse pubs2\nexec sp_addalias joe,dbo\n", "Alias Add..."},
        {5,
         [w] {
             w->GrpCBGroup->addItem("staff");
             emit w->GrpCBGroup->textActivated("staff");
             Settle(*w);
             w->GrpCBGroup->setEditText("staff");
         },
         "use pubs2\nexec sp_dropgroup staff\n", "Group Drop..."},
        {6,
         [w] {
             w->CBNameInDB->setEditText("");
             w->CBLogin->setEditText("ann");
             w->CBGroup->setEditText("staff");
             w->RBUserAdd->setEnabled(true);
             w->RBUserAdd->setChecked(true);
         },
         "use pubs2\nexec sp_adduser ann,ann,staff\n", "User Add..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        w->PageControl1->setCurrentIndex(c.tab);
        Settle(*w);
        c.fill();
        stub_->ClearLog();
        dialogs_.Answer(DialogAnswer::Yes());
        w->REMesg.Clear();
        w->SBOKClick();
        Settle(*w);
        EXPECT_EQ(dialogs_.Last().caption, c.caption);
        const Lines sent = SessionStatements();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0], c.sent);
        EXPECT_NE(stub_->ConnectionStrings()[0].find(";database=pubs2"), std::string::npos);
        ASSERT_FALSE(Outbox(*w).empty());
        EXPECT_NE(Outbox(*w)[0].find(c.caption + "...Successful"), std::string::npos);
    }
}

}  // namespace

namespace {

// Modify with nothing changed asks nothing and runs nothing; unticking a held role then revokes it
// without a confirmation, with its own result line.
TEST_F(DBAdminSecurityTest, ModifyWithoutChangesRunsOnlyTheRoleDifference) {
    clientstandin::StandinFixture standin(kDetails);
    TFDBAdmin* w = OpenLoginTab();
    ASSERT_NE(w, nullptr);
    PickJoe(*w);
    ASSERT_TRUE(w->RBLoginModify->isChecked());
    const size_t asked = dialogs_.Asked().size();
    w->REMesg.Clear();
    stub_->ClearLog();
    w->SBOKClick();
    Settle(*w);
    EXPECT_EQ(dialogs_.Asked().size(), asked);
    EXPECT_TRUE(stub_->Statements().empty());
    // Nothing ran, and the pane says so rather than nothing.
    ASSERT_EQ(w->REMesg.Count(), 1);
    EXPECT_NE(w->REMesg[0].find("Login Modify...... nothing to change"), std::string::npos) << w->REMesg[0];
    w->REMesg.Clear();

    w->ListView1->topLevelItem(1)->setCheckState(0, Qt::Unchecked);  // sa_role, held
    w->SBOKClick();
    Settle(*w);
    EXPECT_EQ(dialogs_.Asked().size(), asked);
    const Lines sent = SessionStatements();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0],
              "use master\nexec sp_role 'revoke','sa_role','joe'\n"
              "exec sp_modifylogin joe,'drop default role',sa_role\n");
    // joe is read again after the run: his roles as the server holds them now.
    EXPECT_EQ(sent.back(),
              "select s.name \nfrom master..sysloginroles l, master..syssrvroles s\n"
              "where l.srid = s.srid \nand l.suid = suser_id('joe')\n");
    ASSERT_EQ(w->REMesg.Count(), 1);
    EXPECT_NE(w->REMesg[0].find("Login Roles......Successful"), std::string::npos);
}

}  // namespace
