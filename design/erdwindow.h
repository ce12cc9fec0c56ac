// TFERD, the entity-relationship diagram window: the user picks an object type, a relationship base,
// an owner and objects; Start reads the catalogue on a worker (erdbuild.h) and the next tick of
// Timer1 lays the model out (erdlayout.h), paints it, saves it as erd.bmp and shows it. A window
// opened for the explorer's "ShowERD" takes erd.txt when it is created and serves it on its first
// tick; no other window sees it.
//
// Threading: user-interface thread; builds and the drop-down lists run on a worker under the
// window's run guard, so Close stops them and closes the window once they have returned.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "design/erdbuild.h"
#include "design/erdlayout.h"

class QCheckBox;
class QComboBox;
class QProgressBar;
class QScrollArea;
class QTimer;
class QToolButton;
class DropDownComboBox;

// Paints a layout on a picture of its size: white, boxes, texts, icons, lines, legend.
QImage PaintDiagram(const DiagramLayout& layout);
// The nine key icons, from the resource file.
QImage DiagramIcon(const std::string& name);
// What one pick in the object box makes of the selection list: "ALL" replaces it, a name already in
// it (whole entries compared) adds nothing, a name after "ALL" starts a new list.
std::vector<std::string> PickObject(const std::vector<std::string>& selection, const std::string& picked);
// The request file's owner, table and table type ("U" unless line 2 is "S").
struct ErdRequest {
    std::string owner, table, tableType = "U";
};
ErdRequest ReadErdRequest(const std::vector<std::string>& lines);

// The picture, drawn right of its left margin, that reports the mouse to its window (the rubber
// band). It paints only the part a repaint asks for, straight from the picture, so a band drawn over
// a picture of 500 tables costs its own outline, not the picture.
class ErdImage : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }
    // Inverts the outline of the rectangle from `from` to `to` (picture coordinates); the same call
    // again restores it. Only the outline is repainted.
    void ToggleOutline(QPoint from, QPoint to);
  signals:
    void MouseDown(QPoint at);
    void MouseMove(QPoint at);
    void MouseUp(QPoint at);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;

  private:
    QImage picture_;
};

class TFERD : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFERD(const std::string& key, QWidget* parent = nullptr);
    ~TFERD() override;

    QWidget* Panel1 = nullptr;
    QLabel *LDepend = nullptr, *Label3 = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    QComboBox *CBDepend = nullptr, *CBBase = nullptr;
    DropDownComboBox *CBOwner = nullptr, *CBTable = nullptr;
    QToolButton *SBOK = nullptr, *CBCancel = nullptr, *SBClear = nullptr, *SBHelp = nullptr;
    QLabel *LTable = nullptr, *Label5 = nullptr, *Label4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    ErdImage* Image1 = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void CBDependChange();
    void CBBaseDropDown();
    void CBBaseChange();
    void CBOwnerDropDown();
    void CBTableDropDown();
    // A pick from the list (`picked`) or the text typed.
    void CBTableChange(bool picked);
    void SBClearClick();
    void SBOKClick();
    void SBHelpClick();
    void CBCancelClick();
    void Timer1Timer();
    void Image1MouseDown(QPoint at);
    void Image1MouseMove(QPoint at);
    void Image1MouseUp(QPoint at);
    void ToggleBandRectangle(int x1, int y1, int x2, int y2);

    const std::vector<std::string>& SelectionText() const { return selection_; }
    const std::string& TableTypeChoice() const { return tableType_; }
    const DiagramModel& Model() const { return model_; }
    const DiagramLayout& Layout() const { return layout_; }
    // The picture as shown (with a rubber band, if one is drawn).
    const QImage& Shown() const { return Image1->Picture(); }
    bool Building() const { return build_.Running(); }
    bool RunInProgress() const { return RunActive(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    struct Progress;
    std::string InstallDir() const;
    DdlServer Server() const;
    void StartList(DropDownComboBox* box, std::vector<std::string> sql, bool addAll);
    void SetRunning(bool running);
    void UpdateStartRule();
    void BuildDone(RunOutcome<DiagramBuild>&& outcome);
    void Draw();
    void ServeRequest(const std::vector<std::string>& lines);

    std::vector<std::string> selection_;
    std::string tableType_ = "U";
    bool servingRequest_ = false;
    // erd.txt as taken at creation: the first tick serves it, no later one.
    std::vector<std::string> request_;
    bool requestPending_ = false;
    bool shown_once_ = false;
    bool reshowing_ = false;
    bool bandDragging_ = false;
    QPoint bandStart_, bandEnd_, bandReleased_;
    DiagramModel model_;
    DiagramLayout layout_;
    std::shared_ptr<Progress> progress_;
    QTimer* progressTimer_ = nullptr;
    WorkerRun<DiagramBuild> build_;
    WorkerRun<DdlResult> list_;
};

// The window created last (the given global).
extern TFERD* FERD;

inline constexpr const char* kERDiagramKind = "ERDiagram";
ModuleWindow* CreateERD(const std::string& key);
