// The ETL window in the real main window on the offscreen platform: its tabs, the reset's copy of
// the session, its datatype pairs, Help, and Cancel with no run under way.
#include "etl/etlwindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>

#include "mainwindow/modulekinds.h"
#include "platform/files/files.h"
#include "tests/support/adminwindow/windowfixture.h"

namespace fs = std::filesystem;

namespace {

class EtlWindowTest : public adminwindow::WindowFixture {
  protected:
    EtlWindowTest() : WindowFixture("velmora-etl-") {}
    void RegisterKinds() override { RegisterModuleKind(kEtlKind, CreateETL); }
    TFETL* Open(adminwindow::Server kind = adminwindow::Server::Ase) {
        StartSession(kind, "match any\n  columns VARCHAR(30)\nend\n");
        FData->IsqlSlot = "/opt/sybase/bin/isql";
        FData->SqlPlusSlot = "/opt/oracle/bin/sqlplus";
        FData->OsqlSlot = "/opt/mssql/bin/osql";
        FData->DateOrderSlot = "d";
        form_->OpenModuleWindow(kEtlKind);
        TFETL* w = FETL;
        if (!w) return nullptr;
        // The workbench is not shown here: the window gets the show its frame would give it.
        QShowEvent shown;
        QApplication::sendEvent(w, &shown);
        adminwindow::Settle(*w);
        return w;
    }
};

}  // namespace

TEST_F(EtlWindowTest, OpensOnSchMappingWithSevenTabs) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    std::vector<std::string> tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs.push_back(w->PageControl1->tabText(i).toStdString());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Schema", "FlatFile", "SchMapping", "ColMapping",
                                              "Conditions", "Transformation", "TransRun"}));
    EXPECT_EQ(w->ActiveTab(), "SchMapping");
    EXPECT_EQ(w->windowTitle().toStdString(), w->WindowKey());
    for (QToolButton* b : {w->SBMap, w->SBOK, w->SBEdit, w->SBDelete}) EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(w->SBCancel->isEnabled());
    EXPECT_TRUE(w->SBHelp->isEnabled());
}

TEST_F(EtlWindowTest, ResetCopiesTheSessionPerKind) {
    struct Case {
        adminwindow::Server kind;
        std::string type, code, client, firstPair, lastPair;
        size_t pairs;
    };
    const Case cases[] = {
        {adminwindow::Server::Ase, "SYB", "S", "/opt/sybase/bin/isql", "CHAR,VARCHAR2", "BIT,VARCHAR2(1)",
         17},
        {adminwindow::Server::SqlServer, "SQL", "M", "/opt/mssql/bin/osql", "CHAR,VARCHAR2",
         "BIT,VARCHAR2(1)", 17},
        {adminwindow::Server::Oracle, "ORA", "O", "/opt/oracle/bin/sqlplus", "VARCHAR2,VARCHAR",
         "LONG,TEXT", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TFETL* w = Open(c.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->SessionType, c.type);
        EXPECT_EQ(w->ClientKindCode, c.code);
        EXPECT_EQ(w->SourceKindCode, c.code);
        EXPECT_EQ(w->ClientToolPath, c.client);
        EXPECT_EQ(w->ShortDateFormat, "DD/MM/YYYY");
        EXPECT_EQ(w->Slots[0].File, w->WindowKey() + "90");
        EXPECT_EQ(w->Slots[4].File, w->WindowKey() + "94");
        ASSERT_EQ(w->MDataType.size(), c.pairs);
        EXPECT_EQ(w->MDataType.front(), c.firstPair);
        EXPECT_EQ(w->MDataType.back(), c.lastPair);
        // Resets again (every tab shown): the table and the aliases stay as one reset leaves them.
        w->FormShow();
        w->FormShow();
        EXPECT_EQ(w->MDataType.size(), c.pairs);
        EXPECT_EQ(w->TableAliasLetters.size(), 11u);
        EXPECT_EQ(w->LookupAliases.back(), "L9");
        QPointer<TFETL> gone(w);
        w->SBCancelClick();
        adminwindow::Settle(*w);
        QApplication::processEvents();
        EXPECT_TRUE(gone.isNull() || !gone->isVisible());
        form_->Timer1Timer();
    }
}

TEST_F(EtlWindowTest, TypeLookupLastPairWinsAndMissingTypeIsReported) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    std::string result = "before";
    EXPECT_TRUE(w->MapDataType("INT", false, result));
    EXPECT_EQ(result, "NUMBER(10)");
    EXPECT_TRUE(w->MapDataType("INT", true, result));
    EXPECT_EQ(result, "INT");
    result = "kept";
    dialogs_.Reset();
    EXPECT_FALSE(w->MapDataType("int", false, result));
    EXPECT_EQ(result, "kept");
    EXPECT_EQ(dialogs_.Messages(), (std::vector<std::string>{"Mapping not found for datatype int"}));
}

TEST_F(EtlWindowTest, HelpAsksForTheToolsTopic) {
    TFETL* w = Open();
    ASSERT_NE(w, nullptr);
    w->SBHelpClick();
    const fs::path help = fs::path(dir_.path()) / "help9.txt";
    ASSERT_TRUE(fs::exists(help));
    std::string text;
    ASSERT_TRUE(ReadFileText(help.string(), text).ok());
    EXPECT_NE(text.find("TOOLS"), std::string::npos);
    EXPECT_NE(text.find("ETL"), std::string::npos);
}
