#include "mainwindow/services/shutdown.h"

#include <algorithm>
#include <filesystem>

#include "common/ftp/localnames.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

ShutdownResult RunShutdownCleanup(const ShutdownInput& input) {
    ShutdownResult result;
    // Without a known install directory nothing is written or deleted.
    if (input.installDir.empty()) return result;
    const fs::path dir(input.installDir);

    Status rem =
        WriteFileAtomic((dir / kPaneHeightFile).string(), WriteRtf(StringList{IntToStr(input.paneHeight)}));
    if (!rem.ok()) result.errors.push_back("Error: " + std::string(kPaneHeightFile) + ": " + rem.message());

    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        if (!IsWorkFileName(name)) continue;
        if (fs::remove(e.path(), ec)) {
            result.deleted.push_back(name);
        } else if (ec) {
            result.errors.push_back("Error: " + name + ": " + ec.message());
        }
    }
    std::sort(result.deleted.begin(), result.deleted.end());

    if (!Trim(input.dataSourceText).empty() && input.rememberLast == "Y") {
        Status env = WriteTextLines((dir / kLastDataSourceFile).string(), {input.dataSourceText});
        if (!env.ok())
            result.errors.push_back("Error: " + std::string(kLastDataSourceFile) + ": " + env.message());
    }
    return result;
}
