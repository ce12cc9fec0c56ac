// The User page of TFODBAdmin: users, their tablespaces, quotas, profile, account status and roles;
// the copy of users to other servers and the tablespace resets.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QWidget>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oracopy.h"
#include "admin/oracle/oralines.h"
#include "admin/oracle/oratext.h"
#include "admin/oracle/orausers.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/combocelldelegate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

using namespace odb;

namespace {

constexpr int kQuotaRows = 25;

std::vector<std::string> FieldsOf(const std::string& line) { return OraFields(line); }

}  // namespace

QWidget* TFODBAdmin::BuildUserPage() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);

    auto* params = new QGroupBox("Parameters", left);
    params->setObjectName("GroupBox8");
    auto* grid = new QGridLayout(params);
    CBOUser = Combo(params, "CBOUser");
    CBOTblspc = Combo(params, "CBOTblspc");
    CBTTblspc = Combo(params, "CBTTblspc");
    EOPass = Edit(params, "EOPass");
    // A password field: what is typed is not shown, and a loaded user's hash never reaches it.
    EOPass->setEchoMode(QLineEdit::Password);
    CBProfile = Combo(params, "CBProfile");
    CBProfile->setEditText("DEFAULT");
    CBoxPass = Named(new QCheckBox("Password Expire", params), "CBoxPass");
    CBoxPass->setLayoutDirection(Qt::RightToLeft);
    RBUnlock = Radio(params, "RBUnlock", "Unlock");
    RBLock = Radio(params, "RBLock", "Lock");
    RBUnlock->setChecked(true);
    auto* status = Group(params, "GroupBox9", "Account Status", {RBUnlock, RBLock});
    int r = 0;
    for (auto [label, name, box] :
         {std::tuple{"Name", "Label5", static_cast<QWidget*>(CBOUser)},
          std::tuple{"Default Tablespace", "Label6", static_cast<QWidget*>(CBOTblspc)},
          std::tuple{"Temp tablespace", "Label7", static_cast<QWidget*>(CBTTblspc)},
          std::tuple{"Password", "Label12", static_cast<QWidget*>(EOPass)},
          std::tuple{"Profile", "Label13", static_cast<QWidget*>(CBProfile)}}) {
        grid->addWidget(Caption(params, name, label), r, 0);
        grid->addWidget(box, r++, 1);
    }
    grid->addWidget(CBoxPass, r, 0);
    grid->addWidget(status, r, 1);
    v->addWidget(params);

    auto* middle = new QHBoxLayout;
    SGQuota = Named(new StringGridView(left), "SGQuota");
    SGQuota->Grid().SetColCount(2);
    SGQuota->Grid().SetRowCount(kQuotaRows);
    SGQuota->Grid().SetFixedRows(1);
    SGQuota->Grid().SetFixedCols(0);
    SGQuota->Grid().SetDefaultRowHeight(19);
    SGQuota->Grid().SetColWidths(0, 216);
    SGQuota->Grid().SetColWidths(1, 84);
    SGQuota->Grid().SetCells(0, 0, "Tablespace");
    SGQuota->Grid().SetCells(1, 0, "Quota(KB)");
    SGQuota->SetEditing(true);
    SGQuota->SetColSizing(true);
    // The in-place tablespace chooser over column 0.
    ComboColumn quotaTablespace;
    quotaTablespace.items = [this] { return CBTemp; };
    quotaTablespace.editorName = "CBTemp";
    quotaTablespace.onCommit = [this](int, int row, const std::string& text) { CBTempChange(row, text); };
    (new ComboCellDelegate(SGQuota))->SetColumn(0, quotaTablespace);
    SGQuota->setMinimumSize(320, 160);
    middle->addWidget(SGQuota, 1);
    ListView1 = Named(new QTreeWidget(left), "ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({""});
    ListView1->header()->setSectionsClickable(false);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setMinimumSize(200, 160);
    middle->addWidget(ListView1);
    v->addLayout(middle, 1);

    auto* strip = Named(new QWidget(left), "Panel22");
    auto* sv = new QGridLayout(strip);
    RBUserAdd = Radio(strip, "RBUserAdd", "Add", false);
    RBUserDrop = Radio(strip, "RBUserDrop", "Drop", false);
    RBUserAlter = Radio(strip, "RBUserAlter", "Alter", false);
    RBUserMove = Radio(strip, "RBUserMove", "Replicate", false);
    RBChngPass = Radio(strip, "RBChngPass", "Change Password", false);
    RBUChngTemp = Radio(strip, "RBUChngTemp", "Reset All Temp TS");
    RBUChngDef = Radio(strip, "RBUChngDef", "Reset All Dflt TS");
    RBUChngQuota = Radio(strip, "RBUChngQuota", "Reset All Quota");
    auto* select = Named(new QGroupBox("Select", strip), "GroupBox6");
    auto* selectGrid = new QGridLayout(select);
    int at = 0;
    for (QRadioButton* b : {RBUserAdd, RBUserDrop, RBUserAlter, RBUserMove, RBChngPass, RBUChngTemp,
                            RBUChngDef, RBUChngQuota}) {
        b->setParent(select);
        selectGrid->addWidget(b, at % 4, at / 4);
        ++at;
    }
    sv->addWidget(select, 0, 0, 4, 1);
    LFr = Caption(strip, "LFr", "From");
    CBUFrom = Combo(strip, "CBUFrom");
    LTo = Caption(strip, "LTo", "To");
    CBUTo = Combo(strip, "CBUTo");
    LUserMove = Caption(strip, "LUserMove", "To Server");
    CBUserMove = Combo(strip, "CBUserMove");
    LNewPass = Caption(strip, "LNewPass", "NewPass");
    ENewPass = Edit(strip, "ENewPass");
    ENewPass->setEchoMode(QLineEdit::Password);
    CBUFrom->setMinimumWidth(200);
    CBUTo->setMinimumWidth(200);
    sv->addWidget(LFr, 0, 1);
    sv->addWidget(CBUFrom, 0, 2);
    sv->addWidget(LTo, 1, 1);
    sv->addWidget(CBUTo, 1, 2);
    sv->addWidget(LUserMove, 2, 1);
    sv->addWidget(CBUserMove, 2, 2);
    sv->addWidget(LNewPass, 3, 1);
    sv->addWidget(ENewPass, 3, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{LFr, CBUFrom, LTo, CBUTo, LUserMove, CBUserMove,
                                                      LNewPass, ENewPass})
        w->hide();
    v->addWidget(strip);

    SG4 = ListGrid(page, "SG4");
    SG4->Grid().SetDefaultRowHeight(21);
    MakeSortable(SG4);

    CBOUser->OnDropDown = [this] { CBOUserDropDown(); };
    CBOTblspc->OnDropDown = [this] { CBOTblspcDropDown(); };
    CBProfile->OnDropDown = [this] { CBProfileDropDown(); };
    CBUserMove->OnDropDown = [this] { CBUserMoveDropDown(); };
    connect(CBOUser, &QComboBox::textActivated, this, Guarded([this] { CBOUserChange(true); }));
    connect(CBOUser->lineEdit(), &QLineEdit::textEdited, this, Guarded([this] { CBOUserChange(false); }));
    for (QRadioButton* b : {RBUserAdd, RBUserDrop, RBUserAlter, RBUserMove, RBChngPass})
        connect(b, &QRadioButton::clicked, this, Guarded([this, b] { UserActionClick(b); }));
    connect(RBUChngTemp, &QRadioButton::clicked, this, Guarded([this] { UserResetClick(OraReset::Temp); }));
    connect(RBUChngDef, &QRadioButton::clicked, this,
            Guarded([this] { UserResetClick(OraReset::Default); }));
    connect(RBUChngQuota, &QRadioButton::clicked, this,
            Guarded([this] { UserResetClick(OraReset::Quota); }));
    return Split(page, left, SG4);
}

