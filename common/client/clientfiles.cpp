#include "common/client/clientfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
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

namespace {

// A work beside `path` and the path its client is given.
bool BesideFile(const std::string& path, ClientFile& file) {
    std::unique_ptr<BesideWork> work;
    if (!BesideWork::Make(path, work).ok()) return false;
    file.client = work->ClientPath();
    file.beside = std::move(work);
    return true;
}

// Copies the open file `in` into `workFile` (0600, made anew).
Status CopyInto(int in, const std::string& source, const std::string& workFile) {
    DeleteFileIfExists(workFile);
    const int out =
        ::open(workFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSecretFileMode);
    if (out < 0) return Status::Error("Unable to write " + workFile + ": " + std::strerror(errno));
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
    if (::close(out) != 0 && !err) err = errno;
    if (err) {
        DeleteFileIfExists(workFile);
        return Status::Error("Unable to copy " + source + ": " + std::strerror(err));
    }
    return Status::Ok();
}

}  // namespace

ClientFile ClientOutputFile(const std::string& target, const std::string& workFile) {
    // Even where the client could write the target, a run failing midway would leave it cut short in
    // place of the last whole one: it writes beside it, on its own disk.
    ClientFile file{target, target};
    if (BesideFile(target, file)) return file;
    DeleteFileIfExists(workFile);
    file.client = workFile;
    return file;
}

Status PlaceClientOutput(const ClientFile& file, mode_t newFileMode) {
    if (!file.Staged()) return Status::Ok();
    if (file.beside) {
        // A client that wrote nothing leaves nothing to place, as it would have made no file there.
        if (!file.beside->Written()) return Status::Ok();
        return file.beside->Place(newFileMode);
    }
    if (!FileExists(file.client)) return Status::Ok();
    const Status placed = CopyToUserFile(file.target, file.client, newFileMode);
    DeleteFileIfExists(file.client);
    return placed;
}

void DropClientFile(const ClientFile& file) {
    if (file.Staged() && !file.beside) DeleteFileIfExists(file.client);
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
    // The client reads the file opened here under a second name of it in a folder of its own.
    ClientFile beside{source, source};
    if (BesideFile(resolved, beside)) {
        const Status filled = beside.beside->Fill(in);
        ::close(in);
        if (!filled) return filled;
        file = beside;
        return Status::Ok();
    }
    const Status copied = CopyInto(in, source, workFile);
    ::close(in);
    if (!copied) return copied;
    file.client = workFile;
    return Status::Ok();
}

std::vector<int> StagedFiles::KeepFds() const {
    std::vector<int> fds;
    for (const std::vector<ClientFile>* files : {&outputs, &inputs})
        for (const ClientFile& f : *files)
            if (f.beside && f.beside->ThroughFolderFd()) fds.push_back(f.beside->FolderFd());
    return fds;
}

namespace {

bool KeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }
bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The index after the quoted text that starts at `i` (a doubled quote stands for itself).
size_t PastQuoted(const std::string& s, size_t i) {
    const char quote = s[i++];
    while (i < s.size()) {
        if (s[i] != quote) {
            ++i;
        } else if (i + 1 < s.size() && s[i + 1] == quote) {
            i += 2;
        } else {
            return i + 1;
        }
    }
    return i;
}

bool Quote(char c) { return c == '"' || c == '\''; }

// One KEY=value of a line: the key upper-cased and where the value runs.
struct ParameterPair {
    std::string key;
    size_t begin = 0, end = 0;
};

// Every KEY=value of a line as the tools read it: pairs apart by blanks or commas, a value up to the
// next blank, a quoted one to its closing quote, a list in parentheses to its ")".
std::vector<ParameterPair> ParameterPairs(const std::string& line) {
    std::vector<ParameterPair> pairs;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (Blank(line[i]) || line[i] == ',')) ++i;
        const size_t keyStart = i;
        while (i < line.size() && KeyChar(line[i])) ++i;
        size_t j = i;
        while (j < line.size() && Blank(line[j])) ++j;
        if (i == keyStart || j >= line.size() || line[j] != '=') {
            // Not a pair: the word goes by.
            if (i == keyStart && i < line.size()) i = Quote(line[i]) ? PastQuoted(line, i) : i + 1;
            continue;
        }
        const std::string key = UpperCase(line.substr(keyStart, i - keyStart));
        for (++j; j < line.size() && Blank(line[j]);) ++j;
        const size_t begin = j;
        if (j < line.size() && line[j] == '(') {
            for (++j; j < line.size() && line[j] != ')';) j = Quote(line[j]) ? PastQuoted(line, j) : j + 1;
            if (j < line.size()) ++j;
        } else {
            while (j < line.size() && !Blank(line[j])) j = Quote(line[j]) ? PastQuoted(line, j) : j + 1;
        }
        pairs.push_back({key, begin, j});
        i = j;
    }
    return pairs;
}

