// The Database page of TFODBAdmin.
#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"

using namespace odb;

QWidget* TFODBAdmin::BuildDatabasePage() {
    auto* page = new QWidget;
    SG3 = ListGrid(page, "SG3");
    MakeSortable(SG3);
    return Split(page, new QWidget(page), SG3);
}

void TFODBAdmin::DatabaseShow() { SBGet->setEnabled(false); }

void TFODBAdmin::CBDDatabaseChange() {}

AdminAction TFODBAdmin::DatabaseSection() { return {}; }
