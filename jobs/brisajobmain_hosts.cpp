// The Host tab of TFBrisaJobMain: the remote hosts of the host jobs, with their logins.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/jobs/reposql.h"
#include "common/session/password.h"
#include "jobs/brisajobmain.h"
#include "jobs/brisajobparts.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace brisajob;

void TFBrisaJobMain::BuildHostTab(const QFont& courier9) {
    auto* group = new QGroupBox("Parameters", TSHost);
    auto* g = new QGridLayout(group);
    CBHHostType = Combo(group, "CBHHostType", false);
    CBHHostName = Combo(group, "CBHHostName");
    CBHLogin = Edit(group, "CBHLogin");
    EHPassword = Edit(group, "EHPassword");
    EHPassword->setEchoMode(QLineEdit::Password);
    EHPassword->installEventFilter(this);
    g->addWidget(new QLabel("HostType", group), 0, 0);
    g->addWidget(CBHHostType, 0, 1);
    g->addWidget(new QLabel("HostName", group), 0, 2);
    g->addWidget(CBHHostName, 0, 3);
    g->addWidget(new QLabel("Login", group), 1, 0);
    g->addWidget(CBHLogin, 1, 1);
    g->addWidget(new QLabel("Password", group), 1, 2);
    g->addWidget(EHPassword, 1, 3);
    HostGrid = Grid(TSHost, "HostGrid", courier9, true);
    auto* v = new QVBoxLayout(TSHost);
    v->addWidget(group);
    v->addWidget(HostGrid, 1);
    CBHHostType->OnDropDown = [this] { CBHHostTypeDropDown(); };
    CBHHostName->OnDropDown = [this] { CBHHostNameDropDown(); };
    OnChange(CBHHostName, &TFBrisaJobMain::CBHHostNameChange);
}

void TFBrisaJobMain::TSHostShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    SetText(CBHHostType, "Unix");
    SetText(CBHHostName, "");
    CBHLogin->clear();
    EHPassword->clear();
    SBList->setEnabled(true);
}

void TFBrisaJobMain::CBHHostTypeDropDown() { SetItems(CBHHostType, {"Unix", "Windows", "Ftp"}); }

void TFBrisaJobMain::CBHHostNameDropDown() {
    const std::string type = Text(CBHHostType);
    if (Status s = CheckRepoCondition(Kind(), "HostType", type); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo({"select * from qj_hosts where type=" + RepoText(Kind(), type)}, true, gone);
    if (gone) return;
    hostTabRows_ = answer ? DataLines(*answer) : Lines{};
    SetSortedItems(CBHHostName, HostNamesOf(hostTabRows_));
}

void TFBrisaJobMain::CBHHostNameChange() {
    RecordShown = 0;
    for (const std::string& line : hostTabRows_) {
        const Lines f = Fields(line);
        if (Field(f, 1) != Text(CBHHostName)) continue;
        KeptRows = f;
        SetText(CBHLogin, Field(f, 2));
        SetText(EHPassword, HostPassword(Field(f, 3), ReadPasswordAlphabet()));
        RecordShown = 1;
    }
    UpdateJobButtons();
}

void TFBrisaJobMain::EHPasswordDblClick() {
    if (++passwordClicks_ == 1) {
        EHPassword->setEchoMode(QLineEdit::Normal);
    } else {
        EHPassword->setEchoMode(QLineEdit::Password);
        passwordClicks_ = 0;
    }
}

namespace {

// The host tab's values but its creation time; the password in its stored form, `kept` where the
// row read holds the typed password already (an edit then leaves it as it is).
std::vector<TabValue> HostFields(const TFBrisaJobMain& w, const std::string& kept, Status& checked) {
    std::string password;
    checked = StoredHostPassword(Text(w.EHPassword), kept, ReadPasswordAlphabet(), password);
    return {{"type", Text(w.CBHHostType), true, true, "HostType"},
            {"name", Text(w.CBHHostName), true, true, "HostName"},
            {"login", Text(w.CBHLogin), true, true, "Login"},
            {"host_pass", password, true, true, "Password (stored scrambled)"}};
}

}  // namespace

void TFBrisaJobMain::HostAddition(const std::string& kind, Lines& batch, Status& checked) {
    Status password;
    std::vector<TabValue> values = HostFields(*this, "", password);
    values.push_back({"created", Created(), true, false});
    // A host is found again by its type, name and login.
    checked = CheckConditions(kind, HostKeys(values[0].value, values[1].value, values[2].value));
    if (checked.ok()) checked = password;
    if (checked.ok()) checked = CheckTabValues(kind, "qj_hosts", values, NarrowColumns());
    batch = InsertBatch(kind, "qj_hosts", values);
}

void TFBrisaJobMain::HostDeletion(const std::string& kind, Lines& batch, Status& checked) {
    const std::string type = Text(CBHHostType), name = Text(CBHHostName), login = Text(CBHLogin);
    checked = CheckConditions(kind, HostKeys(type, name, login));
    batch = HostDeleteBatch(kind, type, name, login);
}

void TFBrisaJobMain::HostEditPlan(const std::string& kind, const Lines& kept, EditPlan& plan) {
    plan.table = "qj_hosts";
    Status password;
    plan.values = HostFields(*this, kept.size() > 3 ? kept[3] : std::string(), password);
    plan.columns = {1, 2, 3, 4};
    plan.checked = CheckConditions(kind, HostKeys(kept[0], kept[1], kept[2]));
    if (plan.checked.ok())
        plan.checked = CheckConditions(
            kind, HostKeys(plan.values[0].value, plan.values[1].value, plan.values[2].value));
    if (plan.checked.ok()) plan.checked = password;
    plan.conditions = HostEditConditions(kind, kept[0], kept[1], kept[2]);
}
