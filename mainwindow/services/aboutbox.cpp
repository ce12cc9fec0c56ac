/*
 * Provides two windows: an about box that shows the program file's modification date, and a module
 * window with a table of date styles that can be printed. The about box fills its date whenever it
 * is shown, from the install folder and date order given to its constructor. The style window
 * builds its grid once from a constant table, which DateStyleRows also hands out, and prints by
 * painting itself onto the page.
 */
#include "mainwindow/services/aboutbox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>
#include <filesystem>

#include "platform/files/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

namespace {

// Each row pairs a style with the one numbered 100 higher. The grid and DateStyleRows both take
// their length from this array, so a new row needs no other change here.
const DateStyleRow kRows[] = {
    {"0", "MON DD YYYY HH:MI", "100", "Same As  0"},
    {"1", "MM/DD/YY", "101", "MM/DD/YYYY"},
    {"2", "YY.MM.DD", "102", "YYYY.MM.DD"},
    {"3", "DD/MM/YY", "103", "DD/MM/YYYY"},
    {"4", "DD.MM.YY", "104", "DD.MM.YYYY"},
    {"5", "DD-MM-YY", "105", "DD-MM-YYYY"},
    {"6", "DD MON YY", "106", "DD MON YYYY"},
    {"7", "MON DD,YY", "107", "MON DD,YYYY"},
    {"8", "HH:MM:SS(24 Hour Clock)", "108", "Same As 8"},
    {"9", "MON DD YYYY HH:MI:SS.AM", "109", "Same As 9"},
    {"10", "MM-DD-YY", "110", "MM-DD-YYYY"},
    {"11", "YY/MM/DD", "111", "YYYY/MM/DD"},
    {"12", "YYMMDD", "112", "YYYYMMDD"},
};

QLabel* Heading(const char* text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setUnderline(true);
    f.setPixelSize(13);
    l->setFont(f);
    return l;
}

// Painted at run time, so there is no image file to find, but a QPixmap needs the GUI application
// to exist first.
QPixmap ProgramPicture() {
    QPixmap pix(81, 89);
    pix.fill(QColor(0, 64, 96));
    QPainter p(&pix);
    p.setPen(Qt::white);
    p.setFont(QFont("Arial", 36, QFont::Bold));
    p.drawText(pix.rect(), Qt::AlignCenter, "V");
    return pix;
}

}  // namespace

// The pointer refers to the static table: it stays valid for the whole run and must not be freed.
const DateStyleRow* DateStyleRows(int& count) {
    count = static_cast<int>(std::size(kRows));
    return kRows;
}

// Uses the machine's local time zone and adds no leading zeros. tm_mon counts from 0 and tm_year
// from 1900, hence the additions. 5 March 2024 gives "5/3/2024" for the order "d" and "3/5/2024"
// for any other value, the empty one included.
std::string ReleaseDateText(std::chrono::system_clock::time_point when, const std::string& dateOrder) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    const std::string d = std::to_string(local.tm_mday);
    const std::string m = std::to_string(local.tm_mon + 1);
    const std::string y = std::to_string(local.tm_year + 1900);
    return dateOrder == "d" ? d + "/" + m + "/" + y : m + "/" + d + "/" + y;
}

