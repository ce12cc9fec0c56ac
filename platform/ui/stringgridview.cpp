#include "platform/ui/stringgridview.h"
