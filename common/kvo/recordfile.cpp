#include "common/kvo/recordfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/text/fields.h"
#include "platform/files/files.h"

namespace kvo {

namespace {

constexpr int kBlockRecords = RecordBlock::kRecords;

void CheckRecordText(const std::string& text) {
    // Every record written carries its check value: a longer text would leave no room for it.
    if (static_cast<int>(text.size()) > MaxCheckedText)
        throw EngineError("record text exceeds " + std::to_string(MaxCheckedText) + " characters");
    if (text.find('\n') != std::string::npos || text.find('\0') != std::string::npos)
        throw EngineError("record text holds a line break or NUL");
}

// CRC-32C (Castagnoli), by the processor's instruction where it has one.
struct Crc32cTables {
    uint32_t t[8][256];
    Crc32cTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1u)));
            t[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

uint32_t Crc32cBySoftware(const unsigned char* p, size_t n, uint32_t crc) {
    static const Crc32cTables tables;
    const auto& t = tables.t;
    while (n >= 8) {
        uint32_t lo = 0, hi = 0;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) uint32_t Crc32cByInstruction(const unsigned char* p, size_t n,
                                                               uint32_t crc) {
    uint64_t c = crc;
    while (n >= 8) {
        uint64_t v = 0;
        std::memcpy(&v, p, 8);
        c = __builtin_ia32_crc32di(c, v);
        p += 8;
        n -= 8;
    }
    uint32_t c32 = static_cast<uint32_t>(c);
    while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}
#endif

bool HasCrcInstruction() {
#if defined(__x86_64__)
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    return instruction;
#else
    return false;
#endif
}

// The CRC-32C of the bytes before and these together, from the state of the bytes before (~0u for
// none); the CRC is the state's complement.
uint32_t Crc32cState(uint32_t state, const char* data, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
#if defined(__x86_64__)
    if (HasCrcInstruction()) return Crc32cByInstruction(p, n, state);
#endif
    return Crc32cBySoftware(p, n, state);
}

uint32_t Crc32c(const char* data, size_t n) { return ~Crc32cState(~0u, data, n); }

// The check value: the bytes before it (the newline, the text, the NUL and zeros) as a CRC-32C with
// the form's number 1 above it, seven bits a byte behind a byte 0xFF. None of its bytes is a NUL or a
// newline, and 0xFF stands in no UTF-8 text, so an earlier engine's filler hardly ever looks like it.
constexpr unsigned char kCheckMark = 0xFF;
constexpr uint64_t kCheckForm = 1;

uint64_t CheckValueOf(const char* record) {
    return (kCheckForm << 32) | Crc32c(record, kCheckAt);
}

#if defined(__x86_64__)
bool HasProductInstruction() {
    static const bool instruction = __builtin_cpu_supports("pclmul");
    return instruction;
}

// x^n modulo the CRC-32C polynomial, in the bit order of the instruction.
uint32_t PowerOfX(int n) {
    uint32_t v = 0x80000000u;
    for (int i = 0; i < n; ++i) v = (v >> 1) ^ (0x82F63B78u & (0u - (v & 1u)));
    return v;
}

// Of m words of zeros from 1 to all the words before the check value, the factor that carries a
// CRC past them: its product with the CRC, reduced by the CRC instruction, is the CRC after them.
struct ZeroWordFactors {
    uint32_t f[kCheckAt / 8 + 1] = {};
    ZeroWordFactors() {
        for (int m = 1; m <= kCheckAt / 8; ++m) f[m] = PowerOfX(64 * m - 33);
    }
};

__attribute__((target("sse4.2,pclmul"))) inline uint64_t PastZeros(uint64_t crc, uint32_t factor) {
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(crc)),
                                                 _mm_cvtsi32_si128(static_cast<int>(factor)), 0);
    return __builtin_ia32_crc32di(0, static_cast<uint64_t>(_mm_cvtsi128_si64(product)));
}

