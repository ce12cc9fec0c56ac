#include "platform/files/spilledstrings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kBufferBytes = 1 << 20;
}

std::shared_ptr<SpillFile> SpillFile::Open(const std::string& dir, Status& status) {
    const std::string folder = dir.empty() ? std::string(".") : dir;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without nameless files: a named one, unlinked at once.
        std::string pattern = folder + "/.spillXXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.data());
    }
    if (fd < 0) {
        status = Status::Error("Unable to create a work file in " + folder + ": " + std::strerror(errno));
        return nullptr;
    }
    status = Status::Ok();
    return std::shared_ptr<SpillFile>(new SpillFile(fd));
}

SpillFile::~SpillFile() { ::close(fd_); }

uint64_t SpillFile::Write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferBytes) Flush();
    buffer_.append(bytes);
    return flushed_ + buffer_.size();
}

void SpillFile::Flush() {
    if (!Failure().empty()) {
        // Nothing after a failure is written, so the file ends there and every later string reads
        // back as missing, never as the zeros of a hole.
        flushed_ += buffer_.size();
        buffer_.clear();
        return;
    }
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                   static_cast<off_t>(flushed_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::lock_guard g(failureMutex_);
            if (failure_.empty()) failure_ = n < 0 ? std::strerror(errno) : "nothing written";
            break;
        }
        done += static_cast<size_t>(n);
    }
    flushed_ += buffer_.size();
    buffer_.clear();
}

std::string SpillFile::Failure() const {
    std::lock_guard g(failureMutex_);
    return failure_;
}

bool SpillFile::Read(uint64_t at, uint64_t size, std::string& out) const {
    out.resize(size);
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, out.data() + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

void SpilledStrings::Append(std::string_view value) {
    const uint64_t end = file_->Write(value);
    if (ends_.empty()) first_ = end - value.size();
    ends_.push_back(end);
}

void SpilledStrings::TakeAll(SpilledStrings& other) {
    if (other.ends_.empty()) return;
    if (!file_) file_ = other.file_;
    if (ends_.empty()) first_ = other.first_;
    ends_.insert(ends_.end(), other.ends_.begin(), other.ends_.end());
    other.ends_.clear();
}

std::optional<std::string> SpilledStrings::operator[](size_t i) const {
    const uint64_t start = i == 0 ? first_ : ends_[i - 1];
    std::string out;
    if (!file_ || !file_->Read(start, ends_[i] - start, out)) return std::nullopt;
    return out;
}
