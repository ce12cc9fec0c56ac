// The User, Role, ObjPermission, SysPermission and Compare pages of the Oracle administration window
// in the real main window on the offscreen platform, the stub ODBC driver playing the session's
// server and the registered targets: loading a user, Alter with the role step, the user copy to
// every registered target, the resets, the role copy's password check, the privilege loops and the
// compare, each with the exact statements the servers received.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "admin/oracle/odbadmin.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/datasourceentry.h"
#include "mainwindow/modulekinds.h"
#include "mainwindow/services/services.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/orausercatalogue.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kScript =
    R"(
server ORCL
  match prefix select u.username,u.account_status,u.created
)"
    "    columns USERNAME VARCHAR | ACCOUNT_STATUS VARCHAR | CREATED VARCHAR | DEFAULT_TABLESPACE VARCHAR"
    " | TEMPORARY_TABLESPACE VARCHAR | PROFILE VARCHAR | LOCK_DATE VARCHAR | EXPIRY_DATE VARCHAR\n"
    R"(
    row SCOTT | OPEN | 01-JAN-26 | USERS | TEMP | DEFAULT | \N | \N
    row SYSTEM | OPEN | 01-JAN-26 | SYSTEM | TEMP | DEFAULT | \N | \N
  end
  match prefix select role from dba_roles order by 1
    columns ROLE VARCHAR
    row CONNECT
    row DBA
    row RESOURCE
  end
  match prefix select username from dba_users order by username
    columns VARCHAR
    row SCOTT
    row SYSTEM
  end
  match prefix select u.default_tablespace
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row USERS | TEMP | OPEN | DEFAULT | F894844C34402B67
  end
  match prefix select q.max_bytes
    columns INT | VARCHAR
    row 10485760 | USERS
    row -1 | TOOLS
  end
  match prefix select tablespace_name,contents
    columns VARCHAR | VARCHAR
    row TEMP | TEMPORARY
    row TOOLS | PERMANENT
    row USERS | PERMANENT
  end
  match regex ^select 'ROLE',granted_role,admin_option[^]*grantee = 'SECRET'
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row ROLE | CONNECT | NO | NO
    row PRIVILEGE | CREATE SESSION | NO | NO
  end
  match prefix select 'ROLE',granted_role,admin_option
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row ROLE | CONNECT | NO | YES
    row ROLE | DBA | YES | YES
    row PRIVILEGE | CREATE SESSION | NO | NO
  end
  match prefix select 'ROLE',granted_role,'NO'
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row ROLE | DBA | NO | YES
  end
  match prefix select u.username,u.account_status,u.default_tablespace,
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR | INT | VARCHAR
    row SCOTT | OPEN | USERS | TEMP | DEFAULT | USERS | 524288 | F894844C34402B67
    row SCOTT | OPEN | USERS | TEMP | DEFAULT | TOOLS | -1 | F894844C34402B67
  end
  match prefix select username from dba_users where TEMPORARY_TABLESPACE='TEMP'
    columns VARCHAR
    row SCOTT
    row ADAMS
    row JONES
  end
  match prefix Alter user ADAMS
    error 42000 959 [Oracle][ODBC][Ora]ORA-00959: tablespace 'TEMP2' does not exist
  end
  match prefix select role,password_required from dba_roles
    columns VARCHAR | VARCHAR
    row SECRET | YES
  end
  match prefix select r.role,r.password_required,a.schema,a.package
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row SECRET | YES | \N | \N | \N
  end
  match prefix select o.object_type
    columns OBJECT_TYPE VARCHAR | OWNER VARCHAR | OBJECT_NAME VARCHAR | GRANTEE VARCHAR
    row TABLE | SCOTT | EMP | CLERK
  end
  match prefix select table_name,privilege,null,grantable from all_tab_privs
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row EMP | SELECT | \N | NO
    row EMP | UPDATE | SAL | NO
  end
  match prefix Select object_name from all_objects
    columns VARCHAR
    row DEPT
    row EMP
    row EMP1
    row XEMP1
  end
  match prefix select distinct privilege from dba_sys_privs
    columns VARCHAR
    row CREATE SESSION
    row CREATE TABLE
    row DBA
  end
  match prefix select table_name,num_rows from all_tables
    columns VARCHAR | INT
    row DEPT | 4
    row EMP | 14
  end
  match prefix waitfor
    sleep 3600000
  end
end
server ORA4
  match prefix GRANT DBA
    error 42000 1919 [Oracle][ODBC][Ora]ORA-01919: role 'DBA' does not exist
  end
  match prefix select table_name,num_rows from all_tables
    columns VARCHAR | INT
    row BONUS | 0
    row emp | 15
  end
end
server ORA5
  match prefix GRANT CONNECT
    sleep 3600000
  end
end
match any
end
)";

using adminwindow::Settle;

