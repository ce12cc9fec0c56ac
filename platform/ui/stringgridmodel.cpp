#include "platform/ui/stringgridmodel.h"
