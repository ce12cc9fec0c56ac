#include "tools/ftplogic.h"

#include <algorithm>
#include <filesystem>

#include "common/ftp/ftphosts.h"
#include "common/ftp/localnames.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

RightListing MakeRightListing(const std::vector<std::string>& lines) {
    RightListing listing;
    for (const std::string& line : lines) {
        if (const ListingLine read = ReadListingLine(line); read.directory || read.link) {
            if (read.name != "." && read.name != "..") listing.dirs.push_back(read.name);
        } else if (line.rfind("total", 0) != 0) {
            listing.files.push_back(line);
        }
    }
    return listing;
}

Status ListedLocalPath(const std::string& folder, const std::string& name, std::string& path,
                       const std::string& installDir) {
    namespace fs = std::filesystem;
    path.clear();
    auto refuse = [&](const std::string& why) {
        return Status::Error("Error: the listed file '" + name + "' is not saved in " + folder + ": " +
                             why);
    };
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\\r\n") != std::string::npos)
        return refuse("a host names a file in a folder of its own with a plain name only");
    std::string checked;
    if (Status st = FetchLocalName(name, checked, folder, installDir); !st.ok()) return st;
    fs::path dir = fs::path(folder).lexically_normal();
    if (dir.filename().empty() && dir.has_relative_path()) dir = dir.parent_path();  // "a/b/" is "a/b"
    const fs::path joined = (dir / name).lexically_normal();
    if (joined.parent_path() != dir) return refuse("the path would lie outside it");
    path = joined.string();
    return Status::Ok();
}

std::vector<LocalFolderLine> LocalFolderLines(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<LocalFolderLine> lines;
    fs::path path = fs::path(dir).lexically_normal();
    if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
    fs::path walked;
    int depth = 0;
    for (const fs::path& part : path) {
        walked /= part;
        lines.push_back({walked.string(), std::string(2 * depth++, ' ') + part.string()});
    }
    std::vector<std::string> subfolders;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind)) subfolders.push_back(it->path().filename().string());
    }
    std::sort(subfolders.begin(), subfolders.end());
    for (const std::string& name : subfolders)
        lines.push_back({(path / name).string(), std::string(2 * depth, ' ') + name});
    return lines;
}

std::vector<std::string> LocalFileNames(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (!it->is_directory(kind)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ListingNames::ListingNames(const std::vector<std::string>& lines) {
    names_.reserve(lines.size());
    for (const std::string& line : lines)
        if (line.rfind("total", 0) != 0) names_.insert(ExtractListingName(line));
}

bool ListingNames::Holds(const std::string& name) const { return names_.count(name) != 0; }

std::string ParentDirText(const std::string& dir) {
    if (Trim(dir).size() < 2) return {};
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
}

std::string ChildDirText(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::vector<std::string> LeftDirChoices(const std::string& dir, const std::vector<std::string>& lines) {
    std::vector<std::string> dirs;
    for (const std::string& line : lines) {
        const ListingLine read = ReadListingLine(line);
        if (!read.directory) continue;
        const std::string& name = read.name;
        if (name == "." || name == "..") continue;
        dirs.push_back(dir.size() < 2 ? dir + name : dir + "/" + name);
    }
    std::stable_sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
        return UpperCase(a) < UpperCase(b);
    });
    return dirs;
}

std::string TransferDurationText(long long seconds) { return "Duration: " + DurationText(seconds); }

std::string TransferSpeedText(long long speed) {
    if (speed >= 1024) return "Speed " + std::to_string(speed / 1024) + " KB/s";
    if (speed >= 1) return "Speed " + std::to_string(speed) + " Bytes/s";
    return {};
}

bool AskFtpCredentials(std::string& login, std::string& password) {
    login.clear();
    password.clear();
    Dialogs& d = AppDialogs();
    const bool user = d.InputQuery("Reauthenticate ", "Enter User ID ", login);
    const bool pass = d.PasswordQuery("Reauthenticate ", "Enter Password ", password);
    if (!user) login.clear();
    if (!pass) password.clear();
    return user || pass;
}
