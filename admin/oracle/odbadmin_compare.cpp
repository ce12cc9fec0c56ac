// The Compare page of TFODBAdmin: a schema's objects of one kind (tables with their row counts)
// beside those of a schema on another registered Oracle server.
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oracompare.h"
#include "admin/oracle/oracopy.h"
#include "admin/oracle/oralines.h"
#include "common/session/servertype.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

using namespace odb;

// Builds the page and its wiring without querying a server: the source schema and object boxes run
// their query when they are opened, and the target schema box is filled once a server has been
// picked.
QWidget* TFODBAdmin::BuildComparePage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    CCBSrvr = Combo(page, "CCBSrvr");
    CCBTSchema = Combo(page, "CCBTSchema");
    CCBSSchema = Combo(page, "CCBSSchema");
    CCBObject = Combo(page, "CCBObject");
    for (auto [label, box] : {std::pair{"Target Server", CCBSrvr}, std::pair{"Target Schema", CCBTSchema},
                              std::pair{"Source Schema", CCBSSchema}, std::pair{"Object", CCBObject}}) {
        bar->addWidget(new QLabel(label, page));
        bar->addWidget(box);
    }
    SBGo = Named(new QPushButton("Go", page), "SBGo");
    bar->addWidget(SBGo);
    bar->addStretch(1);
    v->addLayout(bar);
    SGCmp = ListGrid(page, "SGCmp");
    SGCmp->Grid().SetColWidths(0, 64);
    MakeSortable(SGCmp);
    v->addWidget(SGCmp, 1);

    CCBSrvr->OnDropDown = [this] {
        LRowCount->hide();
        // Clearing an editable combo box also empties its text, so what the user had typed is
        // saved first and put back after the names are added.
        const QString text = CCBSrvr->currentText();
        CCBSrvr->clear();
        if (FParams)
            for (const std::string& name : OraTargetNames(FParams->MDataSrc, Session().Server, true, false))
                CCBSrvr->addItem(Q(name));
        CCBSrvr->setEditText(text);
    };
    // Only a pick looks the target up: typing a name letter by letter would try every prefix.
    connect(CCBSrvr, &QComboBox::textActivated, this, Guarded([this] { CCBSrvrChange(); }));
    CCBSSchema->OnDropDown = [this] { FillComboFromQuery(CCBSSchema, OraSchemaNamesSql(), false); };
    CCBObject->OnDropDown = [this] {
        // The kinds on offer are queried for the chosen source schema, so that box has to pass its
        // check before the list can be filled.
        const std::string schema = S(CCBSSchema->currentText());
        if (CheckBoxText("Source Schema", schema))
            FillComboFromQuery(CCBObject, OraObjectKindsSql(schema), false);
    };
    connect(SBGo, &QPushButton::clicked, this, Guarded([this] { SBGoClick(); }));
    return page;
}

// Get has no action on this page, as SBGetClick serves only the two permission pages.
void TFODBAdmin::CompareShow() { SBGet->setEnabled(false); }

// Accepts only a name from the current server list, then lets LookupTarget fill
// Runner.TargetServer. Without FParams the list is empty and every name is refused. An unlisted
// name returns before the lookup, leaving Runner.TargetServer as it was, so a caller must not run
// on the target after false.
bool TFODBAdmin::CompareTarget() {
    const std::string target = S(CCBSrvr->currentText());
    const std::vector<std::string> listed =
        FParams ? OraTargetNames(FParams->MDataSrc, Session().Server, true, false)
                : std::vector<std::string>{};
    if (std::find(listed.begin(), listed.end(), target) == listed.end()) {
        AppDialogs().ShowMessage("Invalid server " + target);
        return false;
    }
    return LookupTarget(target);
}

void TFODBAdmin::CCBSrvrChange() {
    // The schemas listed belong to the previous server and are dropped even if the new one can't
    // be used. The typed schema name survives, so the same schema can be compared on several
    // servers.
    const QString text = CCBTSchema->currentText();
    CCBTSchema->clear();
    CCBTSchema->setEditText(text);
    if (!CompareTarget()) return;
    StatementList = OraSchemaNamesSql();
    if (!RunRead(9)) return;
    std::vector<std::string> schemas;
    schemas.reserve(ResultList.size());
    for (const std::string& line : ResultList) schemas.push_back(Field(OraFields(line), 0));
    AddItems(CCBTSchema, schemas);
    CCBTSchema->setEditText(text);
}

// Fills the grid in three stages: titles, then the source objects, then both sides together. If
// the target can't be looked up or read, the source half stays on show.
void TFODBAdmin::SBGoClick() {
    if (RunInProgress()) return;
    const std::string kind = S(CCBObject->currentText()), source = S(CCBSSchema->currentText()),
                      targetSchema = S(CCBTSchema->currentText()), target = S(CCBSrvr->currentText());
    for (auto [caption, text] : {std::pair{"Object", kind}, std::pair{"Source Schema", source},
                                 std::pair{"Target Schema", targetSchema}})
        if (!CheckBoxText(caption, text)) return;
    const auto show = [this](const OraCompareGrid& g) {
        StringGrid& grid = SGCmp->Grid();
        grid.BeginUpdate();
        grid.Clear();
        grid.SetColCount(static_cast<int>(g.rows[0].size()));
        // At least two rows are kept so that one remains below the fixed title row: a result with
        // titles alone has size 1 and still gives 2. The column count comes from the first row, so
        // rows must never be empty.
        grid.SetRowCount(std::max<int>(2, static_cast<int>(g.rows.size())));
        for (size_t r = 0; r < g.rows.size(); ++r) grid.SetRows(static_cast<int>(r), g.rows[r]);
        // Widths start at the second column: colWidths[0] applies to column 1, and the fixed
        // column 0 is not set here.
        for (size_t c = 0; c < g.colWidths.size(); ++c)
            grid.SetColWidths(static_cast<int>(c) + 1, g.colWidths[c]);
        grid.SetFixedRows(1);
        grid.SetFixedCols(1);
        grid.EndUpdate();
    };
    LoadSessionParams();
    show(OraCompareTitles(kind, Session().Server, target));
    StatementList = OraCompareSql(kind, source, VersionNumber);
    if (!RunRead(0)) return;
    // Copied because the target's read below replaces ResultList, and the final grid needs both
    // sets.
    const std::vector<std::string> sourceRows = ResultList;
    show(OraCompareObjects(kind, Session().Server, target, sourceRows, {}));
    // The target chosen now, looked up now: nothing another page looked up is used.
    if (!CompareTarget()) return;
    // The target may run another Oracle release than the session's server, so its own version
    // selects the query. The leading :: calls the global function instead of using the window's
    // VersionNumber value.
    StatementList = OraCompareSql(kind, targetSchema, ::VersionNumber(Runner.TargetServer.version));
    if (!RunRead(9)) return;
    show(OraCompareObjects(kind, Session().Server, target, sourceRows, ResultList));
}
