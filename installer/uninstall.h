// Removing an installation: what the install run made, found the way it made it (the product table,
// the install folder, the user's desktop and menu folders) and the registry keys it wrote. The user's
// own files stay unless asked for: the repositories, the saved definitions, the logs and whatever
// else lies in the install folder, each named in the report.
// Threading: the calling thread.
#pragma once

#include <string>
#include <vector>

#include "installer/product.h"
#include "platform/text/status.h"

struct UninstallRequest {
    ProductTable product;
    std::string installDir;  // absolute: the folder the uninstaller lies in
    std::string desktopDir;
    std::string applicationsDir;
    bool removeUserFiles = false;  // also everything else in the install folder, and the folder
};

struct UninstallReport {
    std::vector<std::string> removed;  // files, folders and registry keys
    std::vector<std::string> kept;     // what stays in the install folder, relative to it
    std::vector<std::string> failed;   // what could not be removed, with the reason
};

// Refused, with nothing removed, when the registry names no installation in `installDir` (its Path
// or its uninstall entry), so a copy run elsewhere never empties a folder that is no install.
Status Uninstall(const UninstallRequest& request, UninstallReport& report);

// What the uninstaller prints: what went, what stayed and how to remove that too, what failed.
std::string UninstallText(const std::string& installDir, const UninstallReport& report);
