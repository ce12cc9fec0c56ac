// The Alias, Login, Group, User and permission tabs' sections of TFDBAdmin, the Login tab's details
// load and what follows a Login action's run, and the handlers of the Group and User tabs.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "admin/ase/dbadmin.h"
#include "admin/common/adminlist.h"
#include "admin/common/adminwidgets.h"
#include "common/session/datasourcelookup.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/itemlists.h"

namespace {

using adminui::Items;
using adminui::Q;
using adminui::S;

std::vector<std::string> VectorOf(const StringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

// The registered ASE data sources, sorted as the target combos show them.
void FillTargets(QComboBox* box, const std::string& leaveOutKey) {
    // The typed text is taken before clear() empties the box and put back after the fill, so
    // opening the list does not lose a name the user has entered.
    const QString text = box->currentText();
    box->clear();
    if (!FParams) return;
    std::vector<std::string> names = ListRegisteredNames(FParams->MDataSrc, "SYBASE", {leaveOutKey});
    std::sort(names.begin(), names.end());
    AddItems(box, names);
    box->setEditText(text);
}

// Takes the first column of the first line only. An empty result and a blank first column both
// come back as "", so a caller that must tell them apart has to test ResultList itself, as
// ReadLogin does for the locked state. Callers that walk a result pass one line at a time as
// {line}.
std::string FirstField(const std::vector<std::string>& resultLines) {
    if (resultLines.empty()) return "";
    const std::vector<std::string> f = SplitAdminFields(resultLines[0]);
    return f.empty() ? "" : Trim(f[0]);
}

}  // namespace

// ---- Alias, Group, User ------------------------------------------------------------------------------

AdminAction TFDBAdmin::AliasSection() {
    // The section only builds the action. A filled stop text means that it must not run, and the
    // focus then goes back to the form.
    AdminAction a = AseAliasAction(S(CBAliasLogin->currentText()), S(CBAliasUser->currentText()),
                                   RBAliasAdd->isChecked(), RunDatabase, VersionNumber);
    if (!a.stop.empty()) setFocus();
    return a;
}

// On success the target is left in Runner.TargetServer, which the later runs against the target
// use. On failure message is filled and the previous target stays in place, so a caller must end
// its action on false. Without FParams the name is looked up in an empty list.
bool TFDBAdmin::TakeTarget(const std::string& name, std::string& message) {
    const RegisteredServerLookup t = FindRegisteredServer(FParams ? FParams->MDataSrc : StringList(), name);
    // An unregistered target, or one that does not connect by itself, ends the action before
    // anything runs: going on would log in with an empty or stored login.
    if (!t.message.empty()) {
        message = t.message;
        return false;
    }
    Runner.TargetServer = AdminTargetOf(t.entry);
    return true;
}

// Maps the checked radio button to an act and lets AseGroupAction build the statements. With none
// of the three checked, an empty action is returned.
AdminAction TFDBAdmin::GroupSection() {
    AseGroupAct act;
    if (RBGroupAdd->isChecked())
        act = AseGroupAct::Add;
    else if (RBGroupDrop->isChecked())
        act = AseGroupAct::Drop;
    else if (RBGMove->isChecked())
        act = AseGroupAct::Replicate;
    else
        return {};
    // The action is built before the target is looked up, so a problem with the group itself is
    // the one reported. The && chain below also keeps TakeTarget, which changes Runner, from being
    // called for Add, Drop or an action already stopped.
    AdminAction a = AseGroupAction(S(GrpCBGroup->currentText()), act);
    std::string message;
    if (a.stop.empty() && act == AseGroupAct::Replicate &&
        !TakeTarget(S(CBGSrvrMove->currentText()), message))
        return AdminAction::Stop(message);
    return a;
}

// Works like GroupSection, with one more act, the change of group, and its own target box.
AdminAction TFDBAdmin::UserSection() {
    AseUserAct act;
    if (RBUserAdd->isChecked())
        act = AseUserAct::Add;
    else if (RBUserDrop->isChecked())
        act = AseUserAct::Drop;
    else if (RBUserChngGrp->isChecked())
        act = AseUserAct::ChangeGroup;
    else if (RBUMove->isChecked())
        act = AseUserAct::Replicate;
    else
        return {};
    // The three names go by position: the name in the database, the login, the group.
    AdminAction a = AseUserAction(
        {S(CBNameInDB->currentText()), S(CBLogin->currentText()), S(CBGroup->currentText())}, act);
    std::string message;
    // As in GroupSection, the target is taken only for a Replicate that has no problem of its own,
    // so the other acts leave Runner.TargetServer alone.
    if (a.stop.empty() && act == AseUserAct::Replicate &&
        !TakeTarget(S(CBUSrvrMove->currentText()), message))
        return AdminAction::Stop(message);
    return a;
}

// A drop-down can be opened while a script is still running. The query is skipped then, because it
// would share the statement and result members with that run.
void TFDBAdmin::GrpCBGroupDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(GrpCBGroup, AseGroupNamesSql(), true);
}

