// The ObjPermission and CmdPermission tabs of the SQL Server administration window.
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <optional>

#include "admin/mssql/mdbadmin.h"
#include "admin/mssql/mdbadmin_widgets.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace mdbadmin;

// ---- Permissions -----------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildObjPermissionTab() {
    // The page starts without a parent, while everything under it is parented to it or to one of
    // its children, so whoever takes the returned widget owns the whole tab.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QWidget(page);
    // Two boxes a row, so the permission report below keeps most of the height.
    auto* form = new QGridLayout(top);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    CBOwner = Combo(top, "CBOwner");
    CBUserGroup = Combo(top, "CBUserGroup");
    CBObjType = Combo(top, "CBObjType");
    CBObjectName = Combo(top, "CBObjectName");
    CBColumn = Combo(top, "CBColumn");
    Label18 = Caption(top, "Label18", "Column Name");
    SBGo = Named(new QPushButton("Go", top), "SBGo");
    auto* columnRow = new QWidget(top);
    auto* ch = new QHBoxLayout(columnRow);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(CBColumn, 1);
    ch->addWidget(SBGo);
    form->addWidget(Caption(top, "Label14", "Owner"), 0, 0);
    form->addWidget(CBOwner, 0, 1);
    form->addWidget(Caption(top, "Label15", "User/Group/Role"), 0, 2);
    form->addWidget(CBUserGroup, 0, 3);
    form->addWidget(Caption(top, "Label16", "Object Type"), 1, 0);
    form->addWidget(CBObjType, 1, 1);
    form->addWidget(Caption(top, "Label17", "Object Name"), 1, 2);
    form->addWidget(CBObjectName, 1, 3);
    form->addWidget(Label18, 2, 0);
    form->addWidget(columnRow, 2, 1);
    // These three belong to the object type "Column" and stay hidden until CBObjTypeChange finds
    // that word in the type box.
    for (QWidget* w :
         {static_cast<QWidget*>(CBColumn), static_cast<QWidget*>(Label18), static_cast<QWidget*>(SBGo)})
        w->hide();
    RBGrant = Radio(top, "RBGrant", "Grant");
    RBRevoke = Radio(top, "RBRevoke", "Revoke", false);
    // Checked before the handlers are connected, and setChecked does not emit clicked in any case,
    // so building the tab starts no read on the server.
    RBGrant->setChecked(true);
    auto* select = Group(top, "GroupBox7", "Select", {RBGrant, RBRevoke});
    static_cast<QBoxLayout*>(select->layout())->setDirection(QBoxLayout::LeftToRight);
    form->addWidget(select, 2, 2, 1, 2);
    v->addWidget(top);
    PListBox = Named(new QWidget(page), "PListBox");
    auto* lh = new QHBoxLayout(PListBox);
    LBPer1 = ListBox(PListBox, "LBPer1");
    LBGrant1 = ListBox(PListBox, "LBGrant1");
    LBColumn = ListBox(PListBox, "LBColumn");
    LBGOption = ListBox(PListBox, "LBGOption");
    LBRevoke1 = ListBox(PListBox, "LBRevoke1");
    SBGrant1 = Arrow(PListBox, "SBGrant1", ">");
    SBGrant2 = Arrow(PListBox, "SBGrant2", "<");
    SBRevoke1 = Arrow(PListBox, "SBRevoke1", ">");
    SBRevoke2 = Arrow(PListBox, "SBRevoke2", "<");
    lh->addWidget(Titled(PListBox, "Permissions", LBPer1), 1);
    lh->addWidget(ArrowPair(PListBox, SBGrant1, SBGrant2));
    lh->addWidget(Titled(PListBox, "Grants", LBGrant1), 1);
    lh->addWidget(Titled(PListBox, "Columns", LBColumn), 1);
    lh->addWidget(Titled(PListBox, "GrantOption", LBGOption), 1);
    lh->addWidget(ArrowPair(PListBox, SBRevoke1, SBRevoke2));
    lh->addWidget(Titled(PListBox, "Revokes", LBRevoke1), 1);
    v->addWidget(PListBox, 1);
    PGrid = Named(new QWidget(page), "PGrid");
    auto* gv = new QVBoxLayout(PGrid);
    SG7 = ListGrid(PGrid, "SG7");
    gv->addWidget(SG7);
    v->addWidget(PGrid, 1);
    // The lists and the report share the space under the fields. Both start hidden, and SBGetClick
    // shows one and hides the other according to the fields that are filled in.
    PListBox->hide();
    PGrid->hide();
    ConnectPermissionMoves(this, true, SBGrant1, SBGrant2, SBRevoke1, SBRevoke2, LBPer1, LBGrant1,
                           LBRevoke1, [this](ListMove m) { MoveClick(m); });
    CBOwner->OnDropDown = Guarded([this] { CBOwnerDropDown(); });
    CBUserGroup->OnDropDown = Guarded([this] { CBUserGroupDropDown(); });
    CBObjectName->OnDropDown = Guarded([this] { CBObjectNameDropDown(); });
    CBColumn->OnDropDown = Guarded([this] { CBColumnDropDown(); });
    // The four types are fixed, so the list is rebuilt without asking the server. clear() also
    // empties the edit text, and adding to an empty combo selects the first item; the saved text
    // is therefore put back after the index is set to -1. Signals stay blocked meanwhile, or
    // CBObjTypeChange would run for the passing values and make the column fields flicker.
    CBObjType->OnDropDown = Guarded([this] {
        QSignalBlocker block(CBObjType);
        const QString text = CBObjType->currentText();
        CBObjType->clear();
        CBObjType->addItems({"Table", "View", "SProc", "Column"});
        CBObjType->setCurrentIndex(-1);
        CBObjType->setEditText(text);
    });
    connect(CBObjType, &QComboBox::currentTextChanged, this, Guarded([this] { CBObjTypeChange(); }));
    // Reacts to the box becoming empty, not to a wrong owner name; a run in progress holds the
    // message back.
    connect(CBOwner, &QComboBox::currentTextChanged, this, Guarded([this](const QString& text) {
                if (text.isEmpty() && !RunInProgress())
                    AppDialogs().ShowMessage("You must select the OWNER");
            }));
    connect(SBGo, &QPushButton::clicked, this, Guarded(this, &TFMDBAdmin::SBGoClick));
    connect(RBGrant, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::RBGrantClick));
    connect(RBRevoke, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::RBRevokeClick));
    // SBGet is not created here, so it must exist before this tab is built. The tabs' show methods
    // switch it: on for object permissions, off for command permissions.
    connect(SBGet, &QPushButton::clicked, this, Guarded([this] {
                if (!RunInProgress()) SBGetClick();
            }));
    return page;
}

