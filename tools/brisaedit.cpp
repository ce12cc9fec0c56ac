#include "tools/brisaedit.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "common/ftp/ftpclient.h"
#include "common/ftp/localnames.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/usertext.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "tools/ftplogic.h"

namespace fs = std::filesystem;

namespace {

const char* const kWaitLine = "...... Getting File, please wait";

int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

// The single-precision scale taken at full precision: 4 / 1.33333337 is 2.99999992, so 2.
constexpr double kScale = kRulerScale;

QLabel* Mark(const char* name, const QString& glyph, QWidget* parent, int x, int y) {
    auto* l = new QLabel(glyph, parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->adjustSize();
    l->move(x, y);
    l->setCursor(Qt::SizeHorCursor);
    return l;
}

// The paragraph indents in points: the first line's, the others' relative to it, the right one.
struct Indents {
    int first = 0, left = 0, right = 0;
};

Indents ReadIndents(const QTextBlockFormat& f) {
    const int left = Trunc(-f.textIndent());
    return {Trunc(f.leftMargin()) - left, left, Trunc(f.rightMargin())};
}

void WriteIndents(QTextEdit* edit, const Indents& i) {
    QTextBlockFormat f;
    f.setLeftMargin(i.first + i.left);
    f.setTextIndent(-i.left);
    f.setRightMargin(i.right);
    QTextCursor c = edit->textCursor();
    c.mergeBlockFormat(f);
}

}  // namespace

RulerMarks RulerMarkPositions(int firstIndent, int leftIndent, int rightIndent, int rulerWidth) {
    return {Trunc(firstIndent * kScale) + 2, Trunc((leftIndent + firstIndent) * kScale) + 2,
            (rulerWidth - 6) - Trunc((rightIndent + 6) * kScale) - 250};
}

int FirstIndentAt(int markLeft, int dragOffset) { return Trunc((markLeft + dragOffset - 6) / kScale); }

int LeftIndentAt(int markLeft, int dragOffset, int firstIndent) {
    return Trunc((markLeft + dragOffset - 6) / kScale) - firstIndent;
}

int RightIndentAt(int markLeft, int dragOffset, int rulerWidth) {
    return Trunc((rulerWidth - markLeft + dragOffset - 2) / kScale) - 262;
}

std::string CaretText(int line, int column) {
    return "Line: " + std::to_string(line) + " , " + std::to_string(column);
}

EditorFetch FetchForEditor(const FtpConnParams& request, int port, const std::string& tempPath,
                           const std::atomic<bool>* cancel) {
    EditorFetch out;
    std::string dir, name;
    SplitRemotePath(request.file, dir, name);
    FtpClient client(FtpLimits{}, cancel);
    FtpNotifications n;
    n.invalidHost = [&out] { out.invalidHost = true; };
    n.authenticationFailed = [&out] { out.authFailed = true; };
    n.hostResolved = [&out] { out.log.push_back("Host Resolved"); };
    n.connectionFailed = [&out] { out.log.push_back("Connection failed"); };
    n.transactionStart = [&out] { out.log.push_back("Transaction Started"); };
    n.transactionStop = [&out] { out.log.push_back("Transaction Complete"); };
    client.SetNotifications(n);
    out.status = client.Connect(request.host, port, request.login, request.password);
    if (!out.status.ok()) return out;
    out.connected = true;
    out.log.push_back("Connected");
    if (!dir.empty()) out.status = client.ChangeDir(dir);
    std::string here;
    if (out.status.ok()) out.status = client.CurrentDir(here);
    if (out.status.ok()) out.log.push_back(here);
    std::vector<std::string> names;
    if (out.status.ok()) out.status = client.NameList(names);
    if (out.status.ok()) {
        out.log.push_back("Connection Siccessful...." + name + " F");
        for (const std::string& listed : names) {
            if (listed != name) continue;
            out.found = true;
            out.log.push_back("File " + name + " Found....");
            out.status = client.Get(name, tempPath);
            if (out.status.ok()) out.local = tempPath;
            break;
        }
    }
    // Found or not, the connection ends here.
    client.Quit();
    return out;
}

TFBrisaEdit::TFBrisaEdit(const std::string& key, const std::string& installDir, QWidget* parent)
    : ModuleWindow(kBrisaEditKind, key, parent), installDir_(installDir) {
    setObjectName("FBrisaEdit");
    resize(732, 292);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Ruler = new QFrame(this);
    Ruler->setObjectName("Ruler");
    Ruler->setFixedHeight(36);
    Ruler->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FirstInd = Mark("FirstInd", QString::fromUtf8("\u25BC"), Ruler, 8, 0);
    LeftInd = Mark("LeftInd", QString::fromUtf8("\u25B2"), Ruler, 8, 16);
    RightInd = Mark("RightInd", QString::fromUtf8("\u25B2"), Ruler, 224, 16);
    RulerLine = new QFrame(Ruler);
    RulerLine->setObjectName("RulerLine");
    RulerLine->setFrameShape(QFrame::HLine);
    RulerLine->setGeometry(0, 16, 505, 1);
    SBCancel = new QPushButton("Cancel", Ruler);
    SBCancel->setObjectName("SBCancel");
    SBCancel->setFlat(true);
    SBCancel->move(576, 3);
    layout->addWidget(Ruler);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    QFont font("Courier New");
    font.setPixelSize(13);
    RichEdit1->setFont(font);
    layout->addWidget(RichEdit1, 1);
    StatusBar1 = MakeStatusPanels(this, 2, {250});
    StatusBar1.bar->setFont(QFont("Courier New"));
    layout->addWidget(StatusBar1.bar);
    for (QLabel* m : {FirstInd, LeftInd, RightInd}) m->installEventFilter(this);
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, Guarded(this, &TFBrisaEdit::CaretUpdate));
    // A file's load or insert is stopped and the window stays; otherwise it closes, asking first while
    // a fetch lasts.
    connect(SBCancel, &QPushButton::clicked, this,
            [this] { DocumentLoading(*this) ? CancelRun() : CloseFrame(); });
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TFBrisaEdit::Timer1Timer));
    Timer1->start();
}