// Sets the action radio buttons for the name now in the box. A group picked from the list is first
// looked up on the server and then offered Drop and Replicate, while a typed name goes straight to
// Add without a query.
void TFDBAdmin::GrpCBGroupChange() {
    if (RunInProgress()) return;
    const std::string group = S(GrpCBGroup->currentText());
    if (!CheckBoxText("Group", group)) return;
    const bool found = groupPicked_;
    if (found && !group.empty()) {
        LoadSessionParams();
        StatementList.clear();
        UseSessionDatabase();
        StatementList = AseGroupLookupSql(group);
        // A failed lookup leaves before the radio buttons and SBOK are touched, so they keep the
        // state they had.
        if (!RunRead(0)) return;
    }
    SetActionRadios(found, RBGroupAdd, {RBGroupDrop, RBGMove}, RBGroupDrop);
    SBOK->setEnabled(true);
}

// The label and box for the target server belong to Replicate alone, so a click on another action
// hides them again.
void TFDBAdmin::GroupActionClick(QRadioButton* button) {
    const bool move = button == RBGMove;
    LGServer->setVisible(move);
    CBGSrvrMove->setVisible(move);
}

void TFDBAdmin::CBGSrvrMoveDropDown() { FillTargets(CBGSrvrMove, ""); }

void TFDBAdmin::UserActionClick(QRadioButton* button) {
    const bool move = button == RBUMove;
    LUServer->setVisible(move);
    CBUSrvrMove->setVisible(move);
}

void TFDBAdmin::CBUSrvrMoveDropDown() { FillTargets(CBUSrvrMove, ""); }

// The login name is proposed as the name in the database and replaces what stood there.
// CBNameInDBChange is called directly so that what depends on that name is brought up to date as
// well.
void TFDBAdmin::CBLoginChange() {
    if (RunInProgress()) return;
    CBNameInDB->setEditText(CBLogin->currentText());
    CBNameInDBChange();
    SBOK->setEnabled(true);
}

// ---- Login --------------------------------------------------------------------------------------------

AseLoginBoxes TFDBAdmin::LoginBoxes() const {
    // The texts are taken as they stand in the boxes, without trimming. Code that compares the
    // login or puts it into a message trims it there.
    AseLoginBoxes b;
    b.login = S(CBLogin1->currentText());
    b.password = S(EPassword->text());
    b.defaultDb = S(CBDefaultDB->currentText());
    b.fullName = S(EFullName->text());
    b.pwdExpire = S(Epwdexpire->text());
    b.minPwdLen = S(Eminpwdlen->text());
    b.maxFailedLogins = S(Emaxfailedlogin->text());
    b.newPassword = S(ENewPass->text());
    return b;
}

