#include "platform/text/strings.h"
