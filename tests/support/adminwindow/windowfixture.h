// Shared set-up of the administration and schema window tests: the main window working in a private
// folder, the stub driver playing the server, the session fields of one server kind, targets in the
// shared data source list, and the helpers that pump events until a window is idle and read back what
// the stub was sent.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QTabWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/session/datasourceentry.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

namespace adminwindow {

using Lines = std::vector<std::string>;

// Lets the queued show handlers and their runs finish: pumps events for at least `quietMs` and on
// while the window runs, giving up after 20 s so a stuck run fails the test instead of hanging it.
// A test that closes the window during the run sees it deleted inside the pump: stop reading it then.
template <class Window>
void Settle(Window& w, int quietMs = 50) {
    QPointer<Window> alive(&w);
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents();
    } while (alive && (alive->RunInProgress() || t.elapsed() < quietMs) && t.elapsed() < 20000);
}

// Keeps the outbox for the test to read: the window's timer would otherwise relay it to the main
// window, and empty it, whenever a settle under load outlasts its half second.
template <class Window>
void HoldOutbox(Window& w) {
    w.Timer12->stop();
}

// Shows the page of PageControl1 whose object name is `name`, then settles.
template <class Window>
void ShowTabNamed(Window& w, const std::string& name) {
    for (int i = 0; i < w.PageControl1->count(); ++i)
        if (w.PageControl1->widget(i)->objectName().toStdString() == name)
            w.PageControl1->setCurrentIndex(i);
    Settle(w);
}

// Shows the page of PageControl1 whose tab reads `caption`, then settles.
template <class Window>
void ShowTabCaption(Window& w, const std::string& caption) {
    for (int i = 0; i < w.PageControl1->count(); ++i)
        if (w.PageControl1->tabText(i).toStdString() == caption) w.PageControl1->setCurrentIndex(i);
    Settle(w);
}

// Shows the page of PageControl1 at `index`, then settles.
template <class Window>
void ShowTabAt(Window& w, int index) {
    w.PageControl1->setCurrentIndex(index);
    Settle(w);
}

// Whether pictures of the windows are wanted (VELMORA_SCREENSHOT_DIR names where they go).
inline bool ShotsWanted() { return std::getenv("VELMORA_SCREENSHOT_DIR") != nullptr; }

// Under Xvfb a picture of the window can be kept for a look: when wanted, the window is shown at
// `width` x `height`, settled and saved as `file` in VELMORA_SCREENSHOT_DIR.
template <class Window>
void KeepShot(Window& w, int width, int height, const std::string& file) {
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    if (!dir) return;
    w.resize(width, height);
    w.show();
    Settle(w);
    w.grab().save(QString::fromStdString(std::string(dir) + "/" + file));
}

bool AnyStartsWith(const Lines& lines, const std::string& prefix);
bool AnyHolds(const Lines& lines, const std::string& text);
// The lines that hold `text`, in order.
Lines Holding(const Lines& lines, const std::string& text);
// The batches in the stub's log, each with the database its connection named last.
std::vector<std::pair<std::string, std::string>> RunsWithDatabase(const odbcstub::StubFixture& stub);

// The server kinds the window tests log in to.
enum class Server { Ase, SqlServer, Oracle };

// The drivers the stub stands in for by default for `kind`.
std::vector<std::string> DefaultDrivers(Server kind);

// Fills the session fields (and the main window's current server kind) as the test server of `kind`
// through the stub: ASE SYB1 sa/pw on pubs2, SQL Server MSS1 sa/pw on pubs, Oracle ORCL system/manager
// as DBA.
void UseSession(Server kind, const odbcstub::StubFixture& stub, TFMain& form);

// Clicks `button` from the event loop of a run once `ready` holds; `clicked` says it was. `poll` must
// outlive the run.
inline void ClickOnceReady(QObject* context, QTimer& poll, std::function<bool()> ready,
                           QAbstractButton* button, bool& clicked) {
    QObject::connect(&poll, &QTimer::timeout, context, [&poll, ready = std::move(ready), button, &clicked] {
        if (!ready()) return;
        poll.stop();
        button->click();
        clicked = true;
    });
    poll.start(10);
}

// Replaces the shared data source list with `entries`.
void RegisterTargets(const std::vector<DataSourceEntry>& entries);

// The main window working in a private folder of its own (where it keeps its log and work files).
class WindowFixture : public MainFormFixture {
  protected:
    explicit WindowFixture(const std::string& dirPrefix) : dir_(dirPrefix) {}
    void SetUp() override;
    // Closes the window before the stub goes, so a run still open ends against a live driver.
    void TearDown() override;
    // Starts the stub for `drivers` with `script` and logs in as the test server of `kind`.
    void StartSession(Server kind, const std::string& script, std::vector<std::string> drivers = {});

    // OK with the stub's log and the dialog record cleared, a confirmation answered with `answer`.
    template <class Window>
    void ClickOk(Window& w, std::optional<DialogAnswer> answer = std::nullopt) {
        stub_->ClearLog();
        dialogs_.Reset();
        if (answer) dialogs_.Answer(*answer);
        w.SBOKClick();
    }

    bool SentStartingWith(const std::string& prefix) const;
    bool SentHolding(const std::string& text) const;
    Lines SentWith(const std::string& text) const;

    TempDir dir_;
    std::unique_ptr<odbcstub::StubFixture> stub_;
};

}  // namespace adminwindow
