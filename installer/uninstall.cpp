#include "installer/uninstall.h"

#include "common/jobs/outputnames.h"
#include "platform/files/filelock.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/registry/registry.h"

namespace fs = std::filesystem;

namespace {

bool SamePath(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ea, eb;
    const fs::path pa = fs::weakly_canonical(a, ea), pb = fs::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

std::string ReadValue(RootKey root, const std::string& key, const std::string& name) {
    Registry reg(root);
    if (!reg.OpenKey(key, false).ok()) return {};
    return reg.ReadString(name);
}

std::string RootName(RootKey root) {
    return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
}

struct Keys {
    std::string path, company, uninstall, appPath, startMenu;
};

Keys KeysOf(const ProductTable& p) {
    return {"SOFTWARE\\" + p.key + "\\Path", "SOFTWARE\\" + p.key + "\\Company",
            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\uninstall\\" + p.key,
            "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + p.mainProgram,
            "SOFTWARE\\microsoft\\windows\\CurrentVersion\\Explorer\\User Shell Folders\\" +
                ProgramFolderName(p)};
}

void DeleteKey(RootKey root, const std::string& key, UninstallReport& report) {
    Registry reg(root);
    if (!reg.KeyExists(key)) return;
    const Status s = reg.DeleteKey(key);
    if (s.ok())
        report.removed.push_back(RootName(root) + key);
    else
        report.failed.push_back(RootName(root) + key + ": " + s.message());
}

void RemoveFile(const std::string& path, UninstallReport& report) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return;
    if (fs::remove(path, ec))
        report.removed.push_back(path);
    else
        report.failed.push_back(path + ": " + ec.message());
}

// A folder the install made goes once nothing is left in it.
void RemoveIfEmpty(const std::string& dir, UninstallReport& report) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec) || !fs::is_empty(dir, ec) || ec) return;
    if (fs::remove(dir, ec)) report.removed.push_back(dir);
}

// The user's home and the folders above it are never emptied whole.
bool HoldsHome(const std::string& dir) {
    const char* home = std::getenv("HOME");
    std::error_code ec;
    const fs::path d = fs::weakly_canonical(dir, ec);
    if (ec || d == d.root_path()) return true;
    if (!home || !*home) return false;
    const fs::path h = fs::weakly_canonical(home, ec);
    if (ec) return true;
    for (fs::path p = h; !p.empty(); p = p.parent_path()) {
        if (p == d) return true;
        if (p == p.parent_path()) break;
    }
    return false;
}

}  // namespace

Status Uninstall(const UninstallRequest& request, UninstallReport& report) {
    const ProductTable& p = request.product;
    const std::string& dir = request.installDir;
    const Keys keys = KeysOf(p);
    const std::string registeredPath = ReadValue(RootKey::LocalMachine, keys.path, "Path");
    const std::string registeredUninstaller =
        ReadValue(RootKey::LocalMachine, keys.uninstall, "UninstallString");
    if (!SamePath(registeredPath, dir) && !SamePath(registeredUninstaller, dir + "/" + p.uninstaller)) {
        return Status::Error(
            "No installation of " + p.key + " is registered in " + dir +
            (registeredPath.empty() ? "" : " (the registry names " + registeredPath + ")") +
            "; nothing was removed.");
    }
    if (request.removeUserFiles && HoldsHome(dir))
        return Status::Error(dir + " holds your home folder: it is not emptied; nothing was removed.");
    // A running agent would go on without its programs and the engine, writing no history, and
    // putting its work files and its jobs' outputs into a folder being removed. Held until the end,
    // the lock keeps an agent from starting meanwhile.
    FileLock::Attempt agentLock = FileLock::TryTake(dir + "/" + kAgentLockFile);
    if (agentLock.outcome == FileLock::Outcome::Held)
        return Status::Error("The job agent runs in " + dir + ": stop it first; nothing was removed.");

    // The files the install run copied, where it placed them, and the client list Finish wrote.
    std::set<std::string> made;
    for (const std::string& name : SplitProductList(p.files)) {
        made.insert(dir + "/" + PlaceProductFile(p, name));
        if (SecondCopyInFolder(name)) made.insert(dir + "/" + name);
    }
    made.insert(dir + "/brisa.env");
    for (const std::string& path : made) RemoveFile(path, report);
    for (const std::string& folder : SplitProductList(p.folders)) RemoveIfEmpty(dir + "/" + folder, report);

    // The menu and desktop entries.
    const std::string entry = p.key + ".desktop";
    if (!request.desktopDir.empty()) RemoveFile(request.desktopDir + "/" + entry, report);
    const std::string menu = request.applicationsDir + "/" + ProgramFolderName(p);
    RemoveFile(menu + "/" + entry, report);
    RemoveFile(menu + "/Uninstall.desktop", report);
    RemoveIfEmpty(menu, report);

    // The registry keys the run wrote; the App Paths entry only while it is this install's.
    DeleteKey(RootKey::LocalMachine, keys.path, report);
    DeleteKey(RootKey::LocalMachine, keys.company, report);
    {
        Registry reg(RootKey::LocalMachine);
        std::vector<std::string> values, subkeys;
        if (reg.OpenKey("SOFTWARE\\" + p.key, false).ok() && reg.GetValueNames(values).ok() &&
            reg.GetKeyNames(subkeys).ok() && values.empty() && subkeys.empty()) {
            reg.CloseKey();
            DeleteKey(RootKey::LocalMachine, "SOFTWARE\\" + p.key, report);
        }
    }
    DeleteKey(RootKey::LocalMachine, keys.uninstall, report);
    if (SamePath(ReadValue(RootKey::LocalMachine, keys.appPath, "Path"), dir))
        DeleteKey(RootKey::LocalMachine, keys.appPath, report);
    DeleteKey(RootKey::CurrentUser, keys.startMenu, report);

    std::error_code ec;
    if (request.removeUserFiles) {
        if (fs::exists(dir, ec)) {
            fs::remove_all(dir, ec);
            if (ec)
                report.failed.push_back(dir + ": " + ec.message());
            else
                report.removed.push_back(dir + " (with everything in it)");
        }
        return Status::Ok();
    }
    // The programs are gone: no agent starts from here any more, and the lock file is no user's.
    agentLock.lock.reset();
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) report.kept.push_back(fs::relative(it->path(), dir, ec).string());
    }
    std::sort(report.kept.begin(), report.kept.end());
    RemoveIfEmpty(dir, report);
    return Status::Ok();
}

std::string UninstallText(const std::string& installDir, const UninstallReport& report) {
    std::string text;
    auto list = [&text](const std::string& heading, const std::vector<std::string>& items) {
        if (items.empty()) return;
        text += heading + "\n";
        for (const std::string& item : items) text += "  " + item + "\n";
    };
    list("Removed:", report.removed);
    // The uninstaller is gone by now: what removes the rest is the folder's own removal.
    list("Kept in " + installDir +
             " (your repositories, definitions, logs and other files; remove the folder to remove them "
             "too):",
         report.kept);
    list("Could not be removed:", report.failed);
    if (report.removed.empty() && report.kept.empty() && report.failed.empty())
        text = "Nothing of the installation was left to remove.\n";
    return text;
}
