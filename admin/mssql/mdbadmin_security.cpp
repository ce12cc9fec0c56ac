// The Login, Role and User tabs of the SQL Server administration window.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "admin/mssql/mdbadmin.h"
#include "admin/mssql/mdbadmin_widgets.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace mdbadmin;

// ---- Login -----------------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildLoginTab() {
    // Builds the page and wires its signals, but reads nothing from the server: LoginShow fills
    // the grid and the role list, and the login and database boxes fill when they are dropped
    // down. The page is returned without a parent, so the caller has to take it over.
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBLLogin = Combo(left, "CBLLogin");
    ELPass = Named(new QLineEdit(left), "ELPass");
    ELPass->setEchoMode(QLineEdit::Password);
    CBLDefDB = Combo(left, "CBLDefDB");
    LNewPass = Caption(left, "LNewPass", "New Pass");
    ELNewPass = Named(new QLineEdit(left), "ELNewPass");
    ELNewPass->setEchoMode(QLineEdit::Password);
    LServer = Caption(left, "LServer", "To Server");
    CBLSrvrMove = Combo(left, "CBLSrvrMove");
    form->addRow(Caption(left, "Label7", "Login"), CBLLogin);
    form->addRow(Caption(left, "Label8", "Password"), ELPass);
    form->addRow(Caption(left, "Label9", "Default DB"), CBLDefDB);
    form->addRow(LNewPass, ELNewPass);
    form->addRow(LServer, CBLSrvrMove);
    v->addLayout(form);
    LStatus = Caption(left, "LStatus", "");
    LStatus->setStyleSheet("color: red");
    v->addWidget(LStatus);
    // The casts give the braced list a single element type, which the loop needs because the
    // pointers are of different widget classes. The new password and server rows come back through
    // LoginRadioClick, the status line through ReadLogin.
    for (QWidget* w :
         {static_cast<QWidget*>(LNewPass), static_cast<QWidget*>(ELNewPass), static_cast<QWidget*>(LServer),
          static_cast<QWidget*>(CBLSrvrMove), static_cast<QWidget*>(LStatus)})
        w->hide();
    ListView2 = Named(new QTreeWidget(left), "ListView2");
    ListView2->setColumnCount(1);
    ListView2->setRootIsDecorated(false);
    ListView2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->addWidget(ListView2, 1);
    RBLAdd = Radio(left, "RBLAdd", "Add");
    RBLDrop = Radio(left, "RBLDrop", "Drop");
    RBLModify = Radio(left, "RBLModify", "Modify");
    RBLChangePass = Radio(left, "RBLChangePass", "ChangePass");
    RBLLock = Radio(left, "RBLLock", "Lock");
    RBLCopy = Radio(left, "RBLCopy", "Replicate", false);
    v->addWidget(
        Group(left, "GroupBox3", "Select", {RBLAdd, RBLDrop, RBLModify, RBLChangePass, RBLLock, RBLCopy}));
    h->addWidget(left);
    SG4 = ListGrid(page, "SG4");
    h->addWidget(SG4, 1);
    // The clicked signal comes from the user's click and not from setChecked, so the radio changes
    // made by NewLoginState and ReadLogin do not run LoginRadioClick.
    for (QRadioButton* r : {RBLAdd, RBLDrop, RBLModify, RBLChangePass, RBLLock, RBLCopy})
        connect(r, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::LoginRadioClick));
    CBLLogin->OnDropDown = Guarded([this] {
        if (!RunInProgress()) CBLLoginDropDown();
    });
    CBLDefDB->OnDropDown = Guarded([this] {
        if (!RunInProgress()) CBLDefDBDropDown();
    });
    TypingPause(CBLLogin, &TFMDBAdmin::CBLLoginChange);
    return page;
}