// Four records' CRCs side by side: each instruction waits for the one before it on the same record,
// so four chains keep the processor busy where one leaves it waiting. `words` of each is where its
// text and NUL end; when the bytes from the last of them to the check value are zeros in all four (the
// filler this layer writes), the CRCs are carried past those zeros at once.
__attribute__((target("sse4.2,pclmul"))) void FourCrcsByInstruction(const char* const* records,
                                                                    const int* words, uint32_t* crcs) {
    static_assert(kCheckAt % 8 == 0);
    static const ZeroWordFactors factors;
    constexpr int kWords = kCheckAt / 8;
    int reckoned = std::max(std::max(words[0], words[1]), std::max(words[2], words[3]));
    __m128i rest = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        int i = reckoned * 8;
        if ((kCheckAt - i) % 16 != 0) {
            rest = _mm_or_si128(rest, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(records[k] + i)));
            i += 8;
        }
        for (; i < kCheckAt; i += 16)
            rest = _mm_or_si128(rest, _mm_loadu_si128(reinterpret_cast<const __m128i*>(records[k] + i)));
    }
    if (!_mm_testz_si128(rest, rest) || !HasProductInstruction()) reckoned = kWords;
    const char *r0 = records[0], *r1 = records[1], *r2 = records[2], *r3 = records[3];
    uint64_t c0 = ~0u, c1 = ~0u, c2 = ~0u, c3 = ~0u;
    for (int i = 0; i < reckoned * 8; i += 8) {
        uint64_t v0, v1, v2, v3;
        std::memcpy(&v0, r0 + i, 8);
        std::memcpy(&v1, r1 + i, 8);
        std::memcpy(&v2, r2 + i, 8);
        std::memcpy(&v3, r3 + i, 8);
        c0 = __builtin_ia32_crc32di(c0, v0);
        c1 = __builtin_ia32_crc32di(c1, v1);
        c2 = __builtin_ia32_crc32di(c2, v2);
        c3 = __builtin_ia32_crc32di(c3, v3);
    }
    if (reckoned < kWords) {
        const uint32_t factor = factors.f[kWords - reckoned];
        c0 = PastZeros(c0, factor);
        c1 = PastZeros(c1, factor);
        c2 = PastZeros(c2, factor);
        c3 = PastZeros(c3, factor);
    }
    crcs[0] = ~static_cast<uint32_t>(c0);
    crcs[1] = ~static_cast<uint32_t>(c1);
    crcs[2] = ~static_cast<uint32_t>(c2);
    crcs[3] = ~static_cast<uint32_t>(c3);
}
#endif

// The check values of up to four records, each with the place of its first NUL.
void CheckValuesOf(const char* const* records, const long* nulAt, int n, uint64_t* values) {
    uint32_t crcs[4];
#if defined(__x86_64__)
    if (HasCrcInstruction()) {
        const char* four[4] = {records[0], records[0], records[0], records[0]};
        int words[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k) {
            four[k] = records[k];
            words[k] = static_cast<int>(std::min<long>(kCheckAt, nulAt[k] + 8) / 8);
        }
        FourCrcsByInstruction(four, words, crcs);
    } else
#endif
    {
        for (int k = 0; k < n; ++k) crcs[k] = Crc32c(records[k], kCheckAt);
    }
    for (int k = 0; k < n; ++k) values[k] = (kCheckForm << 32) | crcs[k];
}

void PutCheck(char* record) {
    const uint64_t v = CheckValueOf(record);
    record[kCheckAt] = static_cast<char>(kCheckMark);
    for (int i = 0; i < 5; ++i) record[kCheckAt + 1 + i] = static_cast<char>(0x80 | ((v >> (7 * i)) & 0x7F));
}

enum class Check { kNone, kHolds, kFails, kClaimed };

// The place of the record's first NUL after its newline byte; PageSize when it holds none.
long NulOf(const char* record) {
    const void* nul = std::memchr(record + 1, '\0', PageSize - 1);
    return nul ? static_cast<const char*>(nul) - record : PageSize;
}

// Whether the record claims a check value, which `stored` then holds (kClaimed), or fails to be one
// it claims (kFails). One byte changed anywhere cannot make a record that carries one look like one
// that does not: its text still ends before the check (or runs to the record's end), and either the
// mark or the five value bytes stay.
inline Check ClaimOf(const char* record, long nulAt, uint64_t& stored) {
    const auto* b = reinterpret_cast<const unsigned char*>(record);
    if (nulAt > kCheckAt - 1 && nulAt < PageSize) return Check::kNone;  // a text too long for one
    // The five value bytes, the high bit of each set.
    static_assert(kCheckAt + 6 == PageSize);
    const unsigned char* v = b + kCheckAt + 1;
    const bool high = (v[0] & v[1] & v[2] & v[3] & v[4] & 0x80) != 0;
    const bool mark = b[kCheckAt] == kCheckMark;
    if (!mark && !(b[kCheckAt - 1] == 0 && high)) return Check::kNone;
    if (!mark || !high) return Check::kFails;
    stored = static_cast<uint64_t>(v[0] & 0x7F) | static_cast<uint64_t>(v[1] & 0x7F) << 7 |
             static_cast<uint64_t>(v[2] & 0x7F) << 14 | static_cast<uint64_t>(v[3] & 0x7F) << 21 |
             static_cast<uint64_t>(v[4] & 0x7F) << 28;
    return Check::kClaimed;
}

