// A panel shown over a window's control while a run of the window lasts (a sort of its grid, a file
// loading into its editor): what runs, how far it is, and Cancel, which asks the window's run to stop
// as the window's own Cancel does. It goes when the run's holder deletes it.
//
// Threading: UI thread only.
#pragma once

#include <QFrame>
#include <QPointer>

class ModuleWindow;
class QProgressBar;

class RunPanel : public QFrame {
  public:
    // Shown at once over `over`, centred, a third of the way down.
    RunPanel(ModuleWindow& window, QWidget* over, const QString& what);
    // How far the run is, per mille.
    void SetPermille(int permille);

  private:
    QProgressBar* bar_ = nullptr;
};
