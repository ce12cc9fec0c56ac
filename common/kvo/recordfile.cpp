#include "common/kvo/recordfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/text/fields.h"

namespace kvo {

namespace {

std::string RecordBytes(const std::string& text) {
    if (static_cast<int>(text.size()) > MaxRecordText)
        throw EngineError("record text exceeds " + std::to_string(MaxRecordText) + " characters");
    if (text.find('\n') != std::string::npos || text.find('\0') != std::string::npos)
        throw EngineError("record text holds a line break or NUL");
    // Zero filler: a shorter text written in place must not leave the old row (and its password)
    // readable after the NUL.
    std::string bytes(PageSize, '\0');
    bytes[0] = '\n';
    text.copy(&bytes[1], text.size());
    return bytes;
}

std::string TextOf(const char* record, size_t size) {
    size_t e = 1;
    while (e < size && record[e] != '\0' && record[e] != '\n') ++e;
    return std::string(record + 1, e > 1 ? e - 1 : 0);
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
    std::string all = ReadAll();
    const size_t count = all.size() / PageSize;
    texts_.clear();
    texts_.reserve(count);
    for (size_t r = 0; r < count; ++r) texts_.push_back(TextOf(all.data() + r * PageSize, PageSize));
    return Status::Ok();
}

void RecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
    dirty_ = false;
    texts_.clear();
}

Status RecordFile::Sync() {
    if (!dirty_ || fd_ < 0) return Status::Ok();
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) return Status::Error(std::string("sync failed: ") + std::strerror(errno));
    }
    dirty_ = false;
    return Status::Ok();
}

Status RecordFile::ReplaceAll(const std::vector<std::string>& texts) {
    std::string bytes;
    try {
        for (const std::string& text : texts) bytes += RecordBytes(text);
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
    const size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    if (int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    ::close(fd_);
    fd_ = fd;
    texts_ = texts;
    dirty_ = false;
    return Status::Ok();
}

const std::string& RecordFile::Text(int r) const {
    if (r < 0 || r >= RecordCount())
        throw EngineError("record " + std::to_string(r + 1) + " is past the end of the file");
    return texts_[r];
}

void RecordFile::WriteAt(long long offset, const std::string& text) {
    std::string bytes = RecordBytes(text);
    dirty_ = true;
    if (!WriteFully(fd_, bytes.data(), bytes.size(), offset))
        throw EngineError(std::string("write failed: ") + std::strerror(errno));
}

void RecordFile::Write(int r, const std::string& text) {
    if (r < 0 || r >= RecordCount())
        throw EngineError("record " + std::to_string(r + 1) + " is past the end of the file");
    WriteAt(static_cast<long long>(r) * PageSize, text);
    texts_[r] = text;
}

int RecordFile::Append(const std::string& text) {
    const int r = RecordCount();
    WriteAt(static_cast<long long>(r) * PageSize, text);
    texts_.push_back(text);
    return r;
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