void TFBrisaEdit::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

std::string TFBrisaEdit::InstallPath(const std::string& name) const {
    if (fs::path(name).is_absolute()) return name;
    return (fs::path(installDir_) / name).string();
}

void TFBrisaEdit::FormShow() {
    RichEdit1->clear();
    RichEdit1->setFocus();
    CaretUpdate();
    std::vector<std::string> lines;
    const HandoffTake taken = TakeHandoffFile(InstallPath("histfile9"), lines);
    if (!taken.taken || lines.size() < 2 || lines[0] != "HistFile") return;
    const std::string path = lines[1];
    if (!FileExists(path)) return;
    // As File > Open reads it, off the window's thread: its encoding and line ends kept for Save. A
    // file that cannot be read leaves the editor empty, as before.
    StartDocumentLoad(*this, RichEdit1, path, path, true, [this, path](const Status& loaded) {
        if (!loaded.ok() && WindowFileName(this).empty()) StatusBar1.SetText(0, "");
        if (!loaded.ok()) return;
        SetWindowFileName(this, path);
        StatusBar1.SetText(0, path);
    });
}

QWidget* TFBrisaEdit::TypedTextEditor() const { return RichEdit1; }

void TFBrisaEdit::CaretUpdate() {
    const QTextCursor c = RichEdit1->textCursor();
    StatusBar1.SetText(1, CaretText(c.blockNumber() + 1, c.positionInBlock() + 1));
    const Indents i = ReadIndents(c.blockFormat());
    const RulerMarks m = RulerMarkPositions(i.first, i.left, i.right, Ruler->contentsRect().width());
    FirstInd->move(m.first, FirstInd->y());
    LeftInd->move(m.left, LeftInd->y());
    RightInd->move(m.right, RightInd->y());
}

