// The files a client opens itself: only where no other user can put an entry on the way; elsewhere a
// private work file, placed afterwards or filled beforehand with the checks of WriteUserFile.
#include "common/client/clientfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/client/clientrunner.h"
#include "tests/support/besidework.h"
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

// The names a folder holds, sorted.
Lines Entries(const std::string& folder) {
    Lines names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

    // An output, wherever it lies: the client writes a work file beside the target, on its disk,
    // placed at the target once the run got through; the install folder's work file stays unmade.
    const std::string work = dir / "private/9.out8";
    for (const char* folder : {"private", "sticky"}) {
        SCOPED_TRACE(folder);
        const std::string target = dir / (std::string(folder) + "/out.dlm");
        const ClientFile staged = ClientOutputFile(target, work);
        ASSERT_TRUE(staged.Staged());
        EXPECT_TRUE(IsBesideWorkOf(staged.client, target)) << staged.client;
        EXPECT_FALSE(staged.beside->ThroughFolderFd());
        ASSERT_TRUE(WriteTextLines(staged.client, {"a", folder}).ok());
        // Not placed yet: the target is not there.
        EXPECT_FALSE(FileExists(target));
        ASSERT_TRUE(PlaceClientOutput(staged, kSecretFileMode).ok());
        EXPECT_EQ(Read(target), (Lines{"a", folder}));
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_FALSE(FileExists(work));
    }

    // An input there is read through a second name of it beside it; one in a private folder as it is.
    {
        ClientFile input;
        ASSERT_TRUE(ClientInputFile(dir / "sticky/out.dlm", work, input).ok());
        EXPECT_TRUE(IsBesideWorkOf(input.client, dir / "sticky/out.dlm")) << input.client;
        EXPECT_EQ(Read(input.client), (Lines{"a", "sticky"}));
        struct stat a {}, b {};
        ASSERT_EQ(::stat(input.client.c_str(), &a), 0);
        ASSERT_EQ(::stat((dir / "sticky/out.dlm").c_str(), &b), 0);
        EXPECT_EQ(a.st_ino, b.st_ino);
        EXPECT_FALSE(FileExists(work));
    }
    // The work's folder went with it.
    EXPECT_EQ(Entries(dir / "sticky"), Lines{"out.dlm"});
    EXPECT_EQ(Entries(dir / "private"), Lines{"out.dlm"});
    ClientFile input;
    ASSERT_TRUE(ClientInputFile(dir / "private/in.dat", work, input).ok());
    EXPECT_FALSE(input.Staged());
    // A second name of a file in a shared folder is neither read nor written.
    fs::create_hard_link(dir / "sticky/out.dlm", dir / "sticky/second.dlm");
    EXPECT_FALSE(ClientInputFile(dir / "sticky/second.dlm", work, input).ok());
    ASSERT_TRUE(WriteTextLines(work, {"c"}).ok());
    EXPECT_FALSE(PlaceClientOutput(ClientFile{dir / "sticky/second.dlm", work}).ok());
    EXPECT_EQ(Read(dir / "sticky/out.dlm"), (Lines{"a", "sticky"}));
}

