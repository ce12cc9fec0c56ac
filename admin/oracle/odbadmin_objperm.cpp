// The ObjPermission page of TFODBAdmin: object privileges granted and revoked, per object, on every
// listed object or on the listed objects a name pattern matches; Get shows the lists or a report.
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oracopy.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oraprivileges.h"
#include "platform/text/strings.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

using namespace odb;

namespace {

QListWidget* List(QWidget* parent, const char* name) { return Named(new QListWidget(parent), name); }
QPushButton* Arrow(QWidget* parent, const char* name, const char* text) {
    return Named(new QPushButton(text, parent), name);
}

}  // namespace

QWidget* TFODBAdmin::BuildObjPermissionPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = Named(new QWidget(page), "Panel10");
    auto* th = new QHBoxLayout(top);
    auto* select = new QGroupBox("Select", top);
    select->setObjectName("GroupBox16");
    auto* sg = new QGridLayout(select);
    CBOwner = Combo(select, "CBOwner");
    CBUserGroup = Combo(select, "CBUserGroup");
    CBObjType = Combo(select, "CBObjType");
    CBObjectName = Combo(select, "CBObjectName");
    int c = 0;
    for (auto [name, label, box] :
         {std::tuple{"Label31", "Owner", CBOwner}, std::tuple{"Label32", "User/Role", CBUserGroup},
          std::tuple{"Label53", "Object Type", CBObjType},
          std::tuple{"Label54", "Object Name Like", CBObjectName}}) {
        sg->addWidget(Caption(select, name, label), 0, c);
        sg->addWidget(box, 1, c++);
    }
    RBGrant = Radio(select, "RBGrant", "Grant");
    RBRevoke = Radio(select, "RBRevoke", "Revoke");
    RBGrant->setChecked(true);
    sg->addWidget(Group(select, "GroupBox15", "What", {RBGrant, RBRevoke}), 0, c, 2, 1);
    th->addWidget(select);
    v->addWidget(top);

    PHead = Named(new QWidget(page), "PHead");
    auto* hh = new QHBoxLayout(PHead);
    for (auto [name, text] : {std::pair{"Label33", "Permissions"}, std::pair{"Label34", "Grants"},
                              std::pair{"Label43", "Column"}, std::pair{"Label44", "Grant Option"},
                              std::pair{"Label35", "Revoke"}}) {
        QLabel* l = Caption(PHead, name, text);
        ObjHeadings.push_back(l);
        hh->addWidget(l);
    }
    v->addWidget(PHead);

    PListBox = Named(new QWidget(page), "PListBox");
    auto* lh = new QHBoxLayout(PListBox);
    LBPer1 = List(PListBox, "LBPer1");
    SBGrant1 = Arrow(PListBox, "SBGrant1", ">");
    SBGrant2 = Arrow(PListBox, "SBGrant2", "<");
    LBGrant1 = List(PListBox, "LBGrant1");
    LBColumn = List(PListBox, "LBColumn");
    LBGOption = List(PListBox, "LBGOption");
    SBRevoke1 = Arrow(PListBox, "SBRevoke1", ">");
    SBRevoke2 = Arrow(PListBox, "SBRevoke2", "<");
    LBRevoke1 = List(PListBox, "LBRevoke1");
    auto* arrows1 = new QVBoxLayout;
    arrows1->addWidget(SBGrant1);
    arrows1->addWidget(SBGrant2);
    auto* arrows2 = new QVBoxLayout;
    arrows2->addWidget(SBRevoke1);
    arrows2->addWidget(SBRevoke2);
    lh->addWidget(LBPer1);
    lh->addLayout(arrows1);
    lh->addWidget(LBGrant1);
    lh->addWidget(LBColumn);
    lh->addWidget(LBGOption);
    lh->addLayout(arrows2);
    lh->addWidget(LBRevoke1);
    PListBox->hide();
    v->addWidget(PListBox, 1);
    PGrid = Named(new QWidget(page), "PGrid");
    auto* gl = new QVBoxLayout(PGrid);
    SG7 = ListGrid(PGrid, "SG7");
    SG7->Grid().SetDefaultRowHeight(21);
    MakeSortable(SG7);
    gl->addWidget(SG7);
    PGrid->hide();
    v->addWidget(PGrid, 1);
    // Takes the room while neither the lists nor the report is shown.
    v->addStretch(0);
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PHead->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    CBOwner->OnDropDown = [this] { FillComboFromQuery(CBOwner, OraOwnersSql(), false); };
    CBUserGroup->OnDropDown = [this] { FillComboFromQuery(CBUserGroup, OraGranteesSql(true), false); };
    CBObjType->OnDropDown = [this] {
        const QString text = CBObjType->currentText();
        CBObjType->clear();
        std::vector<std::string> types = OraObjectTypes();
        std::sort(types.begin(), types.end());
        AddItems(CBObjType, types);
        CBObjType->setEditText(text);
    };
    CBObjectName->OnDropDown = [this] { CBObjectNameDropDown(); };
    connect(CBObjectName->lineEdit(), &QLineEdit::textEdited, this, [this] { SBGet->setEnabled(true); });
    connect(CBObjectName, &QComboBox::textActivated, this, [this] { SBGet->setEnabled(true); });
    connect(RBGrant, &QRadioButton::clicked, this, Guarded([this] { RBGrantClick(); }));
    connect(RBRevoke, &QRadioButton::clicked, this, Guarded([this] { RBRevokeClick(); }));
    const std::vector<std::pair<QPushButton*, ListMove>> arrows = {{SBGrant1, ListMove::SBGrant1},
                                                                   {SBGrant2, ListMove::SBGrant2},
                                                                   {SBRevoke1, ListMove::SBRevoke1},
                                                                   {SBRevoke2, ListMove::SBRevoke2}};
    for (auto [button, move] : arrows)
        connect(button, &QPushButton::clicked, this, Guarded([this, m = move] { ObjMove(m); }));
    connect(LBPer1, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { ObjMove(ListMove::LBPer1DblClick); }));
    connect(LBGrant1, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { ObjMove(ListMove::LBGrant1DblClick); }));
    connect(LBRevoke1, &QListWidget::itemDoubleClicked, this,
            Guarded([this] { ObjMove(ListMove::LBRevoke1DblClick); }));
    return page;
}

