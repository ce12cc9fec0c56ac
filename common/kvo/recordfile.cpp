#include "common/kvo/recordfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/text/fields.h"
#include "platform/files/files.h"

namespace kvo {

namespace {

void CheckRecordText(const std::string& text) {
    if (static_cast<int>(text.size()) > MaxRecordText)
        throw EngineError("record text exceeds " + std::to_string(MaxRecordText) + " characters");
    if (text.find('\n') != std::string::npos || text.find('\0') != std::string::npos)
        throw EngineError("record text holds a line break or NUL");
}

std::string RecordBytes(const std::string& text) {
    CheckRecordText(text);
    // Zero filler: a shorter text written in place must not leave the old row (and its password)
    // readable after the NUL.
    std::string bytes(PageSize, '\0');
    bytes[0] = '\n';
    text.copy(&bytes[1], text.size());
    return bytes;
}

// The filler behind a text's NUL is zeros as this engine writes it, or old bytes of no meaning as
// earlier engines left them, but never a newline; digits and commas right behind the NUL are index
// pairs cut off by a NUL written into the record.
bool RecordReads(const char* record, size_t size) {
    if (size == 0 || record[0] != '\n') return false;
    const char* end = record + size;
    if (std::memchr(record + 1, '\n', size - 1)) return false;
    const char* nul = static_cast<const char*>(std::memchr(record + 1, '\0', size - 1));
    if (!nul) return true;
    const char* p = nul + 1;
    bool comma = false;
    while (p < end && *p != '\0') {
        if (*p == ',') {
            comma = true;
        } else if (*p < '0' || *p > '9') {
            return true;
        }
        ++p;
    }
    return !comma;
}

bool WriteFully(int fd, const char* data, size_t size, long long offset) {
    while (size > 0) {
        ssize_t n = pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool ReadFully(int fd, char* data, size_t size, long long offset) {
    while (size > 0) {
        ssize_t n = pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

std::string_view TextView(const char* record, size_t size) {
    const char* begin = record + 1;
    const char* nul = static_cast<const char*>(std::memchr(begin, '\0', size - 1));
    const size_t length = nul ? static_cast<size_t>(nul - begin) : size - 1;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', length));
    return std::string_view(begin, newline ? static_cast<size_t>(newline - begin) : length);
}

}  // namespace

RecordFile::~RecordFile() { Close(); }

Status RecordFile::Open(const std::string& path) {
    Close();
    // The file itself, so that a replacement lands where the file is and not over a link to it.
    char* real = ::realpath(path.c_str(), nullptr);
    path_ = real ? real : path;
    std::free(real);
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) return Status::Error(std::strerror(errno));
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                Status s = Status::Error(std::strerror(errno));
                Close();
                return s;
            }
        }
        // A run that replaced the file while this one waited has left this descriptor on the old one.
        struct stat held {}, named {};
        if (fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            break;
        ::close(fd_);
        fd_ = -1;
    }
    Map();
    return Status::Ok();
}

void RecordFile::Map() {
    Unmap();
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return;
    // A last record cut short is no record: the next append writes over it.
    mapped_ = static_cast<int>(static_cast<size_t>(st.st_size) / PageSize);
    mapSize_ = static_cast<size_t>(mapped_) * PageSize;
    if (mapSize_ == 0) return;
    void* m = ::mmap(nullptr, mapSize_, PROT_READ, MAP_SHARED, fd_, 0);
    if (m != MAP_FAILED) {
        map_ = static_cast<const char*>(m);
        return;
    }
    // Where the file cannot be mapped, a copy serves.
    copy_ = ReadAll();
    copy_.resize(mapSize_);
    map_ = copy_.data();
}

void RecordFile::Unmap() {
    if (map_ && copy_.empty()) ::munmap(const_cast<char*>(map_), mapSize_);
    map_ = nullptr;
    mapSize_ = 0;
    mapped_ = 0;
    copy_.clear();
    written_.clear();
    appended_.clear();
    appendedOnDisk_ = 0;
    changed_.clear();
}

void RecordFile::Close() {
    Unmap();
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
    unsynced_ = false;
}

std::string_view RecordFile::Text(int r) const {
    if (r < 0 || r >= RecordCount())
        throw EngineError("record " + std::to_string(r + 1) + " is past the end of the file");
    if (r >= mapped_) return appended_[static_cast<size_t>(r - mapped_)];
    if (!written_.empty()) {
        const auto w = written_.find(r);
        if (w != written_.end()) return w->second;
    }
    return TextView(map_ + static_cast<size_t>(r) * PageSize, PageSize);
}

bool RecordFile::TextStartsWith(int r, std::string_view prefix) const {
    if (r >= 0 && r < mapped_ && prefix.size() < static_cast<size_t>(PageSize) && !written_.count(r))
        return std::string_view(map_ + static_cast<size_t>(r) * PageSize + 1, prefix.size()) == prefix;
    return Text(r).substr(0, prefix.size()) == prefix;
}

std::vector<std::string> RecordFile::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(RecordCount()));
    for (int r = 0; r < RecordCount(); ++r) texts.emplace_back(Text(r));
    return texts;
}

