// Control makers and small conversions the SQL Server administration window's units share. Internal
// to admin/mssql; user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminlist.h"
#include "admin/common/adminwidgets.h"
#include "platform/text/strings.h"

namespace mdbadmin {

using adminui::Arrow;
using adminui::ArrowPair;
using adminui::Caption;
using adminui::Combo;
using adminui::Group;
using adminui::Items;
using adminui::kTypingPauseMs;
using adminui::ListBox;
using adminui::Named;
using adminui::Q;
using adminui::Radio;
using adminui::S;
using adminui::Titled;
using adminui::Uncheck;

inline std::string FirstField(const std::string& line) {
    const std::vector<std::string> f = SplitAdminFields(line);
    return f.empty() ? std::string() : Trim(f[0]);
}

}  // namespace mdbadmin
