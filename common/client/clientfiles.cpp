#include "common/client/clientfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/text/strings.h"

namespace fs = std::filesystem;

bool ClientMayOpen(const std::string& path) {
    std::error_code ec;
    fs::path folder = fs::absolute(path, ec).lexically_normal().parent_path();
    if (ec) return false;
    // A folder not made yet is as safe as the one it would be made in.
    while (!fs::exists(folder, ec) && folder.has_relative_path()) folder = folder.parent_path();
    return !FindUnsafePlace(folder.string());
}

ClientFile ClientOutputFile(const std::string& target, const std::string& workFile) {
    if (ClientMayOpen(target)) return {target, target};
    DeleteFileIfExists(workFile);
    return {target, workFile};
}

Status PlaceClientOutput(const ClientFile& file, mode_t newFileMode) {
    if (!file.Staged()) return Status::Ok();
    // A client that wrote nothing leaves nothing to place, as it would have made no file there.
    if (!FileExists(file.client)) return Status::Ok();
    const Status placed = CopyToUserFile(file.target, file.client, newFileMode);
    DeleteFileIfExists(file.client);
    return placed;
}

void DropClientFile(const ClientFile& file) {
    if (file.Staged()) DeleteFileIfExists(file.client);
}

Status ClientInputFile(const std::string& source, const std::string& workFile, ClientFile& file) {
    file = {source, source};
    if (ClientMayOpen(source)) return Status::Ok();
    std::string resolved;
    if (Status allowed = ResolveUserFile(source, resolved); !allowed) return allowed;
    const int in = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return Status::Error("Unable to read " + source + ": " + std::strerror(errno));
    struct stat st {};
    // What was opened is the file that was checked: ours, of one name, or in no shared folder.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
        st.st_nlink > 1) {
        ::close(in);
        return Status::Error("Unable to read " + source +
                             ": it is not a file of yours alone, in a folder others can write");
    }
    DeleteFileIfExists(workFile);
    const int out =
        ::open(workFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSecretFileMode);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return Status::Error("Unable to write " + workFile + ": " + std::strerror(err));
    }
    char buffer[1 << 16];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        for (ssize_t done = 0; done < n && !err;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) err = errno;
            if (w > 0) done += w;
        }
        if (err) break;
    }
    ::close(in);
    if (::close(out) != 0 && !err) err = errno;
    if (err) {
        DeleteFileIfExists(workFile);
        return Status::Error("Unable to copy " + source + ": " + std::strerror(err));
    }
    file.client = workFile;
    return Status::Ok();
}

std::vector<std::string> PlaceParameterFiles(
    const std::vector<std::string>& lines,
    const std::function<std::string(const std::string& key, const std::string& path)>& place) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? "" : UpperCase(Trim(line.substr(0, equals)));
        if (key != "FILE" && key != "LOG") {
            out.push_back(line);
            continue;
        }
        std::string value = Trim(line.substr(equals + 1));
        const bool list = value.size() >= 2 && value.front() == '(' && value.back() == ')';
        if (list) value = value.substr(1, value.size() - 2);
        std::string placed;
        size_t start = 0;
        for (;;) {
            const size_t comma = list ? value.find(',', start) : std::string::npos;
            std::string path =
                Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') &&
                path.back() == path.front())
                path = path.substr(1, path.size() - 2);
            std::string given = place(key, path);
            if (given.find_first_of(" ,()") != std::string::npos) given = "\"" + given + "\"";
            placed += (placed.empty() ? "" : ",") + given;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        out.push_back(line.substr(0, equals + 1) + (list ? "(" + placed + ")" : placed));
    }
    return out;
}

Status StageParameterFile(std::vector<std::string>& lines, const std::string& dir, bool exporting,
                          const std::string& workBase, const std::string& log, StagedFiles& staged) {
    int files = 0;
    Status failure = Status::Ok();
    const auto inDir = [&dir](const std::string& path) {
        return path.empty() || path[0] == '/' || dir.empty() ? path : dir + "/" + path;
    };
    const std::vector<std::string> placed =
        PlaceParameterFiles(lines, [&](const std::string& key, const std::string& path) {
            if (key == "LOG") return log.empty() ? path : log;
            const std::string work = inDir(workBase + (files ? std::to_string(files) : ""));
            ++files;
            ClientFile file;
            if (exporting) {
                file = ClientOutputFile(inDir(path), work);
                if (file.Staged()) staged.outputs.push_back(file);
            } else if (Status copied = ClientInputFile(inDir(path), work, file); !copied) {
                if (failure) {
                    failure = copied;
                    staged.refused = path;
                }
            } else if (file.Staged()) {
                staged.inputs.push_back(file);
            }
            return file.Staged() ? file.client : path;
        });
    if (!failure) {
        EndStagedFiles(staged, false);
        return failure;
    }
    lines = placed;
    return Status::Ok();
}

Status EndStagedFiles(StagedFiles& staged, bool succeeded, std::string* failed, mode_t newFileMode) {
    Status first = Status::Ok();
    for (const ClientFile& input : staged.inputs) DropClientFile(input);
    for (const ClientFile& output : staged.outputs) {
        if (!succeeded) {
            DropClientFile(output);
        } else if (Status placed = PlaceClientOutput(output, newFileMode); !placed && first) {
            first = placed;
            if (failed) *failed = output.target;
        }
    }
    staged.inputs.clear();
    staged.outputs.clear();
    return first;
}
