#include "platform/files/files.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string SysError(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// What a write puts in a file: its size, and how it is written into an open file from its start
// (false with errno set when it cannot be).
struct Content {
    unsigned long long size = 0;
    std::function<bool(int fd)> write;
};

Content BytesContent(const std::string& bytes) {
    return {bytes.size(), [&bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }};
}

// The bytes of an open file, read as they are written: a large file needs no room in memory.
Content FileContent(int source, unsigned long long size) {
    return {size, [source](int fd) {
                if (::lseek(source, 0, SEEK_SET) != 0) return false;
                char buffer[1 << 16];
                for (;;) {
                    const ssize_t n = ::read(source, buffer, sizeof buffer);
                    if (n == 0) return true;
                    if (n < 0) {
                        if (errno == EINTR) continue;
                        return false;
                    }
                    if (!WriteAll(fd, buffer, static_cast<size_t>(n))) return false;
                }
            }};
}

// "." + the start of a file's name (32 bytes at most, not inside a UTF-8 character): the head of
// every name written beside it.
std::string BesideStem(const std::string& path) {
    std::string stem = fs::path(path).filename().string();
    if (stem.size() > 32) {
        size_t cut = 32;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return "." + stem;
}

std::string FolderOf(const std::string& path) {
    const fs::path target(path);
    return target.has_parent_path() ? target.parent_path().string() : ".";
}

// The template of a name beside `path`: its stem, the mark and this process's id, six letters to
// come; short enough for any name the folder can hold.
std::string BesideTemplate(const std::string& path) {
    return FolderOf(path) + "/" + BesideStem(path) + kBesideWorkMark + std::to_string(::getpid()) + "-XXXXXX";
}

void NoteWorkPlace(const std::string& folder);

// A temporary file beside `path` (BesideTemplate), its folder noted for the sweep. -1 with errno set
// when it cannot be made.
int MakeTempBeside(const std::string& path, std::string& tmpName) {
    std::string tmpl = BesideTemplate(path);
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) {
        tmpName = tmpl;
        NoteWorkPlace(FolderOf(path));
    }
    return fd;
}

}  // namespace

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

Status SyncFolderOf(const std::string& path) {
    const fs::path target(path);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::Error("Unable to sync the folder of " + SysError(path, errno));
    int err = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR) continue;
        // A file system that keeps no folder entries to flush (EINVAL) has nothing left to lose.
        if (errno != EINVAL) err = errno;
        break;
    }
    ::close(fd);
    if (err != 0) return Status::Error("Unable to sync the folder of " + SysError(path, err));
    return Status::Ok();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SafeFileComponent(const std::string& name) {
    std::string out;
    for (char c : name) out += (c == '/' || c == '\0') ? '_' : c;
    if (out.empty() || out == "." || out == "..") return {};
    return out;
}

Status FileLastWrite(const std::string& path, std::chrono::system_clock::time_point& when) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Status::Error(SysError(path, errno));
    auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
    return Status::Ok();
}

