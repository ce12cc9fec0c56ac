// F1 in a module window, wherever the focus is inside it: the window's Help button, or the topic a
// window without one names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "common/modulewindow/modulewindow.h"

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so they are static; the
// instance check lets a second call reuse the existing application.
void App() {
    static int argc = 1;
    static char name[] = "helpkey_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

class ButtonWindow : public ModuleWindow {
  public:
    ButtonWindow() : ModuleWindow("Test", "Test1") {
        Edit = new QLineEdit(this);
        auto* help = new QPushButton("Help", this);
        help->setObjectName("SBHelp");
        help->move(0, 30);
        connect(help, &QPushButton::clicked, this, [this] { ++helps; });
    }
    QLineEdit* Edit = nullptr;
    int helps = 0;
};

// Has no Help button, so F1 ends in the HelpKey override, which counts the calls.
class TopicWindow : public ModuleWindow {
  public:
    TopicWindow() : ModuleWindow("Other", "Other1") { Edit = new QLineEdit(this); }
    QLineEdit* Edit = nullptr;
    int topics = 0;

  protected:
    void HelpKey() override { ++topics; }
};

TEST(HelpKey, F1AnywhereInTheWindowAsksForItsTopic) {
    App();
    QMdiArea area;
    auto* withButton = new ButtonWindow;
    auto* withTopic = new TopicWindow;
    // The area wraps each window in a subwindow it owns, so both are deleted with the area at the
    // end of the test.
    area.addSubWindow(withButton);
    area.addSubWindow(withTopic);
    area.resize(600, 400);
    area.show();
    area.activateWindow();
    // A widget gets real keyboard focus only in an active window, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

    withButton->Edit->setFocus();
    QTest::keyClick(withButton->Edit, Qt::Key_F1);
    EXPECT_EQ(withButton->helps, 1);
    EXPECT_EQ(withTopic->topics, 0);

    withTopic->Edit->setFocus();
    QTest::keyClick(withTopic->Edit, Qt::Key_F1);
    EXPECT_EQ(withTopic->topics, 1);
    // Still 1 from the first key press: F1 is served by the window it was pressed in, not by its
    // neighbour.
    EXPECT_EQ(withButton->helps, 1);

    // Other keys stay the control's.
    QTest::keyClick(withTopic->Edit, Qt::Key_F2);
    EXPECT_EQ(withTopic->topics, 1);
}

}  // namespace