bool TFBrisaEdit::eventFilter(QObject* watched, QEvent* event) {
    auto* mark = qobject_cast<QLabel*>(watched);
    if (!mark || (mark != FirstInd && mark != LeftInd && mark != RightInd))
        return ModuleWindow::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) return false;
    const int x = static_cast<int>(mouse->position().x());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            dragOffset_ = mark->width() / 2;
            mark->move(mark->x() + x - dragOffset_, mark->y());
            dragging_ = true;
            return true;
        case QEvent::MouseMove:
            if (dragging_) mark->move(mark->x() + x - dragOffset_, mark->y());
            return true;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            RunGuarded([&] { ApplyIndents(mark); });
            return true;
        default:
            return false;
    }
}

void TFBrisaEdit::ApplyIndents(QLabel* mark) {
    Indents i = ReadIndents(RichEdit1->textCursor().blockFormat());
    const int width = Ruler->contentsRect().width();
    if (mark == RightInd) {
        i.right = RightIndentAt(RightInd->x(), dragOffset_, width);
    } else {
        if (mark == FirstInd) i.first = FirstIndentAt(FirstInd->x(), dragOffset_);
        i.left = LeftIndentAt(LeftInd->x(), dragOffset_, i.first);
    }
    WriteIndents(RichEdit1, i);
    CaretUpdate();
}

void TFBrisaEdit::Timer1Timer() {
    // A message box below waits with the event loop running: the next tick must not come in.
    if (inTimer_) return;
    inTimer_ = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{inTimer_};
    if (StatusBar1.Text(0).empty()) StatusBar1.SetText(0, "Untitled");
    ServeFetchRequest();
    ServeInsertRequest();
}

void TFBrisaEdit::ServeInsertRequest() {
    // While the window runs something (a fetch, a load) the request waits for it.
    if (RunActive()) return;
    std::vector<std::string> request;
    // Taken before anything is asked, so the request is served once, by one editor.
    const HandoffTake taken = TakeHandoffFile(InstallPath("childinsert91"), request);
    if (!taken.status.ok()) AppDialogs().ShowMessage(taken.status.message());
    if (!taken.taken) return;
    AppDialogs().ShowMessage("....");
    const std::string path = InstallPath(request.empty() ? std::string() : request[0]);
    // Decoded as File > Open decodes a file, off the window's thread: a Latin-1 script keeps its letters.
    StartInsertAtCaret(*this, RichEdit1, path, true, [](const Status& inserted) {
        if (!inserted.ok()) AppDialogs().ShowMessage(inserted.message());
    });
}

void TFBrisaEdit::ServeFetchRequest() {
    if (fetch_.Running()) return;
    std::vector<std::string> lines;
    const HandoffTake taken = TakeHandoffFile(InstallPath("ftpparam"), lines);
    if (!taken.status.ok()) AppDialogs().ShowMessage(taken.status.message());
    if (!taken.taken) return;
    StringList request;
    for (const std::string& l : lines) request.Add(l);
    // The wait line is the window's word, not the user's: the text is no more unsaved than before.
    const bool modified = RichEdit1->document()->isModified();
    RichEdit1->append(kWaitLine);
    RichEdit1->document()->setModified(modified);
    RichEdit3.Clear();
    // The request's lines, the password masked: nothing of it is kept in clear.
    for (int i = 0; i < request.Count(); ++i) RichEdit3.Add(i == 3 ? "********" : request[i]);
    StartFetch(ReadFtpParamLines(request));
}