// Whether the record claims a check value and whether it holds.
Check CheckOf(const char* record) {
    uint64_t stored = 0;
    const Check claim = ClaimOf(record, NulOf(record), stored);
    if (claim != Check::kClaimed) return claim;
    return stored == CheckValueOf(record) ? Check::kHolds : Check::kFails;
}

// The filler behind a text's NUL is zeros as this engine writes it, or old bytes of no meaning as
// earlier engines left them, but never a newline; digits and commas right behind the NUL are index
// pairs cut off by a NUL written into the record.
bool FormReads(const char* record, size_t size) {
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

// A stop at the Nth write of a repository or its journal, for the tests of what a stop leaves:
// VELMORA_TEST_KVO_STOP="N:how", off without it. "term", "kill" and "abort" stop before the write;
// "torn" writes half of it first; "power" also takes from the journal what was not yet durable,
// as a power cut would.
enum class Target { kFile, kJournal };

struct StopPlan {
    long at = 0;
    std::string how;
    long writes = 0;
    std::string journal;     // the journal of this run
    long long durable = -1;  // of it, what is durable; -1: not even its name
};

StopPlan& Plan() {
    static StopPlan plan = [] {
        StopPlan p;
        const char* v = std::getenv("VELMORA_TEST_KVO_STOP");
        if (!v) return p;
        char* end = nullptr;
        p.at = std::strtol(v, &end, 10);
        if (end && *end == ':') {
            p.how = end + 1;
        } else {
            p.at = 0;
        }
        return p;
    }();
    return plan;
}

void NoteJournal(const std::string& journal, long long durable) {
    StopPlan& plan = Plan();
    if (plan.at <= 0) return;
    plan.journal = journal;
    plan.durable = durable;
}

[[noreturn]] void StopAt(const StopPlan& plan, int fd, const char* data, size_t size, long long offset) {
    if (plan.how == "term") ::raise(SIGTERM);
    if (plan.how == "abort") std::abort();
    if (plan.how == "torn" || plan.how == "power") WriteFully(fd, data, size / 2, offset);
    if (plan.how == "power" && !plan.journal.empty()) {
        if (plan.durable < 0) {
            ::unlink(plan.journal.c_str());
        } else if (::truncate(plan.journal.c_str(), static_cast<off_t>(plan.durable)) != 0) {
            std::abort();
        }
    }
    ::raise(SIGKILL);
    ::_exit(137);
}

// Every write of a repository and its journal.
bool PutBytes(int fd, const char* data, size_t size, long long offset, Target) {
    StopPlan& plan = Plan();
    if (plan.at > 0 && ++plan.writes == plan.at) StopAt(plan, fd, data, size, offset);
    return WriteFully(fd, data, size, offset);
}

// The journal: batches one after another, each "KVOJRNL1", the repository's device and file number,
// its record count before and after the batch, the number of runs, then each run (its first record,
// its record count, its records' bytes), then the CRC-32C of all that. Numbers little-endian.
constexpr char kJournalMark[9] = "KVOJRNL1";
// Its end once the run's batches are all in it: the mark and its own place in the journal.
constexpr char kJournalDone[9] = "KVOJDONE";

void PutNumber(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t GetNumber(const std::string& in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// False at the file's end as at an error; errno then 0.
bool ReadFully(int fd, char* data, size_t size, long long offset) {
    while (size > 0) {
        ssize_t n = pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = 0;
            return false;
        }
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

// The length of the text of each of `count` records at `bytes` when the record reads
// (RecordIntact), else RecordBlock::kUnreadable: the check values of four records reckoned at once.
void MeasureRecords(const char* bytes, int count, uint8_t* lengths, uint8_t* sealed) {
    const char* claimed[4];
    long nuls[4];
    uint64_t stored[4];
    int at[4];
    int n = 0;
    auto settle = [&] {
        uint64_t values[4];
        CheckValuesOf(claimed, nuls, n, values);
        for (int k = 0; k < n; ++k) {
            if (values[k] == stored[k]) {
                sealed[at[k]] = 1;
            } else {
                lengths[at[k]] = RecordBlock::kUnreadable;
            }
        }
        n = 0;
    };
    for (int i = 0; i < count; ++i) {
        const char* record = bytes + static_cast<size_t>(i) * PageSize;
        const long nulAt = NulOf(record);
        // Where a check value holds, the record is as this layer wrote it: its text up to its NUL, no
        // line break in it; where it carries none, its form says that, and the same of its text.
        uint8_t& length = lengths[i];
        sealed[i] = 0;
        switch (ClaimOf(record, nulAt, stored[n])) {
            case Check::kNone:
                length = FormReads(record, PageSize) ? static_cast<uint8_t>(nulAt - 1)
                                                     : RecordBlock::kUnreadable;
                break;
            case Check::kClaimed:
                length = nulAt < kCheckAt ? static_cast<uint8_t>(nulAt - 1)
                                          : static_cast<uint8_t>(TextView(record, PageSize).size());
                claimed[n] = record;
                nuls[n] = nulAt;
                at[n] = i;
                if (++n == 4) settle();
                break;
            default:
                length = RecordBlock::kUnreadable;
                break;
        }
    }
    if (n) settle();
}

long long SizeOf(int fd) {
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

}  // namespace

std::string RecordBytes(const std::string& text) {
    CheckRecordText(text);
    // Zero filler: a shorter text written in place must not leave the old row (and its password)
    // readable after the NUL.
    std::string bytes(PageSize, '\0');
    bytes[0] = '\n';
    text.copy(&bytes[1], text.size());
    PutCheck(bytes.data());
    return bytes;
}

bool RecordIntact(const char* record) {
    const Check check = CheckOf(record);
    if (check != Check::kNone) return check == Check::kHolds;
    return FormReads(record, PageSize);
}

std::string TempOfRewrite(const std::string& path) { return path + ".reorganise"; }

std::string JournalOf(const std::string& path) { return path + ".journal"; }

RecordFile::~RecordFile() { Close(); }

Status RecordFile::Open(const std::string& path, std::chrono::milliseconds lockWait) {
    Close();
    // The file itself, so that a replacement lands where the file is and not over a link to it.
    char* real = ::realpath(path.c_str(), nullptr);
    path_ = real ? real : path;
    std::free(real);
    const auto until = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) return Status::Error(std::strerror(errno));
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                Status s = Status::Error(std::strerror(errno));
                Close();
                return s;
            }
            if (std::chrono::steady_clock::now() >= until) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", lockWait.count() / 1000.0);
                Close();
                return Status::Error(path + " is locked by another program (waited " + seconds + " s)");
            }
            ::usleep(10000);
        }
        // A run that replaced the file while this one waited has left this descriptor on the old one.
        struct stat held {}, named {};
        if (fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            break;
        ::close(fd_);
        fd_ = -1;
    }
    // A rewrite happens under the lock: one that is there now was left by a run that died, a whole
    // copy of the repository, its passwords with it.
    ::unlink(TempOfRewrite(path_).c_str());
    if (Status s = FinishJournal(); !s.ok()) {
        Close();
        return s;
    }
    Reload();
    return Status::Ok();
}

