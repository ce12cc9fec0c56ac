#include "common/text/secrets.h"
