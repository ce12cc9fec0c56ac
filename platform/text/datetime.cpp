#include "platform/text/datetime.h"