FileStamp StampOfFile(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<unsigned long long>(st.st_dev);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

Status DeleteFiles(const std::string& pattern, std::vector<std::string>& deleted) {
    deleted.clear();
    std::string dir = ".";
    std::string glob = pattern;
    if (auto slash = pattern.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : pattern.substr(0, slash);
        glob = pattern.substr(slash + 1);
    }
    if (glob.empty()) return Status::Error("No file pattern in " + pattern);
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? Status::Ok()
                                                          : Status::Error(dir + ": " + ec.message());
    std::string failures;
    for (const auto& entry : it) {
        std::string name = entry.path().filename().string();
        if (::fnmatch(glob.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        std::error_code typeEc;
        // A link is removed itself, never what it points at; directories are left alone.
        if (!entry.is_regular_file(typeEc) && !entry.is_symlink(typeEc)) continue;
        if (entry.is_directory(typeEc) && !entry.is_symlink(typeEc)) continue;
        if (::unlink(entry.path().c_str()) == 0) {
            deleted.push_back(name);
        } else {
            if (!failures.empty()) failures += "; ";
            failures += SysError(entry.path().string(), errno);
        }
    }
    std::sort(deleted.begin(), deleted.end());
    return failures.empty() ? Status::Ok() : Status::Error("Unable to delete " + failures);
}

Status DeleteFileIfExists(const std::string& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return Status::Ok();
    return Status::Error("Unable to delete " + SysError(path, errno));
}

std::vector<std::string> SplitTextLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        char c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines.emplace_back(text, start, i - start);
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) lines.emplace_back(text, start, size - start);
    return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
    size_t total = 0;
    for (const auto& line : lines) total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

namespace {

// Reads to the end and closes `fd`; 0 or the errno of the failed read.
int ReadAllAndClose(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return err;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return 0;
}

}  // namespace

Status ReadFileText(const std::string& path, std::string& text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::Error(SysError(path, errno));
    const int err = ReadAllAndClose(fd, text);
    return err == 0 ? Status::Ok() : Status::Error(SysError(path, err));
}

Status ReadFileHead(const std::string& path, size_t count, std::string& head) {
    head.assign(count, '\0');
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        head.clear();
        return Status::Error(SysError(path, errno));
    }
    size_t got = 0;
    int err = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, head.data() + got, count - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    head.resize(got);
    return err == 0 ? Status::Ok() : Status::Error(SysError(path, err));
}

Status ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
    std::string text;
    Status st = ReadFileText(path, text);
    lines = st ? SplitTextLines(text) : std::vector<std::string>{};
    return st;
}

namespace {

// Unique among the readers of this process by the counter, among processes by the pid; hidden, so a
// listing of the folder does not offer it while it is read.
std::string TakenName(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    const fs::path p(path);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() + "/" : std::string();
    return dir + "." + p.filename().string() + ".taken." + std::to_string(::getpid()) + "." +
           std::to_string(++counter);
}

// Reads the renamed copy: a regular file only (a link is not followed, a pipe not waited on), made
// private before its bytes are read.
Status ReadTakenCopy(const std::string& copy, const std::string& path, std::string& bytes) {
    const int fd = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Status::Error("Unable to read " + SysError(path, errno));
    struct stat st {};
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::Error("Unable to read " + path + ": not a regular file");
    }
    if (err == 0 && ::fchmod(fd, kSecretFileMode) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        return Status::Error("Unable to read " + SysError(path, err));
    }
    err = ReadAllAndClose(fd, bytes);
    return err == 0 ? Status::Ok() : Status::Error("Unable to read " + SysError(path, err));
}

}  // namespace

HandoffTake TakeHandoffFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    HandoffTake take;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) take.status = Status::Error("Unable to take " + SysError(path, errno));
        return take;
    }
    // rename() would carry a whole folder away.
    if (S_ISDIR(st.st_mode)) {
        take.status = Status::Error("Unable to take " + path + ": it is a folder");
        return take;
    }
    const std::string copy = TakenName(path);
    if (::rename(path.c_str(), copy.c_str()) != 0) {
        // Another reader was first: nothing waits for this one.
        if (errno != ENOENT) take.status = Status::Error("Unable to take " + SysError(path, errno));
        return take;
    }
    const Status read = ReadTakenCopy(copy, path, bytes);
    const Status removed = DeleteFileIfExists(copy);
    if (!read.ok()) {
        bytes.clear();
        take.status = removed.ok() ? read : Status::Error(read.message() + "; " + removed.message());
        return take;
    }
    take.taken = true;
    take.status = removed;
    return take;
}

HandoffTake TakeHandoffFile(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    const HandoffTake take = TakeHandoffFile(path, bytes);
    lines = SplitTextLines(bytes);
    return take;
}

Status WriteTextLines(const std::string& path, const std::vector<std::string>& lines, mode_t mode) {
    return WriteFileAtomic(path, JoinCrLf(lines), mode);
}

