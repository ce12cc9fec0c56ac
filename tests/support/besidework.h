// Whether a client was given the work beside a file of the caller's (BesideWork): the file's own name
// in a private folder of this process beside it, or that name through the folder's descriptor.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/files.h"

inline bool IsBesideWorkOf(const std::string& client, const std::string& target) {
    namespace fs = std::filesystem;
    const fs::path c(client), t(target);
    if (c.filename() != t.filename()) return false;
    if (client.rfind("/dev/fd/", 0) == 0) return c.parent_path().parent_path() == "/dev/fd";
    if (c.parent_path().parent_path() != t.parent_path()) return false;
    const std::string folder = c.parent_path().filename().string();
    const std::optional<pid_t> pid = BesideWorkPid(folder);
    return pid && *pid == ::getpid() && folder.rfind("." + t.filename().string() + kBesideWorkMark, 0) == 0;
}