class ODBAdminPagesTest : public adminwindow::WindowFixture {
  protected:
    ODBAdminPagesTest() : WindowFixture("velmora-odbpages-") {}
    void RegisterKinds() override { RegisterModuleKind("ODBAdmin", CreateODBAdmin); }
    void SetUp() override {
        WindowFixture::SetUp();
        StartSession(adminwindow::Server::Oracle, kScript);
        // The window's own login is no DBA; the login connected last is.
        FData->WindowRoleSlot = " CONNECT";
        FData->RoleSlot = " DBA";
        adminwindow::RegisterTargets({
            {"ORCL", "orcl_DSN", "system", "manager", "DEV", "Y", "N", "NN", "ORACLE", "10", "h1", "1521"},
            {"ORA2", "ora2_DSN", "system", "pw2", "DEV", "Y", "N", "NN", "ORACLE", "19", "h2", "1522"},
            {"ORA3", "ora3_DSN", "system", "pw3", "DEV", "N", "N", "NN", "ORACLE", "19", "h3", "1523"},
            {"ORA4", "ora4_DSN", "system", "pw4", "DEV", "Y", "N", "NY", "ORACLE", "19", "h4", "1524"},
            {"ORA5", "ora5_DSN", "system", "pw5", "DEV", "Y", "N", "NN", "ORACLE", "19", "h5", "1525"},
            {"SYB1", "syb1_DSN", "sa", "pw", "DEV", "Y", "N", "NN", "SYBASE", "15.7", "h", "5000"},
        });
    }
    TFODBAdmin* Open() {
        form_->Services->DBAdmin1Click();
        auto* w = FODBAdmin;
        if (w) Settle(*w);
        return w;
    }
    static void ShowPage(TFODBAdmin& w, const std::string& caption) {
        adminwindow::ShowTabCaption(w, caption);
    }
    static void Tick(TFODBAdmin& w, const std::string& role, bool on) {
        for (int i = 0; i < w.ListView1->topLevelItemCount(); ++i)
            if (w.ListView1->topLevelItem(i)->text(0).toStdString() == role)
                w.ListView1->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // The user page with SCOTT picked and loaded.
    TFODBAdmin* LoadScott() {
        TFODBAdmin* w = Open();
        if (!w) return nullptr;
        ShowPage(*w, "User");
        w->CBOUserDropDown();
        w->CBOUser->setEditText("SCOTT");
        w->CBOUserChange(true);
        return w;
    }
    std::vector<std::string> Execs(const std::string& connection) const {
        return stub_->StatementsOf(connection);
    }
    // Closes `w` (its question answered Yes) once `target` has `count` statements, however slow the
    // build; `poll` runs it from the event loop of the copy. `closed` gets what the close returned.
    void CloseOnceSent(TFODBAdmin* w, const std::string& target, size_t count, QTimer& poll,
                       bool* closed = nullptr) {
        QObject::connect(&poll, &QTimer::timeout, w, [this, w, target, count, closed, &poll] {
            if (Execs(target).size() < count) return;
            poll.stop();
            dialogs_.Answer(DialogAnswer::Yes());
            const bool done = w->close();
            if (closed) *closed = done;
        });
        poll.start(10);
    }
    // The registered targets that connect by themselves, each over its own string (ora4 as sysdba).
    void ExpectTheThreeTargetsConnected() const {
        const Lines conns = stub_->ConnectionStrings();
        for (const char* conn : {"Driver={Oracle in XE};Uid=system;Dbq=ORA2;Pwd=pw2",
                                 "Driver={Oracle in XE};Uid=system;Dbq=ORA4;Pwd=pw4 as sysdba",
                                 "Driver={Oracle in XE};Uid=system;Dbq=ORA5;Pwd=pw5"})
            EXPECT_TRUE(std::find(conns.begin(), conns.end(), conn) != conns.end()) << conn;
        EXPECT_FALSE(adminwindow::AnyHolds(conns, "ORA3"));
    }
    std::vector<std::string> Changes(const std::string& connection) const {
        Lines out;
        for (const std::string& s : stub_->StatementsOf(connection))
            if (s.rfind("select", 0) != 0 && s.rfind("Select", 0) != 0) out.push_back(s);
        return out;
    }
};

TEST_F(ODBAdminPagesTest, LoadingAUserKeepsTheHashOutOfSightAndShowsKilobytes) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->SG4->Grid().Cells(1, 1), "SCOTT");
    EXPECT_EQ(w->ListView1->headerItem()->text(0).toStdString(), "ROLE");
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 3);
    EXPECT_TRUE(w->EOPass->text().isEmpty());
    EXPECT_EQ(w->EOPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->UserSnapshot.boxes.Value("default"), "USERS");
    EXPECT_EQ(w->SGQuota->Grid().Cells(0, 1), "USERS");
    EXPECT_EQ(w->SGQuota->Grid().Cells(1, 1), "10240");
    EXPECT_EQ(w->SGQuota->Grid().Cells(1, 2), "UNLIMITED");
    EXPECT_TRUE(w->RBUserAlter->isChecked());
    EXPECT_FALSE(w->RBUserAdd->isEnabled());
    EXPECT_EQ(w->UserSnapshot.boxes.Held("roles"), (Lines{"CONNECT", "DBA"}));
    // Above 8.9 the quota chooser offers permanent tablespaces only.
    EXPECT_EQ(w->CBTemp, (Lines{"TOOLS", "USERS"}));
    EXPECT_EQ(w->ListView1->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(w->ListView1->topLevelItem(2)->checkState(0), Qt::Unchecked);
    adminwindow::KeepShot(*w, 1280, 800, "odbadmin_user.png");
}

// Alter sends the changed box alone, never the loaded hash; the role step grants the newly ticked
// role without admin option, leaves the held ticked one alone, revokes the unticked one and makes
// the new one a default role beside the old default ones.
TEST_F(ODBAdminPagesTest, AlterThenTheRoleStep) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->CBOTblspc->setEditText("TOOLS");
    Tick(*w, "CONNECT", false);
    Tick(*w, "RESOURCE", true);
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"),
              (Lines{"Alter USER SCOTT\nDEFAULT TABLESPACE TOOLS\n", "REVOKE CONNECT FROM SCOTT\n",
                     "GRANT RESOURCE TO SCOTT\n", "ALTER USER SCOTT DEFAULT ROLE RESOURCE,DBA\n"}));
    const auto asked = dialogs_.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].caption, "Alter User");
    EXPECT_EQ(dialogs_.Messages().back(), "Alter User... Completed");
}

// SCOTT's default-role setting is ALL: the role granted now is a default role by it, so nothing more
// is sent (a DEFAULT ROLE list would end ALL, and the roles granted to him later would not be default).
TEST_F(ODBAdminPagesTest, AGrantUnderDefaultRoleAllSendsNoList) {
    std::string script = kScript;
    const std::string defaults =
        "  match prefix select 'ROLE',granted_role,'NO'\n"
        "    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR\n"
        "    row ROLE | DBA | NO | YES\n";
    script.replace(script.find(defaults), defaults.size(),
                   defaults + "    row ROLE | CONNECT | NO | YES\n    row ROLE | RESOURCE | NO | YES\n");
    stub_->WriteScript(script);
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    Tick(*w, "RESOURCE", true);
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"GRANT RESOURCE TO SCOTT\n"}));
    EXPECT_TRUE(SentStartingWith("select 'ROLE',granted_role,'NO',default_role"));
    EXPECT_EQ(dialogs_.Messages().back(), "Alter User... Completed");
}

// A user loaded in each status, on a server whose dictionary shows no hash (NULL) and on one that
// shows it: an Alter of the default tablespace alone sends that clause alone, with no password and
// no account clause; an EXPIRED user picked after a LOCKED one is not locked by an Alter.
TEST_F(ODBAdminPagesTest, AlterSendsOnlyTheChangedBoxInEveryStatus) {
    const std::string loaded = "row USERS | TEMP | OPEN | DEFAULT | F894844C34402B67";
    for (const char* hash : {"\\N", "F894844C34402B67"})
        for (const char* status : {"OPEN", "EXPIRED", "EXPIRED(GRACE)", "LOCKED", "LOCKED(TIMED)"}) {
            std::string script = kScript;
            script.replace(script.find(loaded), loaded.size(),
                           std::string("row USERS | TEMP | ") + status + " | DEFAULT | " + hash);
            stub_->WriteScript(script);
            TFODBAdmin* w = LoadScott();
            ASSERT_NE(w, nullptr);
            w->CBOTblspc->setEditText("TOOLS");
            stub_->ClearLog();
            ClickOk(*w, DialogAnswer::Yes());
            const Lines changes = Changes("ORCL");
            ASSERT_FALSE(changes.empty()) << status << " " << hash;
            EXPECT_EQ(changes[0], "Alter USER SCOTT\nDEFAULT TABLESPACE TOOLS\n") << status << " " << hash;
            w->close();
            Settle(*w);
        }
    std::string script = kScript;
    script.replace(script.find(loaded), loaded.size(), "row USERS | TEMP | LOCKED | DEFAULT | \\N");
    stub_->WriteScript(script);
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->RBLock->isChecked());
    script.replace(script.find("| LOCKED |"), 10, "| EXPIRED |");
    stub_->WriteScript(script);
    w->CBOUserChange(true);
    EXPECT_TRUE(w->RBUnlock->isChecked());
    EXPECT_TRUE(w->CBoxPass->isChecked());
    stub_->ClearLog();
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_TRUE(Changes("ORCL").empty());
}

// The server as an action leaves it: SCOTT's account status and the roles he holds.
std::string ScottHolding(const std::string& status, const std::string& roleRows) {
    std::string script = kScript;
    const std::string loaded = "row USERS | TEMP | OPEN | DEFAULT | F894844C34402B67";
    script.replace(script.find(loaded), loaded.size(), "row USERS | TEMP | " + status + " | DEFAULT | \\N");
    const std::string roles = "    row ROLE | CONNECT | NO | YES\n    row ROLE | DBA | YES | YES\n";
    script.replace(script.find(roles), roles.size(), roleRows);
    return script;
}