Status WriteTextCrLf(const std::string& path, const std::string& text, mode_t mode) {
    std::vector<std::string> lines = SplitTextLines(text);
    std::string out = JoinCrLf(lines);
    // Text without a final line end keeps none.
    bool endsWithBreak = !text.empty() && (text.back() == '\n' || text.back() == '\r');
    if (!endsWithBreak && !out.empty()) out.resize(out.size() - 2);
    return WriteFileAtomic(path, out, mode);
}

mode_t CurrentUmask() {
    // umask() can only be read by setting it, which races with files other threads create.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return 077;  // unknown: private is the safe guess
}

namespace {

// The umask the program started with, once UsePrivateUmask kept it; -1: none kept.
std::atomic<int> g_startingUmask{-1};

// ModeForWrite with a new file's mode taken less `mask`.
mode_t ModeForWriteMasked(const std::string& path, mode_t mode, mode_t mask) {
    if (mode == kSecretFileMode) return mode;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return mode & ~mask & 07777;
}

}  // namespace

void UsePrivateUmask() { g_startingUmask = static_cast<int>(::umask(077)); }

mode_t StartingUmask() {
    const int kept = g_startingUmask;
    return kept >= 0 ? static_cast<mode_t>(kept) : CurrentUmask();
}

void ForgetStartingUmask() { g_startingUmask = -1; }

mode_t ModeForWrite(const std::string& path, mode_t mode) {
    return ModeForWriteMasked(path, mode, CurrentUmask());
}

namespace {

// `temp` empty: a new unique name beside the file; else that name, whatever a stopped writer left there.
// `usersFile`: a new file takes the umask the program started with (StartingUmask).
Status WriteContentAtomic(const std::string& path, const Content& content, mode_t requested,
                          const std::string& temp = {}, bool syncFolder = true, bool usersFile = false) {
    const mode_t mode = ModeForWriteMasked(path, requested, usersFile ? StartingUmask() : CurrentUmask());
    std::string tmpName = temp;
    int fd = temp.empty() ? MakeTempBeside(path, tmpName)
                          : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Status::Error("Unable to write " + SysError(path, errno));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmpName.c_str());
        return Status::Error("Unable to write " + SysError(path, err));
    };
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (!content.write(fd)) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpName.c_str());
        return Status::Error("Unable to write " + SysError(path, err));
    }
    if (::rename(tmpName.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpName.c_str());
        return Status::Error("Unable to write " + SysError(path, err));
    }
    // Until the folder is on the disk, a crash can take the new name (and the old file) with it.
    return syncFolder ? SyncFolderOf(path) : Status::Ok();
}

}  // namespace

Status MoveFileIntoPlace(const std::string& written, const std::string& target) {
    auto fail = [&](int err) {
        ::unlink(written.c_str());
        return Status::Error("Unable to write " + SysError(target, err));
    };
    const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return fail(errno);
    // An existing file keeps its mode; a new one, the user's, takes the umask the program started with.
    if (::fchmod(fd, ModeForWriteMasked(target, kPlainFileMode, StartingUmask())) != 0 ||
        ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::close(fd) != 0) return fail(errno);
    if (::rename(written.c_str(), target.c_str()) != 0) return fail(errno);
    return SyncFolderOf(target);
}

Status WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t requested) {
    return WriteContentAtomic(path, BytesContent(bytes), requested);
}

Status WriteFileAtomicVia(const std::string& path, const std::string& temp, const std::string& bytes,
                          mode_t requested, bool syncFolder) {
    if (temp.empty()) return Status::Error("Unable to write " + path + ": no temporary name");
    return WriteContentAtomic(path, BytesContent(bytes), requested, temp, syncFolder);
}

Status PutFileInPlace(const std::string& path, const std::string& temp, const std::string& bytes,
                      mode_t mode) {
    if (Status s = WriteScratchFile(temp, bytes, mode); !s.ok()) return s;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return Status::Error("Unable to write " + SysError(path, err));
    }
    return Status::Ok();
}

