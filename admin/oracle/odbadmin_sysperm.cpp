// The SysPermission page of TFODBAdmin: system privileges and roles granted to and revoked from a
// user or role; GetBasic adds the basic privileges.
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "admin/common/typingpause.h"
#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oracopy.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oraprivileges.h"
#include "platform/ui/guard.h"

using namespace odb;

// Builds a page that edits grants as three in-memory lists, SysLists, and sends no grant or revoke
// until SysPermissionSection runs. Choosing a grantee or switching between Grant and Revoke
// reloads the lists through CBUserGroup1Change, which also records in SysSnapshot what the grantee
// held. Arrow buttons and double clicks go through SysMove, which changes SysLists and redraws the
// boxes from it. SysPermissionSection compares the lists with the snapshot, so a load has to come
// first.
QWidget* TFODBAdmin::BuildSysPermissionPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    CBUserGroup1 = Combo(page, "CBUserGroup1");
    top->addWidget(Group(page, "GroupBox17", "User/Role", {CBUserGroup1}));
    RBGrant1 = Radio(page, "RBGrant1", "Grant");
    RBRevoke1 = Radio(page, "RBRevoke1", "Revoke");
    RBGrant1->setChecked(true);
    top->addWidget(Group(page, "GroupBox18", "Select", {RBGrant1, RBRevoke1}));
    top->addStretch(1);
    v->addLayout(top);
    auto* lists = Named(new QWidget(page), "Panel14");
    auto* lg = new QGridLayout(lists);
    LBPer = Named(new QListWidget(lists), "LBPer");
    LBGrant = Named(new QListWidget(lists), "LBGrant");
    LBRevoke = Named(new QListWidget(lists), "LBRevoke");
    SBGrant = Named(new QPushButton(">", lists), "SBGrant");
    SBGrantt = Named(new QPushButton("<", lists), "SBGrantt");
    SBRevoke = Named(new QPushButton(">", lists), "SBRevoke");
    SBRevokee = Named(new QPushButton("<", lists), "SBRevokee");
    auto* p15 = new QVBoxLayout;
    p15->addWidget(SBGrant);
    p15->addWidget(SBGrantt);
    auto* p16 = new QVBoxLayout;
    p16->addWidget(SBRevoke);
    p16->addWidget(SBRevokee);
    lg->addWidget(Caption(lists, "Label27", "Permissions"), 0, 0);
    lg->addWidget(Caption(lists, "Label28", "Grants"), 0, 2);
    lg->addWidget(Caption(lists, "Label29", "Revokes"), 0, 4);
    lg->addWidget(LBPer, 1, 0);
    lg->addLayout(p15, 1, 1);
    lg->addWidget(LBGrant, 1, 2);
    lg->addLayout(p16, 1, 3);
    lg->addWidget(LBRevoke, 1, 4);
    v->addWidget(lists, 1);

    CBUserGroup1->OnDropDown = [this] {
        LoadSessionParams();
        FillComboFromQuery(CBUserGroup1, OraGranteesSql(WindowHasDba()), false);
    };
    granteePause_ = PausedLookup(this, CBUserGroup1, [this] { CBUserGroup1Change(); });
    connect(RBGrant1, &QRadioButton::clicked, this, Guarded([this] { CBUserGroup1Change(); }));
    connect(RBRevoke1, &QRadioButton::clicked, this, Guarded([this] { RBRevoke1Click(); }));
    const std::vector<std::pair<QPushButton*, ListMove>> arrows = {{SBGrant, ListMove::SBGrant},
                                                                   {SBGrantt, ListMove::SBGrantt},
                                                                   {SBRevoke, ListMove::SBRevoke},
                                                                   {SBRevokee, ListMove::SBRevokee}};
    // The copy m is needed because a lambda cannot capture a structured binding by name before
    // C++20.
    for (auto [button, move] : arrows)
        connect(button, &QPushButton::clicked, this, Guarded([this, m = move] { SysMove(m); }));
    connect(LBPer, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { SysMove(ListMove::LBPerDblClick); }));
    connect(LBGrant, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { SysMove(ListMove::LBGrantDblClick); }));
    connect(LBRevoke, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { SysMove(ListMove::LBRevokeDblClick); }));
    return page;
}

// SBGet is shared between pages: TablespaceShow disables it, so this page has to enable it again
// and set its own label.
void TFODBAdmin::SysPermissionShow() {
    SBGet->setEnabled(true);
    SBGet->setText("GetBasic");
}

// SysMove uses the row number of a box as the selection in these lists, so the boxes have to show
// them in stored order.
void TFODBAdmin::ShowSysLists() {
    adminui::FillListBox(LBPer, SysLists.per);
    adminui::FillListBox(LBGrant, SysLists.grant);
    std::vector<std::string> revoke;
    for (const GrantListRow& r : SysLists.revoke) revoke.push_back(r.permission);
    adminui::FillListBox(LBRevoke, revoke);
}