// Every action starts from what the server holds after the one before: a lock and then an unlock
// both reach the server, a role granted and then taken back is revoked; each OK reads SCOTT again.
TEST_F(ODBAdminPagesTest, TwoActionsInTurnEachFromTheServersState) {
    const std::string held = "    row ROLE | CONNECT | NO | YES\n    row ROLE | DBA | YES | YES\n";
    stub_->WriteScript(ScottHolding("OPEN", held));
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->RBLock->setChecked(true);
    stub_->WriteScript(ScottHolding("LOCKED", held));
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"Alter USER SCOTT\nACCOUNT LOCK\n"}));
    EXPECT_TRUE(SentStartingWith("select u.default_tablespace"));
    EXPECT_EQ(w->UserSnapshot.boxes.Value("lock"), "Y");

    w->RBUnlock->setChecked(true);
    stub_->WriteScript(ScottHolding("OPEN", held));
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"Alter USER SCOTT\nACCOUNT UNLOCK\n"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Alter User... Completed");

    Tick(*w, "RESOURCE", true);
    stub_->WriteScript(ScottHolding("OPEN", held + "    row ROLE | RESOURCE | NO | YES\n"));
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"),
              (Lines{"GRANT RESOURCE TO SCOTT\n", "ALTER USER SCOTT DEFAULT ROLE RESOURCE,DBA\n"}));
    EXPECT_EQ(w->UserSnapshot.boxes.Held("roles"), (Lines{"CONNECT", "DBA", "RESOURCE"}));

    Tick(*w, "RESOURCE", false);
    stub_->WriteScript(ScottHolding("OPEN", held));
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"REVOKE RESOURCE FROM SCOTT\n"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Alter User... Completed");

    // Nothing changed since the last read: nothing is sent, and nothing is said to be completed.
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_TRUE(Changes("ORCL").empty());
    EXPECT_EQ(dialogs_.Messages().back(), "Alter User... nothing to change");
}

// An Alter cancelled while the server holds its GRANT, which the server carries out after all: the
// window cannot know what SCOTT holds now, so the next OK (the role taken back) is refused rather
// than compared with the roles read before the run; once SCOTT is read again the revoke goes.
TEST_F(ODBAdminPagesTest, ACancelledAlterRefusesTheNextOkUntilTheUserIsReadAgain) {
    const std::string gate = dir_.path() + "/grant-done";
    const std::string held = "    row ROLE | CONNECT | NO | YES\n    row ROLE | DBA | YES | YES\n";
    std::string script = ScottHolding("OPEN", held);
    script.insert(script.find("  match prefix waitfor"),
                  "  match prefix GRANT RESOURCE\n    finish " + gate + "\n  end\n");
    stub_->WriteScript(script);
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    Tick(*w, "RESOURCE", true);
    bool cancelled = false;
    QTimer poll;
    adminwindow::ClickOnceReady(w, poll, [&] { return SentStartingWith("GRANT RESOURCE"); }, w->SBCancel, cancelled);
    ClickOk(*w, DialogAnswer::Yes());
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(w->RunInProgress());
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos) << m;
    // The server ends the GRANT it held: SCOTT holds RESOURCE now.
    stub_->WriteScript(ScottHolding("OPEN", held + "    row ROLE | RESOURCE | NO | YES\n"));
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));

    Tick(*w, "RESOURCE", false);
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_TRUE(Changes("ORCL").empty());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back(),
              "The action on User SCOTT was stopped before its end: nothing is sent until it is read again "
              "(pick it from the list)");

    w->CBOUserChange(true);
    Tick(*w, "RESOURCE", false);
    stub_->WriteScript(ScottHolding("OPEN", held));
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"REVOKE RESOURCE FROM SCOTT\n"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Alter User... Completed");
}

// The workbench closed while an Alter's GRANT waits on a server that then carries it out: the OK
// returns at once, says nothing completed, reads nothing more, and the window goes.
TEST_F(ODBAdminPagesTest, TheWorkbenchsCloseDuringAnAlterEndsIt) {
    const std::string gate = dir_.path() + "/grant-done";
    std::string script = kScript;
    script.insert(script.find("  match prefix waitfor"),
                  "  match prefix GRANT RESOURCE\n    finish " + gate + "\n  end\n");
    stub_->WriteScript(script);
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    QPointer<TFODBAdmin> alive(w);
    Tick(*w, "RESOURCE", true);
    size_t sent = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        if (!SentStartingWith("GRANT RESOURCE")) return;
        poll.stop();
        sent = stub_->Statements().size();
        // "Close Velmora ?", then the window's own question about its run.
        dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Yes()});
        form_->CloseApplication();
    });
    poll.start(10);
    {
        // An OK that waited for the GRANT would wait for this gate.
        Rescue rescue([&] { std::ofstream(gate) << "go"; });
        ClickOk(*w, DialogAnswer::Yes());
        EXPECT_TRUE(rescue.Done()) << "the OK waited for the server";
    }
    ASSERT_GT(sent, 0u);
    EXPECT_EQ(stub_->Statements().size(), sent);
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos) << m;
    EXPECT_TRUE(PumpUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
    SetModuleWindowsClosing(false);
}

// A user whose read fails keeps nothing of the one read before: the boxes are empty, and OK is
// refused until the user is read again.
TEST_F(ODBAdminPagesTest, AFailedReadClearsTheBoxesAndRefusesOk) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->CBOTblspc->currentText().toStdString(), "USERS");
    std::string script = kScript;
    script.insert(
        script.find("  match prefix select u.default_tablespace"),
        "  match regex USERNAME ='SYSTEM'\n    error 42000 942 [Oracle][ODBC][Ora]ORA-00942: table or "
        "view does not exist\n  end\n");
    stub_->WriteScript(script);
    w->CBOUser->setEditText("SYSTEM");
    w->CBOUserChange(true);
    EXPECT_TRUE(w->UserSnapshot.boxes.ReadFailed());
    EXPECT_EQ(w->CBOTblspc->currentText().toStdString(), "");
    EXPECT_EQ(w->SGQuota->Grid().Cells(0, 1), "");
    EXPECT_EQ(w->ListView1->topLevelItem(0)->checkState(0), Qt::Unchecked);
    w->CBOTblspc->setEditText("TOOLS");
    w->RBUserAlter->setEnabled(true);
    w->RBUserAlter->setChecked(true);
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_TRUE(Changes("ORCL").empty());
    EXPECT_EQ(
        dialogs_.Messages().back(),
        "The read of User SYSTEM failed: nothing is sent until it is read again (pick it from the list)");
}

// The quota grid: picking a default or temporary tablespace writes no quota row (an unlimited quota
// nobody asked for; on a temporary one ORA-30041), so Alter sends no quota for it; the rows held stay
// as loaded; every row with a quota is sent, the fifth and beyond too.
TEST_F(ODBAdminPagesTest, QuotaRowsFromTheTablespaceBoxes) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    const StringGrid& q = w->SGQuota->Grid();
    ASSERT_EQ(q.Cells(0, 1), "USERS");
    w->CBTTblspc->lineEdit()->setText("TEMP2");
    emit w->CBTTblspc->lineEdit()->textEdited("TEMP2");
    EXPECT_EQ(q.Cells(0, 3), "");
    for (const char* typed : {"D", "DA", "DATA"}) {
        w->CBOTblspc->lineEdit()->setText(typed);
        emit w->CBOTblspc->lineEdit()->textEdited(typed);
    }
    EXPECT_EQ(q.Cells(0, 1), "USERS");
    EXPECT_EQ(q.Cells(1, 1), "10240");
    EXPECT_EQ(q.Cells(0, 3), "");
    EXPECT_EQ(q.Cells(1, 3), "");
    w->CBOTblspc->lineEdit()->setText("TOOLS");
    emit w->CBOTblspc->lineEdit()->textEdited("TOOLS");
    EXPECT_EQ(q.Cells(1, 2), "UNLIMITED");
    w->SGQuota->Grid().SetCells(0, 6, "IDX");
    w->SGQuota->Grid().SetCells(1, 6, "64");
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL")[0],
              "Alter USER SCOTT\nDEFAULT TABLESPACE TOOLS\nTEMPORARY TABLESPACE TEMP2\nQUOTA 64K ON IDX\n");
}

