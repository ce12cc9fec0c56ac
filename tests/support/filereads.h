// Whether any module window is still reading a file into its editor or grid (a load, an insert at the
// caret, a result file's import): those run on a worker and end from the event loop, so a test that
// goes on as a user who waited for them pumps until this is false.
//
// Threading: UI thread.
#pragma once

#include <QApplication>
#include <QWidget>

#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/gridbuild.h"
#include "common/modulewindow/modulewindow.h"

inline bool FileReadLasts() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* m = qobject_cast<ModuleWindow*>(w); m && (DocumentLoading(*m) || GridBuilding(*m)))
            return true;
    return false;
}
