// TFBrisaEdit, the small text editor: one editor with a ruler for the paragraph indents and a status
// bar with the file (panel 0) and the caret (panel 1). It opens the history file a SQL window hands
// it in histfile9, inserts at the caret the file named by childinsert91 (a fetch of the main window),
// and fetches a remote file itself when a request ftpparam is left for it. The main window's file
// commands work on RichEdit1 and panel 0.
//
// Threading: user-interface thread. The fetch runs on a worker under the window's run guard and owns
// its FTP connection; a close stops it and the window goes once it has returned. A file comes into
// the editor as StartDocumentLoad brings it, off the window's thread.
#pragma once

#include <QTimer>
#include <memory>
#include <string>

#include "common/ftp/ftphosts.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "platform/text/stringlist.h"
#include "platform/ui/statuspanels.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

inline constexpr const char* kBrisaEditKind = "BEdit";

// The ruler's arithmetic: 4/3 pixels a point held as the nearest single-precision number, every
// conversion truncated toward zero. Indents in points: first line, the other lines relative to the
// first, and the right one.
inline constexpr float kRulerScale = 1.33333337f;
struct RulerMarks {
    int first = 0, left = 0, right = 0;
};
RulerMarks RulerMarkPositions(int firstIndent, int leftIndent, int rightIndent, int rulerWidth);
int FirstIndentAt(int markLeft, int dragOffset);
int LeftIndentAt(int markLeft, int dragOffset, int firstIndent);
int RightIndentAt(int markLeft, int dragOffset, int rulerWidth);
// "Line: 12 , 5" for the caret after the fourth character of line 12.
std::string CaretText(int line, int column);

// The remote fetch's outcome, made on the worker.
struct EditorFetch {
    Status status = Status::Ok();
    bool connected = false;  // the connect returned: the record is written
    bool invalidHost = false;
    bool authFailed = false;
    bool found = false;
    std::string local;  // the downloaded copy (a temporary name) when found
    std::vector<std::string> log;
};
// Connects, changes to the path's directory, lists the names there, downloads the file when a name
// equals it exactly into `tempPath`, and always disconnects.
EditorFetch FetchForEditor(const FtpConnParams& request, int port, const std::string& tempPath,
                           const std::atomic<bool>* cancel);

class TFBrisaEdit : public ModuleWindow {
    Q_OBJECT
  public:
    TFBrisaEdit(const std::string& key, const std::string& installDir, QWidget* parent = nullptr);

    QFrame* Ruler = nullptr;
    QLabel *FirstInd = nullptr, *LeftInd = nullptr, *RightInd = nullptr;
    QFrame* RulerLine = nullptr;
    QPushButton* SBCancel = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    StatusPanels StatusBar1;
    QTimer* Timer1 = nullptr;
    // The fetch's log: never shown or saved; the password line masked.
    StringList RichEdit3;

    void FormShow();
    void Timer1Timer();
    void CaretUpdate();
    // A fetch lasts until the file it brought is in the editor.
    bool Fetching() const { return fetch_.Running() || DocumentLoading(*this); }
    QWidget* TypedTextEditor() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ServeFetchRequest();
    void StartFetch(FtpConnParams request);
    void FetchDone(FtpConnParams request, RunOutcome<EditorFetch>&& out);
    void ServeInsertRequest();
    void ApplyIndents(QLabel* mark);
    std::string InstallPath(const std::string& name) const;

    std::string installDir_;
    bool shown_ = false;
    bool inTimer_ = false;
    bool dragging_ = false;
    int dragOffset_ = 0;
    WorkerRun<EditorFetch> fetch_;
};

ModuleWindow* CreateBrisaEdit(const std::string& key);