// A user whose dictionary row holds no hash (NULL on later versions) is not copied: the guard stops
// the copy before anything reaches a target, and nothing reports it completed.
TEST_F(ODBAdminPagesTest, UserCopyWithoutAHashStops) {
    std::string script = kScript;
    for (const char* quota : {"USERS | 524288 | F894844C34402B67", "TOOLS | -1 | F894844C34402B67"}) {
        const std::string q = quota;
        script.replace(script.find(q), q.size(), q.substr(0, q.rfind('|') + 2) + "\\N");
    }
    stub_->WriteScript(script);
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->RBUserMove->click();
    w->CBUserMove->setEditText("ORA2");
    stub_->ClearLog();
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    Settle(*w);
    EXPECT_TRUE(Execs("ORA2").empty());
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back(),
              "User SCOTT has no password hash on this server: it cannot be copied");
}

// A copy keeps the way each user logs in: a Kerberos principal, a certificate's name (its quote
// doubled) and a global user's directory name reach the target after EXTERNALLY or GLOBALLY, read
// where the session's release has them and never asked of one without; a user without a hash stays.
TEST_F(ODBAdminPagesTest, UserCopyKeepsHowEachUserLogsInOnEachRelease) {
    const auto value = [](const std::optional<std::string>& v) { return v ? *v : std::string("\\N"); };
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "User");
    for (const orausercatalogue::Release& r : orausercatalogue::Releases("")) {
        SCOPED_TRACE(r.version);
        FData->ServerTypeSlot = "ORA" + std::to_string(r.version);
        const std::string column = r.externalNameColumn ? " | VARCHAR" : "";
        const std::string refusal = r.externalNameColumn
                                        ? ""
                                        : "  match regex external_name\n    error 42S22 904 "
                                          "[Oracle][ODBC][Ora]" +
                                              orausercatalogue::kNoColumn + "\n  end\n";
        for (const orausercatalogue::User& u : r.users) {
            SCOPED_TRACE(u.name);
            // The source's answer to the copy's read of this user.
            std::string script = kScript;
            script.insert(script.find("server ORCL\n") + 12,
                          refusal +
                              "  match prefix select u.username,u.account_status,u.default_tablespace,\n"
                              "    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR | INT"
                              " | VARCHAR" +
                              column + "\n    row " + u.name +
                              " | OPEN | USERS | TEMP | DEFAULT | SYSTEM | 0 | " + value(u.hash) +
                              (r.externalNameColumn ? " | " + value(u.externalName) : "") + "\n  end\n");
            stub_->WriteScript(script);
            w->CBOUser->setEditText(QString::fromStdString(u.name));
            w->CBOUserChange(true);
            w->RBUserMove->click();
            w->CBUserMove->setEditText("ORA2");
            ClickOk(*w, DialogAnswer::Yes());
            Settle(*w);
            const Lines read = SentWith("u.temporary_tablespace,u.profile,");
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0].find(",u.password,u.external_name\n") != std::string::npos,
                      r.externalNameColumn)
                << read[0];
            if (!u.hash) {
                EXPECT_TRUE(Execs("ORA2").empty());
                EXPECT_EQ(dialogs_.Messages().back(),
                          "User " + u.name + " has no password hash on this server: it cannot be copied");
                continue;
            }
            const Lines sent = Execs("ORA2");
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent[0],
                      "CREATE USER " + u.name + "\n" + u.identified +
                          "\nDEFAULT TABLESPACE USERS\nTEMPORARY TABLESPACE TEMP\nQUOTA 0M ON SYSTEM\n"
                          "PROFILE DEFAULT\nACCOUNT UNLOCK\n");
        }
    }
}

// A quota on a tablespace since dropped (10g keeps its row, DROPPED = 'YES') is not copied: the target
// would refuse the CREATE USER for it (ORA-00959) and the user would not be made. The read leaves it
// out where the release keeps such rows, as the source answers here.
TEST_F(ODBAdminPagesTest, UserCopyLeavesOutAQuotaOnADroppedTablespace) {
    std::string script = kScript;
    const std::string rows =
        "    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR | VARCHAR | INT | VARCHAR\n"
        "    row SCOTT | OPEN | USERS | TEMP | DEFAULT | USERS | 524288 | F894844C34402B67\n"
        "    row SCOTT | OPEN | USERS | TEMP | DEFAULT | TOOLS | -1 | F894844C34402B67\n";
    const std::string read =
        "  match prefix select u.username,u.account_status,u.default_tablespace,\n" + rows;
    script.replace(
        script.find(read), read.size(),
        "  match regex ^select u\\.username,u\\.account_status,[^]*q\\.dropped \\(\\+\\) = 'NO'\n" + rows +
            "  end\n" + read +
            "    row SCOTT | OPEN | USERS | TEMP | DEFAULT | OLD_DATA | 10485760 | F894844C34402B67\n");
    script.insert(script.find("server ORA4\n"),
                  "server ORA2\n  match regex QUOTA [^\\n]* ON OLD_DATA\n"
                  "    error 42000 959 [Oracle][ODBC][Ora]ORA-00959: tablespace 'OLD_DATA' does not exist\n"
                  "  end\nend\n");
    stub_->WriteScript(script);
    FData->ServerTypeSlot = "ORA102";
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->RBUserMove->click();
    w->CBUserMove->setEditText("ORA2");
    stub_->ClearLog();
    ClickOk(*w, DialogAnswer::Yes());
    Settle(*w);
    EXPECT_EQ(Execs("ORA2"),
              (Lines{"CREATE USER SCOTT\nIDENTIFIED BY VALUES 'F894844C34402B67'\n"
                     "DEFAULT TABLESPACE USERS\nTEMPORARY TABLESPACE TEMP\nQUOTA 512K ON USERS\n"
                     "QUOTA UNLIMITED ON TOOLS\nPROFILE DEFAULT\nACCOUNT UNLOCK\n",
                     "GRANT CONNECT TO SCOTT\n", "GRANT DBA TO SCOTT WITH ADMIN OPTION\n",
                     "GRANT CREATE SESSION TO SCOTT\n"}));
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back(), "Replicate User ... Completed");
}

// A name typed after a loaded user is a new user: what the loaded one held is forgotten, so the
// ticked roles are granted and nothing is revoked.
TEST_F(ODBAdminPagesTest, AddAfterALoadedUserGrantsTheTicks) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->CBOUser->setEditText("SCOTT2");
    w->CBOUserChange(false);
    EXPECT_TRUE(w->RBUserAdd->isChecked());
    EXPECT_TRUE(w->UserSnapshot.boxes.Held("roles").empty());
    w->EOPass->setText("tiger 2");
    Tick(*w, "DBA", false);
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"),
              (Lines{"CREATE USER SCOTT2 IDENTIFIED BY \"tiger 2\"\nDEFAULT TABLESPACE USERS\n"
                     "TEMPORARY TABLESPACE TEMP\nQUOTA 10240K ON USERS\nQUOTA UNLIMITED ON TOOLS\n"
                     "PROFILE DEFAULT\nACCOUNT UNLOCK\n",
                     "GRANT CONNECT TO SCOTT2\n", "ALTER USER SCOTT2 DEFAULT ROLE CONNECT,DBA\n"}));
    EXPECT_EQ(dialogs_.Asked()[0].text.find("tiger"), std::string::npos);
}

