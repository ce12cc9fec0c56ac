#include "admin/common/permissionboxes.h"

#include <QPushButton>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

namespace {

void Fill(QListWidget* box, const std::vector<std::string>& items) {
    box->clear();
    AddItems(box, items);
}

std::vector<std::string> Names(const std::vector<GrantListRow>& rows) {
    std::vector<std::string> out;
    for (const GrantListRow& r : rows) out.push_back(r.permission);
    return out;
}

}  // namespace

void ShowPermissionBoxes(const PermissionBoxes& boxes, const PermissionLists& obj,
                         const PermissionLists& cmd) {
    Fill(boxes.per1, obj.per);
    Fill(boxes.grant1, obj.grant);
    Fill(boxes.column, obj.column);
    Fill(boxes.option, obj.option);
    Fill(boxes.revoke1, Names(obj.revoke));
    Fill(boxes.per, cmd.per);
    Fill(boxes.grant, cmd.grant);
    Fill(boxes.revoke, Names(cmd.revoke));
}

void MovePermissionBoxes(QWidget* window, const PermissionBoxes& boxes, PermissionLists& obj,
                         PermissionLists& cmd, ListMove move, bool objGrant, bool cmdGrant) {
    const bool onObj = move <= ListMove::LBRevoke1DblClick;
    PermissionLists& lists = onObj ? obj : cmd;
    QListWidget* source = nullptr;
    switch (MoveSource(move)) {
        case ListId::Per:
            source = onObj ? boxes.per1 : boxes.per;
            break;
        case ListId::Grant:
            source = onObj ? boxes.grant1 : boxes.grant;
            break;
        case ListId::Revoke:
            source = onObj ? boxes.revoke1 : boxes.revoke;
            break;
    }
    const int selected = source->selectedItems().isEmpty() ? -1 : source->currentRow();
    const auto buttons = MoveListItems(lists, move, selected, onObj ? objGrant : cmdGrant);
    if (selected < 0) return;
    ShowPermissionBoxes(boxes, obj, cmd);
    for (const auto& [name, enabled] : buttons)
        if (auto* b = window->findChild<QPushButton*>(QString::fromStdString(name))) b->setEnabled(enabled);
}

void ConnectPermissionMoves(QObject* context, bool objectTab, QPushButton* grant, QPushButton* ungrant,
                            QPushButton* revoke, QPushButton* unrevoke, QListWidget* per,
                            QListWidget* granted, QListWidget* revoked,
                            std::function<void(ListMove)> move) {
    using M = ListMove;
    const std::pair<QPushButton*, ListMove> arrows[] = {
        {grant, objectTab ? M::SBGrant1 : M::SBGrant},
        {ungrant, objectTab ? M::SBGrant2 : M::SBGrantt},
        {revoke, objectTab ? M::SBRevoke1 : M::SBRevoke},
        {unrevoke, objectTab ? M::SBRevoke2 : M::SBRevokee}};
    for (auto [button, m] : arrows)
        QObject::connect(button, &QPushButton::clicked, context, Guarded([move, m = m] { move(m); }));
    const std::pair<QListWidget*, ListMove> lists[] = {
        {per, objectTab ? M::LBPer1DblClick : M::LBPerDblClick},
        {granted, objectTab ? M::LBGrant1DblClick : M::LBGrantDblClick},
        {revoked, objectTab ? M::LBRevoke1DblClick : M::LBRevokeDblClick}};
    for (auto [list, m] : lists)
        QObject::connect(list, &QListWidget::itemDoubleClicked, context,
                         Guarded([move, m = m] { move(m); }));
}