// Returns unticked rows too. The comparison with the held roles after a Modify needs both states,
// and the Replicate path picks out the ticked ones itself.
std::vector<CheckedRole> TFDBAdmin::RoleItems() const {
    std::vector<CheckedRole> items;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        items.push_back({S(item->text(0)), item->checkState(0) == Qt::Checked});
    }
    return items;
}

// Replicate needs a target and no new password, so one pair of controls replaces the other. The
// target starts blank, so one chosen for an earlier login does not carry over.
void TFDBAdmin::RBLMoveClick() {
    CBLSrvrMove->show();
    LServer->show();
    CBLSrvrMove->setEditText("");
    Label25->hide();
    ENewPass->hide();
}

// The key held in FData is left out of this list. That limits only what is offered: the box can be
// edited, and a typed name still goes through TakeTarget.
void TFDBAdmin::CBLSrvrMoveDropDown() {
    FillTargets(CBLSrvrMove, FData ? FData->DsnKeySlot : std::string());
}

// Decides between the two states of the Login tab: a login picked from the list is read from the
// server, and a typed or empty name is handled as a new one.
void TFDBAdmin::CBLogin1Change() {
    if (RunInProgress()) return;
    const std::string login = S(CBLogin1->currentText());
    if (!CheckBoxText("Login", login)) return;
    if (loginPicked_ && !login.empty()) {
        Label16->show();
        EFullName->show();
        ReadLogin(login);
        return;
    }
    NewLoginState();
}

void TFDBAdmin::NewLoginState() {
    // A typed name holds nothing yet: its ticks are all granted (the ticks themselves stay as a
    // template), and nothing of a login read before is compared with.
    LoginSnapshot.Clear();
    SetActionRadios(false, RBLoginAdd, {RBLoginModify, RBLoginDrop, RBChangePass, RBLockUnlock, RBLMove});
    // A typed name may be added at once.
    SBOK->setEnabled(true);
    SetBusyAnimation("D");
}

// For Add the name has to come from the box, because NewLoginState cleared the snapshot when the
// name was typed. For the other actions no name is passed.
void TFDBAdmin::ReadLoginAgain() {
    ReadSnapshotAgain(LoginSnapshot, CBLogin1, RBLoginAdd->isChecked() ? S(CBLogin1->currentText()) : "",
                      [this](const std::string& login) { ReadLogin(login); });
}

