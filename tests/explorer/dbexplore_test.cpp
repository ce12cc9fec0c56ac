// The least explorer window: it follows the module-window contract.
#include "explorer/dbexplore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <memory>

#include "common/session/sessionrecord.h"

namespace {
void EnsureQtApp() {
    // QApplication keeps a reference to argc and uses the argv strings for as long as it lives, so
    // all three are static and outlast this call.
    static int argc = 1;
    static char name[] = "dbexplore_test";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused; the new one is
    // never deleted.
    if (!QApplication::instance()) new QApplication(argc, argv);
}
}  // namespace

TEST(TFDBExplore, CopiesTheSessionAndPostsItsOwnKeyWhenItCloses) {
    EnsureQtApp();
    TFData data;
    FData = &data;
    data.ServerSlot = "SYB1";
    data.ServerTypeSlot = "SYB157";
    data.DatabaseSlot = "master";
    // Another window is the active one while the explorer closes.
    data.WindowKeySlot = "SQL4";

    std::unique_ptr<ModuleWindow> window(CreateDBExplore("DBExplore1"));
    auto* explorer = dynamic_cast<TFDBExplore*>(window.get());
    ASSERT_NE(explorer, nullptr);
    EXPECT_EQ(explorer->Kind(), "DBExplore");
    EXPECT_EQ(explorer->objectName().toStdString(), "FDBExplore");
    EXPECT_EQ(explorer->windowTitle().toStdString(), "DBExplore1");
    EXPECT_EQ(explorer->WorkSqlFile(), "DBExplore19.sql");
    EXPECT_EQ(explorer->WorkOutFile(), "DBExplore19.sql.out");
    EXPECT_EQ(explorer->Session().Server, "SYB1");
    // The single type slot "SYB157" is expected to arrive split, as code "SYB" and version "157".
    EXPECT_EQ(explorer->Session().TypeCode, "SYB");
    EXPECT_EQ(explorer->Session().Version, "157");
    EXPECT_NE(explorer->TreeView1, nullptr);

    explorer->show();
    explorer->close();
    // The second close must add no further notice: the count below stays at 1.
    explorer->close();
    ASSERT_EQ(data.CloseNoticeSlot.Count(), 1);
    // The key is the window's own, not the active window's "SQL4".
    EXPECT_EQ(data.CloseNoticeSlot.Take(), "DBExplore1");
    // The global points at this test's local data, so it is cleared before that goes out of scope;
    // the window is destroyed after this.
    FData = nullptr;
}