Status AppendToFile(const std::string& path, const std::string& bytes, mode_t mode) {
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return Status::Error("Unable to write " + SysError(path, errno));
    auto fail = [&](int err) {
        ::close(fd);
        return Status::Error("Unable to write " + SysError(path, err));
    };
    if (mode == kSecretFileMode && ::fchmod(fd, kSecretFileMode) != 0) return fail(errno);
    // One appender at a time among ours: the end found below is the end written at, and the one
    // taken back after a failed write.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    // A line an append cut short (a full disk, a kill) ends where the next one begins: the next line
    // starts on a line of its own, or it would be glued to it and neither would read.
    std::string head;
    if (st.st_size > 0 && !bytes.empty()) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) != 1) return fail(errno ? errno : EIO);
        if (last == '\r') {
            head = "\n";
        } else if (last != '\n') {
            head = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        }
    }
    if (!WriteAll(fd, head.data(), head.size()) || !WriteAll(fd, bytes.data(), bytes.size())) {
        const int err = errno;
        // What was written of it is taken back: the file ends as it was found.
        while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
        }
        return fail(err);
    }
    if (::close(fd) != 0) return Status::Error("Unable to write " + SysError(path, errno));
    return Status::Ok();
}

Status WriteScratchFile(const std::string& path, std::string_view bytes, mode_t requested) {
    const mode_t mode = requested == kSecretFileMode ? requested : (requested & ~CurrentUmask());
    // A link in its place is refused rather than followed: the file is ours to replace, never what
    // a link names.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return Status::Error("Unable to write " + SysError(path, errno));
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size())) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return Status::Error("Unable to write " + SysError(path, err));
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        return Status::Error("Unable to write " + SysError(path, err));
    }
    return Status::Ok();
}

namespace {

// A folder where another user may put, rename or replace entries.
bool SharedFolder(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    const uid_t me = ::geteuid();
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != me && st.st_uid != 0);
}

// Overwrites the file's bytes without replacing it, so its inode and everything on it stays.
Status WriteInPlace(const std::string& path, const Content& content) {
    // The target is resolved already: a link put in its place since is not followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Status::Error("Unable to write " + SysError(path, errno));
    auto fail = [&](int err) {
        ::close(fd);
        return Status::Error("Unable to write " + SysError(path, err));
    };
    // In a shared folder the file opened may have been put there since it was resolved.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return fail(errno);
    if (SharedFolder(fs::path(path).parent_path()) &&
        (opened.st_nlink > 1 || opened.st_uid != ::geteuid())) {
        ::close(fd);
        return Status::Error("Unable to write " + path + ": it was replaced, in a folder others can write");
    }
    // A full disk or quota shows here, before the old text is touched.
    if (content.size > 0) {
        const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(content.size));
        if (r == ENOSPC || r == EDQUOT || r == EFBIG) return fail(r);
    }
    if (!content.write(fd)) return fail(errno);
    if (::ftruncate(fd, static_cast<off_t>(content.size)) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) return Status::Error("Unable to write " + SysError(path, errno));
    return Status::Ok();
}

}  // namespace

Status ResolveUserFile(const std::string& path, std::string& target) {
    const uid_t me = ::geteuid();
    fs::path p(path);
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) {
            target = p.string();
            return Status::Ok();
        }
        // Where others may plant entries, only what the user made is trusted; the kernel's own
        // guard of sticky folders never sees a link followed by hand.
        const bool sharedFolder = SharedFolder(p.parent_path());
        const bool shared = st.st_uid != me && sharedFolder;
        if (!S_ISLNK(st.st_mode)) {
            if (shared)
                return Status::Error("Unable to write " + path + ": " + p.string() +
                                     " belongs to another user, in a folder others can write");
            // A second name there may be another user's hard link to a file of ours elsewhere
            // (possible where fs.protected_hardlinks is off): writing it would change that file.
            if (sharedFolder && !S_ISDIR(st.st_mode) && st.st_nlink > 1)
                return Status::Error("Unable to write " + path + ": " + p.string() +
                                     " has other names (hard links), in a folder others can write");
            target = p.string();
            return Status::Ok();
        }
        if (shared)
            return Status::Error("Unable to write " + path + ": the link " + p.string() +
                                 " was made by another user, in a folder others can write");
        std::error_code ec;
        fs::path next = fs::read_symlink(p, ec);
        if (ec) return Status::Error("Unable to write " + path + ": " + ec.message());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return Status::Error("Unable to write " + SysError(path, ELOOP));
}