void TFBrisaEdit::StartFetch(FtpConnParams request) {
    int port = 0;
    if (const Status st = FtpPortNumber(request.port, port); !st.ok())
        return AppDialogs().ShowMessage(st.message());
    std::string dir, name;
    SplitRemotePath(request.file, dir, name);
    std::string checked;
    const fs::path data = fs::path(installDir_) / "data";
    if (const Status st = FetchLocalName(name, checked, data.string(), installDir_); !st.ok())
        return AppDialogs().ShowMessage(st.message());
    std::error_code ec;
    fs::create_directories(data, ec);
    std::string temp;
    if (const Status st = CreateTempFile((data / name).string(), temp); !st.ok())
        return AppDialogs().ShowMessage(st.message());
    std::string refusal;
    const bool started = fetch_.Start(
        *this, "The fetch",
        [request, port, temp](WorkerStop& stop) { return FetchForEditor(request, port, temp, &stop.flag); },
        [this, request, temp](RunOutcome<EditorFetch>&& out) {
            if (out.result.local.empty()) DeleteFileIfExists(temp);
            FetchDone(request, std::move(out));
        },
        &refusal);
    if (!started) {
        DeleteFileIfExists(temp);
        AppDialogs().ShowMessage(refusal);
    }
}

void TFBrisaEdit::FetchDone(FtpConnParams request, RunOutcome<EditorFetch>&& out) {
    EditorFetch& f = out.result;
    if (out.closing) {
        if (!f.local.empty()) DeleteFileIfExists(f.local);
        return;
    }
    for (const std::string& l : f.log) RichEdit3.Add(l);
    std::string dir, name;
    SplitRemotePath(request.file, dir, name);
    if (f.connected) {
        const Status st = WriteTextLines(InstallPath("wphost9.txt"),
                                         FtpConnectionRecordLines(request, dir).Lines(), kSecretFileMode);
        if (!st.ok()) AppDialogs().ShowMessage(st.message());
    } else if (f.authFailed && !out.cancelled) {
        RichEdit3.Add("Authentication Failed");
        StatusBar1.SetText(1, "Authentication Failed ");
        if (AskFtpCredentials(request.login, request.password)) return StartFetch(request);
    } else if (f.invalidHost && !out.cancelled) {
        std::string host;
        if (AppDialogs().InputQuery("Invalid Host", "Enetr New Host", host)) {
            request.host = host;
            return StartFetch(request);
        }
    }
    if (!out.failure.empty()) return AppDialogs().ShowMessage(out.failure);
    if (!f.status.ok()) {
        if (!f.local.empty()) DeleteFileIfExists(f.local);
        return AppDialogs().ShowMessage(f.status.message());
    }
    if (f.local.empty()) {
        // Not listed under that exact name: the wait line says so.
        QTextCursor c(RichEdit1->document());
        for (QTextBlock b = RichEdit1->document()->lastBlock(); b.isValid(); b = b.previous()) {
            if (b.text() != kWaitLine) continue;
            c.setPosition(b.position());
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            const bool modified = RichEdit1->document()->isModified();
            c.insertText("file not found");
            RichEdit1->document()->setModified(modified);
            break;
        }
        return;
    }
    const std::string relative = "data/" + name;
    const std::string local = InstallPath(relative);
    if (FileExists(local) &&
        AppDialogs().MessageBox("File Already Exists, Overwrite It ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes) {
        DeleteFileIfExists(f.local);
        return;
    }
    if (Status moved = MoveFileIntoPlace(f.local, local); !moved.ok())
        return AppDialogs().ShowMessage("Error: unable to save " + relative + ": " + moved.message());
    // The fetched copy stays in data when the typed text is kept.
    if (!ConfirmDropText(this, RichEdit1)) return;
    // Save writes the local copy, where it was put, the way it came: its encoding, its line ends, and
    // a binary file never overwritten by its text without asking.
    StartDocumentLoad(*this, RichEdit1, local, local, true, [this, relative](const Status& loaded) {
        if (!loaded.ok() && WindowFileName(this).empty()) StatusBar1.SetText(0, "");
        if (!loaded.ok()) return AppDialogs().ShowMessage(loaded.message());
        SetWindowFileName(this, relative);
        StatusBar1.SetText(0, relative);
    });
}

ModuleWindow* CreateBrisaEdit(const std::string& key) {
    std::string dir = FData ? FData->InstallDirSlot : std::string();
    if (dir.empty()) dir = fs::current_path().string();
    return new TFBrisaEdit(key, dir);
}