void RecordFile::Forget() {
    undo_.clear();
    deferred_.clear();
    onDisk_ = 0;
    blocks_.clear();
    written_.clear();
    appended_.clear();
    appendedOnDisk_ = 0;
    changed_.clear();
}

void RecordFile::Reload() {
    Forget();
    const long long size = SizeOf(fd_);
    if (size <= 0) return;
    // A last record cut short is no record: the next append writes over it.
    onDisk_ = static_cast<int>(size / PageSize);
    blocks_.resize(static_cast<size_t>((onDisk_ + kBlockRecords - 1) / kBlockRecords));
}

void RecordFile::Close() {
    // The batches this run took are written; one that fails leaves its journal to the next Open.
    if (journalFd_ >= 0 && !SettleJournal().ok()) {
        ::close(journalFd_);
        journalFd_ = -1;
    }
    Forget();
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
    unsynced_ = false;
    wrote_ = false;
}

void RecordFile::ReadBlock(size_t b, RecordBlock& block) const {
    const int first = static_cast<int>(b) * kBlockRecords;
    const size_t size = static_cast<size_t>(std::min(kBlockRecords, onDisk_ - first)) * PageSize;
    // Not zeroed first: the read fills it.
    if (!block.bytes) block.bytes.reset(new char[static_cast<size_t>(kBlockRecords) * PageSize]);
    block.records = 0;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd_, block.bytes.get() + got, size - got,
                                static_cast<off_t>(first) * PageSize + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EngineError(std::string("the repository cannot be read: ") + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    block.records = static_cast<int>(got / PageSize);
    recordsRead_ += block.records;
    block.lengths.resize(static_cast<size_t>(block.records));
    block.sealed.resize(static_cast<size_t>(block.records));
    MeasureRecords(block.bytes.get(), block.records, block.lengths.data(), block.sealed.data());
}

void RecordFile::CheckNotCutShort() const {
    const long long size = SizeOf(fd_);
    if (size >= static_cast<long long>(onDisk_ + appendedOnDisk_) * PageSize) return;
    const long long records = size < 0 ? 0 : size / PageSize;
    throw FileCutShort("the repository file is cut short: record " + std::to_string(records + 1) +
                       " is past its end (" + std::to_string(records) + " records)");
}

const char* RecordFile::BytesIn(const RecordBlock& block, int r) const {
    // Past the end of what the block could still be read of: another program shortened the file.
    if (r % kBlockRecords >= block.records) {
        const long long size = SizeOf(fd_);
        throw FileCutShort("the repository file is cut short: record " + std::to_string(r + 1) +
                           " is past its end (" + std::to_string(size < 0 ? 0 : size / PageSize) + " records)");
    }
    return block.bytes.get() + static_cast<size_t>(r % kBlockRecords) * PageSize;
}

std::optional<std::string_view> RecordFile::IntactIn(const RecordBlock& block, const char* bytes, int r,
                                                     bool* sealed) {
    const uint8_t length = block.lengths[static_cast<size_t>(r % kBlockRecords)];
    if (sealed) *sealed = block.sealed[static_cast<size_t>(r % kBlockRecords)] != 0;
    if (length == RecordBlock::kUnreadable) return std::nullopt;
    return std::string_view(bytes + 1, length);
}

const char* RecordFile::Bytes(int r) const {
    RecordBlock& block = blocks_[static_cast<size_t>(r / kBlockRecords)];
    if (!block.bytes) {
        try {
            ReadBlock(static_cast<size_t>(r / kBlockRecords), block);
        } catch (...) {
            block.bytes.reset();  // read again when next looked at
            throw;
        }
    }
    return BytesIn(block, r);
}

std::string_view RecordFile::Text(int r) const {
    if (r < 0 || r >= RecordCount())
        throw EngineError("record " + std::to_string(r + 1) + " is past the end of the file");
    if (r >= onDisk_) return appended_[static_cast<size_t>(r - onDisk_)];
    if (!written_.empty()) {
        const auto w = written_.find(r);
        if (w != written_.end()) return w->second;
    }
    const char* bytes = Bytes(r);
    // A record that reads was measured when its block was read.
    if (const auto intact = IntactIn(blocks_[static_cast<size_t>(r / kBlockRecords)], bytes, r))
        return *intact;
    return TextView(bytes, PageSize);
}

bool RecordFile::TextStartsWith(int r, std::string_view prefix) const {
    if (r >= 0 && r < onDisk_ && prefix.size() < static_cast<size_t>(PageSize) && !written_.count(r))
        return std::string_view(Bytes(r) + 1, prefix.size()) == prefix;
    return Text(r).substr(0, prefix.size()) == prefix;
}

std::vector<std::string> RecordFile::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(RecordCount()));
    for (int r = 0; r < RecordCount(); ++r) texts.emplace_back(Text(r));
    return texts;
}

