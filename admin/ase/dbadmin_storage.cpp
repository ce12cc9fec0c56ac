// The Device, Segment, Database and Threshold tabs' sections of TFDBAdmin.
#include "admin/ase/dbadmin.h"

AdminAction TFDBAdmin::DeviceSection() { return {}; }

AdminAction TFDBAdmin::SegmentSection() { return {}; }

AdminAction TFDBAdmin::DatabaseSection() { return {}; }

void TFDBAdmin::DatabaseAfterRun(const AdminAction&) {}

AdminAction TFDBAdmin::ThresholdSection() { return {}; }
