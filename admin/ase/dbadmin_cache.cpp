// The Cache tab's section and views, and the Fragmentation tab's maintenance, of TFDBAdmin.
#include "admin/ase/dbadmin.h"

AdminAction TFDBAdmin::CacheSection() { return {}; }

void TFDBAdmin::ReloadCacheView() {}
