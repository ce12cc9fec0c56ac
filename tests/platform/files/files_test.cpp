#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

const char* const kTempPrefix = "velmora-files-";

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(FilesTest, SplitTextLinesAcceptsEveryLineEnd) {
    struct Case {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\n\r\n", {"a", ""}},
        {"a\r\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.text;
}

TEST(FilesTest, TextFilesRoundTripWithCrLf) {
    TempDir dir{kTempPrefix};
    ASSERT_TRUE(WriteTextLines(dir / "a.txt", {"one", "", "three"}).ok());
    EXPECT_EQ(Slurp(dir / "a.txt"), "one\r\n\r\nthree\r\n");
    Lines lines;
    ASSERT_TRUE(ReadTextLines(dir / "a.txt", lines).ok());
    EXPECT_EQ(lines, (Lines{"one", "", "three"}));

    ASSERT_TRUE(WriteTextCrLf(dir / "b.txt", "x\ny\r\nz\rw").ok());
    EXPECT_EQ(Slurp(dir / "b.txt"), "x\r\ny\r\nz\r\nw");
    ASSERT_TRUE(WriteTextCrLf(dir / "c.txt", "x\n").ok());
    EXPECT_EQ(Slurp(dir / "c.txt"), "x\r\n");

    Put(dir / "mixed.txt", "unix\nmac\rdos\r\n");
    ASSERT_TRUE(ReadTextLines(dir / "mixed.txt", lines).ok());
    EXPECT_EQ(lines, (Lines{"unix", "mac", "dos"}));

    Status st = ReadTextLines(dir / "missing.txt", lines);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.message(), (dir / "missing.txt") + ": No such file or directory");
    EXPECT_TRUE(lines.empty());
}

TEST(FilesTest, AtomicWriteReplacesWholeFileWithTheGivenMode) {
    TempDir dir{kTempPrefix};
    Put(dir / "pw.dat", "old contents that are longer");
    ASSERT_TRUE(WriteFileAtomic(dir / "pw.dat", "new", kSecretFileMode).ok());
    EXPECT_EQ(Slurp(dir / "pw.dat"), "new");
    EXPECT_EQ(ModeOf(dir / "pw.dat"), 0600u);
    ASSERT_TRUE(WriteFileAtomic(dir / "plain.txt", "p").ok());
    EXPECT_EQ(ModeOf(dir / "plain.txt"), 0644u);
    // No temporary is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    Status st = WriteFileAtomic(dir / "nodir/x.txt", "x");
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.message(), "Unable to write " + (dir / "nodir/x.txt") + ": No such file or directory");
}

TEST(FilesTest, ReadersNeverSeeHalfAFile) {
    TempDir dir{kTempPrefix};
    const std::string a(200000, 'a');
    const std::string b(100000, 'b');
    ASSERT_TRUE(WriteFileAtomic(dir / "h.txt", a).ok());
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) WriteFileAtomic(dir / "h.txt", i % 2 ? a : b);
        stop = true;
    });
    int torn = 0;
    while (!stop) {
        std::string text;
        if (ReadFileText(dir / "h.txt", text).ok() && text != a && text != b) ++torn;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
}

TEST(FilesTest, DeleteFilesByPatternInOneDirectory) {
    TempDir dir{kTempPrefix};
    for (const char* name : {"kvo1.out", "kvo2.out", "kvo1.sql", "KVO3.OUT", ".hidden.out"})
        Put(dir / name, "x");
    fs::create_directory(dir / "sub.out");
    fs::create_directory(dir / "sub");
    Put(dir / "sub/kvo9.out", "x");
    Put(dir / "target.txt", "keep");
    fs::create_symlink(dir / "target.txt", dir / "link.out");

    Lines deleted;
    ASSERT_TRUE(DeleteFiles(dir / "*.out", deleted).ok());
    EXPECT_EQ(deleted, (Lines{"kvo1.out", "kvo2.out", "link.out"}));
    EXPECT_TRUE(FileExists(dir / "KVO3.OUT"));
    EXPECT_TRUE(FileExists(dir / ".hidden.out"));
    EXPECT_TRUE(FileExists(dir / "sub/kvo9.out"));
    EXPECT_TRUE(DirectoryExists(dir / "sub.out"));
    EXPECT_EQ(Slurp(dir / "target.txt"), "keep");

    ASSERT_TRUE(DeleteFiles(dir / "kvo?.sql", deleted).ok());
    EXPECT_EQ(deleted, (Lines{"kvo1.sql"}));
    ASSERT_TRUE(DeleteFiles(dir / "nodir/*.out", deleted).ok());
    EXPECT_TRUE(deleted.empty());

    // A bare pattern works in the current directory.
    auto old = fs::current_path();
    fs::current_path(dir.path());
    ASSERT_TRUE(DeleteFiles("*.OUT", deleted).ok());
    fs::current_path(old);
    EXPECT_EQ(deleted, (Lines{"KVO3.OUT"}));

    EXPECT_TRUE(DeleteFileIfExists(dir / "target.txt").ok());
    EXPECT_TRUE(DeleteFileIfExists(dir / "target.txt").ok());
    EXPECT_FALSE(FileExists(dir / "target.txt"));
}

TEST(FilesTest, LastWriteDate) {
    TempDir dir{kTempPrefix};
    Put(dir / "d.txt", "x");
    auto when = std::chrono::system_clock::from_time_t(1700000000) + std::chrono::milliseconds(250);
    auto ftime = fs::file_time_type::clock::from_sys(when);
    fs::last_write_time(dir / "d.txt", ftime);
    std::chrono::system_clock::time_point got;
    ASSERT_TRUE(FileLastWrite(dir / "d.txt", got).ok());
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(got.time_since_epoch()).count(),
              1700000000250LL);
    EXPECT_FALSE(FileLastWrite(dir / "missing", got).ok());
}

TEST(FilesTest, PrivateDirectoriesAndTheInstallDirectoryCheck) {
    TempDir dir{kTempPrefix};
    std::string install = dir / "home/velmora";
    ASSERT_TRUE(MakePrivateDirectory(install).ok());
    EXPECT_EQ(ModeOf(install), 0700u);
    EXPECT_TRUE(IsPrivateDirectory(install));
    EXPECT_FALSE(OthersCanWrite(install));
    EXPECT_TRUE(CheckInstallDirectory(install).ok());

    struct Case {
        mode_t mode;
        bool othersWrite;
        bool isPrivate;
    } cases[] = {
        {0700, false, true}, {0755, false, false}, {0770, true, false},
        {0702, true, false}, {01777, true, false},
    };
    for (const auto& c : cases) {
        ::chmod(install.c_str(), c.mode);
        EXPECT_EQ(OthersCanWrite(install), c.othersWrite) << std::oct << c.mode;
        EXPECT_EQ(IsPrivateDirectory(install), c.isPrivate) << std::oct << c.mode;
        EXPECT_EQ(CheckInstallDirectory(install).ok(), !c.othersWrite) << std::oct << c.mode;
    }
    ::chmod(install.c_str(), 0777);
    EXPECT_EQ(CheckInstallDirectory(install).message(),
              "The install directory " + install +
                  " can be changed by other users; make it yours alone (chmod 700) and start again");
    // Making it private again mends it.
    ASSERT_TRUE(MakePrivateDirectory(install).ok());
    EXPECT_TRUE(CheckInstallDirectory(install).ok());
    EXPECT_EQ(CheckInstallDirectory(dir / "none").message(),
              "The install directory " + (dir / "none") + " does not exist");
}
