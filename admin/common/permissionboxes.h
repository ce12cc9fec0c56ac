// The list controls of the object and command permission tabs, shown from and moved through the
// tabs' PermissionLists the same way in every window that has the two tabs. User-interface thread.
#pragma once

#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "admin/common/grantlists.h"

struct PermissionBoxes {
    // Object tab.
    QListWidget* per1 = nullptr;
    QListWidget* grant1 = nullptr;
    QListWidget* column = nullptr;
    QListWidget* option = nullptr;
    QListWidget* revoke1 = nullptr;
    // Command tab.
    QListWidget* per = nullptr;
    QListWidget* grant = nullptr;
    QListWidget* revoke = nullptr;
};

// Refills every box from the lists.
void ShowPermissionBoxes(const PermissionBoxes& boxes, const PermissionLists& obj,
                         const PermissionLists& cmd);

// Runs one arrow or double-click move on the selected entry of its source box; with nothing selected
// nothing is shown again. The buttons the move sets are found by name under `window`. `objGrant` and
// `cmdGrant`: each tab's Grant button is checked.
void MovePermissionBoxes(QWidget* window, const PermissionBoxes& boxes, PermissionLists& obj,
                         PermissionLists& cmd, ListMove move, bool objGrant, bool cmdGrant);

// Runs `move` for a tab's arrows (grant, take back a grant, revoke, take back a revoke) and for a
// double-click on its permission, grant and revoke boxes. `objectTab`: the object tab's moves, else
// the command tab's.
void ConnectPermissionMoves(QObject* context, bool objectTab, QPushButton* grant, QPushButton* ungrant,
                            QPushButton* revoke, QPushButton* unrevoke, QListWidget* per,
                            QListWidget* granted, QListWidget* revoked, std::function<void(ListMove)> move);