// The items of a value: a list's in its parentheses, apart by commas outside quotes; each as written.
std::vector<std::string> ValueItems(const std::string& value, bool& list) {
    list = value.size() >= 2 && value.front() == '(' && value.back() == ')';
    const std::string inner = list ? value.substr(1, value.size() - 2) : value;
    std::vector<std::string> items;
    size_t start = 0, i = 0;
    while (i <= inner.size()) {
        if (i == inner.size() || inner[i] == ',') {
            items.push_back(Trim(inner.substr(start, i - start)));
            start = ++i;
        } else {
            i = Quote(inner[i]) ? PastQuoted(inner, i) : i + 1;
        }
    }
    return items;
}

std::string Unquoted(const std::string& item) {
    if (item.size() >= 2 && Quote(item.front()) && item.back() == item.front())
        return StringReplace(item.substr(1, item.size() - 2), std::string(2, item.front()),
                             std::string(1, item.front()), ReplaceAll);
    return item;
}

// Keys that name a file the classic tools open themselves.
bool FileKey(const std::string& key) {
    const auto ends = [&key](const std::string& tail) {
        return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends("FILE") || ends("FILES") || ends("LOG");
}

}  // namespace

std::vector<std::string> PlaceParameterFiles(
    const std::vector<std::string>& lines,
    const std::function<std::string(const std::string& key, const std::string& path)>& place) {
    std::vector<std::string> out;
    for (std::string line : lines) {
        // The values in the order they stand (the place of each file as the tool meets it), put in
        // from the right, so a value replaced never moves one still to come.
        std::vector<std::pair<const ParameterPair*, std::string>> values;
        const std::vector<ParameterPair> pairs = ParameterPairs(line);
        for (const ParameterPair& pair : pairs) {
            bool list = false;
            std::vector<std::string> items = ValueItems(line.substr(pair.begin, pair.end - pair.begin), list);
            bool changed = false;
            for (std::string& item : items) {
                const std::string path = Unquoted(item);
                std::string given = place(pair.key, path);
                if (given == path) continue;
                if (given.find_first_of(" ,()") != std::string::npos) given = "\"" + given + "\"";
                item = given;
                changed = true;
            }
            if (!changed) continue;
            std::string value;
            for (const std::string& item : items) value += (value.empty() ? "" : ",") + item;
            values.emplace_back(&pair, list ? "(" + value + ")" : value);
        }
        for (auto v = values.rbegin(); v != values.rend(); ++v)
            line.replace(v->first->begin, v->first->end - v->first->begin, v->second);
        out.push_back(std::move(line));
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
            if (key == "LOG" && !log.empty()) return log;
            if (!FileKey(key) || path.empty()) return path;
            // A log is the run's own account, of a failed run too: rewritten in place where no other
            // user can change the way to it.
            if (key == "LOG" && ClientMayOpen(inDir(path))) return path;
            // The tool writes its log and an import's index file; it reads or writes the dump.
            const bool output = key == "LOG" || key == "INDEXFILE" || (key == "FILE" && exporting);
            if (key != "LOG" && key != "INDEXFILE" && key != "FILE") {
                // A file the staging does not know the direction of is opened by the tool as written:
                // only where no other user can change the way to it.
                if (!ClientMayOpen(inDir(path)) && failure) {
                    failure = Status::Error("The parameter file names " + path + " under " + key +
                                            ", in a folder other users can change: the tool would open "
                                            "it there itself.");
                    staged.refused = path;
                }
                return path;
            }
            const std::string work = inDir(workBase + (files ? std::to_string(files) : ""));
            ++files;
            ClientFile file;
            if (output) {
                file = ClientOutputFile(inDir(path), work);
                // A failed run's log says why: it is placed too.
                file.placeAlways = key == "LOG";
                staged.outputs.push_back(file);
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
        if (!succeeded && !output.placeAlways) {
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
