#include "platform/files/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/files/filelock.h"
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

// The umask a test sets for the files it creates, restored after it.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

size_t EntriesIn(const std::string& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

constexpr uid_t kOtherUid = 4321;  // an "oracle" that owns shared files
constexpr gid_t kOtherGid = 4321;
constexpr uid_t kUserUid = 4322;  // the user, member of that group

// Runs fn as the unprivileged user in a child when the tests run as root, who may write anywhere;
// as is otherwise. True when fn returned true.
bool AsUser(const std::function<bool()>& fn, bool inGroup = true) {
    if (::geteuid() != 0) return fn();
    pid_t pid = ::fork();
    if (pid == 0) {
        gid_t groups[] = {kOtherGid};
        if (::setgroups(inGroup ? 1 : 0, groups) != 0 || ::setgid(kUserUid) != 0 || ::setuid(kUserUid) != 0)
            ::_exit(2);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(FilesTest, SafeFileComponent) {
    struct {
        std::string name, component;
    } cases[] = {{"orders", "orders"},
                 {"a/b", "a_b"},
                 {"..", ""},
                 {".", ""},
                 {"", ""},
                 {"../etc", ".._etc"},
                 {std::string("x\0y", 3), "x_y"}};
    for (const auto& c : cases) EXPECT_EQ(SafeFileComponent(c.name), c.component) << c.name;
}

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
    ScopedUmask mask(022);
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

TEST(FilesTest, ScratchWriteReplacesItsOwnFileAndNeverWhatALinkNames) {
    TempDir dir{kTempPrefix};
    Put(dir / "row1.bmp", "an older, longer picture");
    ASSERT_TRUE(WriteScratchFile(dir / "row1.bmp", std::string("\0\xff", 2)).ok());
    EXPECT_EQ(Slurp(dir / "row1.bmp"), std::string("\0\xff", 2));
    EXPECT_EQ(ModeOf(dir / "row1.bmp"), 0600u);
    {
        ScopedUmask mask(027);
        ASSERT_TRUE(WriteScratchFile(dir / "plain.out8", "x", kPlainFileMode).ok());
        EXPECT_EQ(ModeOf(dir / "plain.out8"), 0640u);
    }
    Put(dir / "kept.txt", "kept");
    fs::create_symlink(dir / "kept.txt", dir / "row2.bmp");
    EXPECT_FALSE(WriteScratchFile(dir / "row2.bmp", "x").ok());
    EXPECT_EQ(Slurp(dir / "kept.txt"), "kept");
}

// A new file takes 0666 less the umask, a replaced one keeps its mode; a secret is always 0600.
TEST(FilesTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    struct Case {
        mode_t umask;
        mode_t oldMode;  // 0: no file yet
        mode_t requested;
        mode_t expected;
    };
    const Case cases[] = {
        {022, 0, kPlainFileMode, 0644},     {077, 0, kPlainFileMode, 0600},
        {027, 0, kPlainFileMode, 0640},     {077, 0644, kPlainFileMode, 0644},
        {022, 0600, kPlainFileMode, 0600},  {022, 0, kSecretFileMode, 0600},
        {000, 0644, kSecretFileMode, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " old " << c.oldMode);
        ScopedUmask mask(c.umask);
        TempDir dir{kTempPrefix};
        if (c.oldMode != 0) {
            Put(dir / "f.txt", "old");
            ::chmod((dir / "f.txt").c_str(), c.oldMode);
        }
        ASSERT_TRUE(WriteFileAtomic(dir / "f.txt", "new", c.requested).ok());
        EXPECT_EQ(ModeOf(dir / "f.txt"), c.expected);
        EXPECT_EQ(CurrentUmask(), c.umask);
        ASSERT_TRUE(WriteUserFile(dir / "u.txt", "new").ok());
        EXPECT_EQ(ModeOf(dir / "u.txt"), 0666u & ~c.umask);
    }
}

// A program made private (umask 077) keeps the umask it was started with for the files the user
// names: a new user file, or a download put in place, takes it; its own files stay private, a secret
// 0600, an existing file keeps its mode.
TEST(FilesTest, UserFilesTakeTheUmaskTheProgramStartedWith) {
    for (const mode_t started : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(testing::Message() << std::oct << "started with umask " << started);
        ScopedUmask mask(started);
        UsePrivateUmask();
        struct Forget {
            ~Forget() { ForgetStartingUmask(); }
        } forget;
        EXPECT_EQ(CurrentUmask(), 077u);
        EXPECT_EQ(StartingUmask(), started);
        TempDir dir{kTempPrefix};
        ASSERT_TRUE(WriteUserFile(dir / "result.csv", "new").ok());
        EXPECT_EQ(ModeOf(dir / "result.csv"), 0666u & ~started);
        ASSERT_TRUE(WriteUserFile(dir / "secret.txt", "new", kSecretFileMode).ok());
        EXPECT_EQ(ModeOf(dir / "secret.txt"), 0600u);
        Put(dir / "kept.txt", "old");
        ::chmod((dir / "kept.txt").c_str(), 0640);
        ASSERT_TRUE(WriteUserFile(dir / "kept.txt", "new").ok());
        EXPECT_EQ(ModeOf(dir / "kept.txt"), 0640u);
        Put(dir / "download.part", "bytes");
        ASSERT_TRUE(MoveFileIntoPlace(dir / "download.part", dir / "download.txt").ok());
        EXPECT_EQ(ModeOf(dir / "download.txt"), 0666u & ~started);
        ASSERT_TRUE(WriteFileAtomic(dir / "work9.sql", "own").ok());
        EXPECT_EQ(ModeOf(dir / "work9.sql"), 0600u);
    }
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

// An append starts on a line of its own after a last line without its break (CR LF or LF as the bytes
// have it; the LF alone after a CR), and one the disk has no room for is taken back whole.
TEST(FilesTest, AnAppendStartsOnALineOfItsOwnAndAFailedOneLeavesTheFileAsItWas) {
    TempDir dir("append");
    const std::string path = dir / "log";
    struct Case {
        std::string before, added, after;
    } cases[] = {
        {"", "a\r\n", "a\r\n"},
        {"a\r\n", "b\r\n", "a\r\nb\r\n"},
        {"a\r\nhalf", "b\r\n", "a\r\nhalf\r\nb\r\n"},
        {"a\r\nhalf\r", "b\r\n", "a\r\nhalf\r\nb\r\n"},
        {"a\nhalf", "b\n", "a\nhalf\nb\n"},
        {"half", "", "half"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before + "|" + c.added);
        std::filesystem::remove(path);
        if (!c.before.empty()) ASSERT_TRUE(WriteFileAtomic(path, c.before, 0600).ok());
        ASSERT_TRUE(AppendToFile(path, c.added).ok());
        std::string bytes;
        ASSERT_TRUE(ReadFileText(path, bytes).ok());
        EXPECT_EQ(bytes, c.after);
    }
    // A file size limit stands for a full disk: the write stops halfway and is taken back.
    const std::string before = "a\r\nhalf";
    ASSERT_TRUE(WriteFileAtomic(path, before, 0600).ok());
    const pid_t pid = fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            1024, 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        _exit(AppendToFile(path, std::string(4000, 'x') + "\r\n").ok() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed append was reported";
    std::string bytes;
    ASSERT_TRUE(ReadFileText(path, bytes).ok());
    EXPECT_EQ(bytes, before);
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

TEST(FilesTest, ProgramsAndInstallDirectoriesOthersCouldSwapAreFound) {
    TempDir dir{kTempPrefix};
    auto folder = [&](const std::string& name, mode_t mode) {
        fs::create_directories(dir / name);
        ::chmod((dir / name).c_str(), mode);
    };
    auto program = [&](const std::string& name, mode_t mode) {
        Put(dir / name, "#!/bin/sh\n");
        ::chmod((dir / name).c_str(), mode);
    };
    folder("safe", 0755);
    folder("safe/bin", 0755);
    program("safe/bin/prog", 0755);
    program("safe/bin/writable", 0777);
    folder("open", 0777);
    program("open/prog", 0755);
    folder("group", 0775);
    program("group/prog", 0755);
    folder("sticky", 01777);
    program("sticky/mine", 0700);
    folder("sticky/inst", 0700);
    folder("open/inst", 0700);
    fs::create_symlink(dir / "open/prog", dir / "safe/bin/toopen");
    fs::create_symlink(dir / "safe/bin/prog", dir / "open/tosafe");
    struct Case {
        std::string path;
        std::string place;  // empty: none
    } cases[] = {
        {"safe/bin/prog", ""},       {"sticky/mine", ""},
        {"no such program", ""},     {"safe/bin/writable", "safe/bin/writable"},
        {"open/prog", "open"},       {"group/prog", "group"},
        {"safe/bin/toopen", "open"},  // what the link names lies in an open folder
        {"open/tosafe", "open"},      // the link itself could be replaced
    };
    for (const Case& c : cases) {
        const std::optional<UnsafePlace> place = FindUnsafePlace(dir / c.path);
        EXPECT_EQ(place ? place->path : "", c.place.empty() ? "" : dir / c.place) << c.path;
        if (place) EXPECT_FALSE(place->anotherOwner) << c.path;
    }
    EXPECT_EQ(CheckProgramPath(dir / "open/prog").message(), "The program " + (dir / "open/prog") +
                                                                 " is not run: " + (dir / "open") +
                                                                 " can be changed by other users");
    EXPECT_TRUE(CheckProgramPath(dir / "safe/bin/prog").ok());
    // The install directory: private itself, but in a folder others can write, it could be swapped.
    EXPECT_EQ(CheckInstallDirectory(dir / "open/inst").message(),
              "The install directory " + (dir / "open/inst") + " lies where " + (dir / "open") +
                  " can be changed by other users; move it into a folder of your own and start again");
    EXPECT_TRUE(CheckInstallDirectory(dir / "sticky/inst").ok());
    if (::geteuid() == 0) {
        // A folder of another user: only root could tell it apart from ours by its mode.
        folder("theirs", 0755);
        program("theirs/prog", 0755);
        ASSERT_EQ(::chown((dir / "theirs").c_str(), kOtherUid, kOtherGid), 0);
        const std::optional<UnsafePlace> place = FindUnsafePlace(dir / "theirs/prog");
        ASSERT_TRUE(place.has_value());
        EXPECT_EQ(place->path, dir / "theirs");
        EXPECT_TRUE(place->anotherOwner);
    }
}

// A file shared through an access list keeps it, and its user attributes, across a save.
TEST(FilesTest, UserFilesKeepTheirAccessListAndAttributes) {
    TempDir dir{kTempPrefix};
    const std::string file = dir / "shared.sql";
    Put(file, "old");
    ::chmod(file.c_str(), 0600);
    // owner rw, user 4242 rw, owning group none, mask rw, others none: the raw form of the list.
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    const Entry entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, 4242}, {0x04, 0, 0xFFFFFFFF},
                             {0x10, 6, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
    std::string acl("\x02\0\0\0", 4);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(file.c_str(), "user.origin", "shared", 6, 0) != 0)
        GTEST_SKIP() << "no access lists or user attributes here: " << std::strerror(errno);
    const mode_t mode = ModeOf(file);
    ASSERT_TRUE(WriteUserFile(file, "new text").ok());
    EXPECT_EQ(Slurp(file), "new text");
    EXPECT_EQ(ModeOf(file), mode);
    std::string back(acl.size() + 64, '\0');
    const ssize_t n = ::getxattr(file.c_str(), "system.posix_acl_access", back.data(), back.size());
    ASSERT_GT(n, 0);
    back.resize(static_cast<size_t>(n));
    EXPECT_EQ(back, acl);
    char origin[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.origin", origin, sizeof origin), 6);
    EXPECT_STREQ(origin, "shared");
}

TEST(FilesTest, UserFilesAreWrittenThroughSymlinks) {
    ScopedUmask mask(022);
    TempDir dir{kTempPrefix};
    fs::create_directories(dir / "shared/network/admin");
    fs::create_directories(dir / "home");
    Put(dir / "shared/network/admin/tnsnames.ora", "ORA1 =\r\n");
    ::chmod((dir / "shared/network/admin/tnsnames.ora").c_str(), 0664);
    // An absolute link, and a relative link to that link.
    fs::create_symlink(dir / "shared/network/admin/tnsnames.ora", dir / "home/tns.link");
    fs::create_symlink("tns.link", dir / "home/tnsnames.ora");

    ASSERT_TRUE(WriteUserFile(dir / "home/tnsnames.ora", "ORA1 =\r\nORA2 =\r\n").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "home/tnsnames.ora"));
    EXPECT_TRUE(fs::is_symlink(dir / "home/tns.link"));
    EXPECT_EQ(Slurp(dir / "shared/network/admin/tnsnames.ora"), "ORA1 =\r\nORA2 =\r\n");
    EXPECT_EQ(ModeOf(dir / "shared/network/admin/tnsnames.ora"), 0664u);
    EXPECT_EQ(EntriesIn(dir / "shared/network/admin"), 1u);
    EXPECT_EQ(EntriesIn(dir / "home"), 2u);

    // A link to a file not there yet creates the file it names, under the umask (022 here).
    fs::create_symlink("../shared/sql.ini", dir / "home/sql.ini");
    ASSERT_TRUE(WriteUserFile(dir / "home/sql.ini", "[SYB1]\r\n").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "home/sql.ini"));
    EXPECT_EQ(Slurp(dir / "shared/sql.ini"), "[SYB1]\r\n");
    EXPECT_EQ(ModeOf(dir / "shared/sql.ini"), 0644u);

    // A loop of links is an error, not a hang.
    fs::create_symlink("loop2", dir / "home/loop1");
    fs::create_symlink("loop1", dir / "home/loop2");
    EXPECT_FALSE(WriteUserFile(dir / "home/loop1", "x").ok());
}

TEST(FilesTest, UserFilesKeepModeOwnerAndHardLinks) {
    TempDir dir{kTempPrefix};
    Put(dir / "group.ora", "old text, longer than the new");
    ::chmod((dir / "group.ora").c_str(), 0664);
    ASSERT_TRUE(WriteUserFile(dir / "group.ora", "new").ok());
    EXPECT_EQ(Slurp(dir / "group.ora"), "new");
    EXPECT_EQ(ModeOf(dir / "group.ora"), 0664u);

    // A second name sees the change.
    fs::create_hard_link(dir / "group.ora", dir / "second.ora");
    ASSERT_TRUE(WriteUserFile(dir / "group.ora", "both names").ok());
    EXPECT_EQ(Slurp(dir / "second.ora"), "both names");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);

    if (::geteuid() != 0) GTEST_SKIP() << "files of another owner need root to set up";
    // A group-writable file of another user, in a folder of theirs the group may write: another
    // user's file in a folder others can write is never written, by the user nor by root.
    ::chmod(dir.path().c_str(), 0775);
    ::chown(dir.path().c_str(), kOtherUid, kOtherGid);
    Put(dir / "oracle.ora", "ORA1 =\n");
    ::chown((dir / "oracle.ora").c_str(), kOtherUid, kOtherGid);
    ::chmod((dir / "oracle.ora").c_str(), 0664);
    const std::string path = dir / "oracle.ora";
    EXPECT_TRUE(AsUser([&] { return !WriteUserFile(path, "ORA1 =\nORA2 =\n").ok(); }));
    EXPECT_FALSE(WriteUserFile(path, "ORA3 =\n").ok());
    EXPECT_EQ(Slurp(path), "ORA1 =\n");
    // The owner itself writes it, keeping owner and mode.
    ::chown(dir.path().c_str(), kUserUid, kOtherGid);
    ::chown(path.c_str(), kUserUid, kOtherGid);
    EXPECT_TRUE(AsUser([&] { return WriteUserFile(path, "ORA1 =\nORA2 =\n").ok(); }));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUserUid);
    EXPECT_EQ(st.st_gid, kOtherGid);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(Slurp(path), "ORA1 =\nORA2 =\n");
    EXPECT_EQ(EntriesIn(dir.path()), 3u);
}

TEST(FilesTest, InASharedFolderOnlyTheUsersOwnLinksAndFilesAreWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's entries need root to set up";
    for (const mode_t folderMode : {01777, 0777}) {
        TempDir dir{kTempPrefix};
        ::chmod(dir.path().c_str(), 0755);
        fs::create_directories(dir / "shared");
        fs::create_directories(dir / "theirs");
        ::chmod((dir / "shared").c_str(), folderMode);
        ::chown((dir / "theirs").c_str(), kOtherUid, kOtherGid);
        // Another user's file, a 0666 file of theirs in the shared folder, and links of theirs there
        // to each; a link of the user's own to a file of the user's own.
        Put(dir / "theirs/secret", "theirs\n");
        ::chown((dir / "theirs/secret").c_str(), kOtherUid, kOtherGid);
        ::chmod((dir / "theirs/secret").c_str(), 0666);
        Put(dir / "shared/report.htm", "planted\n");
        ::chown((dir / "shared/report.htm").c_str(), kOtherUid, kOtherGid);
        ::chmod((dir / "shared/report.htm").c_str(), 0666);
        fs::create_symlink(dir / "theirs/secret", dir / "shared/out.dlm");
        ::lchown((dir / "shared/out.dlm").c_str(), kOtherUid, kOtherGid);
        fs::create_directories(dir / "mine");
        ::chown((dir / "mine").c_str(), kUserUid, kUserUid);
        Put(dir / "mine/own.txt", "own\n");
        ::chown((dir / "mine/own.txt").c_str(), kUserUid, kUserUid);
        fs::create_symlink(dir / "mine/own.txt", dir / "shared/own.lnk");
        ::lchown((dir / "shared/own.lnk").c_str(), kUserUid, kUserUid);
        const std::string name = std::to_string(folderMode);
        for (const char* refused : {"shared/out.dlm", "shared/report.htm"}) {
            const std::string path = dir / refused;
            EXPECT_TRUE(AsUser([&] { return !WriteUserFile(path, "data\n").ok(); }, false))
                << refused << " " << name;
        }
        EXPECT_EQ(Slurp(dir / "theirs/secret"), "theirs\n") << name;
        EXPECT_EQ(Slurp(dir / "shared/report.htm"), "planted\n") << name;
        EXPECT_TRUE(fs::is_symlink(dir / "shared/out.dlm")) << name;
        const std::string own = dir / "shared/own.lnk";
        EXPECT_TRUE(AsUser([&] { return WriteUserFile(own, "mine\n").ok(); }, false)) << name;
        EXPECT_EQ(Slurp(dir / "mine/own.txt"), "mine\n") << name;
        // A new file is the user's, with the user's mode.
        const std::string fresh = dir / "shared/new.htm";
        EXPECT_TRUE(AsUser([&] { return WriteUserFile(fresh, "new\n").ok(); }, false)) << name;
        struct stat st {};
        ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUserUid) << name;
        EXPECT_EQ(st.st_mode & 022, 0u) << name;
    }
}

TEST(FilesTest, InASharedFolderASecondNameOfTheUsersFileIsNotWritten) {
    // Where hard links to others' files are allowed, another user may plant a second name of the
    // user's file in a shared folder; the save must not reach the file behind it.
    const uid_t user = ::geteuid() == 0 ? kUserUid : ::geteuid();
    for (const mode_t folderMode : {01777, 0777}) {
        TempDir dir{kTempPrefix};
        ::chmod(dir.path().c_str(), 0755);
        fs::create_directories(dir / "mine");
        fs::create_directories(dir / "shared");
        ::chmod((dir / "shared").c_str(), folderMode);
        Put(dir / "mine/tnsnames.ora", "ORA1 =\n");
        ASSERT_EQ(::chown((dir / "mine").c_str(), user, user), 0);
        ASSERT_EQ(::chown((dir / "mine/tnsnames.ora").c_str(), user, user), 0);
        fs::create_hard_link(dir / "mine/tnsnames.ora", dir / "shared/report.txt");
        const std::string planted = dir / "shared/report.txt", own = dir / "shared/own.txt";
        Put(own, "own\n");
        ASSERT_EQ(::chown(own.c_str(), user, user), 0);
        const std::string name = std::to_string(folderMode);
        EXPECT_TRUE(AsUser([&] { return !WriteUserFile(planted, "rows\n").ok(); }, false)) << name;
        EXPECT_EQ(Slurp(dir / "mine/tnsnames.ora"), "ORA1 =\n") << name;
        // The user's file of one name there is written as before.
        EXPECT_TRUE(AsUser([&] { return WriteUserFile(own, "rows\n").ok(); }, false)) << name;
        EXPECT_EQ(Slurp(own), "rows\n") << name;
    }
}

TEST(FilesTest, UserFilesInAFolderTheUserCannotWrite) {
    TempDir dir{kTempPrefix};
    fs::create_directories(dir / "etc");
    Put(dir / "etc/sql.ini", "[SYB1]\r\nQUERY=TCP,h1,5000\r\n");
    ::chmod((dir / "etc/sql.ini").c_str(), 0666);
    ::chmod((dir / "etc").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir / "etc/sql.ini";
    const std::string text = "[SYB1]\r\nQUERY=TCP,h2,5001\r\n";
    // The atomic writer cannot make its temporary file there; the user-file writer writes in place.
    EXPECT_FALSE(AsUser([&] { return WriteFileAtomic(path, text).ok(); }));
    EXPECT_TRUE(AsUser([&] { return WriteUserFile(path, text).ok(); }));
    EXPECT_EQ(Slurp(path), text);
    EXPECT_TRUE(AsUser([&] { return WriteUserFile(path, "[A]\r\n").ok(); }));
    EXPECT_EQ(Slurp(path), "[A]\r\n");
    EXPECT_EQ(ModeOf(path), 0666u);
    // A file the user may not write is refused with the system's reason.
    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(AsUser([&] {
        Status st = WriteUserFile(path, "x");
        return !st.ok() && st.message() == "Unable to write " + path + ": Permission denied";
    }));
    EXPECT_EQ(Slurp(path), "[A]\r\n");
    ::chmod((dir / "etc").c_str(), 0755);
}

TEST(FilesTest, LongNamesHaveShortTemporaryNames) {
    TempDir dir{kTempPrefix};
    for (size_t length : {200u, 248u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".sql";
        ASSERT_TRUE(WriteFileAtomic(dir / name, "a").ok()) << length;
        ASSERT_TRUE(WriteUserFile(dir / name, "b").ok()) << length;
        EXPECT_EQ(Slurp(dir / name), "b");
    }
    // A name of multi-byte characters is cut between characters.
    std::string wide;
    for (int i = 0; i < 60; ++i) wide += "\xC3\xA9";  // 120 bytes
    ASSERT_TRUE(WriteUserFile(dir / wide, "c").ok());
    ASSERT_TRUE(WriteUserFile(dir / wide, "d").ok());
    EXPECT_EQ(Slurp(dir / wide), "d");
    EXPECT_EQ(EntriesIn(dir.path()), 4u);
}

// What is written beside a file before it replaces it carries the writer's process id, so that what a
// killed writer left is told from the user's own names and from a writer still at work.
TEST(FilesTest, NamesWrittenBesideAFileCarryTheirWritersId) {
    const struct Case {
        const char* name;
        std::optional<pid_t> pid;
    } cases[] = {
        {".sales.dmp.velmora-4711-Ab12Cd", 4711},
        {".a.velmora-1-zzzzzz", 1},
        {".sales.dmp.velmora-4711-Ab12C", std::nullopt},   // five letters
        {"sales.dmp.velmora-4711-Ab12Cd", std::nullopt},    // no leading dot
        {".sales.dmp.velmora--Ab12Cd", std::nullopt},       // no id
        {".sales.dmp.AbC123", std::nullopt},                 // no mark
        {".velmora-4711-Ab12Cd", std::nullopt},              // nothing before the mark
        {".x.velmora-12a-Ab12Cd", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(BesideWorkPid(c.name), c.pid) << c.name;
    TempDir dir{kTempPrefix};
    std::string temp;
    ASSERT_TRUE(CreateTempFile(dir / "report.htm", temp).ok());
    EXPECT_EQ(BesideWorkPid(fs::path(temp).filename().string()), ::getpid()) << temp;
}

// A writer killed midway (a client's dump beside the DBA's file, a report's temporary) leaves its
// work; the next program's start removes what processes gone left in every folder they noted, and
// nothing of a writer still at work nor any other name of the folder.
TEST(FilesTest, TheStartSweepRemovesWhatAKilledWriterLeftBesideTheUsersFiles) {
    TempDir dir{kTempPrefix};
    fs::create_directories(dir / "backup");
    const std::string record = dir / "workplaces.dat";
    Put(dir / "backup/sales.dmp", "last night");
    // Names of the user's own, and of a writer still at work (this test).
    for (const std::string& name : {".profile", ".sales.dmp.AbC123", "notes.velmora-1-abcdef"})
        Put(dir / ("backup/" + name), "mine");
    std::unique_ptr<BesideWork> ours;
    ASSERT_TRUE(BesideWork::Make(dir / "backup/sales.dmp", ours).ok());
    Put(ours->WorkPath(), "ours, still at work");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A writer with its record: a client's work and a temporary of a write, then killed.
        SetWorkPlaceRecord(record);
        std::unique_ptr<BesideWork> work;
        if (!BesideWork::Make(dir / "backup/sales.dmp", work).ok()) ::_exit(2);
        Put(work->WorkPath(), "half a dump");
        std::string temp;
        if (!CreateTempFile(dir / "backup/report.htm", temp).ok()) ::_exit(3);
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(EntriesIn(dir / "backup"), 7u);
    std::vector<std::string> removed;
    ASSERT_TRUE(SweepWorkPlaces(record, &removed).ok());
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_EQ(EntriesIn(dir / "backup"), 5u);
    EXPECT_EQ(Slurp(dir / "backup/sales.dmp"), "last night");
    EXPECT_EQ(Slurp(ours->WorkPath()), "ours, still at work");
    // The dead writer's line is gone from the record.
    EXPECT_EQ(Slurp(record), "");
    ours.reset();
    EXPECT_EQ(EntriesIn(dir / "backup"), 4u);
}

// A client's work beside the user's file takes its place only whole: an existing file keeps its mode
// and its hard links, a new one the mode asked; the work's folder goes.
TEST(FilesTest, AWorkBesideTheFileReplacesItKeepingWhatTheUserSet) {
    TempDir dir{kTempPrefix};
    Put(dir / "kept.dmp", "old");
    ::chmod((dir / "kept.dmp").c_str(), 0640);
    Put(dir / "linked.dmp", "old");
    fs::create_hard_link(dir / "linked.dmp", dir / "second.dmp");
    for (const char* name : {"kept.dmp", "linked.dmp", "new.dmp"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<BesideWork> work;
        ASSERT_TRUE(BesideWork::Make(dir / name, work).ok());
        EXPECT_FALSE(work->Written());
        Put(work->WorkPath(), std::string("new ") + name);
        EXPECT_TRUE(work->Written());
        ASSERT_TRUE(work->Place(kSecretFileMode).ok());
        EXPECT_EQ(Slurp(dir / name), std::string("new ") + name);
    }
    EXPECT_EQ(ModeOf(dir / "kept.dmp"), 0640u);
    EXPECT_EQ(ModeOf(dir / "new.dmp"), 0600u);
    EXPECT_EQ(Slurp(dir / "second.dmp"), "new linked.dmp");
    EXPECT_EQ(EntriesIn(dir.path()), 4u);
}

// One holder at a time, in this process or another; the file goes with the lock.
TEST(FileLock, OneHolderAcrossProcesses) {
    TempDir dir("velmora-filelock-");
    const std::string path = dir / "ETL19";
    auto childSees = [&](FileLock::Outcome want) {
        const pid_t pid = ::fork();
        if (pid == 0) _exit(FileLock::TryTake(path).outcome == want ? 0 : 1);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    FileLock::Attempt held = FileLock::TryTake(path);
    ASSERT_EQ(held.outcome, FileLock::Outcome::Taken) << held.status.message();
    EXPECT_EQ(FileLock::TryTake(path).outcome, FileLock::Outcome::Held);
    EXPECT_TRUE(childSees(FileLock::Outcome::Held));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    held.lock.reset();
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(childSees(FileLock::Outcome::Taken));
    EXPECT_EQ(FileLock::TryTake(dir.path() + "/no-folder/x").outcome, FileLock::Outcome::Failed);
    // A program of an earlier install that took the file with flock() alone holds it for the takers.
    const int earlier = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(earlier, 0);
    ASSERT_EQ(::flock(earlier, LOCK_EX), 0);
    EXPECT_TRUE(childSees(FileLock::Outcome::Held));
    ::close(earlier);
    EXPECT_TRUE(childSees(FileLock::Outcome::Taken));
}

// Every workbench on one folder holds the session lock for as long as it runs; asking whether it is
// alone never gives any holder's lock away, whoever asks first and whoever arrives later.
TEST(SharedLock, AskingLeavesEveryHoldersLockInPlace) {
    TempDir dir("velmora-sharedlock-");
    const std::string path = dir / "velmora.lock";
    Status why;
    std::unique_ptr<SharedLock> first = SharedLock::Take(path, why);
    ASSERT_TRUE(first) << why.message();
    EXPECT_TRUE(first->Alone());
    std::unique_ptr<SharedLock> second = SharedLock::Take(path, why);
    ASSERT_TRUE(second) << why.message();
    // Both orders, each asking twice: the answer stays "not alone" for both.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(second->Alone());
        EXPECT_FALSE(first->Alone());
    }
    // A third arrives, in another process, and asks too.
    const pid_t pid = ::fork();
    if (pid == 0) {
        Status childWhy;
        std::unique_ptr<SharedLock> third = SharedLock::Take(path, childWhy);
        _exit(third && !third->Alone() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(first->Alone());
    EXPECT_FALSE(second->Alone());
    second.reset();
    EXPECT_TRUE(first->Alone());
    std::unique_ptr<SharedLock> again = SharedLock::Take(path, why);
    ASSERT_TRUE(again);
    EXPECT_FALSE(first->Alone());
    EXPECT_FALSE(again->Alone());
}