// Fills the tab from a chain of queries. Each run replaces ResultList, so a result must be used up
// before the next query starts. The snapshot is begun first and marked as loaded only at the very
// end, so a failure at any step in between leaves it unusable for actions.
void TFDBAdmin::ReadLogin(const std::string& login) {
    AdminSnapshot& snap = LoginSnapshot;
    snap.Begin(login);
    // Nothing of a login read before stays while this one is read: a read that fails leaves the
    // boxes empty, and the snapshot refuses every action on the login.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    StatementList.clear();
    for (QLineEdit* e : {EFullName, Epwdexpire, Eminpwdlen, Emaxfailedlogin, EPassword}) e->clear();
    CBDefaultDB->setEditText("");
    // The stored value stays out of the password box, where Add would send it as a password.
    SourcePasswordHash.clear();
    Lstatus->hide();
    RBLockUnlock->setText("Lock");
    LLStatus->setText("Status");
    LLStatus->setStyleSheet("color: black");
    // A failed read says nothing about whether the login exists, so the buttons stay those of an
    // existing login. The failed snapshot is what makes LoginSection refuse the action.
    const auto failed = [this, &snap] {
        snap.Failed();
        SetActionRadios(true, RBLoginAdd, {RBLoginModify, RBLoginDrop, RBChangePass, RBLockUnlock, RBLMove},
                        RBLoginModify);
        SetBusyAnimation("D");
    };
    LoadSessionParams();
    StatementList = AseLoginDetailsSql(login);
    RunClientScript(false);
    if (RunErrorFlag == 1) return failed();
    // The first query also serves as the test for existence, so this must come after the error
    // check: a failed query could leave no lines either.
    if (ResultList.empty()) {
        // The server holds no such login (any more): the name is a new one.
        NewLoginState();
        return;
    }
    // The fields are default database, stored password and full name, in that order. The first and
    // the last also go into the snapshot, where LoginSection later takes them as the old values
    // for Modify.
    for (const std::string& line : ResultList) {
        const std::vector<std::string> f = AseLoginDetailsFields(line);
        CBDefaultDB->setEditText(Q(f[0]));
        EFullName->setText(Q(f[2]));
        snap.Set("defdb", f[0]);
        snap.Set("fullname", f[2]);
        SourcePasswordHash = Trim(f[1]);
    }
    SetActionRadios(true, RBLoginAdd, {RBLoginModify, RBLoginDrop, RBChangePass, RBLockUnlock, RBLMove},
                    RBLoginModify);
    // Puts one query in place of the statements before it and runs it. False means that the read
    // failed, and each caller then leaves through failed().
    auto run = [this](const std::vector<std::string>& lines) {
        StatementList = lines;
        return RunRead(0);
    };
    std::string status;
    if (!run(AseLoginLockedSql(login))) return failed();
    // The query answers by having rows or not, so any line means locked. The "Y" or "N" kept here
    // later chooses between Lock and Unlock and is handed to Replicate.
    const bool locked = !ResultList.empty();
    snap.Set("locked", locked ? "Y" : "N");
    if (locked) {
        status = "Account is Locaked ";
        RBLockUnlock->setText("Unlock");
        LLStatus->setText("Status: Locked ");
        LLStatus->setStyleSheet("color: red");
    } else {
        LLStatus->setText("Status: UnLocked ");
    }
    if (!run(AseLoginExpiredSql(login))) return failed();
    snap.Set("expired", ResultList.empty() ? "N" : "Y");
    if (!ResultList.empty()) status += " ,Password Expired ";
    // Shown before the failed login count is asked for, so an error in that query still leaves the
    // locked and expired state on view. The label is set again below once the count is known.
    if (!status.empty()) {
        Lstatus->setText(Q(status));
        Lstatus->show();
    }
    if (!run(AseLoginFailedCountSql(login))) return failed();
    const std::string count = FirstField(ResultList);
    if (!count.empty()) status += " Current Failed Logins: " + count;
    if (!status.empty()) {
        Lstatus->setText(Q(status));
        Lstatus->show();
    }
    if (!run(AsePasswordAttributeClassSql())) return failed();
    // The number of the attribute class is read from the server and goes into the next query. No
    // row, or text that is not a number, gives 0.
    const long long attributeClass = StrToIntDef(FirstField(ResultList), 0);
    if (!run(AseLoginPasswordAttributesSql(attributeClass, login))) return failed();
    for (const std::string& line : ResultList) {
        std::vector<std::string> f = SplitAdminFields(line);
        // A short line is padded to two fields, so that reading f[1] below stays within the
        // vector.
        f.resize(2);
        const std::string attribute = Trim(f[0]);
        if (attribute == "0") Epwdexpire->setText(Q(Trim(f[1])));
        if (attribute == "1") Eminpwdlen->setText(Q(Trim(f[1])));
        if (attribute == "2") Emaxfailedlogin->setText(Q(Trim(f[1])));
    }
    // A box the login has no value of its own for shows the server's setting instead. The order
    // must match the attribute numbers above, as the index also chooses the query: if only
    // attribute 1 was found, Eminpwdlen is skipped and the queries for 0 and 2 run.
    QLineEdit* const settings[] = {Epwdexpire, Eminpwdlen, Emaxfailedlogin};
    for (int i = 0; i < 3; ++i) {
        if (!Trim(S(settings[i]->text())).empty()) continue;
        if (!run(AseServerPasswordSettingSql(i))) return failed();
        for (const std::string& line : ResultList) {
            const std::vector<std::string> f = SplitAdminFields(line);
            settings[i]->setText(Q(f.empty() ? std::string() : Trim(f[0])));
        }
    }
    // The old values are taken from the boxes after the server's settings were filled in. A
    // setting the user leaves alone therefore equals its old value, even where the login had none
    // of its own.
    snap.Set("pwdexpire", S(Epwdexpire->text()));
    snap.Set("minpwdlen", S(Eminpwdlen->text()));
    snap.Set("maxfailed", S(Emaxfailedlogin->text()));
    if (!run(AseLoginRolesSql(login))) return failed();
    for (const std::string& line : ResultList) {
        const std::string role = FirstField({line});
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            // Only a role with a row in the list is ticked and recorded as held. One without a row
            // stays out of the snapshot, so it cannot later look like a role whose tick was
            // removed.
            if (S(item->text(0)) != role) continue;
            item->setCheckState(0, Qt::Checked);
            snap.AddHeld("roles", role);
        }
    }
    snap.Loaded();
    SetBusyAnimation("D");
    SBOK->setEnabled(true);
}

