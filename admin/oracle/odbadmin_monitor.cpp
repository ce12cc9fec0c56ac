// The Monitor page of TFODBAdmin: one of the catalogue's queries run into SG8, with its hint.
#include <QVBoxLayout>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oramonitor.h"
#include "platform/ui/guard.h"

using namespace odb;

QWidget* TFODBAdmin::BuildMonitorPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = Named(new QWidget(page), "Panel17");
    auto* h = new QHBoxLayout(top);
    h->addWidget(Caption(top, "Label30", "Monitor"));
    auto* box = Combo(top, "CBMonitor");
    box->setMinimumWidth(220);
    CBMonitor = box;
    h->addWidget(CBMonitor);
    LDetail = Caption(top, "LDetail", "LDetail");
    LDetail->hide();
    h->addWidget(LDetail, 1);
    v->addWidget(top);
    SG8 = ListGrid(page, "SG8");
    v->addWidget(SG8, 1);
    MakeSortable(SG8);
    box->OnDropDown = [this] { RunGuarded([this] { CBMonitorDropDown(); }); };
    // A pick runs the monitor; typed text is only a name until one of the catalogue is picked.
    connect(box, &QComboBox::textActivated, this, Guarded([this] { CBMonitorChange(); }));
    return page;
}

void TFODBAdmin::MonitorShow() {
    SBGet->setEnabled(false);
    LoadSessionParams();
}

void TFODBAdmin::CBMonitorDropDown() {
    LoadSessionParams();
    LRowCount->hide();
    const QString text = CBMonitor->currentText();
    CBMonitor->clear();
    for (const OraMonitor& m : OraMonitors()) CBMonitor->addItem(Q(m.name));
    CBMonitor->setEditText(text);
}

void TFODBAdmin::CBMonitorChange() {
    LoadSessionParams();
    RunMonitorQuery();
}

void TFODBAdmin::RunMonitorQuery() {
    LDetail->hide();
    LDetail->clear();
    LoadSessionParams();
    const std::string name = S(CBMonitor->currentText());
    const std::vector<std::string> sql = OraMonitorSql(name);
    // A name outside the catalogue would send a lone "order by 1;": nothing runs.
    if (sql.empty()) return;
    const std::string hint = OraMonitorHint(name);
    if (!hint.empty()) {
        LDetail->setText(Q(hint));
        LDetail->show();
    }
    StatementList = sql;
    RunRead(1);
    FillListGrid(SG8);
}
