// The column settings window on the isql stand-in playing an ASE catalogue: defaults written, a
// drop and OK, lines beyond the source list kept, the capture page, and the monitor's query built
// from what was saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <fstream>

#include "mainwindow/modulekinds.h"
#include "monitoring/monitorsettings.h"
#include "monitoring/monitorsql.h"
#include "monitoring/pmcust.h"
#include "platform/files/files.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

using Lines = std::vector<std::string>;

class PMCustTest : public adminwindow::WindowFixture {
  protected:
    PMCustTest() : WindowFixture("velmora-pmcust-") {}
    void RegisterKinds() override { RegisterModuleKind(kPMCustKind, CreatePMCust); }
    void SetUp() override {
        WindowFixture::SetUp();
        clients_ = std::make_unique<clientstandin::StandinFixture>(R"(
[isql]
match sysprocesses
| ^spid           ^smallint ^2^1^
| ^status         ^char     ^12^2^
| ^cpu            ^int      ^4^3^
)");
        FData->ServerTypeSlot = "SYB150";
        FData->ServerSlot = "SYB1";
        FData->DatabaseSlot = "pubs2";
        FData->LoginSlot = "sa";
        FData->PasswordSlot = "pw";
        FData->IsqlSlot = clientstandin::ToolPath("isql");
    }
    void TearDown() override {
        form_.reset();
        clients_.reset();
        WindowFixture::TearDown();
    }
    TFPMCust* Open() {
        auto* w = dynamic_cast<TFPMCust*>(form_->OpenModuleWindow(kPMCustKind));
        if (w) w->FormShow();
        if (w) PumpUntil([w] { return !w->RunInProgress(); });
        return w;
    }
    Lines FileLines(const std::string& name) const {
        Lines lines;
        ReadTextLines(dir_.path() + "/" + name, lines);
        return lines;
    }
    std::unique_ptr<clientstandin::StandinFixture> clients_;
};

TEST_F(PMCustTest, DefaultsDropAndOk) {
    TFPMCust* w = Open();
    ASSERT_NE(w, nullptr);
    const Lines defaults = FileLines("spmcust.dat");
    ASSERT_EQ(defaults.size(), 12u);
    EXPECT_EQ(defaults[3], "\"convert(varchar(255),db_name(p.dbid))\",dbname,");
    EXPECT_EQ(w->TargetRow(), 13);
    EXPECT_EQ(w->SG1->Grid().Cells(1, 3), "p.cpu");
    EXPECT_EQ(w->SG2->Grid().Cells(0, 2), "p.status");
    // Dropping onto the status row keeps its length.
    w->SG2SelectCell(0, 2);
    w->SG1SelectCell(1, 3);
    w->SG1DragDrop(w->SG1, w->SG2);
    EXPECT_EQ(w->SG2->Grid().Cells(0, 2), "p.cpu");
    EXPECT_EQ(w->SG2->Grid().Cells(1, 2), "cpu");
    EXPECT_EQ(w->SG2->Grid().Cells(2, 2), "12");
    EXPECT_EQ(w->TargetRow(), 3);
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Last().text, "Customization Saved...");
    // Every saved line came back, though the source list has three rows.
    const Lines saved = FileLines("spmcust.dat");
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(saved[1], "\"p.cpu\",cpu,12");
    // The monitor's session query follows the saved list.
    auto q = BuildCustomQuery(ReadColumnList(dir_.path(), "SYB"), {"SYB", 150}, "Processes");
    ASSERT_TRUE(q);
    EXPECT_EQ((*q)[2], "'cpu'=convert(char(12),p.cpu) ,");
    // The password went on standard input.
    for (const auto& r : clients_->Log()) EXPECT_EQ(r.passwordFrom, "stdin");
    adminwindow::KeepShot(*w, 900, 400, "pmcust.png");
}

TEST_F(PMCustTest, CapturePageWritesFourLines) {
    TFPMCust* w = Open();
    w->PageControlPMC->setCurrentIndex(1);
    w->CBoxST->setChecked(true);
    w->CBoxSTClick();
    w->SBOKClick();
    const Lines capture = FileLines("spmcust1.dat");
    ASSERT_EQ(capture.size(), 4u);
    EXPECT_EQ(capture[0], "Y");
    EXPECT_EQ(capture[1], dir_.path() + "/SYB1.pubs2.sqltext");
    EXPECT_EQ(capture[2], "N");
    // The first monitor to read them takes them.
    const auto taken = TakeCaptureSettings(dir_.path(), "SYB");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->sqlTextFlag, "Y");
    EXPECT_FALSE(TakeCaptureSettings(dir_.path(), "SYB"));
}

// The catalogue cannot be read: the window says why, OK stays off while the lists are empty, and the
// saved column list is kept whatever is clicked; the capture page still saves.
TEST_F(PMCustTest, AFailedCatalogueKeepsTheColumnList) {
    clients_.reset();  // one stand-in fixture at a time: they set the environment
    clients_ = std::make_unique<clientstandin::StandinFixture>(
        "[isql]\nmatch sysprocesses\nmsg 229 14 1 SELECT permission denied on object 'syscolumns'.\n");
    const std::string saved = "\"p.spid\",spid,\r\n\"p.cpu\",processor,8\r\n";
    std::ofstream(dir_.path() + "/spmcust.dat", std::ios::binary) << saved;
    TFPMCust* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("SELECT permission denied"), std::string::npos)
        << dialogs_.Messages().back();
    EXPECT_FALSE(w->SBOK->isEnabled());
    w->SBOKClick();
    std::string text;
    ASSERT_TRUE(ReadFileText(dir_.path() + "/spmcust.dat", text).ok());
    EXPECT_EQ(text, saved);
    EXPECT_NE(dialogs_.Last().text, "Customization Saved...");
    w->PageControlPMC->setCurrentIndex(1);
    EXPECT_TRUE(w->SBOK->isEnabled());
    w->SBOKClick();
    EXPECT_EQ(dialogs_.Last().text, "Customization Saved...");
    EXPECT_EQ(FileLines("spmcust1.dat").size(), 4u);
}

TEST(PMCustPure, HeadingsAndCatalogue) {
    EXPECT_EQ(DroppedHeading("cpu", "SQL"), "CPU");
    EXPECT_EQ(DroppedHeading("s.USERNAME", "ORA"), "USERNAME");
    EXPECT_EQ(PmCatalogueQuery("SQL")[6], "and a.xtype = b.xtype");
    EXPECT_TRUE(DefaultColumnList("REP").empty());
    EXPECT_EQ(DefaultColumnList("ORA").size(), 15u);
    // sqlplus's heading line is no source row.
    const auto rows = ReadCatalogueRows({"'S.'||COLUMN_NAME^DATATYPE^DATA_LENGTH", "s.SID^NUMBER^22"}, "ORA");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].column, "s.SID");
}

}  // namespace