AdminAction TFDBAdmin::LoginSection() {
    // Cleared before anything can stop the action, so LoginAfterRun never finds the plan of an
    // earlier login.
    loginPlan_ = {};
    const AseLoginBoxes b = LoginBoxes();
    // Every action but Add works on the login as the server holds it now.
    if (!RBLoginAdd->isChecked() && !b.login.empty())
        if (const std::string why = LoginSnapshot.Refusal("Login", Trim(b.login)); !why.empty())
            return AdminAction::Stop(why);
    AdminAction a;
    if (RBLoginAdd->isChecked() || RBLoginModify->isChecked()) {
        // For Modify these are the values ReadLogin stored, handed over beside the current boxes.
        // Their order is that of the boxes: database, full name, expiry, minimum length, failed
        // logins.
        const AdminSnapshot& was = LoginSnapshot;
        a = RBLoginAdd->isChecked()
                ? AseLoginAdd(b)
                : AseLoginModify(b,
                                 {was.Value("defdb"), was.Value("fullname"), was.Value("pwdexpire"),
                                  was.Value("minpwdlen"), was.Value("maxfailed")},
                                 VersionNumber);
        // Roles are not part of this action's statements. The plan makes LoginAfterRun change them
        // once the login has been added or modified, and a stopped action leaves no plan.
        if (a.stop.empty()) loginPlan_ = {LoginRunPlan::Roles, false, false, b.login, "", ""};
    } else if (RBLoginDrop->isChecked()) {
        a = AseLoginDrop(b);
    } else if (RBChangePass->isChecked()) {
        a = AseLoginChangePass(b);
    } else if (RBLockUnlock->isChecked()) {
        // The state read last decides: a login already locked is not locked again.
        a = AseLoginLock(b, LoginSnapshot.Value("locked") != "Y");
    } else if (RBLMove->isChecked()) {
        a = LoginReplicateSection(b);
    }
    return a;
}

