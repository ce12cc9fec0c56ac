// What a crash right after a write can take: the writers' calls of fsync and rename are recorded
// here (this test program's own definitions take the place of the C library's), so a test sees
// whether the new name was flushed with its folder after the rename.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "tests/support/tempdir.h"

namespace {

std::mutex journalMutex;
std::vector<std::string>* journal = nullptr;

void Record(const std::string& event) {
    std::lock_guard<std::mutex> lock(journalMutex);
    if (journal) journal->push_back(event);
}

std::string PathOfDescriptor(int fd) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
}

}  // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    Record("fsync " + PathOfDescriptor(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
    Record("rename " + std::filesystem::weakly_canonical(to).string());
    return real(from, to);
}

namespace {

struct Journal {
    std::vector<std::string> events;
    Journal() {
        std::lock_guard<std::mutex> lock(journalMutex);
        journal = &events;
    }
    ~Journal() {
        std::lock_guard<std::mutex> lock(journalMutex);
        journal = nullptr;
    }
};

// Every writer that puts a new file in place by a rename flushes the folder after it: otherwise a
// crash after an answered write can bring back the old file, or no file at all.
TEST(DurableWrites, TheFolderIsFlushedAfterEveryRenameIntoPlace) {
    TempDir tmp("velmora-durable-");
    const std::string dir = std::filesystem::canonical(tmp.path()).string();
    const std::string target = dir + "/answer.out";
    struct Case {
        const char* name;
        bool existing;  // the target is there before the write
        std::function<Status()> write;
    } cases[] = {
        {"atomic write", false, [&] { return WriteFileAtomic(target, "Rows Affected: 1\r\n"); }},
        {"atomic write over a file", true,
         [&] { return WriteTextLines(target, {"a", "b"}, kSecretFileMode); }},
        {"user's file, new", false, [&] { return WriteUserFile(target, "x"); }},
        {"user's file replaced", true, [&] { return WriteUserFile(target, "y"); }},
        {"shared file", true,
         [&] {
             return UpdateSharedFile(target, [](std::string& bytes, bool& write) {
                 bytes += "more\n";
                 write = true;
                 return Status::Ok();
             });
         }},
        {"download put in place", true,
         [&] {
             std::ofstream(dir + "/.part", std::ios::binary) << "fetched";
             return MoveFileIntoPlace(dir + "/.part", target);
         }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(target);
        if (c.existing) std::ofstream(target, std::ios::binary) << "old";
        Journal j;
        ASSERT_TRUE(c.write().ok()) << c.name;
        size_t renamed = j.events.size();
        for (size_t i = 0; i < j.events.size(); ++i)
            if (j.events[i] == "rename " + target) renamed = i;
        ASSERT_LT(renamed, j.events.size()) << c.name << ": no rename into place";
        const std::vector<std::string> after(j.events.begin() + static_cast<std::ptrdiff_t>(renamed),
                                             j.events.end());
        EXPECT_NE(std::find(after.begin(), after.end(), "fsync " + dir), after.end())
            << c.name << ": the folder is not flushed after the rename";
        // The bytes themselves were on the disk before the name pointed at them.
        bool dataFlushed = false;
        for (size_t i = 0; i < renamed; ++i)
            dataFlushed = dataFlushed || (j.events[i].rfind("fsync " + dir + "/", 0) == 0);
        EXPECT_TRUE(dataFlushed) << c.name;
    }
}

// A download moved into place takes the target's mode; one that cannot be moved leaves the target
// as it was and no part file behind.
TEST(DurableWrites, ADownloadMovedIntoPlace) {
    TempDir tmp("velmora-durable-");
    const std::string dir = tmp.path();
    std::ofstream(dir + "/kept", std::ios::binary) << "old";
    ASSERT_EQ(::chmod((dir + "/kept").c_str(), 0640), 0);
    std::ofstream(dir + "/.part", std::ios::binary) << "new";
    ASSERT_TRUE(MoveFileIntoPlace(dir + "/.part", dir + "/kept").ok());
    std::ifstream in(dir + "/kept", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "new");
    EXPECT_EQ(std::filesystem::status(dir + "/kept").permissions(),
              static_cast<std::filesystem::perms>(0640));
    EXPECT_FALSE(std::filesystem::exists(dir + "/.part"));

    std::filesystem::create_directory(dir + "/folder");
    std::ofstream(dir + "/.part", std::ios::binary) << "new";
    const Status refused = MoveFileIntoPlace(dir + "/.part", dir + "/folder");
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find(dir + "/folder"), std::string::npos) << refused.message();
    EXPECT_FALSE(std::filesystem::exists(dir + "/.part"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder"));
}

}  // namespace
