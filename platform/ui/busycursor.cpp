#include "platform/ui/busycursor.h"
