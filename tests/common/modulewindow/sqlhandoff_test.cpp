#include "common/modulewindow/sqlhandoff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTest>

#include "common/modulewindow/commandqueue.h"
#include "platform/files/files.h"
#include "tests/support/tempdir.h"

namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "sqlhandoff_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

class SqlHandoffTest : public ::testing::Test {
  protected:
    SqlHandoffTest() { App(); }
    void SetUp() override {
        ClearSqlHandoffs();
        ClearCommandFiles();
    }
    void TearDown() override {
        ClearSqlHandoffs();
        ClearCommandFiles();
    }

    std::string Report() const {
        std::string text;
        EXPECT_TRUE(ReadFileText(dir_ / kReportFileName, text).ok());
        return text;
    }
    // What the dispatcher does when it serves the word: the new window takes the file.
    std::string TakeReport() {
        EXPECT_EQ(data_.CommandSlot.Take(), kShowRunSqlWord);
        const std::string text = Report();
        DeleteFileIfExists(dir_ / kReportFileName);
        return text;
    }

    TempDir dir_{"velmora-handoff-"};
    TFData data_;
};

}  // namespace

TEST_F(SqlHandoffTest, WritesAPrivateReportAndPostsTheWord) {
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "select 1\r\ngo\r\n").ok());
    EXPECT_EQ(Report(), "select 1\r\ngo\r\n");
    struct stat st {};
    ASSERT_EQ(stat((dir_ / kReportFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(data_.CommandSlot.Count(), 1);
    EXPECT_EQ(data_.CommandSlot.Front(), "ShowRunSql");
    EXPECT_EQ(PendingSqlHandoffs(), 0u);
}

// Three requests in a row: each script reaches its own window once, in order, and a request waits
// while the file before it has not been taken.
TEST_F(SqlHandoffTest, ALaterRequestWaitsUntilTheEarlierFileWasTaken) {
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "first").ok());
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "second").ok());
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "third").ok());
    EXPECT_EQ(Report(), "first");
    EXPECT_EQ(data_.CommandSlot.Count(), 1);
    EXPECT_EQ(PendingSqlHandoffs(), 2u);

    // Nothing moves while the file is still there.
    QTest::qWait(100);
    EXPECT_EQ(Report(), "first");
    EXPECT_EQ(data_.CommandSlot.Count(), 1);

    std::vector<std::string> opened{TakeReport()};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !data_.CommandSlot.Empty(); }, 5000));
        EXPECT_EQ(data_.CommandSlot.Count(), 1);
        opened.push_back(TakeReport());
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(PendingSqlHandoffs(), 0u);
    QTest::qWait(60);
    EXPECT_TRUE(data_.CommandSlot.Empty());
    EXPECT_FALSE(FileExists(dir_ / kReportFileName));
    EXPECT_EQ(PendingCommandFiles(), 0u);
}

// The wait is bounded: a file nobody takes keeps its script, the waiting one is dropped with an
// error line for the message pane, and a request after that is served as usual.
TEST_F(SqlHandoffTest, AFileNeverTakenDropsTheWaitingScriptWithAnError) {
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "first").ok());
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "second", std::chrono::milliseconds(50)).ok());
    ASSERT_TRUE(QTest::qWaitFor([] { return PendingSqlHandoffs() == 0; }, 5000));
    EXPECT_EQ(Report(), "first");
    EXPECT_EQ(data_.CommandSlot.Count(), 1);
    std::optional<StringList> error = TakeCommandFile();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Lines(),
              (std::vector<std::string>{"mesg9", "Error: The script was not opened in a new SQL window: " +
                                                     (dir_ / kReportFileName) +
                                                     " of the previous request was not taken"}));

    EXPECT_EQ(TakeReport(), "first");
    ASSERT_TRUE(OpenScriptInSqlWindow(data_, dir_.path(), "third").ok());
    EXPECT_EQ(TakeReport(), "third");
}

TEST_F(SqlHandoffTest, AFileThatCannotBeWrittenIsAnErrorAndNoWindowIsAsked) {
    const Status st = OpenScriptInSqlWindow(data_, dir_ / "missing", "select 1");
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("report9.sql"), std::string::npos) << st.message();
    EXPECT_TRUE(data_.CommandSlot.Empty());
}
