/*
 * Builds the help text as one string and a top-level window that shows it in a read-only pane
 * above Print and Cancel. The constructor does all the filling, so later shows reload nothing.
 * RunVelmora owns the window, sets FMainHelp once it is built and clears that pointer before
 * destroying it.
 */
#include "mainwindow/mainhelp.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

TFMainHelp* FMainHelp = nullptr;

std::string MainHelpText() {
    const char* lines[] = {
        "\t",
        "\tVelmora Login Parameters",
        "\t",
        "",
        "  \tSelect ServerType",
        "\t\t( SYBASE, ORACLE, SQLSERVER, SYBASEREP )",
        "\t",
        "  \tSelect DataSource ( Server / Instance Name )",
        "\t\tThis must be populated automatically  if not, then check",
        "\t\ttrouble shooting steps below.",
        "",
        "  \tType Login ( User Name )",
        "",
        "  \tType Password",
        "",
        "\t",
        "\tClick OK to Connect.",
        "",
        "\t",
        "",
        "",
        "",
        "\tTrouble Shooting Steps\t\t",
        "\t",
        "\t* GoTo Velmora Installation Location.",
        "",
        "\t* Verify velmora.env for the correct client locations",
        "",
        "\t",
        "\t* Verify Client is installed and you are able to run isql for Sybase,",
        "\t  sqlplus for Oracle and isqlw for MSSQL Server.",
        "",
        "",
        "\t",
    };
    // The newline goes in front of a line once the text has content, so the result has no trailing
    // one. This relies on the first entry not being empty: the "\t" makes later empty entries come
    // out as blank lines, while an empty first entry would vanish.
    std::string text;
    for (const char* line : lines) {
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}

TFMainHelp::TFMainHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FMainHelp");
    setWindowTitle("Help");
    resize(696, 480);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont("Courier New", 10));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setPlainText(QString::fromStdString(MainHelpText()));
    BBPrint = new QPushButton("Print", this);
    BBCancel = new QPushButton("Cancel", this);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(bar);
    buttons->addStretch(1);
    buttons->addWidget(BBPrint);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(bar);
    connect(BBPrint, &QPushButton::clicked, this, Guarded(this, &TFMainHelp::BBPrintClick));
    connect(BBCancel, &QPushButton::clicked, this, Guarded(this, &TFMainHelp::BBCancelClick));
    // Needs the resize above, since rect() supplies half the window's size. On a 1920 by 1080
    // screen at the origin the centres are (959, 539) and (347, 239), so the window moves to (612,
    // 300).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFMainHelp::BBPrintClick() {
    QPrinter printer;
    printer.setDocName("");
    if (AppDialogs().PrintDialog(&printer)) Memo1->print(&printer);
}

// Hiding keeps the object and its text, so FMainHelp stays valid for the next show.
void TFMainHelp::BBCancelClick() { hide(); }
