#include "common/export/exportrun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/files/files.h"
#include "platform/process/workers.h"

namespace {

constexpr size_t kBatchesHeld = 4;

bool WriteAllTo(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

}  // namespace

struct ExportRun::State {
    std::unique_ptr<ExportFormat> format;
    std::string path, temp;
    mode_t newFileMode = kSecretFileMode;
    int fd = -1;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::deque<std::vector<std::vector<ExportValue>>> batches;
    bool finished = false, cancelled = false, ended = false;
    long long written = 0;
    Status outcome = Status::Ok();

    // The worker: the head, each batch as it comes, the tail, then the file in its place.
    void Write() {
        std::string failure;
        if (!WriteAllTo(fd, JoinCrLf(format->Head()))) failure = std::strerror(errno);
        std::vector<std::string> lines;
        std::string missing;
        while (failure.empty()) {
            std::vector<std::vector<ExportValue>> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return cancelled || finished || !batches.empty(); });
                if (cancelled) break;
                if (batches.empty()) break;  // finished, every batch written
                batch = std::move(batches.front());
                batches.pop_front();
            }
            changed.notify_all();
            lines.clear();
            for (const std::vector<ExportValue>& row : batch) {
                if (!format->Row(row, lines, missing)) break;
            }
            if (!missing.empty()) {
                failure = missing;
                break;
            }
            if (!WriteAllTo(fd, JoinCrLf(lines))) {
                failure = "Unable to write " + path + ": " + std::strerror(errno);
                break;
            }
            std::lock_guard lock(mutex);
            written += static_cast<long long>(batch.size());
        }
        bool cancel = false;
        {
            std::lock_guard lock(mutex);
            cancel = cancelled;
        }
        if (failure.empty() && !cancel) {
            if (!WriteAllTo(fd, JoinCrLf(format->Tail())) || ::fsync(fd) != 0)
                failure = "Unable to write " + path + ": " + std::strerror(errno);
        }
        if (::close(fd) != 0 && failure.empty())
            failure = "Unable to write " + path + ": " + std::strerror(errno);
        fd = -1;
        if (failure.empty() && !cancel) {
            if (const Status placed = PlaceWrittenFile(temp, path, newFileMode); !placed.ok())
                failure = placed.message();
        }
        // Its bytes are in the user's file now, or nothing is.
        ::unlink(temp.c_str());
        std::lock_guard lock(mutex);
        outcome = cancel ? Status::Error("The export was cancelled; " + path + " was not written")
                  : failure.empty() ? Status::Ok()
                                    : Status::Error(failure);
        batches.clear();
        ended = true;
        changed.notify_all();
    }
};

ExportRun::ExportRun(std::unique_ptr<ExportFormat> format, std::string path, mode_t newFileMode)
    : state_(std::make_shared<State>()) {
    state_->format = std::move(format);
    state_->path = std::move(path);
    state_->newFileMode = newFileMode;
}

ExportRun::~ExportRun() { Cancel(); }

bool ExportRun::Start(std::string& failure) {
    State& s = *state_;
    if (Status made = CreateTempFile(s.path, s.temp); !made.ok()) {
        failure = made.message();
        return false;
    }
    s.fd = ::open(s.temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (s.fd < 0 || ::fchmod(s.fd, kSecretFileMode) != 0) {
        failure = "Unable to write " + s.path + ": " + std::strerror(errno);
        if (s.fd >= 0) ::close(s.fd);
        s.fd = -1;
        ::unlink(s.temp.c_str());
        return false;
    }
    StartWorkerThread([state = state_] { state->Write(); });
    return true;
}

bool ExportRun::WantsRows() const {
    std::lock_guard lock(state_->mutex);
    return !state_->ended && !state_->finished && state_->batches.size() < kBatchesHeld;
}

void ExportRun::Give(std::vector<std::vector<ExportValue>> batch) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->ended || state_->cancelled) return;
        state_->batches.push_back(std::move(batch));
    }
    state_->changed.notify_all();
}

void ExportRun::Finish() {
    {
        std::lock_guard lock(state_->mutex);
        state_->finished = true;
    }
    state_->changed.notify_all();
}

void ExportRun::Cancel() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->ended) return;
        state_->cancelled = true;
        state_->batches.clear();
    }
    state_->changed.notify_all();
}

bool ExportRun::Ended() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended;
}

bool ExportRun::WaitEnded(int ms) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state_->ended; });
}

long long ExportRun::Written() const {
    std::lock_guard lock(state_->mutex);
    return state_->written;
}

bool ExportRun::Cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

Status ExportRun::Outcome() const {
    std::lock_guard lock(state_->mutex);
    return state_->outcome;
}

void FeedExport(ExportRun& run, int& next, int last,
                const std::function<std::vector<ExportValue>(int row)>& read,
                std::chrono::milliseconds budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    while (next <= last && run.WantsRows() && std::chrono::steady_clock::now() < until) {
        std::vector<std::vector<ExportValue>> batch;
        const int stop = std::min(last, next + kExportBatchRows - 1);
        batch.reserve(static_cast<size_t>(stop - next + 1));
        for (int r = next; r <= stop; ++r) batch.push_back(read(r));
        run.Give(std::move(batch));
        next = stop + 1;
    }
    if (next > last) run.Finish();
}

FileWrittenWhole::~FileWrittenWhole() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

Status FileWrittenWhole::Failed() {
    const Status failed = Status::Error("Unable to write " + path_ + ": " + std::strerror(errno));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    return failed;
}

Status FileWrittenWhole::Begin() {
    if (Status made = CreateTempFile(path_, temp_); !made.ok()) {
        temp_.clear();
        return made;
    }
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0 || ::fchmod(fd_, kSecretFileMode) != 0) return Failed();
    return Status::Ok();
}

Status FileWrittenWhole::Append(std::string_view bytes) {
    if (fd_ < 0) return Status::Error("Unable to write " + path_ + ": the file is not open");
    if (!WriteAll(fd_, bytes.data(), bytes.size())) return Failed();
    return Status::Ok();
}

Status FileWrittenWhole::Commit() {
    if (fd_ < 0) return Status::Error("Unable to write " + path_ + ": the file is not open");
    if (::fsync(fd_) != 0) return Failed();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Failed();
    // A new file stays private as the work was: its rows may hold passwords.
    const Status placed = PlaceWrittenFile(temp_, path_, kSecretFileMode);
    ::unlink(temp_.c_str());
    temp_.clear();
    return placed;
}

Status PlaceWrittenFile(const std::string& written, const std::string& path, mode_t newFileMode) {
    // Renamed over the name, the work would put a private file of its own in place of a link the
    // DBA made, or of a file others share with its mode and links.
    return CopyToUserFile(path, written, newFileMode);
}

std::string SafeExportFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '[' || c == ']' || c == ' ')
                   ? c
                   : '_';
    }
    if (out.empty()) out = "_";
    if (out[0] == '.') out[0] = '_';
    return out;
}