std::optional<std::string_view> RecordFile::IntactText(int r, bool* sealed) const {
    if (sealed) *sealed = false;
    if (r < 0 || r >= RecordCount()) return std::nullopt;
    if (Ours(r)) return Text(r);
    const char* bytes = Bytes(r);
    return IntactIn(blocks_[static_cast<size_t>(r / kBlockRecords)], bytes, r, sealed);
}

bool RecordFile::Intact(int r) const {
    if (r < 0 || r >= RecordCount()) return false;
    if (Ours(r)) return true;
    const char* bytes = Bytes(r);
    return IntactIn(blocks_[static_cast<size_t>(r / kBlockRecords)], bytes, r).has_value();
}

std::optional<std::string_view> RecordPass::Read(int r, bool* sealed) {
    if (r < 0 || r >= file_.RecordCount() || file_.Ours(r)) return file_.IntactText(r, sealed);
    const long b = r / kBlockRecords;
    if (b != block_) {
        if (b < block_ || file_.blocks_[static_cast<size_t>(b)].bytes) return file_.IntactText(r, sealed);
        block_ = -1;  // until the buffer holds the block whole
        file_.ReadBlock(static_cast<size_t>(b), buffer_);
        block_ = b;
    }
    return RecordFile::IntactIn(buffer_, file_.BytesIn(buffer_, r), r, sealed);
}

std::string RecordFile::BytesOf(int r) const {
    if (!Ours(r)) return std::string(Bytes(r), PageSize);
    return RecordBytes(std::string(Text(r)));
}