TFAbout::TFAbout(const std::string& installDir, const std::string& dateOrder, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      installDir_(installDir),
      dateOrder_(dateOrder) {
    setObjectName("FAbout");
    setWindowTitle("About Velmora");
    // Closing destroys the object, so it must be created with new, and a pointer kept by the
    // caller dangles once the window has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(410, 289);
    auto* layout = new QVBoxLayout(this);
    auto* panel2 = new QWidget(this);
    panel2->setObjectName("Panel2");
    // The colour passes down to the labels inside the panel; Label4 overrides it with a style of
    // its own.
    panel2->setStyleSheet("color: red;");
    auto* grid = new QGridLayout(panel2);
    Image1 = new QLabel(panel2);
    Image1->setObjectName("Image1");
    Image1->setPixmap(ProgramPicture());
    Label4 = new QLabel(" Version 2.0.1 ", panel2);
    Label4->setObjectName("Label4");
    Label4->setStyleSheet("color: navy; background: teal;");
    // Maximum stops the label growing past its size hint, so the teal background stays close to
    // the text instead of filling both columns.
    Label4->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    Label5 = new QLabel("Release Date", panel2);
    Label5->setObjectName("Label5");
    LRelDate = new QLabel("LRelDate", panel2);
    LRelDate->setObjectName("LRelDate");
    grid->addWidget(Image1, 0, 0, 2, 1);
    grid->addWidget(Label4, 0, 1, 1, 2);
    grid->addWidget(Label5, 1, 1);
    grid->addWidget(LRelDate, 1, 2);
    layout->addWidget(panel2, 1);
    auto* panel1 = new QHBoxLayout;
    BBOK = new QPushButton("OK", this);
    BBOK->setObjectName("BBOK");
    panel1->addStretch(1);
    panel1->addWidget(BBOK);
    panel1->addStretch(1);
    layout->addLayout(panel1);
    connect(BBOK, &QPushButton::clicked, this, Guarded(this, &TFAbout::BBOKClick));
}

// Qt calls this directly rather than through a guarded connection, so the guard is applied here.
void TFAbout::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RunGuarded([this] { FormShow(); });
}

// Looks for bin/velmora under the install folder. If the file is missing or its time can't be
// read, the label keeps the text it had and no error is shown.
void TFAbout::FormShow() {
    const std::string program = (std::filesystem::path(installDir_) / "bin" / "velmora").string();
    std::chrono::system_clock::time_point when;
    if (FileExists(program) && FileLastWrite(program, when).ok())
        LRelDate->setText(QString::fromStdString(ReleaseDateText(when, dateOrder_)));
}

void TFAbout::BBOKClick() { close(); }

TFSybDate::TFSybDate(const std::string& key, QWidget* parent) : ModuleWindow(kSybDateKind, key, parent) {
    setWindowTitle("Date Formats");
    // A child widget does not paint its own palette background by default; without this the grey
    // set below would not show when the window sits inside another.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC8, 0xC8, 0xC8));
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel("Sybase Date Format", this);
    Label1->setObjectName("Label1");
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    layout->addWidget(Label1);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(6);
    grid->addWidget(Heading("Style", this), 0, 0);
    grid->addWidget(Heading("Format", this), 0, 1);
    grid->addWidget(Heading("Style", this), 0, 2);
    grid->addWidget(Heading("Format", this), 0, 3);
    // Row 0 holds the headings.
    int row = 1;
    for (const DateStyleRow& r : kRows) {
        grid->addWidget(new QLabel(r.style, this), row, 0);
        grid->addWidget(new QLabel(r.format, this), row, 1);
        grid->addWidget(new QLabel(r.style2, this), row, 2);
        grid->addWidget(new QLabel(r.format2, this), row, 3);
        ++row;
    }
    layout->addLayout(grid);
    layout->addStretch(1);
    auto* panel1 = new QHBoxLayout;
    BPrint = new QPushButton("Print", this);
    BPrint->setObjectName("BPrint");
    BExit = new QPushButton("Exit", this);
    BExit->setObjectName("BExit");
    panel1->addStretch(1);
    panel1->addWidget(BPrint);
    panel1->addWidget(BExit);
    layout->addLayout(panel1);
    connect(BPrint, &QPushButton::clicked, this, Guarded(this, &TFSybDate::BPrintClick));
    connect(BExit, &QPushButton::clicked, this, Guarded(this, &TFSybDate::BExitClick));
}

void TFSybDate::BPrintClick() {
    QPrinter printer;
    if (!AppDialogs().PrintDialog(&printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) return AppDialogs().ShowMessage("Unable to start the print job");
    // Page and window are both measured in pixels, and the smaller ratio makes the whole window
    // fit without distortion. A 500 by 400 window on a 5000 by 7000 page has ratios 10 and 17.5;
    // 10 is used, giving 5000 by 4000. The casts to double keep the fraction that integer division
    // would drop.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double scale = std::min(double(page.width()) / width(), double(page.height()) / height());
    painter.scale(scale, scale);
    render(&painter);
    painter.end();
}

void TFSybDate::BExitClick() {
    // Inside a parent, the parent is what gets closed, so no empty frame is left around this
    // widget; without one the window closes itself.
    if (parentWidget()) {
        parentWidget()->close();
    } else {
        close();
    }
}
