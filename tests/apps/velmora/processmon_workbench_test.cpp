// The process monitor inside the whole workbench: every module kind registered and linked as the
// program links them, so that a type of one name in two modules would be one type here. The first
// view of an ASE 15.7 fills its grid.
#include <gtest/gtest.h>

#include <QLabel>

#include "apps/velmora/programkinds.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"
#include "monitoring/processmon.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/pumpuntil.h"

namespace {

class ProcessMonWorkbenchTest : public adminwindow::WindowFixture {
  protected:
    ProcessMonWorkbenchTest() : WindowFixture("velmora-procmon-all-") {}
    void RegisterKinds() override { RegisterProgramModuleKinds(); }
};

TEST_F(ProcessMonWorkbenchTest, FirstViewOfAse157Shows) {
    StartSession(adminwindow::Server::Ase, R"(
server SYB1
  match prefix select c.value2
    columns value2 INT
    row 100
  end
  match prefix select count(*) from master..sysprocesses where suid > 0
    columns INT
    row 1
  end
  match prefix select p.spid
    columns spid SMALLINT | status VARCHAR(12) | host VARCHAR(30) | dbname VARCHAR(30) | login VARCHAR(30) | program_name VARCHAR(30) | cmd VARCHAR(30) | blocked SMALLINT | cpu INT | physical_io BIGINT | ipaddr VARCHAR(20)
    row 11 | running | h1 | pubs2 | sa | isql | SELECT | 0 | 5 | 30 | 10.9.9.9
  end
  match prefix select convert(varchar(12),spid)
    columns VARCHAR | VARCHAR | VARCHAR | VARCHAR
    row 11 | sa | h1 | Jan  1 2026 10:00:00:000AM
  end
end
)");
    FData->ServerTypeSlot = "SYB157";
    auto* w = dynamic_cast<TFProcessMon*>(form_->OpenModuleWindow(kProcessMonKind));
    ASSERT_NE(w, nullptr);
    w->FormShow();
    ASSERT_TRUE(PumpUntil([w] { return !w->RunInProgress() && w->LRefresh->text().startsWith("Last Refresh"); }));
    const StringGrid& g = w->SG1->Grid();
    EXPECT_EQ(g.Cells(1, 0), "spid");
    EXPECT_EQ(Trim(g.Cells(1, 1)), "11");
    EXPECT_EQ(Trim(g.Cells(2, 1)), "running");
}

}  // namespace
