// The Tablespace page of TFODBAdmin.
#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"

using namespace odb;

QWidget* TFODBAdmin::BuildTablespacePage() {
    auto* page = new QWidget;
    SG1 = ListGrid(page, "SG1");
    MakeSortable(SG1);
    return Split(page, new QWidget(page), SG1);
}

void TFODBAdmin::TablespaceShow() { SBGet->setEnabled(false); }

void TFODBAdmin::LoadTablespaceList(const std::string&) {}

AdminAction TFODBAdmin::TablespaceSection() { return {}; }