void TFODBAdmin::SysMove(ListMove move) {
    const ListId from = MoveSource(move);
    QListWidget* source = from == ListId::Per ? LBPer : from == ListId::Grant ? LBGrant : LBRevoke;
    // Qt keeps the current item apart from the selection, so a current row that is not selected
    // counts as -1, no selection.
    const int selected =
        source->currentItem() && source->currentItem()->isSelected() ? source->currentRow() : -1;
    const auto buttons = MoveListItems(SysLists, move, selected, RBGrant1->isChecked());
    ShowSysLists();
    // The move answers with button names, matched here against the object names set in
    // BuildSysPermissionPage; a name without a match changes nothing.
    for (const auto& [name, enabled] : buttons)
        for (QPushButton* b : {SBGrant, SBGrantt, SBRevoke, SBRevokee})
            if (S(b->objectName()) == name) b->setEnabled(enabled);
}

// Reloads both sides for the name in the combo, which drops pending moves, and puts the controls
// in grant mode.
void TFODBAdmin::CBUserGroup1Change() {
    LBRevoke->setEnabled(false);
    SBRevoke->setEnabled(false);
    LBPer->setEnabled(true);
    SBGrant->setEnabled(true);
    LoadSessionParams();
    SysLists = {};
    ShowSysLists();
    const std::string grantee = S(CBUserGroup1->currentText());
    SysSnapshot.Clear();
    if (!CheckBoxText("User/Role", grantee)) return;
    SysSnapshot.Begin(grantee);
    StatementList = OraAllSysPrivilegesSql();
    if (!RunRead(0)) return SysSnapshot.Failed();
    // The second query reuses StatementList and ResultList, so the names are copied out before it
    // runs.
    for (const std::string& line : ResultList) SysLists.per.push_back(Field(OraFields(line), 0));
    StatementList = OraGranteeSysPrivilegesSql(grantee);
    // Grants that could not be read are not "none": nothing is offered then.
    if (!RunRead(0)) {
        // The first query has already filled the Permissions list, so a failure here has to empty
        // it again.
        SysLists = {};
        ShowSysLists();
        return SysSnapshot.Failed();
    }
    for (const std::string& line : ResultList) {
        SysLists.grant.push_back(Field(OraFields(line), 0));
        // The same name goes to two places: SysLists.grant follows the user's moves, while the
        // snapshot keeps the state at load time for the later comparison.
        SysSnapshot.AddHeld("privileges", Field(OraFields(line), 0));
    }
    SysSnapshot.Loaded();
    ShowSysLists();
}

// The reload enables the grant side and disables the revoke side, so the switch to revoke mode has
// to come after it.
void TFODBAdmin::RBRevoke1Click() {
    CBUserGroup1Change();
    LBRevoke->setEnabled(true);
    SBRevoke->setEnabled(true);
    LBPer->setEnabled(false);
    SBGrant->setEnabled(false);
}

// Extends the Grants list in memory only. Basic privileges that the grantee already holds drop out
// later, when SysPermissionSection compares the list with the snapshot.
void TFODBAdmin::SysPermissionGet() {
    SysLists.grant = OraWithBasicPrivileges(SysLists.grant);
    ShowSysLists();
}

AdminAction TFODBAdmin::SysPermissionSection() {
    const std::string grantee = S(CBUserGroup1->currentText());
    if (!CheckBoxText("User/Role", grantee)) {
        ActionEnded = true;
        return {};
    }
    // The combo text may have been edited since the load, so the name is checked against the
    // snapshot before its held privileges are used.
    if (const std::string why = SysSnapshot.Refusal("User/Role", grantee); !why.empty())
        return AdminAction::Stop(why);
    const bool grant = RBGrant1->isChecked();
    // Only the change goes: a grant of what the grantee does not hold yet (a held privilege granted
    // again would be a second grant of it), a revoke of what it holds.
    const std::vector<std::string>& held = SysSnapshot.Held("privileges");
    std::vector<std::string> entries;
    if (grant) {
        // With CREATE SESSION held and CREATE TABLE moved into the list, entries is left with
        // CREATE TABLE alone.
        entries = AddedEntries(SysLists.grant, held);
    } else {
        for (const GrantListRow& r : SysLists.revoke) entries.push_back(r.permission);
        entries = HeldEntries(entries, held);
    }
    std::vector<std::vector<std::string>> scripts;
    // One script per statement: three statements make three scripts of one line, which RunEach
    // counts as separate runs.
    for (const std::string& s : OraSysPrivilegeStatements(grant, entries, grantee)) scripts.push_back({s});
    const RunEachOutcome outcome = RunEach(scripts, false, false);
    AdminAction a;
    a.caption = grant ? "Permission Grant " : "Permission Revoke ";
    // The statements have already run above, so the action carries a caption but no statements,
    // and the counts are added to Outcome here.
    a.runner = AdminRunner::Own;
    Outcome.ran += outcome.runs;
    Outcome.failed += outcome.failed;
    return a;
}