void TFODBAdmin::ObjPermissionShow() {
    SBGet->setEnabled(true);
    SBGet->setText("Get");
}

void TFODBAdmin::CBObjectNameDropDown() {
    const std::string owner = S(CBOwner->currentText()), type = S(CBObjType->currentText());
    CBObjectName->clear();
    CBObjectName->setEditText("");
    if (!CheckBoxText("Owner", owner) || !CheckBoxText("Object Type", type)) return;
    const std::vector<std::string> sql = OraObjectNamesSql(OraCatalogPrefix(Session().Role), owner, type);
    // Nothing to ask without an owner and a type.
    if (sql.empty()) return;
    FillComboFromQuery(CBObjectName, sql, false);
    if (CBObjectName->count() > 0) CBObjectName->insertItem(0, "ALL");
    CBObjectName->setEditText("");
}

void TFODBAdmin::ShowObjLists() {
    adminui::FillListBox(LBPer1, ObjLists.per);
    adminui::FillListBox(LBGrant1, ObjLists.grant);
    adminui::FillListBox(LBColumn, ObjLists.column);
    adminui::FillListBox(LBGOption, ObjLists.option);
    std::vector<std::string> revoke;
    for (const GrantListRow& r : ObjLists.revoke) revoke.push_back(r.permission);
    adminui::FillListBox(LBRevoke1, revoke);
}

void TFODBAdmin::ObjMove(ListMove move) {
    const ListId from = MoveSource(move);
    QListWidget* source = from == ListId::Per ? LBPer1 : from == ListId::Grant ? LBGrant1 : LBRevoke1;
    const int selected =
        source->currentItem() && source->currentItem()->isSelected() ? source->currentRow() : -1;
    const auto buttons = MoveListItems(ObjLists, move, selected, RBGrant->isChecked());
    ShowObjLists();
    for (const auto& [name, enabled] : buttons)
        for (QPushButton* b : {SBGrant1, SBGrant2, SBRevoke1, SBRevoke2})
            if (S(b->objectName()) == name) b->setEnabled(enabled);
}

void TFODBAdmin::RBGrantClick() {
    SBGet->setEnabled(true);
    LBPer1->setEnabled(true);
    SBGrant1->setEnabled(true);
    LBRevoke1->setEnabled(false);
    SBRevoke1->setEnabled(false);
    ObjPermissionGet();
}

