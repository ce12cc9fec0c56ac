#include "platform/text/rtf.h"