// Brings the tab up to date each time it is shown. LoadLoginList has to run before ReadLogin,
// because it hides LStatus, which ReadLogin shows again for a disabled login.
void TFMDBAdmin::LoginShow() {
    LRowCount->setVisible(true);
    // SortText is shared by the login, role and user lists, so an order left by another tab has to
    // go before this tab's query is built.
    SortText.clear();
    SBGet->setEnabled(false);
    LoadLoginList();
    ListView2->clear();
    // With true as second argument the first line is used as the column heading, so the items
    // start at index 1: nine lines give a heading and eight roles. The reads that pass false use
    // their lines from index 0.
    if (ReadMss(MssServerRolesSql(), true) && !ResultList.empty()) {
        ListView2->setHeaderLabels({Q(FirstField(ResultList.front()))});
        ListView2->setColumnWidth(0, 180);
        for (size_t i = 1; i < ResultList.size(); ++i) {
            auto* item = new QTreeWidgetItem(ListView2, {Q(FirstField(ResultList[i]))});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    // This has to come before the read below, since ReadLogin turns the button on again when it
    // succeeds or finds the name to be new. After a failed read it stays off.
    SBOK->setEnabled(false);
    // The role list was read again, all unticked: the login loaded before is read again with it.
    if (LoginSnapshot.Named()) ReadLogin(LoginSnapshot.Object());
}

// Reads the session parameters first, because Form() selects the query for the server version. The
// rows that belong to one chosen action or login are hidden along with the refresh.
void TFMDBAdmin::LoadLoginList() {
    LoadSessionParams();
    for (QWidget* w :
         {static_cast<QWidget*>(LNewPass), static_cast<QWidget*>(ELNewPass), static_cast<QWidget*>(LServer),
          static_cast<QWidget*>(CBLSrvrMove), static_cast<QWidget*>(LStatus)})
        w->hide();
    LoadList(SG4, MssLoginListSql(Form(), SortText), "Number Of Logins: ");
}

// The disabled notice goes only when the names were really read; after a failed fill it stays with
// the login it was shown for.
void TFMDBAdmin::CBLLoginDropDown() {
    if (RunInProgress()) return;
    if (FillCombo(CBLLogin, MssLoginNamesSql(Form()))) LStatus->hide();
}

void TFMDBAdmin::CBLDefDBDropDown() {
    if (!RunInProgress()) FillCombo(CBLDefDB, MssDefaultDatabasesSql());
}

// A picked name exists on the server and is read in full. A typed name is not looked up: it is
// taken as a new login, so only Add is offered for it, even if the server already holds that name.
void TFMDBAdmin::CBLLoginChange(bool picked) {
    LoadSessionParams();
    if (!picked) {
        NewLoginState();
        return;
    }
    ReadLogin(S(CBLLogin->currentText()));
}

// Puts the tab in the state for a name the server does not hold: Add is the one action left
// enabled. It is reached from typing and from ReadLogin when the lookup returns no row.
void TFMDBAdmin::NewLoginState() {
    // A new login holds no roles yet: what was loaded for another login must not count as held.
    LoginSnapshot.Clear();
    RBLAdd->setEnabled(true);
    RBLAdd->setChecked(true);
    for (QRadioButton* r : {RBLModify, RBLDrop, RBLChangePass, RBLLock, RBLCopy}) r->setEnabled(false);
    SBOK->setEnabled(true);
}

// Reads one login into the controls and LoginSnapshot: first the default database, which also
// tells whether the login exists, then its server roles, then from 2005 on whether it is disabled.
// ResultList is reused by every ReadMss, so each result must be used up before the next read.
void TFMDBAdmin::ReadLogin(const std::string& login) {
    AdminSnapshot& snap = LoginSnapshot;
    snap.Begin(login);
    // Nothing of a login read before stays while this one is read: a failed read leaves the boxes
    // empty, and the snapshot refuses every action on the login.
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
        ListView2->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    {
        QSignalBlocker block(CBLDefDB);
        CBLDefDB->setEditText("");
    }
    ELPass->clear();
    LStatus->hide();
    const bool y2005 = Form() == MssVersionForm::Y2005;
    // The caption is reset for each login, because a disabled one read before has left it at
    // "Enable". It is more than a label: LoginSection passes it on as lockCaption.
    RBLLock->setText(y2005 ? "Disable" : "Lock");
    const auto failed = [&snap] { snap.Failed(); };
    // A failure here returns before the radio buttons are touched, so they keep their earlier
    // state; it is the failed snapshot that stops the action in LoginSection.
    if (!ReadMss(MssLoginDefaultDbSql(Form(), login), false)) return failed();
    if (ResultList.empty()) {
        // The server holds no such login (any more): the name is a new one.
        NewLoginState();
        return;
    }
    const std::string defdb = FirstField(ResultList.back());
    // A fixed mask that says nothing about the length of the real password. LoginSection passes on
    // whatever the box holds, so these five asterisks reach MssLoginAction unless the user types
    // over them.
    ELPass->setText("*****");
    {
        QSignalBlocker block(CBLDefDB);
        CBLDefDB->setEditText(Q(defdb));
    }
    // Kept apart from the box, which the user may edit. If "master" was read and the box now says
    // "sales", LoginSection hands over both values.
    snap.Set("defdb", defdb);
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so the button is
    // cleared through a helper.
    Uncheck(RBLAdd);
    RBLAdd->setEnabled(false);
    RBLModify->setEnabled(true);
    RBLModify->setChecked(true);
    for (QRadioButton* r : {RBLDrop, RBLChangePass}) r->setEnabled(true);
    // Only from 2005 on can a login be disabled.
    RBLLock->setEnabled(y2005);
    // A login cannot be replicated yet: its password is not readable in a form another server takes.
    RBLCopy->setEnabled(false);
    if (!ReadMss(MssLoginRolesSql(Form(), login), false)) return failed();
    const std::vector<std::string> held = MssHeldServerRoles(Form(), ResultList);
    for (int i = 0; i < ListView2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView2->topLevelItem(i);
        const std::string caption = S(item->text(0));
        // The match is exact, including case. A held role that has no item in the list is neither
        // ticked nor entered in the snapshot.
        if (std::find(held.begin(), held.end(), caption) == held.end()) continue;
        item->setCheckState(0, Qt::Checked);
        // The held roles are recorded apart from the ticks, because the user can change the ticks
        // afterwards.
        snap.AddHeld("roles", caption);
    }
    if (y2005) {
        if (!ReadMss(MssLoginStatusSql(login), false)) return failed();
        // The query tells by the presence of a row: one or more rows mean the login is disabled,
        // none means it is enabled and the button keeps "Disable".
        if (!ResultList.empty()) {
            LStatus->setText("Account is Disabled ");
            LStatus->show();
            RBLLock->setText("Enable");
        }
    }
    // Reached only when all reads have succeeded. A new read placed in this method belongs above
    // this line and has to leave through failed() on error.
    snap.Loaded();
    SBOK->setEnabled(true);
}

void TFMDBAdmin::LoginRadioClick() {
    LNewPass->setVisible(RBLChangePass->isChecked());
    ELNewPass->setVisible(RBLChangePass->isChecked());
    LServer->setVisible(RBLCopy->isChecked());
    CBLSrvrMove->setVisible(RBLCopy->isChecked());
}

// Gathers the tab's controls into an MssLoginInput and lets MssLoginAction turn it into the
// action. RBLCopy has no branch here; NewLoginState and ReadLogin both keep it disabled. With no
// button checked, the action keeps the default of MssLoginInput.
AdminAction TFMDBAdmin::LoginSection() {
    MssLoginInput in;
    using A = MssLoginInput::Action;
    if (RBLAdd->isChecked())
        in.action = A::Add;
    else if (RBLModify->isChecked())
        in.action = A::Modify;
    else if (RBLDrop->isChecked())
        in.action = A::Drop;
    else if (RBLChangePass->isChecked())
        in.action = A::ChangePass;
    else if (RBLLock->isChecked())
        in.action = A::Lock;
    in.login = S(CBLLogin->currentText());
    in.password = S(ELPass->text());
    in.defaultDb = S(CBLDefDB->currentText());
    in.loadedDefaultDb = LoginSnapshot.Value("defdb");
    in.newPassword = S(ELNewPass->text());
    in.lockCaption = S(RBLLock->text());
    // Every action but Add works on the login as the server holds it now.
    if (in.action != A::Add && !in.login.empty())
        if (const std::string why = LoginSnapshot.Refusal("Login", in.login); !why.empty())
            return AdminAction::Stop(why);
    return MssLoginAction(Form(), in);
}

// ---- Role ------------------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildRoleTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBGrpGroup = Combo(left, "CBGrpGroup");
    form->addRow(Caption(left, "Label12", "Role"), CBGrpGroup);
    LGServer = Caption(left, "LGServer", "To Server");
    CBGSrvrMove = Combo(left, "CBGSrvrMove");
    form->addRow(LGServer, CBGSrvrMove);
    LGServer->hide();
    CBGSrvrMove->hide();
    v->addLayout(form);
    RBGrpAdd = Radio(left, "RBGrpAdd", "Add", false);
    RBGrpDrop = Radio(left, "RBGrpDrop", "Drop", false);
    RBGrpCopy = Radio(left, "RBGrpCopy", "Replicate", false);
    v->addWidget(Group(left, "GroupBox5", "Select", {RBGrpAdd, RBGrpDrop, RBGrpCopy}));
    v->addStretch(1);
    h->addWidget(left);
    SG5 = ListGrid(page, "SG5");
    h->addWidget(SG5, 1);
    for (QRadioButton* r : {RBGrpAdd, RBGrpDrop, RBGrpCopy})
        connect(r, &QRadioButton::clicked, this, Guarded([this] {
                    LGServer->setVisible(RBGrpCopy->isChecked());
                    CBGSrvrMove->setVisible(RBGrpCopy->isChecked());
                }));
    CBGrpGroup->OnDropDown = Guarded([this] { CBGrpGroupDropDown(); });
    CBGSrvrMove->OnDropDown = Guarded([this] { FillTargets(CBGSrvrMove); });
    TypingPause(CBGrpGroup, &TFMDBAdmin::CBGrpGroupChange);
    return page;
}

// The session parameters come first, because LoadRoleList uses Form() and the session's database
// without loading them itself, unlike LoadLoginList and LoadUserList.
void TFMDBAdmin::RoleShow() {
    LoadSessionParams();
    LRowCount->setVisible(true);
    SortText.clear();
    SBGet->setEnabled(false);
    LoadRoleList();
    SBOK->setEnabled(false);
}

void TFMDBAdmin::LoadRoleList() {
    LoadList(SG5, MssRoleListSql(Form(), Session().Database, SortText), "Number Of Roles: ");
}

void TFMDBAdmin::CBGrpGroupDropDown() {
    if (!RunInProgress()) FillCombo(CBGrpGroup, MssRoleNamesSql(Form(), Session().Database, false));
}

// Looks the role up whether it was typed or picked, so the flag is ignored, and sets the radio
// buttons by the answer.
void TFMDBAdmin::CBGrpGroupChange(bool) {
    LoadSessionParams();
    const std::string role = S(CBGrpGroup->currentText());
    // A failed lookup leaves the buttons as they were, since it does not tell whether the role
    // exists.
    if (!ReadMss(MssRoleLookupSql(Form(), Session().Database, role), false)) return;
    // A row alone is not enough: one whose first field is blank after trimming counts as not
    // found, and the role is offered for Add.
    const bool found = !ResultList.empty() && !FirstField(ResultList.back()).empty();
    if (!found) {
        RBGrpAdd->setEnabled(true);
        RBGrpAdd->setChecked(true);
        RBGrpDrop->setEnabled(false);
        RBGrpCopy->setEnabled(false);
        CBGSrvrMove->setEnabled(false);
    } else {
        RBGrpAdd->setEnabled(false);
        // After this no button is checked, so the user has to choose between Drop and Replicate;
        // neither is preselected, unlike Modify on the other two tabs.
        Uncheck(RBGrpAdd);
        RBGrpDrop->setEnabled(true);
        RBGrpCopy->setEnabled(true);
        CBGSrvrMove->setEnabled(true);
    }
    SBOK->setEnabled(true);
}

AdminAction TFMDBAdmin::RoleSection() {
    MssRoleInput in;
    in.role = S(CBGrpGroup->currentText());
    if (RBGrpAdd->isChecked())
        in.action = MssRoleInput::Action::Add;
    else if (RBGrpDrop->isChecked())
        in.action = MssRoleInput::Action::Drop;
    else if (RBGrpCopy->isChecked())
        in.action = MssRoleInput::Action::Copy;
    // The target is taken before the action is built, because the last line reads target_.version.
    // A failure stops with the message from TakeTarget. An empty role skips this and goes on to
    // MssRoleAction.
    if (in.action == MssRoleInput::Action::Copy && !in.role.empty()) {
        std::string message;
        if (!TakeTarget(S(CBGSrvrMove->currentText()), message)) return AdminAction::Stop(message);
    }
    return MssRoleAction(Form(), MssForm(target_.version), in);
}

// ---- User ------------------------------------------------------------------------------------------

QWidget* TFMDBAdmin::BuildUserTab() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    CBUUser = Combo(left, "CBUUser");
    CBULogin = Combo(left, "CBULogin");
    CBUGroup = Combo(left, "CBUGroup");
    Label13 = Caption(left, "Label13", "Group");
    LUServer = Caption(left, "LUServer", "To Server");
    CBUSrvrMove = Combo(left, "CBUSrvrMove");
    LUNewGroup = Caption(left, "LUNewGroup", "NewGroup");
    CBUNewGroup = Combo(left, "CBUNewGroup");
    form->addRow(Caption(left, "Label10", "User"), CBUUser);
    form->addRow(Caption(left, "Label11", "Login"), CBULogin);
    form->addRow(Label13, CBUGroup);
    form->addRow(LUNewGroup, CBUNewGroup);
    form->addRow(LUServer, CBUSrvrMove);
    v->addLayout(form);
    for (QWidget* w : {static_cast<QWidget*>(LUServer), static_cast<QWidget*>(CBUSrvrMove),
                       static_cast<QWidget*>(LUNewGroup), static_cast<QWidget*>(CBUNewGroup)})
        w->hide();
    ListView1 = Named(new QTreeWidget(left), "ListView1");
    ListView1->setColumnCount(1);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->addWidget(ListView1, 1);
    CBoxAllDB = Named(new QCheckBox("All Databases", left), "CBoxAllDB");
    CBoxAllDB->hide();
    RBUAdd = Radio(left, "RBUAdd", "Add");
    RBUDrop = Radio(left, "RBUDrop", "Drop");
    RBUChangeGrp = Radio(left, "RBUChangeGrp", "ChangeGroup");
    RBUModify = Radio(left, "RBUModify", "Modify");
    RBUCopy = Radio(left, "RBUCopy", "Replicate");
    v->addWidget(Group(left, "GroupBox6", "Select", {RBUAdd, RBUDrop, RBUChangeGrp, RBUModify, RBUCopy}));
    h->addWidget(left);
    SG6 = ListGrid(page, "SG6");
    h->addWidget(SG6, 1);
    for (QRadioButton* r : {RBUAdd, RBUDrop, RBUChangeGrp, RBUModify, RBUCopy})
        connect(r, &QRadioButton::clicked, this, Guarded(this, &TFMDBAdmin::UserRadioClick));
    CBUUser->OnDropDown = Guarded([this] { CBUUserDropDown(); });
    CBULogin->OnDropDown = Guarded([this] { CBULoginDropDown(); });
    CBUGroup->OnDropDown = Guarded([this] { CBUGroupDropDown(); });
    CBUNewGroup->OnDropDown = Guarded([this] { CBUNewGroupDropDown(); });
    CBUSrvrMove->OnDropDown = Guarded([this] { FillTargets(CBUSrvrMove); });
    TypingPause(CBUUser, &TFMDBAdmin::CBUUserChange);
    TypingPause(CBULogin, &TFMDBAdmin::CBULoginChange);
    return page;
}

