// The DBLink page of TFODBAdmin: the links the login can see, a picked link read back, and CREATE
// or DROP DATABASE LINK built on OK.
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oralinks.h"
#include "platform/text/strings.h"
#include "platform/ui/guard.h"

using namespace odb;

QWidget* TFODBAdmin::BuildDBLinkPage() {
    auto* page = new QWidget;
    auto* left = Named(new QWidget(page), "Panel4");
    left->setFixedWidth(369);
    auto* v = new QVBoxLayout(left);
    auto* link = Named(new QGroupBox("Database Link", left), "GroupBox3");
    auto* form = new QFormLayout(link);
    CBDLName = Combo(link, "CBDLName");
    CBDLUser = Combo(link, "CBDLUser");
    EDLPass = Edit(link, "EDLPass");
    EDLPass->setEchoMode(QLineEdit::Password);
    EDLService = Edit(link, "EDLService");
    form->addRow(Caption(link, "Label3", "Name"), CBDLName);
    form->addRow(Caption(link, "Label9", "User"), CBDLUser);
    form->addRow(Caption(link, "Label10", "Password"), EDLPass);
    form->addRow(Caption(link, "Label11", "Service (host)"), EDLService);
    CheckBox2 = Named(new QCheckBox("Shared", link), "CheckBox2");
    CBoxPublic = Named(new QCheckBox("Public", link), "CBoxPublic");
    for (QCheckBox* c : {CheckBox2, CBoxPublic}) {
        c->setLayoutDirection(Qt::RightToLeft);
        form->addRow(c);
    }
    v->addWidget(link);
    RBDLAdd = Radio(left, "RBDLAdd", "Add");
    RBDLDrop = Radio(left, "RBDLDrop", "Drop", false);
    RBDLAdd->setChecked(true);
    v->addWidget(Group(left, "GroupBox4", "Select", {RBDLAdd, RBDLDrop}));
    v->addStretch(1);
    SG22 = ListGrid(page, "SG22");
    MakeSortable(SG22);
    CBDLName->OnDropDown = [this] { RunGuarded([this] { CBDLNameDropDown(); }); };
    CBDLUser->OnDropDown = [this] { RunGuarded([this] { CBDLUserDropDown(); }); };
    connect(CBDLName->lineEdit(), &QLineEdit::textEdited, this, Guarded([this] { CBDLNameChange(false); }));
    connect(CBDLName, &QComboBox::textActivated, this, Guarded([this] { CBDLNameChange(true); }));
    return Split(page, left, SG22);
}

void TFODBAdmin::DBLinkShow() {
    SBGet->setEnabled(false);
    AdminListRequest list;
    list.grid = SG22;
    list.lines = OraLinkListSql();
    list.caption = "Number Of DBLinks: ";
    LoadAdminList(list);
}

void TFODBAdmin::CBDLNameDropDown() { FillComboFromQuery(CBDLName, OraLinkNamesSql(), false); }

void TFODBAdmin::CBDLUserDropDown() { FillComboFromQuery(CBDLUser, OraLinkUsersSql(), false); }

void TFODBAdmin::CBDLNameChange(bool picked) {
    RBDLAdd->setChecked(true);
    RBDLDrop->setEnabled(true);
    CBoxPublic->setChecked(false);
    DLOwner.clear();
    StatementList.clear();
    ResultList.clear();
    if (!picked) {
        RBDLAdd->setEnabled(true);
        RBDLDrop->setEnabled(false);
        return;
    }
    StatementList = OraLinkLookupSql(S(CBDLName->currentText()));
    if (!RunRead(0)) return;
    // A public link and the login's own private one may share the name: the private one is shown
    // and acted on unless the DBA ticks Public, so a Drop never takes the public link unasked.
    const std::vector<std::string>* shown = nullptr;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : ResultList) rows.push_back(SplitAdminFields(line));
    for (const auto& f : rows) {
        const bool isPublic = f.size() > 2 && f[2] == "PUBLIC";
        if (!shown || (!isPublic && (*shown).size() > 2 && (*shown)[2] == "PUBLIC")) shown = &f;
    }
    if (shown) {
        auto field = [shown](size_t k) { return k < shown->size() ? (*shown)[k] : std::string(); };
        CBDLUser->setEditText(Q(field(0)));
        EDLService->setText(Q(field(1)));
        if (field(2) == "PUBLIC")
            CBoxPublic->setChecked(true);
        else
            DLOwner = field(2);
    }
    if (ResultList.empty()) return;
    Uncheck(RBDLAdd);
    RBDLAdd->setEnabled(false);
    RBDLDrop->setEnabled(true);
    RBDLDrop->setChecked(true);
}

AdminAction TFODBAdmin::DBLinkSection() {
    OraLinkValues v;
    v.name = S(CBDLName->currentText());
    v.user = S(CBDLUser->currentText());
    v.password = S(EDLPass->text());
    v.service = S(EDLService->text());
    v.isPublic = CBoxPublic->isChecked();
    v.owner = DLOwner;
    v.login = Session().Login;
    if (!CheckBoxText("Name", v.name) || !CheckBoxText("User", v.user) ||
        !CheckBoxText("Service (host)", v.service)) {
        ActionEnded = true;
        return {};
    }
    AdminAction action;
    std::string problem;
    if (RBDLAdd->isChecked()) {
        action.statements = OraLinkCreate(v, problem);
        action.caption = "Add DBLink ";
    } else {
        action.statements = OraLinkDrop(v, problem);
        action.caption = "Drop DBLink ";
    }
    if (!problem.empty()) return AdminAction::Stop(problem);
    return action;
}