bool RecordFile::Reads(int r) const {
    if (r < 0 || r >= mapped_ || written_.count(r)) return r >= 0 && r < RecordCount();
    return RecordReads(map_ + static_cast<size_t>(r) * PageSize, PageSize);
}

std::string RecordFile::BytesOf(int r) const {
    if (r < mapped_ && !written_.count(r))
        return std::string(map_ + static_cast<size_t>(r) * PageSize, PageSize);
    return RecordBytes(std::string(Text(r)));
}

void RecordFile::Write(int r, const std::string& text) {
    if (r < 0 || r >= RecordCount())
        throw EngineError("record " + std::to_string(r + 1) + " is past the end of the file");
    CheckRecordText(text);
    if (r >= mapped_) {
        appended_[static_cast<size_t>(r - mapped_)] = text;
        if (r - mapped_ < appendedOnDisk_) changed_.push_back(r);
        return;
    }
    written_[r] = text;
    changed_.push_back(r);
}

int RecordFile::Append(const std::string& text) {
    CheckRecordText(text);
    appended_.push_back(text);
    return RecordCount() - 1;
}

Status RecordFile::WriteChanges() {
    // A batch reaches the file whole or not at all: what a failed write leaves is taken back, the
    // records written in place given their old bytes again and the new ones cut off.
    const int committed = mapped_ + appendedOnDisk_;
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    std::vector<std::pair<int, std::string>> before;  // first record of a run of neighbours: their bytes
    for (size_t i = 0; i < changed_.size();) {
        size_t j = i;
        while (j < changed_.size() && changed_[j] == changed_[i] + static_cast<int>(j - i)) ++j;
        std::string old((j - i) * PageSize, '\0');
        if (!ReadFully(fd_, old.data(), old.size(), static_cast<long long>(changed_[i]) * PageSize))
            return Status::Error(std::string("read failed: ") + std::strerror(errno));
        before.emplace_back(changed_[i], std::move(old));
        i = j;
    }
    Status s = WriteNew();
    if (!s.ok()) {
        const int err = errno;
        for (const auto& [r, old] : before)
            WriteFully(fd_, old.data(), old.size(), static_cast<long long>(r) * PageSize);
        while (::ftruncate(fd_, static_cast<off_t>(committed) * PageSize) != 0 && errno == EINTR) {
        }
        errno = err;
    }
    return s;
}

Status RecordFile::WriteNew() {
    // The new records first: an index pair written before the row it names would name no record
    // if the row's write then failed.
    const int count = RecordCount();
    std::string bytes;
    for (int start = mapped_ + appendedOnDisk_, r = start; r < count; ++r) {
        bytes += RecordBytes(appended_[static_cast<size_t>(r - mapped_)]);
        if (bytes.size() >= (1u << 20) || r + 1 == count) {
            if (!WriteFully(fd_, bytes.data(), bytes.size(), static_cast<long long>(start) * PageSize))
                return Status::Error(std::string("write failed: ") + std::strerror(errno));
            unsynced_ = true;
            bytes.clear();
            start = r + 1;
        }
    }
    for (size_t i = 0; i < changed_.size();) {
        size_t j = i;
        bytes.clear();
        while (j < changed_.size() && changed_[j] == changed_[i] + static_cast<int>(j - i))
            bytes += BytesOf(changed_[j++]);
        if (!WriteFully(fd_, bytes.data(), bytes.size(), static_cast<long long>(changed_[i]) * PageSize))
            return Status::Error(std::string("write failed: ") + std::strerror(errno));
        unsynced_ = true;
        i = j;
    }
    appendedOnDisk_ = static_cast<int>(appended_.size());
    changed_.clear();
    return Status::Ok();
}

