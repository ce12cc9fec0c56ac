// The Compare page of TFODBAdmin: a schema's objects and row counts against another server's.
#include <QWidget>

#include "admin/oracle/odbadmin.h"

QWidget* TFODBAdmin::BuildComparePage() { return new QWidget; }

void TFODBAdmin::CompareShow() { SBGet->setEnabled(false); }