// Asks the target for its state first, then builds the script that the caller runs there. What has
// to follow that run is left in loginPlan_ for LoginAfterRun.
AdminAction TFDBAdmin::LoginReplicateSection(const AseLoginBoxes& b) {
    const std::string caption = "Login Replicate...";
    ActionCaption = caption;
    if (const std::string p = AseLoginReplicateProblem(b); !p.empty()) return AdminAction::Stop(p);
    const std::string target = S(CBLSrvrMove->currentText());
    std::string message;
    if (!TakeTarget(target, message)) return AdminAction::Stop(message);
    // The value goes into the script as text: only the form isql prints is taken.
    if (!IsStoredPasswordHash(SourcePasswordHash))
        return AdminAction::Stop("No stored password of login " + Trim(b.login) +
                                 " was read: choose the login from the list again");
    // An action without statements, returned when this method has already reported the outcome
    // itself and nothing is left to run.
    AdminAction own;
    own.runner = AdminRunner::Own;
    auto failed = [&] {
        REMesg.Add(AdminResultLine(ResultStamp(), caption, true, ResultList));
        return own;
    };
    Runner.DatabaseRunFlag = false;
    StatementList = AseAllowUpdatesCheckSql();
    RunOdbcScript(9);
    if (RunErrorFlag == 1) return failed();
    // "1" means that the option is already on at the target, so it is neither switched nor reset
    // later and stays as it was found. Any other answer, or none, makes this true, and the plan
    // then asks for a reset.
    const bool switchUpdates = FirstField(ResultList) != "1";
    StatementList = AseLoginExistsSql(Trim(b.login));
    RunOdbcScript(9);
    if (RunErrorFlag == 1) return failed();
    // Copied out at once, because the role query below overwrites ResultList.
    const bool existed = !ResultList.empty();
    // What the login holds there: the source's roles hold nothing on the target.
    std::vector<std::string> targetRoles;
    if (existed) {
        StatementList = AseLoginRolesSql(Trim(b.login));
        RunOdbcScript(9);
        if (RunErrorFlag == 1) return failed();
        for (const std::string& line : ResultList) targetRoles.push_back(FirstField({line}));
    }
    if (existed) {
        // An add would fail and the write after it replace the target's password unasked.
        const std::string question = "Login " + Trim(b.login) + " exists on " + Trim(target) +
                                     ".\nIts password there will be replaced with the one of " +
                                     Session().Server + ". Replicate it?";
        if (AppDialogs().MessageBox(question, "Login Replicate", dlg::kYesNo, MsgDlgType::Confirmation) !=
            DialogButton::Yes) {
            REMesg.Add(ResultStamp() + ": " + caption + " skipped: login " + Trim(b.login) + " exists on " +
                       Trim(target));
            // Leaves before loginPlan_ is filled, so a declined copy has no reset, lock or role
            // grants to follow it.
            return own;
        }
    }
    const AseLoginReplicateScript script =
        AseLoginReplicate(b, ReplicateTemporaryPassword(), SourcePasswordHash, switchUpdates, existed,
                          {LoginSnapshot.Value("locked") == "Y", LoginSnapshot.Value("expired") == "Y"});
    AdminAction a;
    a.statements = script.statements;
    a.followUps = script.followUps;
    a.followUpsApart = true;
    a.caption = caption;
    a.runner = AdminRunner::Target;
    // Carries what is known only here over to the time after the run: whether to reset the option,
    // whether the login was there before, and which roles it held on the target.
    loginPlan_ = {
        LoginRunPlan::Replicate, switchUpdates, existed, Trim(b.login), target, caption, targetRoles};
    return a;
}