// A failed grant or revoke of the role step after Add or Alter ends the action there: no further
// role statement, no default-role statement, no completion. Beside the server's text the DBA is told
// what of the action ran before it (the user was created).
TEST_F(ODBAdminPagesTest, RoleStepFailureEndsTheAction) {
    std::string script = kScript;
    script.insert(script.find("  match prefix waitfor"),
                  "  match prefix GRANT CONNECT TO SCOTT2\n"
                  "    error 42000 1919 [Oracle][ODBC][Ora]ORA-01919: role 'CONNECT' does not exist\n"
                  "  end\n"
                  "  match prefix REVOKE CONNECT FROM SCOTT\n"
                  "    error 42000 1951 [Oracle][ODBC][Ora]ORA-01951: ROLE 'CONNECT' not granted\n"
                  "  end\n");
    stub_->WriteScript(script);
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        Lines sent;
        std::string error;
        std::string ranBefore;  // how the last message starts ("": the server's text is the last)
    };
    const std::vector<Case> cases = {
        {"Add of a typed name, the loaded ticks granted",
         [&] {
             w->CBOUser->setEditText("SCOTT2");
             w->CBOUserChange(false);
             w->EOPass->setText("tiger");
         },
         {"CREATE USER SCOTT2 IDENTIFIED BY tiger\nDEFAULT TABLESPACE USERS\nTEMPORARY TABLESPACE TEMP\n"
          "QUOTA 10240K ON USERS\nQUOTA UNLIMITED ON TOOLS\nPROFILE DEFAULT\nACCOUNT UNLOCK\n",
          "GRANT CONNECT TO SCOTT2\n"},
         "Error:1> ORA-01919: role 'CONNECT' does not exist",
         "Add User : 1 of 3 statements ran before the one that failed:\nCREATE USER SCOTT2 IDENTIFIED BY "},
        {"Alter revoking before it grants",
         [&] {
             w->CBOUser->setEditText("SCOTT");
             w->CBOUserChange(true);
             Tick(*w, "CONNECT", false);
             Tick(*w, "RESOURCE", true);
         },
         {"REVOKE CONNECT FROM SCOTT\n"},
         "Error:1> ORA-01951: ROLE 'CONNECT' not granted",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        ClickOk(*w, DialogAnswer::Yes());
        EXPECT_EQ(Changes("ORCL"), c.sent);
        const Lines messages = dialogs_.Messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.error), messages.end());
        if (c.ranBefore.empty())
            EXPECT_EQ(messages.back(), c.error);
        else
            EXPECT_EQ(messages.back().rfind(c.ranBefore, 0), 0u) << messages.back();
        for (const std::string& m : messages) {
            EXPECT_EQ(m.find("Completed"), std::string::npos) << m;
            EXPECT_EQ(m.find("tiger"), std::string::npos) << m;
        }
    }
}

// Change Password and the quota chooser: the new password is written quoted when it is no plain
// identifier and never shown; a tablespace picked in the grid's chooser gets an unlimited quota.
TEST_F(ODBAdminPagesTest, ChangePasswordAndTheQuotaChooser) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->CBTempChange(3, "TOOLS");
    EXPECT_EQ(w->SGQuota->Grid().Rows(3), (Lines{"TOOLS", "UNLIMITED"}));
    w->RBChngPass->click();
    EXPECT_TRUE(w->ENewPass->isVisibleTo(w));
    EXPECT_EQ(w->ENewPass->echoMode(), QLineEdit::Password);
    w->ENewPass->setText("n3w pw");
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"ALTER USER SCOTT IDENTIFIED BY \"n3w pw\"\n"}));
    // The scratch memo ("w" or F8 shows it) holds the script as the confirmation shows it.
    EXPECT_EQ(w->Memo1->toPlainText().toStdString().find("n3w pw"), std::string::npos);
    EXPECT_NE(w->Memo1->toPlainText().toStdString().find("ALTER USER SCOTT"), std::string::npos);
    const auto asked = dialogs_.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].caption, "Change Password");
    EXPECT_EQ(asked[0].text.find("n3w"), std::string::npos);
    EXPECT_EQ(dialogs_.Messages().back(), "Change Password... Completed");
}

// The copy to "ALL": one confirmation naming the targets; each reachable target gets the script
// one statement per execution; the target without automatic connection is skipped and counted; a
// failing statement does not stop the rest; xx9.sql is the owner's alone with the hash masked.
TEST_F(ODBAdminPagesTest, UserCopyToAllTargets) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    w->RBUserMove->click();
    w->CBUserMoveDropDown();
    EXPECT_EQ(w->CBUserMove->itemText(0).toStdString(), "ALL");
    EXPECT_EQ(w->CBUserMove->count(), 5);
    w->CBUserMove->setEditText("ALL");
    stub_->ClearLog();
    dialogs_.Reset();
    // ORA5 answers slowly: close the blocking test target out of the way by copying to three only.
    stub_->WriteScript(
        std::string(kScript).replace(std::string(kScript).find("server ORA5"), 11, "server ORA9"));
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBOKClick();
    const Lines script = {
        "CREATE USER SCOTT\nIDENTIFIED BY VALUES 'F894844C34402B67'\nDEFAULT TABLESPACE USERS\n"
        "TEMPORARY TABLESPACE TEMP\nQUOTA 512K ON USERS\nQUOTA UNLIMITED ON TOOLS\n"
        "PROFILE DEFAULT\nACCOUNT UNLOCK\n",
        "GRANT CONNECT TO SCOTT\n", "GRANT DBA TO SCOTT WITH ADMIN OPTION\n",
        // Every role of SCOTT is a default one (DEFAULT ROLE ALL): the copy keeps ALL, no list.
        "GRANT CREATE SESSION TO SCOTT\n"};
    EXPECT_EQ(Execs("ORA2"), script);
    EXPECT_EQ(Execs("ORA4"), script);
    EXPECT_EQ(Execs("ORA5"), script);
    EXPECT_TRUE(Execs("ORA3").empty());
    ExpectTheThreeTargetsConnected();
    const auto asked = dialogs_.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].caption, "Replicate User ");
    EXPECT_EQ(asked[0].text.rfind("To: ora2, ora3, ora4, ora5\n", 0), 0u);
    EXPECT_EQ(asked[0].text.find("F894844C34402B67"), std::string::npos);
    EXPECT_EQ(dialogs_.Messages().back(),
              "Replicate User ... Error:\n"
              "ora2: 0 of 4 statements failed\n"
              "ora3: not reached (You Must Register DataSource with AutoConnect Mode)\n"
              "ora4: 1 of 4 statements failed\n"
              "ora5: 0 of 4 statements failed");
    const std::string xx9 = dir_.path() + "/xx9.sql";
    ASSERT_TRUE(std::filesystem::exists(xx9));
    EXPECT_EQ(std::filesystem::status(xx9).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::stringstream text;
    text << std::ifstream(xx9).rdbuf();
    EXPECT_EQ(text.str().find("F894844C34402B67"), std::string::npos);
    EXPECT_NE(text.str().find("CREATE USER SCOTT"), std::string::npos);
}

