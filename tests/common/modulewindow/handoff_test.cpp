// Request files handed to the main window: written only after the earlier one was taken, and the
// bounded wait with the caller's pump they use.
#include "common/modulewindow/handoff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

namespace {

using std::chrono::milliseconds;

TEST(WaitWithPump, EndsWhenDoneOnTimeOutOrWhenCancelled) {
    int pumps = 0;
    // The limit of 0 does not end this wait at once: done is false after 0, 1 and 2 pumps and true
    // after the third.
    EXPECT_TRUE(WaitWithPump([&] { return pumps == 3; }, [&] { ++pumps; }, milliseconds(0)));
    EXPECT_EQ(pumps, 3);
    // An empty pump is accepted; with done never true and no cancel given, the 20 ms limit ends
    // the wait.
    EXPECT_FALSE(WaitWithPump([] { return false; }, {}, milliseconds(20)));
    pumps = 0;
    // Cancel turns true after the second pump. The result is false, as on a time-out, so the
    // return value alone does not tell the two apart.
    EXPECT_FALSE(
        WaitWithPump([] { return false; }, [&] { ++pumps; }, milliseconds(0), [&] { return pumps == 2; }));
    EXPECT_EQ(pumps, 2);
}

class HandOffFileTest : public ::testing::Test {
  protected:
    std::string Path() const { return dir_ / "popup9"; }

    TempDir dir_{"velmora-handoff-"};
    TFData data_;
};

TEST_F(HandOffFileTest, WritesAPrivateCrLfFileAndPostsTheWord) {
    ASSERT_TRUE(HandOffFile(data_, Path(), {"dropdb", "tempdb"}, "ShowPopup", {}, milliseconds(50)).ok());
    std::string text;
    ASSERT_TRUE(ReadFileText(Path(), text).ok());
    EXPECT_EQ(text, "dropdb\r\ntempdb\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(data_.CommandSlot.Take(), "ShowPopup");
}

TEST_F(HandOffFileTest, WaitsUntilTheEarlierFileIsTaken) {
    ASSERT_TRUE(WriteTextLines(Path(), {"dropdb", "pubs2"}).ok());
    std::string taken;
    int pumps = 0;
    // The reader takes the earlier request during the wait.
    auto pump = [&] {
        // Runs inside HandOffFile's wait. The text is read before the delete, because the delete
        // is what lets the new request be written to the same path.
        if (++pumps == 3) {
            ReadFileText(Path(), taken);
            DeleteFileIfExists(Path());
        }
    };
    ASSERT_TRUE(
        HandOffFile(data_, Path(), {"dropdb", "tempdb"}, "ShowPopup", pump, milliseconds(5000)).ok());
    EXPECT_EQ(taken, "dropdb\r\npubs2\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path(), lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"dropdb", "tempdb"}));
    // The earlier file was written directly, without a word, so the single one here belongs to the
    // second request.
    EXPECT_EQ(data_.CommandSlot.Count(), 1);
}

TEST_F(HandOffFileTest, AnEarlierFileNeverTakenIsKeptAndNothingIsSent) {
    ASSERT_TRUE(WriteTextLines(Path(), {"dropdb", "pubs2"}).ok());
    const Status s = HandOffFile(data_, Path(), {"dropdb", "tempdb"}, "ShowPopup", {}, milliseconds(20));
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("has not been taken; nothing was sent"), std::string::npos);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path(), lines).ok());
    // Both requests start with "dropdb", so only the second line shows whose file is still there.
    EXPECT_EQ(lines[1], "pubs2");
    EXPECT_TRUE(data_.CommandSlot.Empty());
}

}  // namespace