void TFODBAdmin::UserShow() {
    UserListReady = false;
    // The role list is read again below: no tick of it stands for a role a user holds.
    const AdminSnapshot loaded = UserSnapshot.boxes;
    UserSnapshot = {};
    ListView1->clear();
    ListView1->setHeaderLabels({""});
    for (QWidget* w : std::initializer_list<QWidget*>{LFr, LTo, CBUFrom, CBUTo, LUserMove, CBUserMove})
        w->hide();
    CBUFrom->setEditText("");
    CBUTo->setEditText("");
    SBGet->setEnabled(false);
    LoadUserList();
    StatementList = OraUserTabRolesSql();
    if (!RunRead(1)) return;
    for (size_t i = 0; i < ResultList.size(); ++i) {
        const std::string role = Field(FieldsOf(ResultList[i]), 0);
        if (i == 0) {
            ListView1->setHeaderLabels({Q(role)});
            ListView1->setColumnWidth(0, 180);
            continue;
        }
        auto* item = new QTreeWidgetItem(ListView1, {Q(role)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    UserListReady = true;
    // The new role list holds no tick: the user loaded before is read again, ticks and all.
    if (loaded.Named()) ReadUser(loaded.Object());
}

void TFODBAdmin::LoadUserList() { LoadAdminList({SG4, OraUserListSql(), false, "Number Of Users: "}); }

void TFODBAdmin::CBOUserDropDown() { FillComboFromQuery(CBOUser, OraUserNamesSql(), false); }

void TFODBAdmin::CBOTblspcDropDown() {
    const QString def = CBOTblspc->currentText(), tmp = CBTTblspc->currentText();
    CBOTblspc->clear();
    CBTTblspc->clear();
    CBOTblspc->setEditText(def);
    CBTTblspc->setEditText(tmp);
    StatementList = OraTablespaceChoicesSql();
    if (!RunRead(0)) return;
    std::vector<std::string> permanent;
    for (const std::string& line : ResultList) {
        const auto f = FieldsOf(line);
        if (Field(f, 1) == "PERMANENT") {
            CBOTblspc->addItem(Q(Field(f, 0)));
            permanent.push_back(Field(f, 0));
        } else {
            CBTTblspc->addItem(Q(Field(f, 0)));
        }
    }
    // The quota chooser offers what takes a quota: a temporary tablespace takes none (ORA-30041).
    CBTemp = permanent;
    CBOTblspc->setEditText(def);
    CBTTblspc->setEditText(tmp);
}

void TFODBAdmin::CBProfileDropDown() { FillComboFromQuery(CBProfile, OraProfilesSql(), false); }

void TFODBAdmin::CBUserMoveDropDown() {
    const QString text = CBUserMove->currentText();
    CBUserMove->clear();
    if (FParams)
        for (const std::string& name : OraTargetNames(FParams->MDataSrc, Session().Server, false, true))
            CBUserMove->addItem(Q(name));
    CBUserMove->setEditText(text);
}

void TFODBAdmin::CBTempChange(int row, const std::string& text) {
    if (text.empty() || row < 1 || row >= SGQuota->Grid().RowCount()) return;
    SGQuota->Grid().SetCells(0, row, text);
    SGQuota->Grid().SetCells(1, row, "UNLIMITED");
}

void TFODBAdmin::UserActionClick(QRadioButton* button) {
    const bool move = button == RBUserMove, pass = button == RBChngPass;
    LUserMove->setVisible(move);
    CBUserMove->setVisible(move);
    LNewPass->setVisible(pass);
    ENewPass->setVisible(pass);
    if (pass) ENewPass->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{LFr, LTo, CBUFrom, CBUTo}) w->hide();
    CBUFrom->setEditText("");
    CBUTo->setEditText("");
}

void TFODBAdmin::UserResetClick(OraReset reset) {
    for (QWidget* w : std::initializer_list<QWidget*>{LFr, LTo, CBUFrom, CBUTo}) w->show();
    for (QWidget* w : std::initializer_list<QWidget*>{LNewPass, ENewPass, LUserMove, CBUserMove}) w->hide();
    CBUFrom->clear();
    CBUTo->clear();
    if (!FillComboFromQuery(CBUFrom, OraResetTablespacesSql(reset), false)) return;
    for (int i = 0; i < CBUFrom->count(); ++i) CBUTo->addItem(CBUFrom->itemText(i));
    CBUFrom->setEditText("");
    CBUTo->setEditText("");
}

void TFODBAdmin::CBOUserChange(bool picked) {
    const std::string user = S(CBOUser->currentText());
    const bool listed =
        picked || CBOUser->findText(Q(user), Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0;
    CBoxPass->setChecked(false);
    if (!listed) {
        NewUserState();
        return;
    }
    ReadUser(user);
}

void TFODBAdmin::NewUserState() {
    for (QRadioButton* b : {RBUserAlter, RBUserMove, RBUserDrop, RBChngPass}) b->setEnabled(false);
    RBUserAdd->setEnabled(true);
    CheckAndClick(RBUserAdd, [this] { UserActionClick(RBUserAdd); });
    EOPass->clear();
    // The ticks stay as a template for the new user, but what the last loaded user held is no
    // longer held: the role step must grant the ticked roles, not revoke the unticked ones.
    UserSnapshot = {};
    for (QRadioButton* b : {RBUChngTemp, RBUChngDef, RBUChngQuota}) b->setEnabled(true);
}

void TFODBAdmin::ReadUserAgain() {
    // Add made the user its typed name folds to.
    ReadSnapshotAgain(UserSnapshot.boxes, CBOUser,
                      RBUserAdd->isChecked() ? OraStoredName(S(CBOUser->currentText())) : "",
                      [this](const std::string& user) { ReadUser(user); });
}

void TFODBAdmin::ReadUser(const std::string& user) {
    AdminSnapshot& snap = UserSnapshot.boxes;
    snap.Begin(user);
    // Nothing shown of a user read before stays while this one is read: a read that fails leaves
    // the boxes empty, and the snapshot refuses every action on the user.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    StringGrid& q = SGQuota->Grid();
    for (int row = 1; row < q.RowCount(); ++row) q.ClearRow(row);
    {
        const QSignalBlocker b1(CBOTblspc), b2(CBTTblspc), b3(CBProfile);
        CBOTblspc->setEditText("");
        CBTTblspc->setEditText("");
        CBProfile->setEditText("");
    }
    RBUnlock->setChecked(true);
    CBoxPass->setChecked(false);
    EOPass->clear();
    const auto failed = [this, &snap] {
        snap.Failed();
        for (QRadioButton* b : {RBUserDrop, RBUserAlter, RBUserMove, RBChngPass}) b->setEnabled(false);
    };
    StatementList = OraUserLookupSql(user);
    if (!RunRead(0)) return failed();
    if (ResultRows.empty()) {
        // The server holds no such user (any more): the name is a new one.
        NewUserState();
        return;
    }
    // Read as values: a NULL (the hash column of later versions) is none, never the text "NULL".
    const OdbcRow found = ResultRows.back();
    {
        const QSignalBlocker b1(CBOTblspc), b2(CBTTblspc), b3(CBProfile);
        CBOTblspc->setEditText(Q(AdminValue(found, 0)));
        CBTTblspc->setEditText(Q(AdminValue(found, 1)));
        CBProfile->setEditText(Q(AdminValue(found, 3)));
    }
    const OraAccountControls account = OraAccountFromStatus(AdminValue(found, 2));
    (account.lock ? RBLock : RBUnlock)->setChecked(true);
    CBoxPass->setChecked(account.expire);
    UserSnapshot = OraLoadedUser(user, found);
    for (QRadioButton* b : {RBUserDrop, RBUserAlter, RBUserMove, RBChngPass}) b->setEnabled(true);
    CheckAndClick(RBUserAlter, [this] { UserActionClick(RBUserAlter); });
    RBUserAdd->setEnabled(false);
    for (QRadioButton* b : {RBUChngTemp, RBUChngDef, RBUChngQuota}) b->setEnabled(false);

    StatementList = OraUserQuotasSql(user, VersionNumber);
    if (!RunRead(0)) return failed();
    for (size_t i = 0; i < ResultRows.size() && static_cast<int>(i) + 1 < q.RowCount(); ++i) {
        const std::string quota = OraLoadedQuotaText(AdminValue(ResultRows[i], 0));
        const std::string tablespace = AdminValue(ResultRows[i], 1);
        q.SetCells(0, static_cast<int>(i) + 1, tablespace);
        q.SetCells(1, static_cast<int>(i) + 1, quota);
        snap.Set(OraQuotaBox(tablespace), quota);
        snap.AddHeld("quotas", tablespace);
    }

    CBTemp.clear();
    StatementList = OraQuotaChooserSql();
    if (!RunRead(0)) return failed();
    for (const std::string& line : ResultList) {
        const auto cf = FieldsOf(line);
        if (OraQuotaChooserKeeps(VersionNumber, Field(cf, 1))) CBTemp.push_back(Field(cf, 0));
    }

    StatementList = OraGranteeGrantsSql(user, VersionNumber);
    if (!RunRead(0)) return failed();
    for (const OraHeldGrant& g : OraGranteeGrants(ResultRows)) {
        if (!g.role) continue;
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (S(item->text(0)) != g.name) continue;
            item->setCheckState(0, Qt::Checked);
            snap.AddHeld("roles", g.name);
            snap.AddHeld("admin options", g.admin ? "YES" : "NO");
        }
    }
    snap.Loaded();
}

OraUserForm TFODBAdmin::UserFormValues() const {
    OraUserForm f;
    f.user = S(CBOUser->currentText());
    f.defaultTablespace = S(CBOTblspc->currentText());
    f.tempTablespace = S(CBTTblspc->currentText());
    f.password = S(EOPass->text());
    f.profile = S(CBProfile->currentText());
    f.newPassword = S(ENewPass->text());
    f.lock = RBLock->isChecked();
    f.expire = CBoxPass->isChecked();
    const StringGrid& q = SGQuota->Grid();
    for (int row = 1; row < q.RowCount(); ++row) f.quotas.push_back({q.Cells(0, row), q.Cells(1, row)});
    return f;
}

AdminAction TFODBAdmin::UserSection() {
    const OraUserForm f = UserFormValues();
    const bool typed = !(RBUChngTemp->isChecked() || RBUChngDef->isChecked() || RBUChngQuota->isChecked());
    if (typed) {
        for (auto [caption, text] :
             {std::pair{"Name", f.user}, std::pair{"Default Tablespace", f.defaultTablespace},
              std::pair{"Temp tablespace", f.tempTablespace}, std::pair{"Password", f.password},
              std::pair{"Profile", f.profile}, std::pair{"NewPass", f.newPassword}})
            if (!CheckBoxText(caption, text)) {
                ActionEnded = true;
                return {};
            }
    }
    // An action on a loaded user needs the user as the server holds it now.
    if (typed && !RBUserAdd->isChecked())
        if (const std::string why = UserSnapshot.boxes.Refusal("User", f.user); !why.empty())
            return AdminAction::Stop(why);
    if (RBUserAdd->isChecked()) return OraAddUserAction(f);
    if (RBUserAlter->isChecked()) return OraAlterUserAction(f, UserSnapshot);
    if (RBUserDrop->isChecked()) return OraDropUserAction(f.user);
    if (RBChngPass->isChecked()) return OraChangePasswordAction(f.user, f.newPassword);
    if (RBUserMove->isChecked()) return UserReplicate(f.user);
    if (RBUChngTemp->isChecked()) return UserReset(OraReset::Temp);
    if (RBUChngDef->isChecked()) return UserReset(OraReset::Default);
    if (RBUChngQuota->isChecked()) return UserReset(OraReset::Quota);
    return {};
}

bool TFODBAdmin::UserAfterRun(const AdminAction& action) {
    if (action.caption != "Add User " && action.caption != "Alter User") return true;
    // Alter acts on the picked user; Add made the one its typed name folds to.
    const std::string typed = S(CBOUser->currentText());
    const std::string user = action.caption == "Add User " ? OraStoredName(typed) : typed;
    std::vector<OraRoleTick> ticks;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        ticks.push_back({S(item->text(0)), item->checkState(0) == Qt::Checked});
    }
    const OraRoleStep step = OraRoleStepStatements(user, ticks, UserSnapshot.boxes.Held("roles"));
    // The statement of the action and the role statements are one action: a failure says which of
    // them the server carried out before it.
    std::vector<std::string> ran;
    if (!AdminScriptText(action.statements).empty() && Outcome.failed == 0)
        ran.push_back(AdminScriptText(action.statements));
    const size_t total = ran.size() + step.statements.size();
    for (const std::string& statement : step.statements) {
        const RunEachOutcome o = RunEach({{statement}}, false, true);
        Outcome.ran += o.runs;
        Outcome.failed += o.failed;
        if (o.failed > 0 || o.runs == 0) {
            if (o.failed > 0)
                if (const std::string before = AdminRanBeforeText(ran, total); !before.empty())
                    AppDialogs().ShowMessage(ActionCaption + ": " + before);
            return false;
        }
        ran.push_back(statement);
    }
    if (step.newRoles.empty()) return true;
    // A role just granted is a default role when the user's setting is ALL: nothing more is sent, so
    // the setting stays ALL. Otherwise the default roles are the ones now and the new ones.
    StatementList = OraRoleDefaultsSql(user, VersionNumber);
    if (!RunRead(0)) return false;
    const std::string line = OraDefaultRoleAfterGrants(user, step.newRoles, OraGranteeGrants(ResultRows));
    if (line.empty()) return true;
    const RunEachOutcome o = RunEach({{line}}, false, true);
    Outcome.ran += o.runs;
    Outcome.failed += o.failed;
    if (o.failed > 0) AppDialogs().ShowMessage(ActionCaption + ": " + AdminRanBeforeText(ran, total + 1));
    return o.failed == 0 && o.runs > 0;
}

AdminAction TFODBAdmin::UserReplicate(const std::string& user) {
    const std::string target = S(CBUserMove->currentText());
    if (!CheckBoxText("To Server", target)) {
        ActionEnded = true;
        return {};
    }
    RichEdit1.Clear();
    std::vector<std::vector<OdbcRow>> rows;
    for (const auto& sql :
         {OraUserCopySourceSql(user, VersionNumber), OraGranteeGrantsSql(user, VersionNumber)}) {
        StatementList = sql;
        RunOdbcScript(0);
        if (RunErrorFlag != 0) {
            ActionEnded = true;
            return {};
        }
        rows.push_back(ResultRows);
        // A user the server no longer returns has no grants to read.
        if (rows.size() == 1 && rows[0].empty()) break;
    }
    rows.resize(2);
    AdminAction script = OraUserCopyScript(user, rows[0], OraGranteeGrants(rows[1]));
    if (!script.stop.empty()) return script;
    for (const std::string& line : script.statements) RichEdit1.Add(line);
    if (FData) {
        const std::string dir = FData->InstallDirSlot.empty() ? std::string(".") : FData->InstallDirSlot;
        // Not read back by this window; it carries the hash, so it is the owner's alone and masked.
        WriteFileAtomic(dir + "/xx9.sql", MaskSecrets(AdminScriptText(script.statements)) + "\n",
                        kSecretFileMode);
    }
    return ReplayCopy(script, target, "Replicating user to -> ", "Replicating user to --> ", false);
}

AdminAction TFODBAdmin::UserReset(OraReset reset) {
    const std::string from = S(CBUFrom->currentText()), to = S(CBUTo->currentText());
    if (!CheckBoxText("From", from) || !CheckBoxText("To", to)) {
        ActionEnded = true;
        return {};
    }
    StatementList = OraResetUsersSql(reset, from, VersionNumber);
    RunOdbcScript(0);
    if (RunErrorFlag != 0) {
        ActionEnded = true;
        return {};
    }
    AdminAction a = OraResetAction(reset, ResultList, to);
    RichEdit1.Clear();
    for (const std::string& line : a.statements) RichEdit1.Add(line);
    return a;
}