// A close while a copy waits on a target is put off, stops the copy and closes the window once the
// copy has returned.
TEST_F(ODBAdminPagesTest, CloseDuringACopyStopsIt) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    QPointer<TFODBAdmin> alive(w);
    w->RBUserMove->click();
    w->CBUserMove->setEditText("ora5");
    stub_->ClearLog();
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    bool closedDuringRun = true;
    // The close comes once the target has the statement that waits.
    QTimer poll;
    CloseOnceSent(w, "ORA5", 2, poll, &closedDuringRun);
    w->SBOKClick();
    EXPECT_FALSE(closedDuringRun);
    // The copy stopped at the statement that was waiting: nothing after it, no completion.
    EXPECT_EQ(Execs("ORA5").size(), 2u);
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
}

// A close while a copy to "ALL" waits on its last target stops it; the report of what each target got
// still reaches the message pane, though the window goes before its outbox is relayed.
TEST_F(ODBAdminPagesTest, CloseDuringACopyToAllStillReportsEachTarget) {
    TFODBAdmin* w = LoadScott();
    ASSERT_NE(w, nullptr);
    // Only the close may send the outbox on.
    adminwindow::HoldOutbox(*w);
    QPointer<TFODBAdmin> alive(w);
    w->RBUserMove->click();
    w->CBUserMove->setEditText("ALL");
    stub_->ClearLog();
    dialogs_.Reset();
    ClearCommandFiles();
    // The main window's dispatcher may have taken the batch into its pane by the time the test reads.
    const int paneBefore = form_->PaneLines().Count();
    dialogs_.Answer(DialogAnswer::Yes());
    QTimer poll;
    CloseOnceSent(w, "ORA5", 2, poll);
    w->SBOKClick();
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    std::string report;
    for (int i = paneBefore; i < form_->PaneLines().Count(); ++i) report += form_->PaneLines()[i] + "\n";
    while (std::optional<StringList> batch = TakeCommandFile())
        for (int i = 1; i < batch->Count(); ++i) report += (*batch)[i] + "\n";
    EXPECT_NE(report.find("Replicate User ... Cancelled:\n"
                          "ora2: 0 of 4 statements failed\n"
                          "ora3: not reached (You Must Register DataSource with AutoConnect Mode)\n"
                          "ora4: 1 of 4 statements failed\n"
                          "ora5: cut short at statement 2 of 4, 0 failed before"),
              std::string::npos)
        << report;
}

// A reset is built whole, confirmed once, run one user at a time and stopped at the first failure;
// one that finds no user has nothing to confirm or run.
TEST_F(ODBAdminPagesTest, ResetStopsAtTheFirstFailure) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "User");
    w->RBUChngTemp->click();
    w->CBUFrom->setEditText("TEMP");
    w->CBUTo->setEditText("TEMP2");
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Changes("ORCL"), (Lines{"Alter user SCOTT TEMPORARY TABLESPACE TEMP2\n",
                                      "Alter user ADAMS TEMPORARY TABLESPACE TEMP2\n"}));
    const auto asked = dialogs_.Asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].text,
              "Alter user SCOTT TEMPORARY TABLESPACE TEMP2;\nAlter user ADAMS TEMPORARY TABLESPACE TEMP2;\n"
              "Alter user JONES TEMPORARY TABLESPACE TEMP2;");
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos);

    w->RBUChngDef->click();
    w->CBUFrom->setEditText("EMPTY");
    w->CBUTo->setEditText("USERS");
    ClickOk(*w, DialogAnswer::Yes());
    EXPECT_EQ(Execs("ORCL"), (Lines{"select username from dba_users where DEFAULT_TABLESPACE='EMPTY'\n"}));
    EXPECT_EQ(dialogs_.Messages(), (Lines{"... nothing to change"}));
}

// Add, Alter and Drop of a role through the frame: the look-up chooses the action, the statement is
// confirmed under its title (a typed password masked), runs alone without its ";", "Result: " follows,
// the role list is read again and the completion ends it.
TEST_F(ODBAdminPagesTest, RoleAddAlterDropThroughTheFrame) {
    std::string script = kScript;
    script.insert(script.find("  match prefix select role,password_required from dba_roles"),
                  "  match regex ROLE = 'APP'\n    columns VARCHAR | VARCHAR\n  end\n");
    stub_->WriteScript(script);
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "Role");
    struct Case {
        std::string role;
        QRadioButton* button;
        std::string identification, password;
        std::string caption, sent;
    };
    const std::vector<Case> cases = {
        {"APP", w->RBRoleAdd, "", "", "Create Role ", "CREATE ROLE APP\n"},
        {"SECRET", w->RBRoleAlter, "PASSWORD", "n3w pw", "Alter Role ",
         "ALTER ROLE SECRET\nIDENTIFIED BY \"n3w pw\"\n"},
        {"SECRET", w->RBRoleDrop, "PASSWORD", "", "Drop Role ", "DROP ROLE SECRET\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        w->CBRole->setEditText(QString::fromStdString(c.role));
        w->CBRoleChange();
        EXPECT_EQ(w->RBRoleAdd->isEnabled(), c.button == w->RBRoleAdd);
        c.button->click();
        EXPECT_TRUE(c.button->isChecked());
        w->CBRoleOpt->setEditText(QString::fromStdString(c.identification));
        w->CBRoleOptChange();
        w->ERolePass->setText(QString::fromStdString(c.password));
        ClickOk(*w, DialogAnswer::Yes());
        EXPECT_EQ(Changes("ORCL"), (Lines{c.sent}));
        const Lines sent = Execs("ORCL");
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), "select role,password_required  from dba_roles\norder by role\n");
        const auto asked = dialogs_.Asked();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].caption, c.caption);
        EXPECT_EQ(asked[0].text.rfind(c.sent.substr(0, c.sent.find('\n')), 0), 0u);
        EXPECT_EQ(asked[0].text.find("n3w"), std::string::npos);
        EXPECT_EQ(asked[1].text, "Result: ");
        EXPECT_EQ(asked[2].text, c.caption + "... Completed");
    }
}