namespace {

// Puts every extended attribute of `from` (its access lists included, which the system keeps as
// attributes) on the open file; false when one cannot be read or set.
bool CopyExtendedAttributes(const std::string& from, int fd) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    std::string names(static_cast<size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<size_t>(size));
    for (size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        if (!*name) continue;
        const ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) return false;
        std::string value(static_cast<size_t>(length), '\0');
        const ssize_t got = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0) != 0) return false;
    }
    return true;
}

}  // namespace

namespace {

// The written file `written` (open as `fd`, its bytes those `content` writes) put in place of the
// user's file `target` (as ResolveUserFile gave it for `path`): a new one gets `newFileMode` less the
// umask the program started with; an existing one keeps its owner, group, mode and attributes, which
// the written file takes before it is renamed over it; where they cannot all be kept (a file of
// someone else's, attributes that cannot be copied, a folder that refuses the rename), the bytes are
// written into the file in place. `rename` moves the written file (renameat from its folder). The
// written file is closed and gone afterwards, whatever happened.
Status ReplaceUserTarget(const std::string& path, const std::string& target, int fd, const Content& content,
                         mode_t newFileMode, const std::function<int()>& rename,
                         const std::function<void()>& unlinkWritten) {
    auto done = [&](Status status) {
        ::close(fd);
        unlinkWritten();
        return status;
    };
    auto fail = [&](int err) { return done(Status::Error("Unable to write " + SysError(path, err))); };
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(errno);
        const mode_t mode = ModeForWriteMasked(target, newFileMode, StartingUmask());
        if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return fail(errno);
        if (rename() != 0) return fail(errno);
        ::close(fd);
        // Until the folder is on the disk, a crash can take the new name with it.
        return SyncFolderOf(target);
    }
    if (!S_ISREG(st.st_mode)) return done(Status::Error("Unable to write " + path + ": not a regular file"));
    // The owner first: changing it clears the set-id bits that the mode then puts back. Access lists
    // and other attributes go with the file.
    if (st.st_nlink == 1 && ::fchown(fd, st.st_uid, st.st_gid) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0 &&
        CopyExtendedAttributes(target, fd)) {
        if (::fsync(fd) != 0) return fail(errno);
        if (rename() == 0) {
            ::close(fd);
            return SyncFolderOf(target);
        }
        // A sticky folder refuses to replace another user's file; it can still be written.
        if (errno != EPERM && errno != EACCES) return fail(errno);
    }
    return done(WriteInPlace(target, content));
}

Status WriteUserContent(const std::string& path, const Content& content, mode_t newFileMode) {
    std::string target;
    if (Status st = ResolveUserFile(path, target); !st) return st;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Status::Error("Unable to write " + SysError(path, errno));
    if (exists && !S_ISREG(st.st_mode)) return Status::Error("Unable to write " + path + ": not a regular file");
    // A file of several names keeps them only when written in place.
    if (exists && st.st_nlink > 1) return WriteInPlace(target, content);
    std::string tmpName;
    const int fd = MakeTempBeside(target, tmpName);
    if (fd < 0) {
        // A folder the user may not write: an existing file can still be written.
        if (exists && (errno == EACCES || errno == EPERM)) return WriteInPlace(target, content);
        return Status::Error("Unable to write " + SysError(path, errno));
    }
    const auto unlinkTemp = [&tmpName] { ::unlink(tmpName.c_str()); };
    if (!content.write(fd)) {
        const int err = errno;
        ::close(fd);
        unlinkTemp();
        return Status::Error("Unable to write " + SysError(path, err));
    }
    return ReplaceUserTarget(
        path, target, fd, content, newFileMode, [&] { return ::rename(tmpName.c_str(), target.c_str()); },
        unlinkTemp);
}

}  // namespace

