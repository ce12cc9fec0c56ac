#include "platform/ui/guard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/busycursor.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/platform/ui/testapp.h"

namespace {

class GuardTest : public AppTest {
protected:
    GuardTest() { previous = SetHandlerErrorSink([this](const std::string& m) { reported.push_back(m); }); }
    ~GuardTest() override { SetHandlerErrorSink(previous); }
    std::vector<std::string> reported;
    HandlerErrorSink previous;
};

TEST_F(GuardTest, AThrowingSlotIsReportedAndTheProgramGoesOn) {
    QPushButton button;
    int runs = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&] {
                         ++runs;
                         if (runs == 1) throw std::runtime_error("'abc' is not a valid integer value");
                         if (runs == 2) throw 42;
                     }));
    button.click();
    button.click();
    button.click();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(reported, (std::vector<std::string>{"'abc' is not a valid integer value", "Unknown exception"}));
}

TEST_F(GuardTest, PassesTheSignalArgumentsTheHandlerTakes) {
    QComboBox box;
    box.addItems({"a", "b"});
    int index = -1;
    QString text;
    QObject::connect(&box, &QComboBox::currentIndexChanged, &box, Guarded([&](int i) { index = i; }));
    QObject::connect(&box, &QComboBox::currentTextChanged, &box,
                     Guarded([&](const QString& t) { text = t; }));
    box.setCurrentIndex(1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(text, "b");
}

TEST_F(GuardTest, ADropDownFillsTheListFirstAndStillOpensWhenTheFillThrows) {
    DropDownComboBox box;
    int fills = 0;
    box.OnDropDown = [&] {
        ++fills;
        if (fills == 1) box.addItems({"SYB1", "SYB2"});
        if (fills == 2) throw std::runtime_error("Error: no repository");
    };
    box.showPopup();
    EXPECT_EQ(box.count(), 2);
    EXPECT_TRUE(box.view()->isVisible());
    box.hidePopup();
    box.showPopup();
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(reported, (std::vector<std::string>{"Error: no repository"}));
    EXPECT_TRUE(box.view()->isVisible());
    box.hidePopup();
}

TEST_F(GuardTest, TheDefaultSinkShowsAnErrorBox) {
    SetHandlerErrorSink({});
    ScriptedDialogs dialogs;
    ScopedAppDialogs installed(&dialogs);
    EXPECT_FALSE(RunGuarded([] { throw std::out_of_range("List index out of bounds (3)"); }));
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    EXPECT_EQ(dialogs.Last().text, "List index out of bounds (3)");
    EXPECT_EQ(dialogs.Last().type, MsgDlgType::Error);
}

class Thrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("escaped the handler");
        return QObject::event(e);
    }
};

TEST_F(GuardTest, TheApplicationCatchesWhatAnEventHandlerLetsEscape) {
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(reported, (std::vector<std::string>{"escaped the handler"}));
}

TEST_F(GuardTest, TheBusyCursorIsOneValueNotAStack) {
    SetBusyCursor(true);
    SetBusyCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(BusyCursor());
    SetBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(BusyCursor());
    {
        BusyCursorScope scope;
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
