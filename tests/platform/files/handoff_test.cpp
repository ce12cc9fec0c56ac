// Taking a hand-off file: one reader of several gets it, nothing waiting is no error, and a copy
// that cannot be read is not left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "platform/files/files.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// Names come back bare and sorted, because directory iteration has no set order. Dot files are
// listed too, so a leftover copy shows up under whatever name it was given.
Lines Listing(const std::string& dir) {
    Lines names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TakeHandoffFile, OfTwoRacingReadersExactlyOneGetsTheFile) {
    TempDir dir("velmora-take-");
    const std::string path = dir / "popup9";
    for (int round = 0; round < 300; ++round) {
        const std::string line = "dropdb round " + std::to_string(round);
        // The temporary stream closes at the end of this statement, so the whole line is on disk
        // before either thread starts.
        std::ofstream(path, std::ios::binary) << line << "\r\n";
        HandoffTake takes[2];
        Lines lines[2];
        // The count must equal the number of readers: each blocks until both have arrived, which
        // makes the two takes overlap as closely as possible.
        std::latch start(2);
        auto reader = [&](int i) {
            start.arrive_and_wait();
            // Each thread writes only its own slot, and the slots are read after both joins, so no
            // lock is needed.
            takes[i] = TakeHandoffFile(path, lines[i]);
        };
        std::thread a(reader, 0), b(reader, 1);
        a.join();
        b.join();
        // Two bools differ only when exactly one is true, so this fails both when the two readers
        // get the file and when neither does.
        ASSERT_NE(takes[0].taken, takes[1].taken) << "round " << round;
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(takes[i].status.ok()) << takes[i].status.message();
            // In round 7 the winner holds "dropdb round 7" without its CR LF, and the loser holds
            // no lines and still an ok status.
            EXPECT_EQ(lines[i], takes[i].taken ? Lines{line} : Lines{}) << "round " << round;
        }
        ASSERT_EQ(Listing(dir.path()), Lines{}) << "round " << round;
    }
}

TEST(TakeHandoffFile, AMissingFileIsNothingWaiting) {
    TempDir dir("velmora-take-");
    // Starts filled to show that a take which finds nothing also clears the caller's old lines.
    Lines lines{"left over"};
    const HandoffTake take = TakeHandoffFile(dir / "confval9", lines);
    EXPECT_FALSE(take.taken);
    EXPECT_TRUE(take.status.ok()) << take.status.message();
    EXPECT_TRUE(lines.empty());
}

TEST(TakeHandoffFile, KeepsTheBytesAndLeavesARequestWrittenAfterIt) {
    TempDir dir("velmora-take-");
    const std::string path = dir / "report9.sql";
    // The last line has no line end, and the string form must neither add one nor drop the CR LF
    // before it.
    ASSERT_TRUE(WriteFileAtomic(path, "select 1\r\ngo", kSecretFileMode).ok());
    std::string bytes;
    ASSERT_TRUE(TakeHandoffFile(path, bytes).taken);
    EXPECT_EQ(bytes, "select 1\r\ngo");
    ASSERT_TRUE(WriteFileAtomic(path, "select 2\r\n", kSecretFileMode).ok());
    EXPECT_EQ(Listing(dir.path()), Lines{"report9.sql"});
    ASSERT_TRUE(TakeHandoffFile(path, bytes).taken);
    EXPECT_EQ(bytes, "select 2\r\n");
}

// Whatever sits under the name and cannot be read as a file is an error, and no renamed copy of it
// stays in the folder; what a link points at is neither read nor touched.
TEST(TakeHandoffFile, AReadFailureLeavesNoCopyBehind) {
    // A pipe with no writer would block a plain open for reading, so that round also shows that
    // the take does not wait.
    for (const std::string what : {"link", "pipe"}) {
        TempDir dir("velmora-take-");
        const std::string target = dir / "secret.txt";
        ASSERT_TRUE(WriteTextLines(target, {"not for the reader"}, kSecretFileMode).ok());
        const std::string path = dir / "help9.txt";
        if (what == "link")
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        Lines lines;
        const HandoffTake take = TakeHandoffFile(path, lines);
        EXPECT_FALSE(take.taken) << what;
        EXPECT_FALSE(take.status.ok()) << what;
        EXPECT_NE(take.status.message().find(path), std::string::npos) << take.status.message();
        EXPECT_TRUE(lines.empty()) << what;
        // The link or pipe itself is gone as well, not just a renamed copy.
        EXPECT_EQ(Listing(dir.path()), Lines{"secret.txt"}) << what;
        ReadTextLines(target, lines);
        EXPECT_EQ(lines, Lines{"not for the reader"}) << what;
    }
}

TEST(TakeHandoffFile, AFolderOfThatNameIsAnErrorAndStays) {
    TempDir dir("velmora-take-");
    const std::string path = dir / "popup9";
    ASSERT_TRUE(std::filesystem::create_directory(path));
    Lines lines;
    const HandoffTake take = TakeHandoffFile(path, lines);
    EXPECT_FALSE(take.taken);
    EXPECT_FALSE(take.status.ok());
    // Unlike a link or pipe, the folder must still be there under its own name.
    EXPECT_EQ(Listing(dir.path()), Lines{"popup9"});
}

}  // namespace