// Builds the command permission tab, which works without Get: picking a grantee, pausing after
// typing one, or clicking Grant or Revoke each leads to CBUserGroup1Change, which reads the server
// and refills the lists.
QWidget* TFMDBAdmin::BuildCmdPermissionTab() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* grantee = Named(new QGroupBox("User/Group/Role", page), "GroupBox8");
    auto* gh = new QHBoxLayout(grantee);
    CBUserGroup1 = Combo(grantee, "CBUserGroup1");
    gh->addWidget(CBUserGroup1, 1);
    RBGrant1 = Radio(grantee, "RBGrant1", "Grant");
    RBRevoke1 = Radio(grantee, "RBRevoke1", "Revoke");
    RBGrant1->setChecked(true);
    gh->addWidget(RBGrant1);
    gh->addWidget(RBRevoke1);
    v->addWidget(grantee);
    auto* lists = new QWidget(page);
    auto* lh = new QHBoxLayout(lists);
    LBPer = ListBox(lists, "LBPer");
    LBGrant = ListBox(lists, "LBGrant");
    LBRevoke = ListBox(lists, "LBRevoke");
    SBGrant = Arrow(lists, "SBGrant", ">");
    SBGrantt = Arrow(lists, "SBGrantt", "<");
    SBRevoke = Arrow(lists, "SBRevoke", ">");
    SBRevokee = Arrow(lists, "SBRevokee", "<");
    lh->addWidget(Titled(lists, "Permissions", LBPer), 1);
    lh->addWidget(ArrowPair(lists, SBGrant, SBGrantt));
    lh->addWidget(Titled(lists, "Grants", LBGrant), 1);
    lh->addWidget(ArrowPair(lists, SBRevoke, SBRevokee));
    lh->addWidget(Titled(lists, "Revokes", LBRevoke), 1);
    v->addWidget(lists, 1);
    ConnectPermissionMoves(this, false, SBGrant, SBGrantt, SBRevoke, SBRevokee, LBPer, LBGrant, LBRevoke,
                           [this](ListMove m) { MoveClick(m); });
    CBUserGroup1->OnDropDown = Guarded([this] { CBUserGroup1DropDown(); });
    // textActivated comes from a choice by the user, not from text set by the program, so
    // refilling the drop-down does not itself start a read.
    connect(CBUserGroup1, &QComboBox::textActivated, this, Guarded([this] {
                if (!RunInProgress()) CBUserGroup1Change();
            }));
    TypingPause(CBUserGroup1, &TFMDBAdmin::CBUserGroup1ChangeTyped);
    connect(RBGrant1, &QRadioButton::clicked, this, Guarded([this] {
                if (!RunInProgress()) RBGrant1Click();
            }));
    connect(RBRevoke1, &QRadioButton::clicked, this, Guarded([this] {
                if (!RunInProgress()) RBRevoke1Click();
            }));
    return page;
}