// A folder others may change without the sticky bit (a DBA group's 0775 backup folder): the client is
// given its work through the folder this process holds open ("/dev/fd/N/<name>"), kept open in it, so
// another user who moves the work's folder away and puts theirs with a link in its place changes
// nothing: the client writes the work, which is placed at the target, and the link's file stays.
TEST(ClientFiles, AFolderOthersMayChangeIsReachedThroughTheHeldFolder) {
    clientstandin::StandinFixture fx("[bcp]\n> row 1\n> row 2\n| Starting copy...\n| 2 rows copied.\n");
    const std::string group = fx.Path("group");
    fs::create_directories(group);
    ::chmod(group.c_str(), 0777);
    const std::string target = group + "/authors.bcp", victim = fx.Path("victim.txt");
    ASSERT_TRUE(WriteTextLines(target, {"last night"}).ok());
    ASSERT_TRUE(WriteTextLines(victim, {"keep"}).ok());
    StagedFiles staged;
    staged.outputs.push_back(ClientOutputFile(target, fx.Path("9.bcp8")));
    const ClientFile& out = staged.outputs.back();
    ASSERT_TRUE(out.beside);
    ASSERT_TRUE(out.beside->ThroughFolderFd());
    EXPECT_EQ(out.client, "/dev/fd/" + std::to_string(out.beside->FolderFd()) + "/authors.bcp");
    if (::geteuid() == 0) {
        // Another user moves the work's folder away and plants theirs, a link in it at the work's name.
        const std::string folder = fs::path(out.beside->WorkPath()).parent_path().string();
        fs::rename(folder, group + "/moved");
        fs::create_directory(folder);
        fs::create_symlink(victim, folder + "/authors.bcp");
        ASSERT_EQ(::lchown((folder + "/authors.bcp").c_str(), kOtherUid, kOtherUid), 0);
        ASSERT_EQ(::chown(folder.c_str(), kOtherUid, kOtherUid), 0);
    }
    ClientRunOptions options;
    options.workDir = fx.Dir();
    options.keepFds = staged.KeepFds();
    const ClientRunResult run = RunClientCommand(
        {clientstandin::ToolPath("bcp"), {"pubs2..authors", "out", out.client, "-Usa", "-SP1"}, "pw\n"}, options);
    ASSERT_TRUE(run.status.ok()) << run.status.message();
    EXPECT_EQ(run.exitCode, 0) << run.consoleText;
    EXPECT_EQ(Read(target), Lines{"last night"});
    ASSERT_TRUE(EndStagedFiles(staged, true).ok());
    EXPECT_EQ(Read(target), (Lines{"row 1", "row 2"}));
    EXPECT_EQ(Read(victim), Lines{"keep"});
    EXPECT_FALSE(FileExists(fx.Path("9.bcp8")));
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

// Every file exp or imp writes goes through a work beside it, wherever it lies; an import's INDEXFILE=
// too, and on the same line as its FILE=. A file under a key the staging does not know is refused in
// a folder others can change, and nothing staged stays.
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
    ASSERT_EQ(staged.outputs.size(), 2u);
    const std::string index = staged.outputs[0].client, log = staged.outputs[1].client;
    EXPECT_TRUE(IsBesideWorkOf(index, dir / "shared/idx.sql")) << index;
    EXPECT_TRUE(IsBesideWorkOf(log, dir / "shared/imp.log")) << log;
    EXPECT_EQ(lines, (Lines{"USERID=scott/pw@orcl", "FILE=" + (dir / "mine/scott.dmp") + " INDEXFILE=" + index,
                            "LOG=" + log}));
    // The tool's files: the index written, the log too; a failed run places the log alone.
    ASSERT_TRUE(WriteTextLines(index, {"CREATE INDEX"}).ok());
    ASSERT_TRUE(WriteTextLines(log, {"IMP-00002: failed"}).ok());
    ASSERT_TRUE(EndStagedFiles(staged, false).ok());
    EXPECT_FALSE(FileExists(dir / "shared/idx.sql"));
    EXPECT_EQ(Read(dir / "shared/imp.log"), Lines{"IMP-00002: failed"});
    EXPECT_EQ(Entries(dir / "shared"), Lines{"imp.log"});
    EXPECT_FALSE(FileExists(dir / "7.dmp8"));

    for (const std::string& line : {"PARFILE=" + (dir / "shared/more.par"), "DATAFILES=(" + (dir / "shared/a.dbf") + ")"}) {
        Lines refused = {"FILE=" + (dir / "shared/x.dmp"), line};
        StagedFiles none;
        EXPECT_FALSE(StageParameterFile(refused, dir.path(), true, "8.dmp8", "", none).ok()) << line;
        EXPECT_NE(none.refused.find("shared/"), std::string::npos) << line;
        EXPECT_TRUE(none.outputs.empty());
        EXPECT_EQ(Entries(dir / "shared"), Lines{"imp.log"}) << line;
    }
}