void RecordFile::Write(int r, const std::string& text) {
    if (r < 0 || r >= RecordCount())
        throw EngineError("record " + std::to_string(r + 1) + " is past the end of the file");
    CheckRecordText(text);
    // What the batch's records held before it, for a batch that does not reach the file.
    if (r < onDisk_ + appendedOnDisk_ && !undo_.count(r)) {
        if (r >= onDisk_) {
            undo_[r] = appended_[static_cast<size_t>(r - onDisk_)];
        } else {
            const auto w = written_.find(r);
            undo_[r] = w == written_.end() ? std::nullopt : std::optional<std::string>(w->second);
        }
    }
    if (r >= onDisk_) {
        appended_[static_cast<size_t>(r - onDisk_)] = text;
        if (r - onDisk_ < appendedOnDisk_) changed_.push_back(r);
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

void RecordFile::UndoBatch() {
    for (const auto& [r, old] : undo_) {
        if (r >= onDisk_) {
            appended_[static_cast<size_t>(r - onDisk_)] = *old;
        } else if (old) {
            written_[r] = *old;
        } else {
            written_.erase(r);
        }
    }
    appended_.resize(static_cast<size_t>(appendedOnDisk_));
    undo_.clear();
    changed_.clear();
}

Status RecordFile::WriteChanges() {
    // A batch reaches the file whole or not at all, whatever stops the program: its new records are
    // written behind the file's end at once (a full disk refuses the batch here), where no index
    // pair names them yet; the whole batch goes into the journal; the records changed in place wait
    // in memory for the end of the run (Sync), when the journal is made durable first. A batch that
    // fails is taken back: its new records cut off, what it changed forgotten.
    const int committed = onDisk_ + appendedOnDisk_;
    if (changed_.empty() && committed == RecordCount()) {
        undo_.clear();
        return Status::Ok();
    }
    // Written at our places into a file another program shortened, the records would land in a hole.
    if (SizeOf(fd_) < static_cast<long long>(committed) * PageSize) {
        const long long size = SizeOf(fd_);
        UndoBatch();
        return Status::Error("the repository file is cut short: it holds " +
                             std::to_string(size / PageSize) + " of the " + std::to_string(committed) +
                             " records this run read");
    }
    std::sort(changed_.begin(), changed_.end());
    changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
    // The batch in runs of neighbouring records: the new records first, then those changed in place.
    std::vector<std::pair<int, std::string>> runs;
    const int count = RecordCount();
    for (int start = committed, r = start; r < count; ++r) {
        if (r == start) runs.emplace_back(start, std::string());
        runs.back().second += RecordBytes(appended_[static_cast<size_t>(r - onDisk_)]);
        if (runs.back().second.size() >= (1u << 20)) start = r + 1;
    }
    const size_t added = runs.size();
    for (size_t i = 0; i < changed_.size();) {
        size_t j = i;
        std::string bytes;
        while (j < changed_.size() && changed_[j] == changed_[i] + static_cast<int>(j - i))
            bytes += BytesOf(changed_[j++]);
        runs.emplace_back(changed_[i], std::move(bytes));
        i = j;
    }
    auto fail = [&](const std::string& reason) {
        while (::ftruncate(fd_, static_cast<off_t>(committed) * PageSize) != 0 && errno == EINTR) {
        }
        UndoBatch();
        return Status::Error(reason);
    };
    for (size_t i = 0; i < added; ++i) {
        const auto& [first, bytes] = runs[i];
        unsynced_ = wrote_ = true;
        if (!PutBytes(fd_, bytes.data(), bytes.size(), static_cast<long long>(first) * PageSize,
                      Target::kFile))
            return fail(std::string("write failed: ") + std::strerror(errno));
    }
    if (Status j = Journal(runs, committed, count); !j.ok()) return fail(j.message());
    deferred_.insert(deferred_.end(), changed_.begin(), changed_.end());
    appendedOnDisk_ = static_cast<int>(appended_.size());
    changed_.clear();
    undo_.clear();
    return Status::Ok();
}

Status RecordFile::Journal(const std::vector<std::pair<int, std::string>>& runs, int before, int after) {
    const std::string name = JournalOf(path_);
    if (journalFd_ < 0) {
        journalFd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (journalFd_ < 0)
            return Status::Error("the journal " + name + " cannot be written: " + std::strerror(errno));
        journalSize_ = 0;
        NoteJournal(name, -1);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0)
        return Status::Error(std::string("the repository cannot be read: ") + std::strerror(errno));
    std::string bytes(kJournalMark, 8);
    PutNumber(bytes, static_cast<uint64_t>(st.st_dev), 8);
    PutNumber(bytes, static_cast<uint64_t>(st.st_ino), 8);
    PutNumber(bytes, static_cast<uint64_t>(before), 4);
    PutNumber(bytes, static_cast<uint64_t>(after), 4);
    PutNumber(bytes, runs.size(), 4);
    uint32_t crc = ~0u;
    long long at = journalSize_;
    bool ok = true;
    // Written a megabyte at a time: a batch of many rows is large.
    auto put = [&](bool last) {
        crc = Crc32cState(crc, bytes.data(), bytes.size());
        if (last) PutNumber(bytes, ~crc, 4);
        if (ok && !bytes.empty())
            ok = PutBytes(journalFd_, bytes.data(), bytes.size(), at, Target::kJournal);
        at += static_cast<long long>(bytes.size());
        bytes.clear();
    };
    for (const auto& [first, records] : runs) {
        PutNumber(bytes, static_cast<uint64_t>(first), 4);
        PutNumber(bytes, records.size() / PageSize, 4);
        bytes += records;
        if (bytes.size() >= (1u << 20)) put(false);
    }
    put(true);
    if (!ok) {
        const int err = errno;
        while (::ftruncate(journalFd_, static_cast<off_t>(journalSize_)) != 0 && errno == EINTR) {
        }
        return Status::Error("the journal " + name + " cannot be written: " + std::strerror(err));
    }
    journalSize_ = at;
    return Status::Ok();
}

Status RecordFile::SettleJournal() {
    if (journalFd_ < 0) return Status::Ok();
    const std::string name = JournalOf(path_);
    // The run's batches are done: said so at the journal's end, made durable with its name, and only
    // then written in place, where a stop halfway leaves what Open finishes.
    std::string done(kJournalDone, 8);
    PutNumber(done, static_cast<uint64_t>(journalSize_), 8);
    if (!PutBytes(journalFd_, done.data(), done.size(), journalSize_, Target::kJournal))
        return Status::Error("the journal " + name + " cannot be written: " + std::strerror(errno));
    int synced;
    while ((synced = ::fdatasync(journalFd_)) != 0 && errno == EINTR) {
    }
    if (synced != 0)
        return Status::Error("the journal " + name + " cannot be written: " + std::strerror(errno));
    // A journal whose name a power cut may take is no journal.
    if (Status s = SyncFolderOf(name); !s.ok()) return s;
    NoteJournal(name, journalSize_ + static_cast<long long>(done.size()));
    std::sort(deferred_.begin(), deferred_.end());
    deferred_.erase(std::unique(deferred_.begin(), deferred_.end()), deferred_.end());
    for (size_t i = 0; i < deferred_.size();) {
        size_t j = i;
        std::string bytes;
        while (j < deferred_.size() && deferred_[j] == deferred_[i] + static_cast<int>(j - i))
            bytes += BytesOf(deferred_[j++]);
        if (!PutBytes(fd_, bytes.data(), bytes.size(), static_cast<long long>(deferred_[i]) * PageSize,
                      Target::kFile))
            return Status::Error(std::string("write failed: ") + std::strerror(errno));
        i = j;
    }
    deferred_.clear();
    while (::fsync(fd_) != 0) {
        if (errno != EINTR) return Status::Error(std::string("sync failed: ") + std::strerror(errno));
    }
    unsynced_ = false;
    // Kept by a power cut, the journal holds what the file holds: Open would write it again, alike.
    DropJournal();
    return Status::Ok();
}

void RecordFile::DropJournal() {
    if (journalFd_ < 0) return;
    ::close(journalFd_);
    journalFd_ = -1;
    journalSize_ = 0;
    ::unlink(JournalOf(path_).c_str());
}

Status RecordFile::FinishJournal() {
    const std::string name = JournalOf(path_);
    std::string bytes;
    {
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) return Status::Ok();
            return Status::Error("the journal " + name + " cannot be read: " + std::strerror(errno));
        }
        const long long size = SizeOf(fd);
        bytes.resize(static_cast<size_t>(std::max(0LL, size)));
        const bool read = ReadFully(fd, bytes.data(), bytes.size(), 0);
        const int err = errno;
        ::close(fd);
        if (!read) return Status::Error("the journal " + name + " cannot be read: " + std::strerror(err));
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) return Status::Error(std::strerror(errno));
    // The batches that read whole, in order, and behind them the mark that the run was done: without
    // it the run was stopped before it wrote anything in place, and its new records are named by no
    // index pair.
    struct Run {
        int first;
        size_t records, at;
    };
    std::vector<Run> runs;
    long long lowest = -1, highest = 0;
    bool done = false;
    for (size_t at = 0;;) {
        if (bytes.size() - at >= 16 && bytes.compare(at, 8, kJournalDone, 8) == 0) {
            done = GetNumber(bytes, at + 8, 8) == at && lowest >= 0;
            break;
        }
        const size_t head = 8 + 8 + 8 + 4 + 4 + 4;
        if (bytes.size() - at < head || bytes.compare(at, 8, kJournalMark, 8) != 0) break;
        // A journal of another file (the repository replaced since) is not this one's.
        if (GetNumber(bytes, at + 8, 8) != static_cast<uint64_t>(st.st_dev) ||
            GetNumber(bytes, at + 16, 8) != static_cast<uint64_t>(st.st_ino))
            break;
        const long long before = static_cast<long long>(GetNumber(bytes, at + 24, 4));
        const long long after = static_cast<long long>(GetNumber(bytes, at + 28, 4));
        const uint64_t count = GetNumber(bytes, at + 32, 4);
        std::vector<Run> these;
        size_t p = at + head;
        bool whole = true;
        for (uint64_t i = 0; i < count; ++i) {
            if (bytes.size() - p < 8) {
                whole = false;
                break;
            }
            const Run run{static_cast<int>(GetNumber(bytes, p, 4)),
                          static_cast<size_t>(GetNumber(bytes, p + 4, 4)), p + 8};
            if (run.records > (bytes.size() - run.at) / PageSize) {
                whole = false;
                break;
            }
            these.push_back(run);
            p = run.at + run.records * PageSize;
        }
        if (!whole || bytes.size() - p < 4 ||
            ~Crc32cState(~0u, bytes.data() + at, p - at) != static_cast<uint32_t>(GetNumber(bytes, p, 4)))
            break;
        if (lowest < 0) lowest = before;
        highest = after;
        runs.insert(runs.end(), these.begin(), these.end());
        at = p + 4;
    }
    // The file as the run left it: else it changed since (an engine that knows no journal wrote it),
    // and the batches are not written over it.
    const long long size = SizeOf(fd_);
    if (done && size >= lowest * PageSize && size <= highest * PageSize) {
        for (const Run& run : runs) {
            if (!PutBytes(fd_, bytes.data() + run.at, run.records * PageSize,
                          static_cast<long long>(run.first) * PageSize, Target::kFile))
                return Status::Error("the journal " + name +
                                     " cannot be finished: " + std::strerror(errno));
        }
        while (::fsync(fd_) != 0) {
            if (errno != EINTR)
                return Status::Error("the journal " + name +
                                     " cannot be finished: " + std::strerror(errno));
        }
    }
    ::unlink(name.c_str());
    return Status::Ok();
}

