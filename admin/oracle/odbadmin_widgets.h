// The small control makers the pages of the Oracle administration window share, so every page file
// builds its controls the same way. Internal to admin/oracle.
#pragma once

#include "admin/common/adminwidgets.h"

namespace odb {

using adminui::Caption;
using adminui::CheckAndClick;
using adminui::Combo;
using adminui::Edit;
using adminui::Group;
using adminui::Items;
using adminui::kTypingPauseMs;
using adminui::ListGrid;
using adminui::Named;
using adminui::Q;
using adminui::Radio;
using adminui::S;
using adminui::Split;
using adminui::Text;
using adminui::Uncheck;

}  // namespace odb
