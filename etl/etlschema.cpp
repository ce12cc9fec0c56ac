// The Schema tab of the ETL window: source owners and tables, the target server, Map and OK.
#include "etl/etlwindow.h"

void TFETL::CBSOwnerDropDown() {}
void TFETL::CBSOwnerChange() {}
void TFETL::CBSTableChange() {}
void TFETL::ListBox1Click() {}
void TFETL::CBTSrvrDropDown() {}
void TFETL::CBTSrvrChange() {}
void TFETL::CBTOwnerDropDown() {}
void TFETL::CBTOwnerChange() {}
void TFETL::CBTTblSpcChange() {}
void TFETL::SBMapClick() {}
void TFETL::SBOKClick() {}
