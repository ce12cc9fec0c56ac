#include "mainwindow/services/shutdown.h"

#include <algorithm>
#include <filesystem>

#include "common/ftp/localnames.h"
#include "common/install/installfiles.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

// The folder is read, as a window's staged dump files are numbered without bound.
void DeleteRunWorkFiles(const fs::path& dir, const RunWorkFiles& ours, ShutdownResult& result) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (ours.Holds(name)) names.push_back(name);
    }
    if (ec) result.errors.push_back("Error: " + dir.string() + ": " + ec.message());
    for (const std::string& name : names) {
        const fs::path path = dir / name;
        if (!fs::is_regular_file(fs::symlink_status(path, ec))) continue;
        if (fs::remove(path, ec)) {
            result.deleted.push_back(name);
        } else if (ec) {
            result.errors.push_back("Error: " + name + ": " + ec.message());
        }
    }
    std::sort(result.deleted.begin(), result.deleted.end());
}

}  // namespace

ShutdownResult RunShutdownCleanup(const ShutdownInput& input) {
    ShutdownResult result;
    // Without a known install directory nothing is written or deleted.
    if (input.installDir.empty()) return result;
    const fs::path dir(input.installDir);

    Status rem =
        WriteFileAtomic((dir / kPaneHeightFile).string(), WriteRtf(StringList{IntToStr(input.paneHeight)}));
    if (!rem.ok()) result.errors.push_back("Error: " + std::string(kPaneHeightFile) + ": " + rem.message());

    // Only the names this run may have written: a user's "SQL2019.sql" or "nightly.log9" has the
    // form of a work file but no window of this run made it.
    DeleteRunWorkFiles(dir, RunWorkFiles(input.windowKeys, !input.othersRun), result);

    if (!Trim(input.dataSourceText).empty() && input.rememberLast == "Y") {
        Status env = WriteTextLines((dir / kLastDataSourceFile).string(), {input.dataSourceText});
        if (!env.ok())
            result.errors.push_back("Error: " + std::string(kLastDataSourceFile) + ": " + env.message());
    }
    return result;
}

ShutdownResult DeleteWindowWorkFiles(const std::string& installDir, const std::string& key) {
    ShutdownResult result;
    if (installDir.empty() || key.empty()) return result;
    DeleteRunWorkFiles(installDir, RunWorkFiles({key}, false), result);
    return result;
}