Status WriteUserFile(const std::string& path, const std::string& bytes, mode_t newFileMode) {
    return WriteUserContent(path, BytesContent(bytes), newFileMode);
}

Status CopyToUserFile(const std::string& path, const std::string& source, mode_t newFileMode) {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return Status::Error("Unable to read " + SysError(source, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        return Status::Error(
            "Unable to read " + source +
            (S_ISREG(st.st_mode) ? ": " + std::string(std::strerror(err)) : ": not a regular file"));
    }
    const Status written =
        WriteUserContent(path, FileContent(fd, static_cast<unsigned long long>(st.st_size)), newFileMode);
    ::close(fd);
    return written;
}

Status CreateTempFile(const std::string& beside, std::string& tempName) {
    int fd = MakeTempBeside(beside, tempName);
    if (fd < 0) return Status::Error("Unable to create a file beside " + SysError(beside, errno));
    ::close(fd);
    return Status::Ok();
}

Status MakePrivateDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return Status::Error("Unable to create directory " + path + ": " + ec.message());
    if (::chmod(path.c_str(), kPrivateDirMode) != 0) {
        return Status::Error("Unable to make " + SysError(path, errno) + " private");
    }
    return Status::Ok();
}

bool IsPrivateDirectory(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool OthersCanWrite(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

namespace {

// From `start` up to "/": the first entry another user could change. `entries`: each one as it
// stands (a link is not followed, its permission bits mean nothing); else as the names resolve.
std::optional<UnsafePlace> WalkUp(const fs::path& start, bool entries) {
    const uid_t me = ::geteuid();
    std::optional<uid_t> childOwner;
    for (fs::path cur = start;; cur = cur.parent_path()) {
        struct stat st {};
        if ((entries ? ::lstat(cur.c_str(), &st) : ::stat(cur.c_str(), &st)) == 0) {
            if (st.st_uid != me && st.st_uid != 0) return UnsafePlace{cur.string(), true};
            // In a sticky folder only an entry's owner may replace it.
            const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && childOwner == me;
            if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) && !sticky)
                return UnsafePlace{cur.string(), false};
            childOwner = st.st_uid;
        } else {
            childOwner.reset();
        }
        if (cur == cur.root_path() || !cur.has_relative_path()) break;
    }
    return std::nullopt;
}

std::string UnsafeText(const UnsafePlace& place) {
    return place.path +
           (place.anotherOwner ? " belongs to another user" : " can be changed by other users");
}

}  // namespace

std::optional<UnsafePlace> FindUnsafePlace(const std::string& path) {
    std::error_code ec;
    const fs::path literal = fs::absolute(path, ec).lexically_normal();
    if (ec || !fs::exists(literal, ec)) return std::nullopt;
    if (std::optional<UnsafePlace> place = WalkUp(literal, true)) return place;
    const fs::path real = fs::canonical(literal, ec);
    if (ec) return std::nullopt;
    return WalkUp(real, false);
}

Status CheckProgramPath(const std::string& program) {
    if (const std::optional<UnsafePlace> place = FindUnsafePlace(program))
        return Status::Error("The program " + program + " is not run: " + UnsafeText(*place));
    return Status::Ok();
}

Status CheckClientInput(const std::string& file) {
    if (const std::optional<UnsafePlace> place = FindUnsafePlace(file))
        return Status::Error("The file " + file + " is not run: " + UnsafeText(*place));
    return Status::Ok();
}

Status CheckInstallDirectory(const std::string& path) {
    if (!DirectoryExists(path)) return Status::Error("The install directory " + path + " does not exist");
    if (OthersCanWrite(path)) {
        return Status::Error(
            "The install directory " + path +
            " can be changed by other users; make it yours alone (chmod 700) and start again");
    }
    // A folder above it that others can change lets them put another directory in its place.
    if (const std::optional<UnsafePlace> place = FindUnsafePlace(path)) {
        return Status::Error("The install directory " + path + " lies where " + UnsafeText(*place) +
                             "; move it into a folder of your own and start again");
    }
    return Status::Ok();
}

