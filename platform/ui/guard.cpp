#include "platform/ui/guard.h"
