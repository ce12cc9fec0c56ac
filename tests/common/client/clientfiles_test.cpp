// The files a client opens itself: only where no other user can put an entry on the way; elsewhere a
// private work file, placed afterwards or filled beforehand with the checks of WriteUserFile.
#include "common/client/clientfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/client/clientrunner.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

constexpr uid_t kOtherUid = 4321;

Lines Read(const std::string& path) {
    Lines lines;
    ReadTextLines(path, lines);
    return lines;
}

}  // namespace

TEST(ClientFiles, OnlyAPathNoOtherUserCanChangeIsGivenToAClient) {
    TempDir dir("velmora-clientfiles-");
    ::chmod(dir.path().c_str(), 0700);
    for (const auto& [folder, mode] :
         {std::pair{"private", 0700}, {"group", 0770}, {"sticky", 01777}, {"open", 0777}}) {
        fs::create_directories(dir / folder);
        ::chmod((dir / folder).c_str(), mode);
    }
    struct Case {
        std::string path;
        bool mayOpen;
    } cases[] = {
        {dir / "private/out.dlm", true},      {dir / "private/not/made/yet/out.dlm", true},
        {dir / "group/out.dlm", false},       {dir / "sticky/out.dlm", false},
        {dir / "open/deeper/out.dlm", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ClientMayOpen(c.path), c.mayOpen) << c.path;

    // An output, wherever it lies: the client writes the work file, which is placed at the target
    // once the run got through and goes.
    const std::string work = dir / "private/9.out8";
    const ClientFile direct = ClientOutputFile(dir / "private/out.dlm", work);
    EXPECT_TRUE(direct.Staged());
    EXPECT_EQ(direct.client, work);
    const ClientFile staged = ClientOutputFile(dir / "sticky/out.dlm", work);
    ASSERT_TRUE(staged.Staged());
    EXPECT_EQ(staged.client, work);
    ASSERT_TRUE(WriteTextLines(work, {"a", "b"}).ok());
    ASSERT_TRUE(PlaceClientOutput(staged, kSecretFileMode).ok());
    EXPECT_EQ(Read(dir / "sticky/out.dlm"), (Lines{"a", "b"}));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "sticky/out.dlm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(FileExists(work));

    // An input there is read from a private copy; one in a private folder as it is.
    ClientFile input;
    ASSERT_TRUE(ClientInputFile(dir / "sticky/out.dlm", work, input).ok());
    EXPECT_EQ(input.client, work);
    EXPECT_EQ(Read(work), (Lines{"a", "b"}));
    DropClientFile(input);
    EXPECT_FALSE(FileExists(work));
    ASSERT_TRUE(ClientInputFile(dir / "private/in.dat", work, input).ok());
    EXPECT_FALSE(input.Staged());
    // A second name of a file in a shared folder is neither read nor written.
    fs::create_hard_link(dir / "sticky/out.dlm", dir / "sticky/second.dlm");
    EXPECT_FALSE(ClientInputFile(dir / "sticky/second.dlm", work, input).ok());
    ASSERT_TRUE(WriteTextLines(work, {"c"}).ok());
    EXPECT_FALSE(PlaceClientOutput(ClientFile{dir / "sticky/second.dlm", work}).ok());
    EXPECT_EQ(Read(dir / "sticky/out.dlm"), (Lines{"a", "b"}));
}

TEST(ClientFiles, AnotherUsersLinkOrFileIsNeitherWrittenNorRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's entries need root to set up";
    TempDir dir("velmora-clientfiles-");
    fs::create_directories(dir / "shared");
    ::chmod((dir / "shared").c_str(), 01777);
    const std::string victim = dir / "victim.txt", work = dir / "9.out8";
    ASSERT_TRUE(WriteTextLines(victim, {"keep"}).ok());
    fs::create_symlink(victim, dir / "shared/link.dlm");
    ASSERT_EQ(::lchown((dir / "shared/link.dlm").c_str(), kOtherUid, kOtherUid), 0);
    ASSERT_TRUE(WriteTextLines(dir / "shared/theirs.dlm", {"theirs"}, 0666).ok());
    ASSERT_EQ(::chown((dir / "shared/theirs.dlm").c_str(), kOtherUid, kOtherUid), 0);
    for (const char* name : {"shared/link.dlm", "shared/theirs.dlm"}) {
        ASSERT_TRUE(WriteTextLines(work, {"rows"}).ok());
        EXPECT_FALSE(PlaceClientOutput(ClientFile{dir / name, work}).ok()) << name;
        EXPECT_FALSE(FileExists(work)) << name;
        ClientFile input;
        EXPECT_FALSE(ClientInputFile(dir / name, work, input).ok()) << name;
    }
    EXPECT_EQ(Read(victim), Lines{"keep"});
    EXPECT_EQ(Read(dir / "shared/theirs.dlm"), Lines{"theirs"});
}

TEST(ClientFiles, TheRunnerStartsNoClientWhoseFilesOthersCouldPlant) {
    clientstandin::StandinFixture fx("[bcp]\n| Starting copy...\n");
    const std::string shared = fx.Path("shared");
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const ClientInvocation bcp{
        clientstandin::ToolPath("bcp"), {"pubs2..t", "out", "t.dat", "-Usa", "-SP1"}, "pw\n"};
    struct Case {
        std::string workDir, output;
    } cases[] = {{shared, ""}, {fx.Dir(), shared + "/out.txt"}};
    for (const Case& c : cases) {
        ClientRunOptions options;
        options.workDir = c.workDir;
        const ClientRunResult run = RunClientCommand(bcp, options, c.output);
        EXPECT_FALSE(run.status.ok()) << c.workDir << " " << c.output;
        EXPECT_FALSE(run.started);
        EXPECT_NE(run.status.message().find("other users"), std::string::npos) << run.status.message();
    }
    EXPECT_TRUE(fx.Log().empty());
}

TEST(ParameterFiles, EachFileTheToolOpensIsPlacedTheOtherLinesStay) {
    const Lines lines = {"userid=scott/x@o", "file=(/s/a.dmp, '/s/b c.dmp')", "Log = /s/e.log",
                         "tables=(t1,t2)", "FILE=rel.dmp",
                         // Several pairs on one line, a list apart by commas.
                         "FILE=/s/f.dmp INDEXFILE=/s/idx.sql  show=n", "file=/s/g1.dmp,/s/g2.dmp"};
    Lines seen;
    const Lines placed = PlaceParameterFiles(lines, [&](const std::string& key, const std::string& path) {
        if (key != "FILE" && key != "LOG" && key != "INDEXFILE") return path;
        seen.push_back(key + " " + path);
        return path == "rel.dmp" ? path
                                 : "/w/" + std::to_string(seen.size()) +
                                       (path.find(' ') == std::string::npos ? "" : " x");
    });
    EXPECT_EQ(seen, (Lines{"FILE /s/a.dmp", "FILE /s/b c.dmp", "LOG /s/e.log", "FILE rel.dmp", "FILE /s/f.dmp",
                           "INDEXFILE /s/idx.sql", "FILE /s/g1.dmp", "FILE /s/g2.dmp"}));
    EXPECT_EQ(placed, (Lines{"userid=scott/x@o", "file=(/w/1,\"/w/2 x\")", "Log = /w/3", "tables=(t1,t2)",
                             "FILE=rel.dmp", "FILE=/w/5 INDEXFILE=/w/6  show=n", "file=/w/7,/w/8"}));
}

// Every file exp or imp writes goes through a work file of the run, wherever it lies; an import's
// INDEXFILE= too, and on the same line as its FILE=. A file under a key the staging does not know
// is refused in a folder others can change, and nothing staged stays.
TEST(ParameterFiles, EveryFileTheToolWritesIsStagedAndAnUnknownOneInASharedFolderRefused) {
    TempDir dir("velmora-parfiles-");
    ::chmod(dir.path().c_str(), 0700);
    fs::create_directories(dir / "shared");
    ::chmod((dir / "shared").c_str(), 01777);
    fs::create_directories(dir / "mine");
    ASSERT_TRUE(WriteTextLines(dir / "mine/scott.dmp", {"dump"}).ok());
    Lines lines = {"USERID=scott/pw@orcl", "FILE=" + (dir / "mine/scott.dmp") + " INDEXFILE=" +
                                               (dir / "shared/idx.sql"),
                   "LOG=" + (dir / "shared/imp.log")};
    StagedFiles staged;
    ASSERT_TRUE(StageParameterFile(lines, dir.path(), false, "7.dmp8", "", staged).ok());
    EXPECT_EQ(lines, (Lines{"USERID=scott/pw@orcl",
                            "FILE=" + (dir / "mine/scott.dmp") + " INDEXFILE=" + (dir / "7.dmp81"),
                            "LOG=" + (dir / "7.dmp82")}));
    ASSERT_EQ(staged.outputs.size(), 2u);
    // The tool's files: the index written, the log too; a failed run places the log alone.
    ASSERT_TRUE(WriteTextLines(dir / "7.dmp81", {"CREATE INDEX"}).ok());
    ASSERT_TRUE(WriteTextLines(dir / "7.dmp82", {"IMP-00002: failed"}).ok());
    ASSERT_TRUE(EndStagedFiles(staged, false).ok());
    EXPECT_FALSE(FileExists(dir / "shared/idx.sql"));
    EXPECT_EQ(Read(dir / "shared/imp.log"), Lines{"IMP-00002: failed"});
    EXPECT_FALSE(FileExists(dir / "7.dmp81"));

    for (const std::string& line : {"PARFILE=" + (dir / "shared/more.par"), "DATAFILES=(" + (dir / "shared/a.dbf") + ")"}) {
        Lines refused = {"FILE=" + (dir / "shared/x.dmp"), line};
        StagedFiles none;
        EXPECT_FALSE(StageParameterFile(refused, dir.path(), true, "8.dmp8", "", none).ok()) << line;
        EXPECT_NE(none.refused.find("shared/"), std::string::npos) << line;
        EXPECT_TRUE(none.outputs.empty());
        EXPECT_FALSE(FileExists(dir / "8.dmp8"));
    }
}