// Cleans up on the target after a replicate run: it resets the option if the run was to switch it,
// and after a failure it locks a new login that did not get its stored password. The worker uses
// copies only, so the form's members are read before it starts and written after it ends.
void TFDBAdmin::PutRightLoginReplicate(const LoginRunPlan& plan) {
    AdminOdbcSettings settings = OdbcRunSettings();
    // One of the statements below is built from the stored password value, so these steps run
    // without a trace.
    settings.trace = false;
    Runner.DatabaseRunFlag = false;
    Runner.SingleUserFlag = false;
    const AdminOdbcRunner runner = Runner;
    const std::string hash = SourcePasswordHash, stamp = ResultStamp();
    const bool failed = RunErrorFlag > 0;
    // One worker for the steps, each on a connection of its own that no cancel reaches: the
    // option must not stay on, nor a half-made login keep the temporary password.
    auto work = [runner, settings, plan, hash, stamp, failed](WorkerStop&) {
        // Each step runs on its own copy of the runner, so nothing one step changes in it reaches
        // the next.
        auto toEnd = [&](const std::vector<std::string>& statements) {
            AdminOdbcRunner r = runner;
            return r.Run(settings, statements, AdminOdbcRunner::Target, nullptr, nullptr);
        };
        std::vector<std::string> pane;
        if (plan.resetUpdates) {
            const AdminRunOutcome reset = toEnd(AseAllowUpdatesResetSql());
            // Only a failed reset is reported, with the result lines and the message box texts
            // joined as the reason. A reset that worked adds nothing to the pane.
            if (reset.status == 1) {
                std::vector<std::string> why = reset.resultLines;
                why.insert(why.end(), reset.boxes.begin(), reset.boxes.end());
                pane.push_back(AdminResultLine(
                    stamp, plan.caption + " 'allow updates' is still on at " + plan.target + ":", true,
                    why));
            }
        }
        // A login the run made but whose stored password was not written holds the temporary one.
        if (failed && !plan.existedOnTarget) {
            // A login that was on the target before the run is not touched here, as locking it
            // would shut out its owner. For a new one, only a check that succeeded and returned a
            // line leads to the lock.
            const AdminRunOutcome check = toEnd(AseLoginHoldsOtherPasswordSql(plan.login, hash));
            if (check.status == 0 && !check.resultLines.empty()) {
                const AdminRunOutcome lock = toEnd(AseLockLoginSql(plan.login));
                pane.push_back("Error:" + stamp + ": " + plan.caption + " login " + plan.login + " on " +
                               plan.target +
                               (lock.status == 0 ? " was locked: its password was not copied"
                                                 : " could not be locked: its password was not copied"));
            }
        }
        return pane;
    };
    const auto late = [](const std::vector<std::string>& pane) { return pane; };
    // The lines are added to REMesg here, once the worker has handed them back, and not from
    // within it.
    if (const auto pane = RunAway(work, late, true)) {
        for (const std::string& l : *pane) REMesg.Add(l);
    }
}

// Runs the second part of a Login action as set out in loginPlan_. The plan is copied and cleared
// first, so it is used once, whichever return is taken.
void TFDBAdmin::LoginAfterRun(const AdminAction& action) {
    const LoginRunPlan plan = loginPlan_;
    loginPlan_ = {};
    // RunErrorFlag is the outcome of the action's own run; nothing ran for an empty Modify.
    const bool failed = !action.statements.empty() && RunErrorFlag > 0;
    if (plan.kind == LoginRunPlan::Roles) {
        if (failed) return;
        const std::vector<std::string> script =
            AseLoginRoleScript(DiffCheckedRoles(RoleItems(), LoginSnapshot.Held("roles")), plan.login);
        // No role changed: nothing to run or report.
        if (script.empty()) return;
        Runner.DatabaseRunFlag = false;
        const RunEachOutcome out =
            RunEach({WithContextLines(script, "use master")}, false, false, "Login Roles...");
        // A status the main run has set is kept. If it is still negative, as when a Modify had
        // only role changes, the role run supplies it: 0 if all went well, 1 if a run failed.
        if (out.runs > 0 && ActionRunStatus < 0) ActionRunStatus = out.failed > 0 ? 1 : 0;
        return;
    }
    if (plan.kind != LoginRunPlan::Replicate) return;
    // The script's own reset is its last batch: a time-out, a cancel or a lost connection skips it.
    if (plan.resetUpdates || failed) PutRightLoginReplicate(plan);
    // This must stay below the clean-up call, which is needed just when the run failed or was
    // stopped. Only the role grants are given up.
    if (failed || RunStopped()) return;
    // Every ticked role the login does not hold on the target is granted there, the source's own
    // roles too: the copy carries them.
    std::vector<std::string> ticked;
    for (const CheckedRole& item : RoleItems())
        if (item.checked) ticked.push_back(item.role);
    std::vector<RoleChange> grants;
    // With ticks on sa_role and sso_role and only sso_role held on the target, just sa_role is
    // granted. Nothing is revoked: a role held there without a tick stays.
    for (const std::string& role : AddedEntries(ticked, plan.targetRoles)) grants.push_back({role, true});
    const std::vector<std::string> script = AseLoginRoleScript(grants, plan.login);
    if (script.empty()) return;
    Runner.DatabaseRunFlag = false;
    RunEach({WithContextLines(script, "use master")}, true, false, "Login Replicate Roles...");
}