// Puts the tab back to its state before a Get: both result areas hidden and OK off. SBGetClick
// turns OK on as its last step, so showing the tab again calls for a new Get.
void TFMDBAdmin::ObjPermissionShow() {
    LRowCount->hide();
    SortText.clear();
    SBGet->setEnabled(true);
    PGrid->hide();
    PListBox->hide();
    LoadSessionParams();
    SBOK->setEnabled(false);
}

// Get is off because choosing the grantee does the reading here; OK stays off until
// CBUserGroup1Change turns it on.
void TFMDBAdmin::CmdPermissionShow() {
    LRowCount->hide();
    SortText.clear();
    SBGet->setEnabled(false);
    LoadSessionParams();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::CBOwnerDropDown() {
    if (!RunInProgress()) FillCombo(CBOwner, MssOwnersSql(Form(), Session().Database));
}

void TFMDBAdmin::CBUserGroupDropDown() {
    if (!RunInProgress()) FillCombo(CBUserGroup, MssGranteesSql(Form(), Session().Database));
}

void TFMDBAdmin::CBUserGroup1DropDown() {
    if (!RunInProgress()) FillCombo(CBUserGroup1, MssGranteesSql(Form(), Session().Database));
}

void TFMDBAdmin::CBObjectNameDropDown() {
    if (RunInProgress()) return;
    // The box and the list behind it are emptied together, because the permissions offered were
    // worked out for the object chosen before. Emptying the box alone would let the next
    // ShowPermissionLists bring them back.
    LBPer1->clear();
    ObjLists.per.clear();
    SG7->hide();
    {
        QSignalBlocker block(CBObjectName);
        CBObjectName->setEditText("");
    }
    LoadSessionParams();
    if (!FillCombo(CBObjectName, MssObjectNamesSql(Form(), Session().Database, S(CBObjType->currentText()),
                                                   S(CBOwner->currentText()))))
        return;
    // "ALL" is offered only when the list holds at least one object, so three objects give four
    // entries. It stands for the objects listed here: SBGetClick and ObjPermissionSection both
    // pass this combo's items on with the chosen name. The index and text are cleared afterwards
    // so that no entry, "ALL" least of all, is chosen without the user.
    if (CBObjectName->count() > 0) {
        QSignalBlocker block(CBObjectName);
        CBObjectName->insertItem(0, "ALL");
        CBObjectName->setCurrentIndex(-1);
        CBObjectName->setEditText("");
    }
}

void TFMDBAdmin::CBColumnDropDown() {
    if (RunInProgress()) return;
    if (CBObjectName->currentText().isEmpty()) {
        AppDialogs().ShowMessage("You Must Select TableName");
        return;
    }
    // The list is the table's columns once, however often it drops down.
    FillCombo(CBColumn, MssColumnsSql(Form(), Session().Database, S(CBObjectName->currentText()),
                                      S(CBOwner->currentText())));
}

// Runs on each change of the text, typed or picked, and compares exactly: "column" in lower case
// leaves the fields hidden. SBGetClick hides them too, even while the type is still "Column", and
// they return at the next change to that word.
void TFMDBAdmin::CBObjTypeChange() {
    const bool column = CBObjType->currentText() == "Column";
    CBColumn->setVisible(column);
    Label18->setVisible(column);
    SBGo->setVisible(column);
}

void TFMDBAdmin::SBGoClick() {
    const std::string column = S(CBColumn->currentText());
    if (column.empty()) {
        AppDialogs().ShowMessage("Select Column Name");
        return;
    }
    // The column goes into ObjLists first and the boxes are redrawn from there. A column already
    // picked is refused and the lists stay as they were. The next Get replaces ObjLists and so
    // drops the picked columns.
    if (!AddPickedColumn(ObjLists, column)) {
        AppDialogs().ShowMessage("Duplicate Column");
        return;
    }
    ShowPermissionLists();
}

// Opens the granting side, closes the revoking side and then reads the grants again, so moves not
// yet confirmed with OK are dropped when the user comes back to Grant.
void TFMDBAdmin::RBGrantClick() {
    SBGet->setEnabled(true);
    LBPer1->setEnabled(true);
    SBGrant1->setEnabled(true);
    LBRevoke1->setEnabled(false);
    SBRevoke1->setEnabled(false);
    SBGetClick();
}

// Goes through the whole Grant click first, because revoking starts from the grants just read from
// the server. The switches below must follow that call, since both RBGrantClick and the Get inside
// it turn the revoke list off. Get is then disabled, as another one would close the revoke list
// again.
void TFMDBAdmin::RBRevokeClick() {
    RBGrantClick();
    ObjLists.revoke.clear();
    LBRevoke1->clear();
    LBRevoke1->setEnabled(true);
    SBRevoke1->setEnabled(true);
    LBPer1->setEnabled(false);
    SBGrant1->setEnabled(false);
    SBGet->setEnabled(false);
}

void TFMDBAdmin::SBGetClick() {
    LoadSessionParams();
    // Both the lists and the held grants are dropped before the server is asked. If a read fails
    // and the method returns early, no grants of the previous object or grantee remain for
    // ObjPermissionSection to work with.
    ObjLists = PermissionLists();
    ObjHeld.clear();
    ShowPermissionLists();
    // Revoke needs grants to pick from, so it stays off unless the branch for one grantee and one
    // object, or "ALL", turns it back on.
    RBRevoke->setEnabled(false);
    for (QWidget* w :
         {static_cast<QWidget*>(SBGo), static_cast<QWidget*>(Label18), static_cast<QWidget*>(CBColumn)})
        w->hide();
    const std::string owner = S(CBOwner->currentText()), grantee = S(CBUserGroup->currentText()),
                      type = S(CBObjType->currentText()), object = S(CBObjectName->currentText());
    const bool lists = !grantee.empty() && !object.empty() && type != "Column";
    // The filled fields choose the report, and type "Column" wins over the rest. For other types,
    // object "T1" without a grantee gives Object; neither object nor grantee gives Owner; owner
    // "dbo" with grantee "u1" and no object gives Grantee. Grantee "u1" with object "T1" leaves
    // kind empty and sets lists instead, so the two branches below exclude each other.
    std::optional<MssReportKind> kind;
    if (type == "Column")
        kind = MssReportKind::Columns;
    else if (!object.empty() && grantee.empty())
        kind = MssReportKind::Object;
    else if (object.empty() && grantee.empty())
        kind = MssReportKind::Owner;
    else if (object.empty() && !owner.empty())
        kind = MssReportKind::Grantee;
    if (kind) {
        PListBox->hide();
        PGrid->show();
        // Showing PGrid is not enough, because CBObjectNameDropDown hides the grid itself.
        SG7->show();
        if (!LoadList(SG7, MssPermissionReportSql(Form(), *kind, owner, type, object, grantee),
                      "Number Of Roles: "))
            return;
    } else if (lists) {
        RBRevoke->setEnabled(true);
        PGrid->hide();
        PListBox->show();
        LBRevoke1->setEnabled(false);
        SBRevoke1->setEnabled(false);
        // What the grantee holds on the object, or under "ALL" on each of the listed objects, denies
        // too: the grant list shows it, and OK judges each object by it.
        if (!ReadMss(MssHeldGrantsSql(Form(), Session().Database, owner, type, object, grantee), false))
            return;
        // ObjHeld keeps the rows as read, for OfferedPermissions below and for OK, while
        // ObjLists.grant changes as the user moves entries.
        ObjHeld = MssHeldGrants(ResultList);
        ShowHeldGrants(ObjLists, ObjHeld);
    }
    // A grantee alone (no owner, no object) reads nothing; every Get that did not fail offers the
    // type's permissions and OK.
    ObjLists.per = OfferedPermissions(
        MssPermissionWords(type), ObjHeld,
        lists ? MssGrantObjects(object, Items(CBObjectName)) : std::vector<std::string>{});
    ShowPermissionLists();
    // The arrow that takes a grant back is usable only when there is a grant in the list.
    SBGrant2->setEnabled(!ObjLists.grant.empty());
    SBGrantt->setEnabled(!CmdLists.grant.empty());
    SBOK->setEnabled(true);
}

// TypingPause expects a handler with a bool. The value is ignored because a picked and a typed
// grantee are treated alike here.
void TFMDBAdmin::CBUserGroup1ChangeTyped(bool) { CBUserGroup1Change(); }

// Loads the tab for the grantee in the box with two reads: the command permissions to offer, then
// those the grantee has. It also sets the boxes to the granting side, so RBRevoke1Click has to
// switch them over after this call.
void TFMDBAdmin::CBUserGroup1Change() {
    SBOK->setEnabled(true);
    LBPer->setEnabled(true);
    SBGrant->setEnabled(true);
    LBRevoke->setEnabled(false);
    SBRevoke->setEnabled(false);
    LoadSessionParams();
    CmdLists = PermissionLists();
    ShowPermissionLists();
    const std::string grantee = S(CBUserGroup1->currentText());
    // The snapshot is opened under this grantee's name before the first read, and each way out
    // closes it with Failed or Loaded. CmdPermissionSection asks it later whether the name in the
    // box may be acted on, which matters because OK is already enabled above, before the reads.
    CmdSnapshot.Begin(grantee);
    if (!ReadMss(MssCommandPermissionsSql(Form(), Session().Database), false)) return CmdSnapshot.Failed();
    // The lines must be taken over before the second ReadMss, which puts its own result into
    // ResultList.
    for (const std::string& line : ResultList) CmdLists.per.push_back(FirstField(line));
    // Grants that could not be read are not "none": nothing is offered then.
    if (!ReadMss(MssHeldCommandsSql(Form(), Session().Database, grantee), false)) {
        CmdLists = PermissionLists();
        ShowPermissionLists();
        return CmdSnapshot.Failed();
    }
    // A DENY is read to be kept, not shown as a grant.
    for (const std::string& line : ResultList) {
        std::vector<std::string> f = SplitAdminFields(line);
        // Makes both fields exist whatever the server line held: a line with one field gets an
        // empty second one, and extra fields are cut off, so f[1] below is valid.
        f.resize(2);
        // StateOf takes permission, column and state; a command permission has no column, so the
        // middle part is empty.
        if (StateOf({f[0], "", f[1]}) != GrantState::Denied) CmdLists.grant.push_back(Trim(f[0]));
        // The name and its option are added in pairs, denied ones included, because
        // CmdPermissionSection joins the two lists again by index. Adding one without the other
        // would give later commands the wrong state.
        CmdSnapshot.AddHeld("commands", Trim(f[0]));
        CmdSnapshot.AddHeld("command options", Trim(f[1]));
    }

    CmdSnapshot.Loaded();
    ShowPermissionLists();
}

void TFMDBAdmin::RBGrant1Click() {
    CBUserGroup1Change();
    SBOK->setEnabled(true);
}

// Reads the grants afresh through the Grant click and only then swaps the sides. In the opposite
// order CBUserGroup1Change would close the revoke list again.
void TFMDBAdmin::RBRevoke1Click() {
    RBGrant1Click();
    LBRevoke->setEnabled(true);
    SBRevoke->setEnabled(true);
    LBPer->setEnabled(false);
    SBGrant->setEnabled(false);
}

// The order is part of the contract: five object boxes, then three command boxes. All have the
// same type, so the compiler would accept two of them swapped.
PermissionBoxes TFMDBAdmin::PermissionBoxList() const {
    return {LBPer1, LBGrant1, LBColumn, LBGOption, LBRevoke1, LBPer, LBGrant, LBRevoke};
}

// Redraws from ObjLists and CmdLists, which hold the actual state. Code that changes either list
// calls this afterwards to bring the boxes into line.
void TFMDBAdmin::ShowPermissionLists() { ShowPermissionBoxes(PermissionBoxList(), ObjLists, CmdLists); }

// The arrows of both permission tabs end here. Both Grant radios are passed along, since each tab
// has its own mode, and the move itself tells what was asked for.
void TFMDBAdmin::MoveClick(ListMove move) {
    MovePermissionBoxes(this, PermissionBoxList(), ObjLists, CmdLists, move, RBGrant->isChecked(),
                        RBGrant1->isChecked());
}

// Gathers the fields and the result of the last Get without reading the server. The lists carry
// what the user arranged and held what the server reported, so MssObjectGrantAction can tell the
// two apart.
AdminAction TFMDBAdmin::ObjPermissionSection() {
    MssObjectGrantInput in;
    in.grant = RBGrant->isChecked();
    in.owner = S(CBOwner->currentText());
    in.grantee = S(CBUserGroup->currentText());
    in.object = S(CBObjectName->currentText());
    in.listedObjects = Items(CBObjectName);
    in.lists = ObjLists;
    in.held = ObjHeld;
    return MssObjectGrantAction(in);
}

// Turns the command tab into an action. The wanted grants come from CmdLists, which the user's
// moves change, and the held ones from CmdSnapshot, which they do not.
AdminAction TFMDBAdmin::CmdPermissionSection() {
    MssCommandGrantInput in;
    in.grant = RBGrant1->isChecked();
    in.grantee = S(CBUserGroup1->currentText());
    in.grants = CmdLists.grant;
    for (const GrantListRow& r : CmdLists.revoke) in.revokes.push_back(r.permission);
    // A named grantee must match what was loaded; otherwise the reason becomes the action and
    // nothing else is built. An empty name skips this check and goes on to MssCommandGrantAction.
    if (!in.grantee.empty())
        if (const std::string why = CmdSnapshot.Refusal("User/Group/Role", in.grantee); !why.empty())
            return AdminAction::Stop(why);
    const std::vector<std::string>& names = CmdSnapshot.Held("commands");
    const std::vector<std::string>& options = CmdSnapshot.Held("command options");
    // Joins the two held lists by position into the row shape used for StateOf. With two names and
    // one option, the second row gets an empty state instead of a read past the end.
    for (size_t i = 0; i < names.size(); ++i)
        in.held.push_back({names[i], "", i < options.size() ? options[i] : std::string()});
    return MssCommandGrantAction(in);
}