// Resets the tab to Add, reads the user list and the database roles, then reads the earlier user
// again. The 2005 form has no group box and speaks of roles where the older forms speak of groups.
void TFMDBAdmin::UserShow() {
    LoadSessionParams();
    const bool y2005 = Form() == MssVersionForm::Y2005;
    CBUGroup->setVisible(!y2005);
    Label13->setVisible(!y2005);
    RBUChangeGrp->setText(y2005 ? "ChangeRole" : "ChangeGroup");
    LUNewGroup->setText(y2005 ? "NewRole" : "NewGroup");
    RBUAdd->setEnabled(true);
    RBUAdd->setChecked(true);
    for (QRadioButton* r : {RBUDrop, RBUChangeGrp, RBUCopy, RBUModify}) r->setEnabled(false);
    CBUGroup->setEditText("");
    for (QWidget* w : {static_cast<QWidget*>(LUServer), static_cast<QWidget*>(CBUSrvrMove),
                       static_cast<QWidget*>(LUNewGroup), static_cast<QWidget*>(CBUNewGroup)})
        w->hide();
    LRowCount->setVisible(true);
    SortText.clear();
    SBGet->setEnabled(false);
    LoadUserList();
    // The role list is read again, all unticked: the user loaded before is read again after it.
    const AdminSnapshot loaded = UserSnapshot;
    UserSnapshot.Clear();
    ListView1->clear();
    if (ReadMss(MssDatabaseRolesSql(Form()), true) && !ResultList.empty()) {
        ListView1->setHeaderLabels({Q(FirstField(ResultList.front()))});
        ListView1->setColumnWidth(0, 180);
        for (size_t i = 1; i < ResultList.size(); ++i) {
            auto* item = new QTreeWidgetItem(ListView1, {Q(FirstField(ResultList[i]))});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    SBOK->setEnabled(false);
    // This must follow the filling of ListView1, since ReadUser ticks only items that are there.
    // ReadUser does not touch SBOK; the change handlers of the two boxes enable it.
    if (loaded.Named()) ReadUser(loaded.Object());
}

void TFMDBAdmin::LoadUserList() {
    LoadSessionParams();
    LoadList(SG6, MssUserListSql(Form(), SessionVersion, Session().Database, SortText),
             "Number Of Users: ");
}

void TFMDBAdmin::CBUUserDropDown() {
    if (!RunInProgress()) FillCombo(CBUUser, MssUserNamesSql(Form(), Session().Database));
}

void TFMDBAdmin::CBULoginDropDown() {
    if (!RunInProgress()) FillCombo(CBULogin, MssUserLoginsSql(Form()));
}

// One read serves both boxes: the names put into CBUGroup are copied to CBUNewGroup, and the text
// the user had there is kept.
void TFMDBAdmin::CBUGroupDropDown() {
    if (RunInProgress()) return;
    if (!FillCombo(CBUGroup, MssRoleNamesSql(Form(), Session().Database, true))) return;
    QSignalBlocker block(CBUNewGroup);
    const QString text = CBUNewGroup->currentText();
    CBUNewGroup->clear();
    for (int i = 0; i < CBUGroup->count(); ++i) CBUNewGroup->addItem(CBUGroup->itemText(i));
    // Adding to an empty combo box selects its first item, and setting the index to -1 clears the
    // text. The saved text is therefore put back last.
    CBUNewGroup->setCurrentIndex(-1);
    CBUNewGroup->setEditText(text);
}

void TFMDBAdmin::CBUNewGroupDropDown() {
    if (!RunInProgress()) FillCombo(CBUNewGroup, MssRoleNamesSql(Form(), Session().Database, false));
}

// Proposes a user of the same name as the login and looks it up at once. For the login "anna" the
// user box becomes "anna"; if no such user exists, Add stays selected with both boxes filled.
void TFMDBAdmin::CBULoginChange(bool) {
    SBOK->setEnabled(true);
    {
        // Without the block the change made here would start the user box's own handler as well as
        // the direct call below.
        QSignalBlocker block(CBUUser);
        CBUUser->setCurrentIndex(-1);
        CBUUser->setEditText(CBULogin->currentText());
    }
    CBUUserChange(false);
}

void TFMDBAdmin::CBUUserChange(bool) {
    LoadSessionParams();
    SBOK->setEnabled(true);
    ReadUser(S(CBUUser->currentText()));
}

// Reads one user into the controls, the three user fields and UserSnapshot: first the user's own
// row, then the roles. It sets up Add when there is no row, and every failed read marks the
// snapshot as failed.
void TFMDBAdmin::ReadUser(const std::string& user) {
    AdminSnapshot& snap = UserSnapshot;
    snap.Begin(user);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    // These defaults stand for a new user and for the forms before 2005, because only the 2005
    // branch below overwrites them. Without the reset, values of the user read before would go
    // into the next action.
    userSchema_.clear();
    userWithoutLogin_ = false;
    userKind_ = 'S';
    if (!ReadMss(MssUserLookupSql(Form(), Session().Database, user), false)) return snap.Failed();
    if (ResultList.empty()) {
        // A new user holds no roles: nothing of a user read before counts as held.
        snap.Clear();
        RBUAdd->setEnabled(true);
        RBUAdd->setChecked(true);
        for (QRadioButton* r : {RBUDrop, RBUChangeGrp, RBUCopy, RBUModify}) r->setEnabled(false);
        CBUGroup->setEditText("");
        CBoxAllDB->setEnabled(true);
        return;
    }
    // The values as read, a NULL login apart: a split of the joined line would shift the rest.
    std::vector<std::string> f;
    if (!ResultRows.empty())
        for (size_t i = 0; i < ResultRows.back().size(); ++i) f.push_back(AdminValue(ResultRows.back(), i));
    else
        f = SplitAdminFields(ResultList.back());
    {
        QSignalBlocker block(CBULogin);
        // This replaces the login in the box with the one the server maps to the user, even if
        // CBULoginChange started the read with another. Signals are blocked, as that handler would
        // start a new read.
        CBULogin->setEditText(Q(f.empty() ? std::string() : Trim(f[0])));
    }
    CBUGroup->setEditText(Q(f.size() > 1 ? Trim(f[1]) : std::string()));
    // The columns count by position: login, group, default schema, "1" for a user without login,
    // kind. A short row leaves the later values empty or false, so the order in MssUserLookupSql
    // has to match.
    if (Form() == MssVersionForm::Y2005) {
        userSchema_ = f.size() > 2 ? Trim(f[2]) : std::string();
        userWithoutLogin_ = f.size() > 3 && Trim(f[3]) == "1";
        const std::string kind = f.size() > 4 ? UpperCase(Trim(f[4])) : std::string();
        // Only the first letter counts, in upper case: " g " gives 'G', and an empty value gives
        // 'S'.
        userKind_ = kind.empty() ? 'S' : kind[0];
    }
    RBUAdd->setEnabled(false);
    for (QRadioButton* r : {RBUDrop, RBUChangeGrp, RBUCopy, RBUModify}) r->setEnabled(true);
    RBUModify->setChecked(true);
    CBoxAllDB->setEnabled(false);
    // The buttons are already enabled at this point, so after a failure here it is the snapshot
    // that refuses the action in UserSection.
    if (!ReadMss(MssUserRolesSql(Form(), user), false)) return snap.Failed();
    for (const std::string& line : ResultList) {
        const std::string role = FirstField(line);
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (S(item->text(0)) != role) continue;
            item->setCheckState(0, Qt::Checked);
            snap.AddHeld("roles", role);
        }
    }
    snap.Loaded();
}

void TFMDBAdmin::UserRadioClick() {
    LUServer->setVisible(RBUCopy->isChecked());
    CBUSrvrMove->setVisible(RBUCopy->isChecked());
    LUNewGroup->setVisible(RBUChangeGrp->isChecked());
    CBUNewGroup->setVisible(RBUChangeGrp->isChecked());
}

// Collects the input for MssUserAction. Schema, missing login and kind have no control on the tab,
// so they come from the fields ReadUser filled.
AdminAction TFMDBAdmin::UserSection() {
    using A = MssUserInput::Action;
    MssUserInput in;
    in.user = S(CBUUser->currentText());
    in.login = S(CBULogin->currentText());
    in.group = S(CBUGroup->currentText());
    in.newGroup = S(CBUNewGroup->currentText());
    in.defaultSchema = userSchema_;
    in.withoutLogin = userWithoutLogin_;
    in.kind = userKind_;
    if (RBUAdd->isChecked())
        in.action = A::Add;
    else if (RBUDrop->isChecked())
        in.action = A::Drop;
    else if (RBUChangeGrp->isChecked())
        in.action = A::ChangeGroup;
    else if (RBUModify->isChecked())
        in.action = A::Modify;
    else if (RBUCopy->isChecked())
        in.action = A::Copy;
    // The snapshot is asked before the target is taken, so a refused user never gets as far as
    // TakeTarget. Add is exempt because a new user has no snapshot.
    if (in.action != A::Add && !in.user.empty())
        if (const std::string why = UserSnapshot.Refusal("User", in.user); !why.empty())
            return AdminAction::Stop(why);
    if (in.action == A::Copy && !in.user.empty()) {
        std::string message;
        if (!TakeTarget(S(CBUSrvrMove->currentText()), message)) return AdminAction::Stop(message);
    }
    return MssUserAction(Form(), MssForm(target_.version), in);
}
