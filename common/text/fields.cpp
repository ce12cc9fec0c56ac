#include "common/text/fields.h"
