// The Role page of TFODBAdmin: roles listed, looked up, created, altered, dropped and copied with
// their system privileges to other registered Oracle servers; and the replay of a copy script that
// the User page's copy shares.
#include <QTimer>
#include <QWidget>

#include "admin/common/typingpause.h"
#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oracopy.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oraroles.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

using namespace odb;

QWidget* TFODBAdmin::BuildRolePage() {
    auto* page = new QWidget;
    auto* left = Named(new QWidget(page), "Panel8");
    left->setFixedWidth(377);
    auto* v = new QVBoxLayout(left);
    auto* params = new QGroupBox(" Parameters", left);
    auto* pg = new QGridLayout(params);
    CBRole = Combo(params, "CBRole");
    CBRoleOpt = Combo(params, "CBRoleOpt");
    ERolePass = Edit(params, "ERolePass");
    ERolePass->setEchoMode(QLineEdit::Password);
    Label19 = Caption(params, "Label19", "Identified By");
    Label42 = Caption(params, "Label42", "Enter Password");
    pg->addWidget(Caption(params, "Label18", "Role"), 0, 0);
    pg->addWidget(CBRole, 0, 1);
    pg->addWidget(Label19, 1, 0);
    pg->addWidget(CBRoleOpt, 1, 1);
    pg->addWidget(Label42, 2, 0);
    pg->addWidget(ERolePass, 2, 1);
    Label42->hide();
    ERolePass->hide();
    v->addWidget(params);
    RBRoleAdd = Radio(left, "RBRoleAdd", "Add");
    RBRoleDrop = Radio(left, "RBRoleDrop", "Drop", false);
    RBRoleAlter = Radio(left, "RBRoleAlter", "Alter", false);
    RBRoleMove = Radio(left, "RBRoleMove", "Replicate", false);
    RBRoleAdd->setChecked(true);
    v->addWidget(Group(left, "GroupBox12", "Select", {RBRoleAdd, RBRoleDrop, RBRoleAlter, RBRoleMove}));
    LRoleMove = Caption(left, "LRoleMove", "To Server");
    CBRoleMove = Combo(left, "CBRoleMove");
    LRoleMove->hide();
    CBRoleMove->hide();
    v->addWidget(LRoleMove);
    v->addWidget(CBRoleMove);
    v->addStretch(1);
    SG5 = ListGrid(page, "SG5");
    SG5->Grid().SetDefaultRowHeight(21);
    MakeSortable(SG5);

    CBRole->OnDropDown = [this] { CBRoleDropDown(); };
    CBRoleOpt->OnDropDown = [this] { CBRoleOptDropDown(); };
    CBRoleMove->OnDropDown = [this] { CBRoleMoveDropDown(); };
    rolePause_ = PausedLookup(this, CBRole, [this] { CBRoleChange(); });
    connect(CBRoleOpt, &QComboBox::textActivated, this, Guarded([this] { CBRoleOptChange(); }));
    connect(CBRoleOpt->lineEdit(), &QLineEdit::textEdited, this, Guarded([this] { CBRoleOptChange(); }));
    connect(RBRoleAdd, &QRadioButton::clicked, this, Guarded([this] { RBRoleAddClick(); }));
    connect(RBRoleAlter, &QRadioButton::clicked, this, Guarded([this] { RBRoleAlterClick(); }));
    connect(RBRoleDrop, &QRadioButton::clicked, this, Guarded([this] { RBRoleDropClick(); }));
    connect(RBRoleMove, &QRadioButton::clicked, this, Guarded([this] { RBRoleMoveClick(); }));
    return Split(page, left, SG5);
}

void TFODBAdmin::RoleShow() {
    SBGet->setEnabled(false);
    LoadRoleList();
}

void TFODBAdmin::LoadRoleList() { LoadAdminList({SG5, OraRoleListSql(), false, "Number Of Roles: "}); }

void TFODBAdmin::CBRoleDropDown() { FillComboFromQuery(CBRole, OraRoleNamesSql(), false); }

void TFODBAdmin::CBRoleOptDropDown() {
    const QString text = CBRoleOpt->currentText();
    CBRoleOpt->clear();
    AddItems(CBRoleOpt, OraRoleIdentifications());
    CBRoleOpt->setEditText(text);
}

void TFODBAdmin::CBRoleMoveDropDown() {
    const QString text = CBRoleMove->currentText();
    CBRoleMove->clear();
    if (FParams)
        for (const std::string& name : OraTargetNames(FParams->MDataSrc, Session().Server, true, true))
            CBRoleMove->addItem(Q(name));
    CBRoleMove->setEditText(text);
}

void TFODBAdmin::CBRoleChange() {
    LoadSessionParams();
    StatementList = OraRoleLookupSql(S(CBRole->currentText()));
    RBRoleAlter->setEnabled(false);
    bool found = false;
    if (RunRead(0) && !ResultList.empty()) {
        const auto f = OraFields(ResultList.back());
        RBRoleAlter->setEnabled(true);
        const QSignalBlocker block(CBRoleOpt);
        CBRoleOpt->setEditText(Q(OraRoleIdentification(Field(f, 1))));
        found = !Field(f, 0).empty();
    }
    if (found) {
        RBRoleAdd->setEnabled(false);
        Uncheck(RBRoleDrop);
        RBRoleDrop->setEnabled(true);
        RBRoleMove->setEnabled(true);
    } else {
        RBRoleAdd->setEnabled(true);
        CheckAndClick(RBRoleAdd, [this] { RBRoleAddClick(); });
        RBRoleDrop->setEnabled(false);
        RBRoleMove->setEnabled(false);
    }
}