std::string PathInDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
}

std::optional<pid_t> BesideWorkPid(const std::string& name) {
    // "." + stem + mark + pid + "-" + six letters or digits.
    if (name.size() < 10 || name[0] != '.' || name[name.size() - 7] != '-') return std::nullopt;
    for (size_t i = name.size() - 6; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return std::nullopt;
    const size_t mark = name.rfind(kBesideWorkMark, name.size() - 7);
    if (mark == std::string::npos || mark == 0) return std::nullopt;
    const size_t digits = mark + std::strlen(kBesideWorkMark), end = name.size() - 7;
    if (digits >= end || end - digits > 9) return std::nullopt;
    for (size_t i = digits; i < end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    return static_cast<pid_t>(std::stol(name.substr(digits, end - digits)));
}

namespace {

std::mutex& WorkPlaceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& WorkPlaceRecord() {
    static std::string record;
    return record;
}
std::set<std::string>& NotedPlaces() {
    static std::set<std::string> noted;
    return noted;
}

// The record, open and locked against the other programs on it; -1 when it cannot be.
int OpenLockedRecord(const std::string& record) {
    const int fd = ::open(record.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kSecretFileMode);
    if (fd < 0) return -1;
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    return fd;
}

void NoteWorkPlace(const std::string& folder) {
    std::lock_guard<std::mutex> lock(WorkPlaceMutex());
    const std::string& record = WorkPlaceRecord();
    if (record.empty()) return;
    std::error_code ec;
    const std::string absolute = fs::absolute(folder, ec).lexically_normal().string();
    if (ec || !NotedPlaces().insert(absolute).second) return;
    const int fd = OpenLockedRecord(record);
    if (fd < 0) return;
    const std::string line = std::to_string(::getpid()) + "\t" + absolute + "\n";
    if (::lseek(fd, 0, SEEK_END) >= 0) WriteAll(fd, line.data(), line.size());
    ::close(fd);
}

bool ProcessGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void SetWorkPlaceRecord(const std::string& recordFile) {
    std::lock_guard<std::mutex> lock(WorkPlaceMutex());
    WorkPlaceRecord() = recordFile;
    NotedPlaces().clear();
}

Status SweepWorkPlaces(const std::string& recordFile, std::vector<std::string>* removed) {
    if (!FileExists(recordFile)) return Status::Ok();
    const int fd = OpenLockedRecord(recordFile);
    if (fd < 0) return Status::Error("Unable to read " + SysError(recordFile, errno));
    std::string text;
    {
        const int copy = ::dup(fd);
        if (copy < 0 || ReadAllAndClose(copy, text) != 0) {
            ::close(fd);
            return Status::Error("Unable to read " + recordFile);
        }
    }
    std::set<std::string> folders;
    std::string kept;
    for (const std::string& line : SplitTextLines(text)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        const std::string pid = line.substr(0, tab);
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid.size() > 9) continue;
        folders.insert(line.substr(tab + 1));
        // A program still at work keeps its folders noted.
        if (!ProcessGone(static_cast<pid_t>(std::stol(pid)))) kept += line + "\n";
    }
    const uid_t me = ::geteuid();
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::optional<pid_t> pid = BesideWorkPid(name);
            if (!pid || !ProcessGone(*pid)) continue;
            struct stat st {};
            const std::string path = it->path().string();
            if (::lstat(path.c_str(), &st) != 0 || st.st_uid != me) continue;
            if (S_ISDIR(st.st_mode)) {
                // A client's work folder: what it holds, then itself.
                const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (dir < 0) continue;
                for (fs::directory_iterator in(path, ec), stop; !ec && in != stop; in.increment(ec))
                    ::unlinkat(dir, in->path().filename().c_str(), 0);
                ::close(dir);
                ec.clear();
                if (::rmdir(path.c_str()) != 0) continue;
            } else if (::unlink(path.c_str()) != 0) {
                continue;
            }
            if (removed) removed->push_back(path);
        }
    }
    Status result = Status::Ok();
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, kept.data(), kept.size()))
        result = Status::Error("Unable to write " + SysError(recordFile, errno));
    ::close(fd);
    return result;
}

