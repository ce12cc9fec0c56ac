// A file written whole on a worker lands where the DBA pointed, as the DBA's own file is written: a
// link is followed and stays a link, a shared file keeps its mode and its other names; nothing of
// the work is left beside it.
#include "common/export/exportrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// One line a row, no head or tail.
class Lines : public ExportFormat {
  public:
    std::vector<std::string> Head() const override { return {}; }
    bool Row(const std::vector<ExportValue>& values, std::vector<std::string>& lines,
             std::string&) const override {
        lines.push_back(values.empty() ? std::string() : values[0].text);
        return true;
    }
    std::vector<std::string> Tail() const override { return {}; }
};

std::string Bytes(const fs::path& path) {
    std::string bytes;
    EXPECT_TRUE(ReadFileText(path.string(), bytes).ok()) << path;
    return bytes;
}

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Writes "new" through each writer to `path`.
Status WriteWhole(bool rows, const std::string& path) {
    if (!rows) {
        FileWrittenWhole out(path);
        if (Status begun = out.Begin(); !begun) return begun;
        if (Status added = out.Append("new\r\n"); !added) return added;
        return out.Commit();
    }
    ExportRun run(std::make_unique<Lines>(), path);
    std::string failure;
    if (!run.Start(failure)) return Status::Error(failure);
    run.Give({{ExportValue{ValueKeep::Cell, false, false, "new"}}});
    run.Finish();
    if (!run.WaitEnded(30000)) return Status::Error("the export did not end");
    return run.Outcome();
}

TEST(FileWrittenWholeTest, ALinkAndASharedFileAreWrittenWhereTheyPoint) {
    for (const bool rows : {false, true}) {
        SCOPED_TRACE(rows ? "export run" : "file written whole");
        TempDir dir("exportplace");
        const fs::path target = dir / "scripts-v3.sql", link = dir / "current.sql";
        ASSERT_TRUE(WriteFileAtomic(target.string(), "-- old\r\n", 0644).ok());
        ::chmod(target.c_str(), 0644);
        fs::create_symlink("scripts-v3.sql", link);
        ASSERT_TRUE(WriteWhole(rows, link.string()).ok());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Bytes(target), "new\r\n");
        EXPECT_EQ(ModeOf(target), 0644u);

        // A file of two names, shared with the group: both names see the new text, the mode stays.
        const fs::path shared = dir / "shared.sql", other = dir / "other-name.sql";
        ASSERT_TRUE(WriteFileAtomic(shared.string(), "-- old\r\n", 0664).ok());
        ::chmod(shared.c_str(), 0664);
        fs::create_hard_link(shared, other);
        ASSERT_TRUE(WriteWhole(rows, shared.string()).ok());
        EXPECT_EQ(Bytes(other), "new\r\n");
        EXPECT_EQ(ModeOf(shared), 0664u);

        // A new file stays private, as its work was: the rows may hold passwords.
        const fs::path fresh = dir / "fresh.sql";
        ASSERT_TRUE(WriteWhole(rows, fresh.string()).ok());
        EXPECT_EQ(ModeOf(fresh), 0600u);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".velmora-"), std::string::npos)
                << entry.path();
    }
}

}  // namespace
