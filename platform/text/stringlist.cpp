#include "platform/text/stringlist.h"
