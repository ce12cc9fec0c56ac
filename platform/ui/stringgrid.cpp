#include "platform/ui/stringgrid.h"