void TFODBAdmin::CBRoleOptChange() {
    const bool password = S(CBRoleOpt->currentText()) == "PASSWORD";
    Label42->setVisible(password);
    ERolePass->setVisible(password);
}

void TFODBAdmin::RBRoleAddClick() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label19, CBRoleOpt, Label42, ERolePass, LRoleMove, CBRoleMove})
        w->hide();
}

void TFODBAdmin::RBRoleAlterClick() {
    Label19->show();
    CBRoleOpt->show();
    LRoleMove->hide();
    CBRoleMove->hide();
}

void TFODBAdmin::RBRoleDropClick() {
    LRoleMove->hide();
    CBRoleMove->hide();
}

void TFODBAdmin::RBRoleMoveClick() {
    LRoleMove->show();
    CBRoleMove->show();
}

AdminAction TFODBAdmin::RoleSection() {
    const OraRoleForm f{S(CBRole->currentText()), S(CBRoleOpt->currentText()), S(ERolePass->text())};
    for (auto [caption, text] : {std::pair{"Role", f.role}, std::pair{"Identified By", f.identification},
                                 std::pair{"Enter Password", f.password}})
        if (!CheckBoxText(caption, text)) {
            ActionEnded = true;
            return {};
        }
    if (RBRoleAdd->isChecked()) return OraAddRoleAction(f);
    if (RBRoleAlter->isChecked()) return OraAlterRoleAction(f);
    if (RBRoleDrop->isChecked()) return OraDropRoleAction(f.role);
    if (!RBRoleMove->isChecked()) return {};
    const std::string target = S(CBRoleMove->currentText());
    if (!CheckBoxText("To Server", target)) {
        ActionEnded = true;
        return {};
    }
    // The copy is identified as the role is, whatever the box shows: read again from the dictionary.
    StatementList = OraRoleSql(f.role, VersionNumber);
    RunOdbcScript(0);
    if (RunErrorFlag != 0) {
        ActionEnded = true;
        return {};
    }
    if (ResultRows.empty()) return AdminAction::Stop("Role " + f.role + " not found: nothing was sent");
    const OraRoleIdentity identity = OraRoleIdentityOf(ResultRows.front());
    if (OraRoleNeedsPassword(identity) && f.password.empty()) {
        // The dictionary keeps no password of the role: it has to be typed.
        Label42->show();
        ERolePass->show();
    }
    AdminAction probe = OraRoleCopyScript(f, identity, {});
    if (!probe.stop.empty()) return probe;
    // The roles granted to the role as well as its privileges, each with its admin option.
    StatementList = OraGranteeGrantsSql(f.role, VersionNumber);
    RunOdbcScript(0);
    if (RunErrorFlag != 0) {
        ActionEnded = true;
        return {};
    }
    AdminAction script = OraRoleCopyScript(f, identity, OraGranteeGrants(ResultRows));
    RichEdit1.Clear();
    for (const std::string& line : script.statements) RichEdit1.Add(line);
    return ReplayCopy(script, target, "Replicating role to -> ", "Replicating Role to -> ", true);
}

AdminAction TFODBAdmin::ReplayCopy(AdminAction script, const std::string& target,
                                   const std::string& oneMessage, const std::string& allMessage,
                                   bool sorted) {
    const bool all = target == "ALL";
    std::vector<std::string> targets{target};
    if (all)
        targets = FParams ? OraTargetNames(FParams->MDataSrc, Session().Server, sorted, false)
                          : std::vector<std::string>{};
    if (targets.empty()) return AdminAction::Stop("No other Oracle data source is registered");
    const std::string text =
        "To: " + JoinLines(targets, ", ") + "\n\n" + AdminScriptText(script.statements);
    if (!ConfirmScript(script.caption, text)) {
        ActionEnded = true;
        return {};
    }
    std::vector<std::string> outbox;
    const auto flush = [this, &outbox] {
        for (const std::string& line : outbox) REMesg.Add(line);
        outbox.clear();
    };
    const OraTargetRun run = [this, &flush](const AdminTarget& t,
                                            const std::vector<std::string>& statement) {
        flush();
        if (RunStopped()) return OraStepResult::Cancelled;
        Runner.TargetServer = t;
        StatementList = statement;
        RunOdbcScript(9);
        if (RunStopped()) return OraStepResult::Cancelled;
        ++Outcome.ran;
        if (RunErrorFlag != 0) ++Outcome.failed;
        return RunErrorFlag != 0 ? OraStepResult::Failed : OraStepResult::Ok;
    };
    const OraReplayOutcome outcome =
        ReplayOnTargets(script.statements, targets, all, FParams ? FParams->MDataSrc : StringList{},
                        all ? allMessage : oneMessage, outbox, run);
    flush();
    StatementList.clear();
    if (!outcome.stop.empty()) return AdminAction::Stop(outcome.stop);
    if (outcome.cancelled) {
        // Stopped by a Cancel or a close: the pane says how far the copy got on each target.
        ActionEnded = true;
        REMesg.Add("Error:" + ResultStamp() + ": " + script.caption + "... Cancelled" +
                   OraReplayNote(outcome));
        return {};
    }
    CompletionNote = OraReplayNote(outcome);
    // A target the copy did not reach is a failure of the action, as a statement that failed.
    for (const OraTargetReport& t : outcome.targets)
        if (!t.skipped.empty()) ++Outcome.failed;
    script.statements.clear();
    script.runner = AdminRunner::Own;
    return script;
}