void TFODBAdmin::RBRevokeClick() {
    RBGrantClick();
    ObjLists.revoke.clear();
    ShowObjLists();
    LBRevoke1->setEnabled(true);
    SBRevoke1->setEnabled(true);
    LBPer1->setEnabled(false);
    SBGrant1->setEnabled(false);
    SBGet->setEnabled(false);
}

void TFODBAdmin::ObjPermissionGet() {
    const std::string owner = S(CBOwner->currentText()), grantee = S(CBUserGroup->currentText()),
                      type = S(CBObjType->currentText()), name = S(CBObjectName->currentText());
    ObjLists.grant.clear();
    ObjLists.column.clear();
    ObjLists.option.clear();
    ObjLists.revoke.clear();
    for (QLabel* l : ObjHeadings) l->hide();
    ShowObjLists();
    for (auto [caption, text] : {std::pair{"Owner", owner}, std::pair{"User/Role", grantee},
                                 std::pair{"Object Type", type}, std::pair{"Object Name Like", name}})
        if (!CheckBoxText(caption, text)) return;
    const std::string prefix = OraCatalogPrefix(Session().Role);
    if (!grantee.empty() && !name.empty()) {
        RBRevoke->setEnabled(true);
        PGrid->hide();
        PListBox->show();
        for (QLabel* l : ObjHeadings) l->show();
        LBRevoke1->setEnabled(false);
        SBRevoke1->setEnabled(false);
        ObjLists = {};
        ObjHeld.clear();
        StatementList = OraHeldObjectPrivilegesSql(prefix, owner, grantee, name);
        RunOdbcScript(0);
        if (RunErrorFlag != 0) {
            ShowObjLists();
            return;
        }
        // Read as values: a table privilege's column is none, never the text "NULL".
        ObjHeld = OraHeldObjectPrivileges(ResultRows);
        ShowHeldGrants(ObjLists, ObjHeld);
        // A privilege is offered until each object the statements act on holds it table-wide.
        ObjLists.per = OfferedPermissions(OraObjectPrivileges(type), ObjHeld,
                                          OraPrivilegeObjects(name, Items(CBObjectName)));
        ShowObjLists();
    } else if (!type.empty()) {
        PGrid->show();
        PListBox->hide();
        LoadAdminList({SG7, OraObjectReportSql(prefix, owner, grantee, type, name), false, ""});
        if (RunErrorFlag != 0) return;
    } else {
        return;
    }
    SBOK->setEnabled(PListBox->isVisibleTo(this));
    SBGrant2->setEnabled(!ObjLists.grant.empty());
    if (SBGrantt) SBGrantt->setEnabled(!SysLists.grant.empty());
}

AdminAction TFODBAdmin::ObjPermissionSection() {
    const std::string owner = S(CBOwner->currentText()), grantee = S(CBUserGroup->currentText()),
                      name = S(CBObjectName->currentText());
    for (auto [caption, text] :
         {std::pair{"Owner", owner}, std::pair{"User/Role", grantee}, std::pair{"Object Name Like", name}})
        if (!CheckBoxText(caption, text)) {
            ActionEnded = true;
            return {};
        }
    const bool grant = RBGrant->isChecked();
    const GrantChange change = OraObjectPrivilegeStatements(
        grant, grant ? GrantListRows(ObjLists) : ObjLists.revoke, ObjHeld, owner, name, Items(CBObjectName),
        grantee, S(CBObjType->currentText()));
    AdminAction a;
    a.caption = grant ? "Permission Grant " : "Permission Revoke ";
    // Oracle revokes a privilege from the whole object: what that takes beyond the rows named is said
    // before anything runs, and nothing runs unless the DBA goes on.
    if (!change.cascades.empty()) {
        std::string text = "Oracle revokes a privilege from the whole object. This also takes:\n";
        for (const std::string& c : change.cascades) text += "  " + c + "\n";
        text += "\nRevoke ?";
        if (!ConfirmScript(a.caption, text)) {
            ActionEnded = true;
            return {};
        }
    }
    // Each statement, naming its object, and its outcome go to the pane: over "ALL" or a pattern
    // the DBA learns which objects were changed and which failed.
    const RunEachOutcome outcome = RunEach(change.statements, false, false, a.caption, true);
    a.runner = AdminRunner::Own;
    Outcome.ran += outcome.runs;
    Outcome.failed += outcome.failed;
    return a;
}
