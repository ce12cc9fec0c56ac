#include "tests/mainwindow/formfixture.h"

#include <QApplication>
#include <QDir>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/modulewindow.h"
#include "mainwindow/modulekinds.h"

void EnsureQtApp() {
    static int argc = 1;
    static char name[] = "mainwindow_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

bool PaneHas(const TFMain& form, const std::string& text) {
    for (const std::string& line : form.PaneLines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void MainFormFixture::SetUp() {
    EnsureQtApp();
    previousDir_ = QDir::currentPath();
    data_ = std::make_unique<TFData>();
    params_ = std::make_unique<TFParams>();
    FData = data_.get();
    FParams = params_.get();
    ClearCommandFiles();
    // A shown form that an earlier test left to its destructor closes as the program does.
    SetModuleWindowsClosing(false);
    RegisterKinds();
    SetAppDialogs(&dialogs_);
    form_ = std::make_unique<TFMain>();
    FMain = form_.get();
}

void MainFormFixture::TearDown() {
    form_.reset();
    SetAppDialogs(nullptr);
    ClearModuleKinds();
    ClearCommandFiles();
    FData = nullptr;
    FParams = nullptr;
    QDir::setCurrent(previousDir_);
}
