#include "admin/common/grantlists.h"

#include "platform/text/strings.h"

namespace {

bool ObjectTab(ListMove m) { return m <= ListMove::LBRevoke1DblClick; }

std::string At(const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); }

void EraseAt(std::vector<std::string>& v, size_t i) {
    if (i < v.size()) v.erase(v.begin() + static_cast<long>(i));
}

void InsertAt(std::vector<std::string>& v, size_t i, const std::string& s) {
    if (v.size() < i) v.resize(i);
    v.insert(v.begin() + static_cast<long>(i), s);
}

// A whole grant row leaves the three lists.
GrantListRow TakeRow(PermissionLists& l, size_t i) {
    GrantListRow row{At(l.grant, i), At(l.column, i), At(l.option, i)};
    EraseAt(l.grant, i);
    EraseAt(l.column, i);
    EraseAt(l.option, i);
    return row;
}

// A row comes back at `i` of the grant list with its column and option beside it.
void PutRow(PermissionLists& l, size_t i, const GrantListRow& row, bool objectTab) {
    InsertAt(l.grant, i, row.permission);
    if (!objectTab) return;
    InsertAt(l.column, i, row.column);
    InsertAt(l.option, i, row.option);
}

}  // namespace

ListId MoveSource(ListMove m) {
    switch (m) {
        case ListMove::SBGrant1:
        case ListMove::LBPer1DblClick:
        case ListMove::SBGrant:
        case ListMove::LBPerDblClick:
            return ListId::Per;
        case ListMove::SBRevoke2:
        case ListMove::LBRevoke1DblClick:
        case ListMove::SBRevokee:
        case ListMove::LBRevokeDblClick:
            return ListId::Revoke;
        default:
            return ListId::Grant;
    }
}

std::vector<std::pair<std::string, bool>> MoveListItems(PermissionLists& l, ListMove m, int selected,
                                                        bool grantMode) {
    const bool obj = ObjectTab(m);
    const ListId from = MoveSource(m);
    const size_t count = from == ListId::Per     ? l.per.size()
                         : from == ListId::Grant ? l.grant.size()
                                                 : l.revoke.size();
    if (selected < 0 || static_cast<size_t>(selected) >= count) return {};
    const auto i = static_cast<size_t>(selected);
    switch (m) {
        case ListMove::SBGrant1:
        case ListMove::LBPer1DblClick:
            // A new grant row takes the picked column waiting at its place, if any; only without one
            // do empty entries keep the lists aligned. Appending them behind a waiting column would
            // pair every later permission with the column picked for the one before.
            l.grant.push_back(l.per[i]);
            if (l.column.size() < l.grant.size()) l.column.resize(l.grant.size());
            if (l.option.size() < l.grant.size()) l.option.resize(l.grant.size());
            EraseAt(l.per, i);
            if (m == ListMove::SBGrant1) return {{"SBGrant1", !l.per.empty()}, {"SBGrant2", true}};
            return {};
        case ListMove::SBRevoke1: {
            // The row's place stays, empty, so the later rows keep their columns and options.
            l.revoke.push_back({l.grant[i], At(l.column, i), At(l.option, i)});
            l.grant[i].clear();
            return {{"SBRevoke1", !l.grant.empty()}, {"SBRevoke2", true}};
        }
        case ListMove::SBGrant2:
            l.per.push_back(TakeRow(l, i).permission);
            return {{"SBGrant2", !l.grant.empty()}};
        case ListMove::LBGrant1DblClick: {
            GrantListRow row = TakeRow(l, i);
            if (grantMode)
                l.per.push_back(row.permission);
            else
                l.revoke.push_back(row);
            return {};
        }
        case ListMove::SBRevoke2:
        case ListMove::LBRevoke1DblClick: {
            const GrantListRow row = l.revoke[i];
            l.revoke.erase(l.revoke.begin() + static_cast<long>(i));
            PutRow(l, m == ListMove::SBRevoke2 ? 0 : l.grant.size(), row, obj);
            if (m == ListMove::SBRevoke2) return {{"SBRevoke2", !l.revoke.empty()}};
            return {};
        }
        case ListMove::SBGrant:
        case ListMove::LBPerDblClick:
            l.grant.push_back(l.per[i]);
            EraseAt(l.per, i);
            if (m == ListMove::SBGrant) return {{"SBGrant", !l.per.empty()}, {"SBGrantt", true}};
            return {};
        case ListMove::SBRevoke:
            l.revoke.push_back({l.grant[i], "", ""});
            EraseAt(l.grant, i);
            return {{"SBRevoke", !l.grant.empty()}, {"SBRevokee", true}};
        case ListMove::SBGrantt:
            l.per.push_back(l.grant[i]);
            EraseAt(l.grant, i);
            return {{"SBGrantt", !l.grant.empty()}};
        case ListMove::LBGrantDblClick:
            if (grantMode)
                l.per.push_back(l.grant[i]);
            else
                l.revoke.push_back({l.grant[i], "", ""});
            EraseAt(l.grant, i);
            return {};
        case ListMove::SBRevokee:
        case ListMove::LBRevokeDblClick: {
            const GrantListRow row = l.revoke[i];
            l.revoke.erase(l.revoke.begin() + static_cast<long>(i));
            PutRow(l, m == ListMove::SBRevokee ? 0 : l.grant.size(), row, false);
            if (m == ListMove::SBRevokee) return {{"SBRevokee", !l.revoke.empty()}};
            return {};
        }
    }
    return {};
}

std::vector<GrantListRow> GrantListRows(const PermissionLists& l) {
    std::vector<GrantListRow> rows;
    for (size_t i = 0; i < l.grant.size(); ++i)
        rows.push_back({l.grant[i], At(l.column, i), At(l.option, i)});
    return rows;
}

bool AddPickedColumn(PermissionLists& l, const std::string& column) {
    for (const std::string& c : l.column)
        if (UpperCase(c) == UpperCase(column)) return false;
    l.column.push_back(column);
    l.option.push_back("NO");
    return true;
}
