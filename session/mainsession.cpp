#include "session/mainsession.h"

namespace {

template <typename T>
void Take(std::optional<T>& into, const std::optional<T>& later) {
    if (later) into = later;
}

}  // namespace

void ToolbarUpdate::Merge(const ToolbarUpdate& later) {
    Take(dataSourceText, later.dataSourceText);
    repaintDataSource = repaintDataSource || later.repaintDataSource;
    Take(databaseText, later.databaseText);
    Take(databaseItems, later.databaseItems);
    Take(databaseEnabled, later.databaseEnabled);
    focusDatabase = focusDatabase || later.focusDatabase;
    Take(tableMenuEnabled, later.tableMenuEnabled);
    Take(dbOptionEnabled, later.dbOptionEnabled);
    Take(dumpLoadCaption, later.dumpLoadCaption);
    Take(connectedCaption, later.connectedCaption);
    enableServerMenus = enableServerMenus || later.enableServerMenus;
    Take(relabelWindow, later.relabelWindow);
    if (!later.commandFile.empty()) commandFile = later.commandFile;
    timerOn = timerOn || later.timerOn;
}
