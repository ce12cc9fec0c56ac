// The real file dialog carries back the filter entry the user left chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "platform/ui/qtdialogs.h"
#include "tests/platform/ui/testapp.h"
#include "tests/support/tempdir.h"

namespace {

class FileDialogTest : public AppTest {};

TEST_F(FileDialogTest, TheChosenFilterComesBackWithTheName) {
    TempDir dir{"velmora-filedialog-"};
    QString shownFilter;
    auto* timer = new QTimer;
    timer->setInterval(20);
    bool seen = false;
    // The dialog's directory model fills in the background and can leave an early accept unanswered:
    // keep accepting until the dialog has gone.
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        if (!seen) {
            seen = true;
            shownFilter = d->selectedNameFilter();
            d->selectNameFilter(d->nameFilters().at(5));
        }
        // The name is typed into the name box, as a user does: selectFile from code can be lost while
        // the directory model is still loading, and accept then only opens the folder again.
        d->setDirectory(QString::fromStdString(dir.path()));
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
            name->setText("out");
        else
            d->selectFile(QString::fromStdString(dir / "out"));
        static_cast<QDialog*>(d)->accept();
    });
    timer->start();

    QtDialogs qt;
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.filter =
        "Tab (*.tab)|*.tab|Dlm (*.dlm)|*.dlm|Text(*.txt)|*.txt|HTML (*.htm)|*.htm|"
        "Excel (*.xls)|*.xls|Csv (*.csv)|*.csv";
    request.filterIndex = 4;
    request.initialDir = dir.path();
    request.overwritePrompt = false;
    int chosen = 0;
    request.selectedFilter = &chosen;
    std::vector<std::string> files;
    const bool asked = qt.AskFile(request, files);
    timer->stop();
    delete timer;
    ASSERT_TRUE(asked);
    EXPECT_EQ(shownFilter, "HTML (*.htm)");
    EXPECT_EQ(chosen, 6);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], dir / "out");

    EXPECT_EQ(QtFilterIndex("A (*.a);;B (*.b)", "B (*.b)", 0), 2);
    EXPECT_EQ(QtFilterIndex("A (*.a);;B (*.b)", "C (*.c)", 1), 1);
}

}  // namespace