// A name picked from a list is the catalogue's own: a lower-case user, role or tablespace beside its
// upper-case namesake is quoted, in the statement sent and in the confirmation, so the picked one is
// the one changed (bare, Oracle would fold it onto its namesake).
TEST_F(ODBAdminPagesTest, PickedNamesActOnThePickedObjectBesideItsNamesake) {
    const std::string user = hostile::kOwners[1], role = hostile::kTwinNorth, ts = hostile::kOrders;
    const std::string userUp = UpperCase(user), roleUp = UpperCase(role), tsUp = UpperCase(ts);
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    auto pickUser = [&](const std::string& name, QRadioButton* action) {
        ShowPage(*w, "User");
        w->CBOUser->setEditText(QString::fromStdString(name));
        w->CBOUserChange(true);
        action->click();
        w->ENewPass->setText("tiger");
    };
    auto pickRole = [&](const std::string& name) {
        ShowPage(*w, "Role");
        w->CBRole->setEditText(QString::fromStdString(name));
        w->CBRoleChange();
        w->RBRoleDrop->click();
    };
    auto pickTablespace = [&](const std::string& name, bool contents) {
        ShowPage(*w, "Tablespace");
        w->CBTblSpc->setEditText(QString::fromStdString(name));
        w->CBTblSpcChange(true);
        w->RBDrop->click();
        w->RBDropClick();
        w->CBContents->setChecked(contents);
    };
    struct Case {
        std::string what;
        std::function<void()> pick;
        std::string caption, sent;
    };
    const std::vector<Case> cases = {
        {"drop the lower-case user", [&] { pickUser(user, w->RBUserDrop); }, " Drop User ",
         "DROP USER \"" + user + "\" CASCADE \n"},
        {"drop the upper-case user", [&] { pickUser(userUp, w->RBUserDrop); }, " Drop User ",
         "DROP USER " + userUp + " CASCADE \n"},
        {"new password of the lower-case user", [&] { pickUser(user, w->RBChngPass); }, "Change Password",
         "ALTER USER \"" + user + "\" IDENTIFIED BY tiger\n"},
        {"drop the lower-case role", [&] { pickRole(role); }, "Drop Role ", "DROP ROLE \"" + role + "\"\n"},
        {"drop the upper-case role", [&] { pickRole(roleUp); }, "Drop Role ", "DROP ROLE " + roleUp + "\n"},
        {"drop the lower-case tablespace with everything", [&] { pickTablespace(ts, true); },
         "Drop Tablespace ",
         "drop  tablespace \"" + ts + "\"\nINCLUDING CONTENTS \nAND DATAFILES \nCASCADE CONSTRAINTS \n"},
        // Files and constraints are clauses of INCLUDING CONTENTS: without it they are left out.
        {"drop the upper-case tablespace without its contents", [&] { pickTablespace(tsUp, false); },
         "Drop Tablespace ", "drop  tablespace " + tsUp + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.pick();
        ClickOk(*w, DialogAnswer::Yes());
        EXPECT_EQ(Changes("ORCL"), (Lines{c.sent}));
        const auto asked = dialogs_.Asked();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0].caption, c.caption);
        const std::string head = c.sent.substr(0, c.sent.find('\n'));
        // The confirmation masks the password; the name it shows is the one sent.
        EXPECT_EQ(asked[0].text.rfind(head.substr(0, head.find(" IDENTIFIED")), 0), 0u) << asked[0].text;
    }
    EXPECT_FALSE(w->CBDatafiles->isEnabled());
    EXPECT_FALSE(w->CBCascade->isEnabled());
}

// A picked password role cannot be copied without its password: the edit is shown, nothing is sent.
TEST_F(ODBAdminPagesTest, RoleCopyOfAPasswordRoleAsksForThePassword) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "Role");
    w->CBRole->setEditText("SECRET");
    w->CBRoleChange();
    EXPECT_TRUE(w->RBRoleMove->isEnabled());
    EXPECT_EQ(w->CBRoleOpt->currentText().toStdString(), "PASSWORD");
    EXPECT_FALSE(w->ERolePass->isVisibleTo(w));
    w->RBRoleMove->click();
    w->CBRoleMove->setEditText("ALL");
    ClickOk(*w);
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Enter the password of role SECRET to replicate it"}));
    EXPECT_TRUE(w->ERolePass->isVisibleTo(w));
    EXPECT_TRUE(Changes("ORA2").empty());

    w->ERolePass->setText("s3cret");
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    stub_->WriteScript(
        std::string(kScript).replace(std::string(kScript).find("server ORA5"), 11, "server ORA9"));
    w->SBOKClick();
    // Every registered target that connects by itself gets the whole copy over its own string; the
    // one that would ask for its password is not tried.
    // The roles granted to SECRET come with its privileges.
    const Lines copy = {"CREATE ROLE SECRET\nIDENTIFIED BY s3cret\n", "GRANT CONNECT TO SECRET\n",
                        "GRANT CREATE SESSION TO SECRET\n"};
    for (const char* target : {"ORA2", "ORA4", "ORA5"}) EXPECT_EQ(Execs(target), copy) << target;
    EXPECT_TRUE(Execs("ORA3").empty());
    ExpectTheThreeTargetsConnected();
    EXPECT_EQ(dialogs_.Messages().back(),
              "Replicate Role... Error:\n"
              "ora2: 0 of 3 statements failed\n"
              "ora3: not reached (You Must Register DataSource with AutoConnect Mode)\n"
              "ora4: 0 of 3 statements failed\n"
              "ora5: 0 of 3 statements failed");
}

// A copy makes each role on the target identified as the source's dictionary says on its release,
// whatever the identification box shows: by its package, its directory group (18c on), externally,
// globally, not at all, or by the password typed.
TEST_F(ODBAdminPagesTest, RoleCopyKeepsHowEachRoleIsIdentifiedOnEachRelease) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "Role");
    for (const orausercatalogue::RoleRelease& r : orausercatalogue::RoleReleases()) {
        SCOPED_TRACE(r.version);
        FData->ServerTypeSlot = "ORA" + std::to_string(r.version);
        std::string script = kScript;
        script.insert(script.find("server ORCL\n") + 12, orausercatalogue::RoleRules(r));
        stub_->WriteScript(script);
        for (const orausercatalogue::Role& role : r.roles) {
            SCOPED_TRACE(role.name);
            w->CBRole->setEditText(QString::fromStdString(role.name));
            w->CBRoleChange();
            ASSERT_TRUE(w->RBRoleMove->isEnabled());
            w->RBRoleMove->click();
            w->CBRoleMove->setEditText("ORA2");
            w->ERolePass->setText("s3cret");
            stub_->ClearLog();
            ClickOk(*w, DialogAnswer::Yes());
            Settle(*w);
            const Lines sent = Execs("ORA2");
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent[0], "CREATE ROLE " + role.name + "\n" +
                                   orausercatalogue::RoleClause(role, "s3cret") + "\n");
        }
    }
}

// Get reads the held privileges with the window's own role (all_ views); OK grants only what was
// moved in, so the held column privilege is not granted table-wide; a pattern grants as LIKE matches.
// A grant cancelled while the server holds it, which the server may carry out after all: the lists
// keep nothing of the Get before the run; they wait for the next Get.
TEST_F(ODBAdminPagesTest, ACancelledGrantKeepsNoListOfTheGetBefore) {
    const std::string gate = dir_.path() + "/grant-done";
    std::string script = kScript;
    script.insert(script.find("  match prefix waitfor"),
                  "  match prefix GRANT INSERT ON SCOTT.EMP\n    finish " + gate + "\n  end\n");
    stub_->WriteScript(script);
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "ObjPermission");
    w->CBOwner->setEditText("SCOTT");
    w->CBUserGroup->setEditText("CLERK");
    w->CBObjType->setEditText("Table");
    w->CBObjectName->setEditText("EMP");
    w->ObjPermissionGet();
    ASSERT_EQ(w->LBGrant1->count(), 2);
    w->LBPer1->setCurrentRow(2);  // ALTER, DELETE, INSERT, REFERENCES, UPDATE
    w->SBGrant1->click();
    bool cancelled = false;
    QTimer poll;
    adminwindow::ClickOnceReady(w, poll, [&] { return SentStartingWith("GRANT INSERT"); }, w->SBCancel, cancelled);
    ClickOk(*w);
    ASSERT_TRUE(cancelled);
    std::ofstream(gate) << "go";
    EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30)));
    EXPECT_EQ(w->LBGrant1->count(), 0);
    EXPECT_TRUE(w->ObjHeld.empty());
    for (const std::string& m : dialogs_.Messages()) EXPECT_EQ(m.find("Completed"), std::string::npos) << m;
}