// ---- permissions --------------------------------------------------------------------------------------

AdminAction TFDBAdmin::ObjPermissionSection() {
    // Builds and runs the scripts itself and returns an action without statements, so the caller
    // has nothing more to run. The radio button decides which of the lists in ObjLists is used.
    const bool grant = RBGrant->isChecked();
    const AsePermissionRun run = AseObjectPermissionScripts(
        AseObjectPermissionRows(ObjLists, grant), ObjHeld, S(CBOwner->currentText()),
        S(CBObjectName->currentText()), Items(CBObjectName), S(CBUserGroup->currentText()), grant,
        RunDatabase, VersionNumber);
    if (!run.stop.empty()) return AdminAction::Stop(run.stop);
    AdminAction a;
    a.runner = AdminRunner::Own;
    // Changes over several objects are seen before they run.
    if (run.objects > 1 && !run.scripts.empty() &&
        !ConfirmScript(run.caption, AdminScriptsText(run.scripts)))
        return a;
    ActionCaption = run.caption;
    Runner.DatabaseRunFlag = true;
    const RunEachOutcome out = RunEach(run.scripts, false, false, run.caption, true);
    // Set here because this method did the running. With no script run, the status stays as it
    // was.
    if (out.runs > 0) ActionRunStatus = out.failed > 0 ? 1 : 0;
    return a;
}

// Grants or revokes command permissions for one grantee and, like the object section, runs the
// script itself. The snapshot must belong to the grantee now in the box, or the action is refused.
AdminAction TFDBAdmin::CmdPermissionSection() {
    const bool grant = RBGrant1->isChecked();
    const std::string grantee = S(CBUserGroup1->currentText());
    if (!Trim(grantee).empty())
        if (const std::string why = CmdSnapshot.Refusal("User/Group/role", grantee); !why.empty())
            return AdminAction::Stop(why);
    // Only the change goes: what the grantee does not hold is granted, what it holds is revoked.
    std::vector<std::string> entries;
    // If the list names create table and create view and only create view is held, a grant sends
    // create table alone, while a revoke of the same two sends create view alone.
    if (grant) {
        entries = AddedEntries(CmdLists.grant, CmdSnapshot.Held("commands"));
    } else {
        for (const GrantListRow& r : CmdLists.revoke) entries.push_back(r.permission);
        entries = HeldEntries(entries, CmdSnapshot.Held("commands"));
    }
    const AsePermissionRun run = AseCommandPermissionScript(entries, grantee, grant, VersionNumber);
    if (!run.stop.empty()) return AdminAction::Stop(run.stop);
    ActionCaption = run.caption;
    AdminAction a;
    a.runner = AdminRunner::Own;
    // Must come before front() below, as there is a script to take only when something changes. It
    // stands after the stop check, so a problem with the input is still reported when no entry is
    // left.
    if (entries.empty()) return a;
    const std::vector<std::string>& script = run.scripts.front();
    // The script is written to the messages before it runs, so its text is there even if the run
    // fails. Only this copy is masked; the statements that run are the full ones.
    REMesg.Add(ResultStamp() + ": " + MaskSecrets(AdminScriptText(script)));
    StatementList = script;
    Runner.DatabaseRunFlag = true;
    RunOdbcScript(0);
    ActionRunStatus = RunErrorFlag > 0 ? 1 : 0;
    REMesg.Add(AdminResultLine(ResultStamp(), run.caption, RunErrorFlag > 0, ResultList));
    StatementList.clear();
    return a;
}