Status RecordFile::Flush() {
    if (fd_ < 0) return Status::Ok();
    return WriteChanges();
}

void RecordFile::DropPending() {
    if (fd_ >= 0) UndoBatch();
}

Status RecordFile::Sync() {
    if (fd_ < 0) return Status::Ok();
    if (Status s = Flush(); !s.ok()) return s;
    if (journalFd_ >= 0) return SettleJournal();
    while (unsynced_ && ::fsync(fd_) != 0) {
        if (errno != EINTR) return Status::Error(std::string("sync failed: ") + std::strerror(errno));
    }
    unsynced_ = false;
    return Status::Ok();
}

Status RecordFile::Rewrite(const std::unordered_map<int, std::string>& records) {
    return Rewrite({}, 0, records);
}

Status RecordFile::Rewrite(const std::vector<std::string>& head, int from,
                           const std::unordered_map<int, std::string>& records) {
    if (from < 0 || from > RecordCount()) return Status::Error("no record " + std::to_string(from + 1));
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return Status::Error(std::strerror(errno));
    const std::string temp = TempOfRewrite(path_);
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
    // Written a piece at a time: the file may be far larger than what a run should hold in memory.
    std::string bytes;
    long long offset = 0;
    auto put = [&] {
        const bool ok = PutBytes(fd, bytes.data(), bytes.size(), offset, Target::kFile);
        offset += static_cast<long long>(bytes.size());
        bytes.clear();
        return ok;
    };
    try {
        for (const std::string& text : head) bytes += RecordBytes(text);
        for (int r = from; r < RecordCount(); ++r) {
            const auto given = records.find(r);
            bytes += given == records.end() ? BytesOf(r) : RecordBytes(given->second);
            if (bytes.size() >= (1u << 20) && !put()) return fail("Unable to write");
        }
    } catch (const EngineError& e) {
        ::close(fd);
        ::unlink(temp.c_str());
        return Status::Error(e.what());
    }
    if (!put()) return fail("Unable to write");
    if (::fsync(fd) != 0) return fail("Unable to sync");
    if (::rename(temp.c_str(), path_.c_str()) != 0) return fail("Unable to rename");
    // The new file is the repository now, whether or not its name has reached the disk yet; the
    // journal of the old one goes, its batches in the new file (and by its number it is not this one's).
    ::close(fd_);
    fd_ = fd;
    DropJournal();
    unsynced_ = false;
    wrote_ = true;
    Reload();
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