TEST_F(ODBAdminPagesTest, ObjectGrantsOnlyWhatWasMovedIn) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "ObjPermission");
    w->CBOwner->setEditText("SCOTT");
    w->CBUserGroup->setEditText("CLERK");
    w->CBObjType->setEditText("Table");
    w->CBObjectName->setEditText("EMP");
    stub_->ClearLog();
    w->ObjPermissionGet();
    const std::string held = "select table_name,privilege,null,grantable from all_tab_privs";
    EXPECT_EQ(stub_->Statements().front().rfind(held, 0), 0u);
    // CLERK's UPDATE is on SAL alone: it shows on its column, and UPDATE is still offered.
    EXPECT_EQ(w->ObjLists.grant, (Lines{"SELECT", "UPDATE"}));
    EXPECT_EQ(w->ObjLists.column, (Lines{"", "SAL"}));
    EXPECT_EQ(w->ObjLists.per, (Lines{"ALTER", "DELETE", "INSERT", "REFERENCES", "UPDATE"}));
    w->LBPer1->setCurrentRow(2);  // INSERT
    w->SBGrant1->click();
    stub_->ClearLog();
    ClickOk(*w);
    EXPECT_EQ(Changes("ORCL"), (Lines{"GRANT INSERT ON SCOTT.EMP TO CLERK\n"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Permission Grant ... Completed");
    // The held privileges are read again after the run: the lists show what the server holds now.
    EXPECT_EQ(stub_->Statements().back().rfind(held, 0), 0u);
    ASSERT_EQ(w->LBPer1->count(), 5);
    w->LBPer1->setCurrentRow(2);
    w->SBGrant1->click();

    w->CBObjectNameDropDown();
    EXPECT_EQ(w->CBObjectName->itemText(0).toStdString(), "ALL");
    w->CBObjectName->setEditText("EMP%");
    // Over a pattern the pane names each object with its outcome, the failed one with the server's
    // text.
    std::string script = kScript;
    script.insert(script.find("  match prefix waitfor"),
                  "  match prefix GRANT INSERT ON SCOTT.EMP1\n"
                  "    error 42000 1031 [Oracle][ODBC][Ora]ORA-01031: insufficient privileges\n  end\n");
    stub_->WriteScript(script);
    adminwindow::HoldOutbox(*w);
    w->REMesg.Clear();
    stub_->ClearLog();
    w->SBOKClick();
    EXPECT_EQ(Changes("ORCL"),
              (Lines{"GRANT INSERT ON SCOTT.EMP TO CLERK\n", "GRANT INSERT ON SCOTT.EMP1 TO CLERK\n"}));
    const Lines pane = w->REMesg.Lines();
    ASSERT_EQ(pane.size(), 4u);
    EXPECT_NE(pane[0].find(": GRANT INSERT ON SCOTT.EMP TO CLERK"), std::string::npos);
    EXPECT_NE(pane[1].find(": Permission Grant ...Successful"), std::string::npos);
    EXPECT_NE(pane[2].find(": GRANT INSERT ON SCOTT.EMP1 TO CLERK"), std::string::npos);
    EXPECT_EQ(pane[3].rfind("Error:", 0), 0u);
    EXPECT_NE(pane[3].find("ORA-01031: insufficient privileges"), std::string::npos);
    stub_->WriteScript(kScript);

    // A report leaves OK off on this page; another page has its own OK.
    w->CBUserGroup->setEditText("");
    w->ObjPermissionGet();
    EXPECT_EQ(w->SG7->Grid().Cells(3, 1), "EMP");
    EXPECT_FALSE(w->SBOK->isEnabled());
    ShowPage(*w, "SysPermission");
    EXPECT_TRUE(w->SBOK->isEnabled());
    ShowPage(*w, "ObjPermission");
}

// System privileges: the grantee's lists load on a pick; revoke sends one statement per entry and the
// end message counts the failures.
TEST_F(ODBAdminPagesTest, SystemRevokeCountsFailures) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "SysPermission");
    EXPECT_EQ(w->SBGet->text().toStdString(), "GetBasic");
    w->CBUserGroup1->setEditText("SCOTT");
    w->RBRevoke1->click();
    Settle(*w);
    ASSERT_EQ(w->LBGrant->count(), 3);
    w->LBGrant->setCurrentRow(0);
    w->SBRevoke->click();
    w->LBGrant->setCurrentRow(1);  // DBA, after CREATE SESSION moved out
    w->SBRevoke->click();
    std::string script = kScript;
    script.insert(
        script.find("  match prefix waitfor"),
        "  match prefix REVOKE DBA\n    error 42000 1951 [Oracle][ODBC][Ora]ORA-01951: ROLE 'DBA' not "
        "granted\n  end\n");
    stub_->WriteScript(script);
    ClickOk(*w);
    EXPECT_EQ(Changes("ORCL"), (Lines{"REVOKE CREATE SESSION FROM SCOTT\n", "REVOKE DBA FROM SCOTT\n"}));
    EXPECT_EQ(dialogs_.Messages().back(), "Permission Revoke ... Error: 1 of 2 statements failed");
}

// A grant sends what was added alone: the privileges and roles the grantee holds are not granted
// again (DBA held with its admin option would be a second grant of it).
TEST_F(ODBAdminPagesTest, SystemGrantSendsOnlyTheAdded) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "SysPermission");
    w->CBUserGroup1->setEditText("SCOTT");
    w->CBUserGroup1Change();
    ASSERT_EQ(w->LBGrant->count(), 3);
    w->SBGetClick();  // GetBasic adds the basic privileges SCOTT lacks
    ClickOk(*w);
    const Lines sent = Changes("ORCL");
    EXPECT_EQ(sent.size(), 8u);
    EXPECT_EQ(sent.front(), "GRANT CREATE LIBRARY TO SCOTT\n");
    for (const char* held : {"GRANT DBA", "GRANT CREATE SESSION", "GRANT CREATE TABLE"})
        EXPECT_FALSE(adminwindow::AnyHolds(sent, held)) << held;
    EXPECT_EQ(dialogs_.Messages().back(), "Permission Grant ... Completed");
}

// Go looks the picked target up itself, leaves the recycle bin out and pairs the names as the
// dictionary holds them: "emp" is another table than EMP.
TEST_F(ODBAdminPagesTest, CompareTablesWithTheChosenTarget) {
    TFODBAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    ShowPage(*w, "Compare");
    w->CCBSrvr->OnDropDown();
    EXPECT_EQ(w->CCBSrvr->count(), 4);
    w->CCBSrvr->setEditText("ora4");
    w->CCBSSchema->setEditText("SCOTT");
    w->CCBTSchema->setEditText("SCOTT");
    w->CCBObject->setEditText("TABLE");
    stub_->ClearLog();
    w->SBGoClick();
    EXPECT_EQ(Execs("ORA4"),
              (Lines{"select table_name,num_rows from all_tables\nwhere OWNER='SCOTT' and dropped = 'NO'\norder by 1\n"}));
    const StringGrid& g = w->SGCmp->Grid();
    EXPECT_EQ(g.Rows(0), (Lines{"Sr#", "ORCL", "Rows", "ora4", "Rows"}));
    EXPECT_EQ(g.Rows(2), (Lines{"2", "EMP", "14", "", ""}));
    EXPECT_EQ(g.Rows(3), (Lines{"3", "", "", "BONUS", "0"}));
    EXPECT_EQ(g.Rows(4), (Lines{"4", "", "", "emp", "15"}));

    w->CCBSrvr->setEditText("NOSUCH");
    stub_->ClearLog();
    dialogs_.Reset();
    w->SBGoClick();
    EXPECT_EQ(dialogs_.Messages(), (Lines{"Invalid server NOSUCH"}));
    EXPECT_TRUE(Execs("ORA4").empty());
}

}  // namespace