Status BesideWork::Make(const std::string& path, std::unique_ptr<BesideWork>& out) {
    std::unique_ptr<BesideWork> work(new BesideWork());
    work->path_ = path;
    if (Status st = ResolveUserFile(path, work->target_); !st) return st;
    std::string folder = BesideTemplate(work->target_);
    if (!::mkdtemp(folder.data()))
        return Status::Error("Unable to write beside " + SysError(path, errno));
    NoteWorkPlace(FolderOf(work->target_));
    work->folder_ = folder;
    work->name_ = fs::path(work->target_).filename().string();
    // Held open, the folder is the one made here whatever its name comes to mean.
    work->fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (work->fd_ < 0 || ::fstat(work->fd_, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        const int err = errno;
        if (work->fd_ < 0) ::rmdir(folder.c_str());
        return Status::Error("Unable to write beside " + path + ": the private folder " + folder +
                             " was replaced" + (err ? std::string(": ") + std::strerror(err) : ""));
    }
    // The folder is ours alone: the way to it decides (a sticky folder passes an entry of ours).
    work->through_ = FindUnsafePlace(folder).has_value();
    out = std::move(work);
    return Status::Ok();
}

BesideWork::~BesideWork() {
    if (fd_ < 0) return;
    ::unlinkat(fd_, name_.c_str(), 0);
    struct stat held {}, named {};
    // Only the folder made here goes, never one put under its name since.
    if (::fstat(fd_, &held) == 0 && ::lstat(folder_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        ::rmdir(folder_.c_str());
    ::close(fd_);
}

std::string BesideWork::ClientPath() const {
    return through_ ? "/dev/fd/" + std::to_string(fd_) + "/" + name_ : WorkPath();
}

bool BesideWork::Written() const {
    struct stat st {};
    return ::fstatat(fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

Status BesideWork::Place(mode_t newFileMode) {
    const int fd = ::openat(fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Status::Error("Unable to read " + SysError(WorkPath(), errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::Error("Unable to read " + WorkPath() + ": not a regular file");
    }
    const Content content = FileContent(fd, static_cast<unsigned long long>(st.st_size));
    // The user's file is looked up again: a link of theirs changed since goes where it names now, and
    // a file that is no longer beside the work gets its bytes.
    std::string target;
    if (Status allowed = ResolveUserFile(path_, target); !allowed) {
        ::close(fd);
        return allowed;
    }
    if (target != target_) {
        const Status written = WriteUserContent(path_, content, newFileMode);
        ::close(fd);
        return written;
    }
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_nlink > 1) {
        const Status written = WriteInPlace(target, content);
        ::close(fd);
        return written;
    }
    return ReplaceUserTarget(
        path_, target, fd, content, newFileMode,
        [&] { return ::renameat(fd_, name_.c_str(), AT_FDCWD, target.c_str()); },
        [this] { ::unlinkat(fd_, name_.c_str(), 0); });
}

Status BesideWork::Fill(int source) {
    // A second name of the file checked, through its descriptor: no name of a shared folder is
    // looked up again.
    const std::string self = "/proc/self/fd/" + std::to_string(source);
    if (::linkat(AT_FDCWD, self.c_str(), fd_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return Status::Ok();
    const int out = ::openat(fd_, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             kSecretFileMode);
    if (out < 0) return Status::Error("Unable to write " + SysError(WorkPath(), errno));
    struct stat st {};
    ::fstat(source, &st);
    const bool copied = FileContent(source, static_cast<unsigned long long>(st.st_size)).write(out);
    const int err = errno;
    if (::close(out) != 0 || !copied) {
        ::unlinkat(fd_, name_.c_str(), 0);
        return Status::Error("Unable to copy " + path_ + " beside it: " + std::strerror(copied ? errno : err));
    }
    return Status::Ok();
}
