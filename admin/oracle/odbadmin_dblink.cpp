// The DBLink page of TFODBAdmin.
#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"

using namespace odb;

QWidget* TFODBAdmin::BuildDBLinkPage() {
    auto* page = new QWidget;
    SG22 = ListGrid(page, "SG22");
    MakeSortable(SG22);
    return Split(page, new QWidget(page), SG22);
}

void TFODBAdmin::DBLinkShow() { SBGet->setEnabled(false); }

AdminAction TFODBAdmin::DBLinkSection() { return {}; }
