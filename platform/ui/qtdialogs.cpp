#include "platform/ui/qtdialogs.h"
