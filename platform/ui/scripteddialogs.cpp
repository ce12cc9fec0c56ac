#include "platform/ui/scripteddialogs.h"