Status RecordFile::Flush() {
    if (fd_ < 0) return Status::Ok();
    Status s = WriteChanges();
    if (!s.ok()) Map();
    return s;
}

void RecordFile::DropPending() {
    if (fd_ >= 0) Map();
}

Status RecordFile::Sync() {
    if (fd_ < 0) return Status::Ok();
    if (Status s = Flush(); !s.ok()) return s;
    if (!unsynced_) return Status::Ok();
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) return Status::Error(std::string("sync failed: ") + std::strerror(errno));
    }
    unsynced_ = false;
    return Status::Ok();
}

Status RecordFile::Rewrite(const std::unordered_map<int, std::string>& records) {
    std::string bytes;
    try {
        bytes.reserve(static_cast<size_t>(RecordCount()) * PageSize);
        for (int r = 0; r < RecordCount(); ++r) {
            const auto given = records.find(r);
            bytes += given == records.end() ? BytesOf(r) : RecordBytes(given->second);
        }
    } catch (const EngineError& e) {
        return Status::Error(e.what());
    }
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return Status::Error(std::strerror(errno));
    const std::string temp = path_ + ".reorganise";
    ::unlink(temp.c_str());  // left by a run that died before its rename
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Status::Error("Unable to create " + temp + ": " + std::strerror(errno));
    auto fail = [&](const std::string& what) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return Status::Error(what + " " + temp + ": " + reason);
    };
    if (fchown(fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) return fail("Unable to set the owner of");
    if (fchmod(fd, st.st_mode & 07777) != 0) return fail("Unable to set the mode of");
    // Locked before it has the name, so no other run can take it between the rename and our close.
    if (flock(fd, LOCK_EX) != 0) return fail("Unable to lock");
    if (!WriteFully(fd, bytes.data(), bytes.size(), 0)) return fail("Unable to write");
    if (::fsync(fd) != 0) return fail("Unable to sync");
    if (::rename(temp.c_str(), path_.c_str()) != 0) return fail("Unable to rename");
    // The new file is the repository now, whether or not its name has reached the disk yet.
    Unmap();
    ::close(fd_);
    fd_ = fd;
    unsynced_ = false;
    Map();
    return SyncFolderOf(path_);
}

std::string RecordFile::ReadAll() const {
    std::string all;
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return all;
    all.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < all.size()) {
        ssize_t n = pread(fd_, &all[got], all.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    all.resize(got);
    return all;
}

int IndexRecordCount(const std::string& header) {
    std::vector<std::string> fields = SplitFields(header, "~", FieldTrim::None);
    return fields.size() > 1 && fields[1] == "BRISABASE" ? 10000 : 500;
}

std::vector<std::string> NewRepositoryRecords(const std::string& header) {
    const int n = IndexRecordCount(header);
    std::vector<std::string> r;
    r.reserve(n + 77);
    r.push_back(header);
    for (int i = 0; i < n; ++i) r.emplace_back("idx");
    r.emplace_back("idxend");
    for (const char* t :
         {"101 sysdatabases", "102 sysobjects", "103 syscolumns", "104 sysusers", "105 systypes"})
        r.emplace_back(t);
    for (int k = 0; k < 30; ++k) r.push_back("sysobjid" + std::to_string(1000 + k));
    r.emplace_back("sysobjend");
    for (const char* t : {"101 type fname sizemb", "102 id name typ uid",
                          "103 id colid name type len isnull", "104 uid name", "105 name"})
        r.emplace_back(t);
    for (int k = 0; k < 30; ++k) r.emplace_back("syscolid");
    r.emplace_back("syscolend");
    r.emplace_back("datarows");
    r.emplace_back("105~char~int~double~float");
    r.emplace_back("104~1~quelfin");
    return r;
}

Status CreateRepositoryFile(const std::string& path, const std::string& header) {
    std::string bytes;
    try {
        for (const std::string& text : NewRepositoryRecords(header)) bytes += RecordBytes(text);
    } catch (const EngineError& e) {
        return Status::Error("Invalid repository header: " + std::string(e.what()));
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Status::Error("Unable to create " + path + ": " + std::strerror(errno));
    bool ok = WriteFully(fd, bytes.data(), bytes.size(), 0);
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(path.c_str());
        return Status::Error("Unable to write " + path + ": " + std::strerror(err));
    }
    return Status::Ok();
}

}  // namespace kvo
