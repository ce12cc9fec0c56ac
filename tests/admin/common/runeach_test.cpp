// The administration form's one-run-per-script loop on the stub driver: each script its own
// connection and batch, on after a failure unless told to stop, a result line per run and the
// masked script before it when asked, the window database kept for every run.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "admin/common/adminform.h"
#include "common/session/sessionrecord.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

using Lines = std::vector<std::string>;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "runeach_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class RunEachTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApp();
        stub_.WriteScript(R"(
match regex GRANT bad
  error 42000 4602 [Sybase][ODBC Driver][Adaptive Server Enterprise]Only the owner may grant.
end
match any
  rowcount 0
end
)");
        data_.ConnStrSlot = stub_.ConnectionString("SERVER=SYB1;UID=sa;PWD=pw");
        data_.AseDriverSlot = "Adaptive Server Enterprise";
        data_.DatabaseSlot = "pubs2";
        data_.LoginTimeout = 5;
        FData = &data_;
        SetAppDialogs(&dialogs_);
        form_ = std::make_unique<AdminFormPattern>("DBAdmin", "DBAdmin1");
        form_->LoadSessionParams();
    }
    void TearDown() override {
        form_.reset();
        SetAppDialogs(nullptr);
        FData = nullptr;
    }
    Lines Outbox() const {
        Lines out;
        for (int i = 0; i < form_->REMesg.Count(); ++i) out.push_back(form_->REMesg[i]);
        return out;
    }

    odbcstub::StubFixture stub_;
    TFData data_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<AdminFormPattern> form_;
};

const std::vector<Lines> kScripts = {
    {"use pubs2", "go", "GRANT select ON dbo.t1 TO public", "go"},
    {"use pubs2", "go", "GRANT bad ON dbo.t2 TO public", "go"},
    {},
    {"use pubs2", "go", "GRANT select ON dbo.t3 TO public", "go"},
};

TEST_F(RunEachTest, OneRunPerScriptOnAfterAFailure) {
    form_->Runner.DatabaseRunFlag = true;
    const auto out = form_->RunEach(kScripts, false, false, "Grant", true);
    EXPECT_EQ(out.runs, 3);
    EXPECT_EQ(out.failed, 1);
    // Each script its own connection to the window database; the empty one is not run.
    const Lines conns = stub_.ConnectionStrings();
    ASSERT_EQ(conns.size(), 3u);
    for (const std::string& c : conns) EXPECT_NE(c.find(";database=pubs2"), std::string::npos) << c;
    const Lines sent = stub_.Statements();
    // Each script one batch, its "go" lines dropped.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "use pubs2\nGRANT select ON dbo.t1 TO public\n");
    EXPECT_EQ(sent[1], "use pubs2\nGRANT bad ON dbo.t2 TO public\n");
    EXPECT_EQ(sent[2], "use pubs2\nGRANT select ON dbo.t3 TO public\n");
    const Lines box = Outbox();
    ASSERT_EQ(box.size(), 6u);
    EXPECT_NE(box[0].find(": use pubs2\ngo\nGRANT select ON dbo.t1 TO public\ngo"), std::string::npos);
    EXPECT_EQ(box[0].rfind("Error:", 0), std::string::npos);
    EXPECT_NE(box[1].find(": Grant...Successful"), std::string::npos);
    EXPECT_EQ(box[3].rfind("Error:", 0), 0u);
    EXPECT_NE(box[3].find("Only the owner may grant."), std::string::npos);
    EXPECT_NE(box[5].find(": Grant...Successful"), std::string::npos);
    EXPECT_FALSE(form_->Runner.DatabaseRunFlag);
}

TEST_F(RunEachTest, StopsAtAFailureWhenToldAndWritesNothingWithoutCaption) {
    const auto out = form_->RunEach(kScripts, false, true);
    EXPECT_EQ(out.runs, 2);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(stub_.ConnectionStrings().size(), 2u);
    EXPECT_NE(stub_.ConnectionStrings()[0].find(";database=master"), std::string::npos);
    EXPECT_EQ(form_->REMesg.Count(), 0);
}

TEST_F(RunEachTest, AnnouncedScriptsAreMasked) {
    form_->RunEach({{"exec sp_password 'old1','new1',joe"}}, false, false, "", true);
    ASSERT_EQ(form_->REMesg.Count(), 1);
    const std::string line = form_->REMesg[0];
    EXPECT_EQ(line.find("old1"), std::string::npos) << line;
    EXPECT_EQ(line.find("new1"), std::string::npos) << line;
    // The server still got the real text.
    EXPECT_EQ(stub_.Statements().at(0), "exec sp_password 'old1','new1',joe\n");
}

}  // namespace
