// The data graph: value lists and chart contents as pure functions, and the window over the
// PostgreSQL test server drawing a two-series bar chart.
#include "sqlwindow/datagraph.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QValueAxis>
#include <cstdlib>
#include <memory>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/datagraphlogic.h"
#include "tests/support/pgserver/pgserver.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

ScriptResultSet Set(std::vector<std::vector<std::string>> rows) {
    ScriptResultSet set;
    for (const auto& row : rows) {
        std::vector<ScriptCell> cells;
        for (const std::string& v : row) cells.push_back({v, false});
        set.rows.push_back(cells);
    }
    return set;
}

TEST(DataGraphLogic, TwoResultSetsIntoListsAndSeries) {
    const std::vector<ScriptResultSet> sets = {Set({{"a", "1"}, {"b", "2"}}), Set({{"c^d", "3"}})};
    GraphLines x, y;
    FillGraphLists(sets, GraphQueryFor::XY, x, y);
    const GraphLine mark = GraphLine::SetMark();
    EXPECT_EQ(x, (GraphLines{"a", "b", mark, "c^d"}));  // a "^" in a label shifts nothing
    EXPECT_EQ(y, (GraphLines{"1", "2", mark, "3"}));
    GraphLines onlyY;
    GraphLines none;
    FillGraphLists(sets, GraphQueryFor::Y, none, onlyY);
    EXPECT_EQ(onlyY, (GraphLines{"a", "b", mark, "c^d"}));
    EXPECT_TRUE(none.empty());

    const GraphContents bars = ChartContents(x, y, "Bar");
    ASSERT_EQ(bars.series.size(), 2u);
    EXPECT_EQ(bars.series[0].kind, GraphSeriesKind::Bar);
    EXPECT_EQ(bars.series[0].colour, 0xFF0000u);
    ASSERT_EQ(bars.series[0].points.size(), 2u);
    EXPECT_EQ(bars.series[0].points[1].label, "b");
    EXPECT_EQ(bars.series[0].points[1].y, 2);
    EXPECT_EQ(bars.series[1].colour, 0x008000u);
    EXPECT_EQ(bars.series[1].points[0].x, 0);
    EXPECT_EQ(ChartContents(x, y, "Other").series[0].kind, GraphSeriesKind::Line);
}

// A height is drawn as sent, fractions kept; every row is a point, however often its label repeats.
TEST(DataGraphLogic, FractionsRepeatedLabelsNinthColourAndANonNumber) {
    const GraphContents c =
        ChartContents({"10h", "11h", "10h", "11h"}, {"12.9", "-0.5", "0.25", "1e30"}, "Line");
    ASSERT_EQ(c.series.size(), 1u);
    ASSERT_EQ(c.series[0].points.size(), 4u);
    std::vector<double> heights;
    for (const GraphPoint& p : c.series[0].points) heights.push_back(p.y);
    EXPECT_EQ(heights, (std::vector<double>{12.9, -0.5, 0.25, 1e30}));
    EXPECT_EQ(c.series[0].points[3].x, 3);
    EXPECT_EQ(c.series[0].points[2].label, "10h");
    GraphLines x, y;
    for (int i = 0; i < 9; ++i) {
        if (i) x.push_back(GraphLine::SetMark()), y.push_back(GraphLine::SetMark());
        x.push_back("s" + std::to_string(i));
        y.push_back("1");
    }
    const GraphContents nine = ChartContents(x, y, "FastLine");
    ASSERT_EQ(nine.series.size(), 9u);
    EXPECT_EQ(nine.series[8].colour, GraphSeriesColour(0));
    // A Y that is no number is a gap, named once; the points and sets after it are drawn.
    const GraphLine mark = GraphLine::SetMark();
    const GraphContents bad =
        ChartContents({"a", mark, "b", "c", "d", mark, "e"}, {"1", mark, "2", "x", "4", mark, "y"}, "Bar");
    EXPECT_EQ(bad.error, "'x' is not a valid floating point value");
    ASSERT_EQ(bad.series.size(), 3u);
    ASSERT_EQ(bad.series[1].points.size(), 3u);
    EXPECT_TRUE(bad.series[1].points[1].gap);
    EXPECT_FALSE(bad.series[1].points[2].gap);
    EXPECT_EQ(bad.series[1].points[2].y, 4);
    EXPECT_TRUE(bad.series[2].points[0].gap);
}

// A NULL is no value: an empty line in the list, never the text "NULL", and a gap in the chart;
// the rows after it and the later result sets are drawn.
TEST(DataGraphLogic, ANullIsAGapAndTheRestIsDrawn) {
    ScriptResultSet first = Set({{"mon", "0.002"}, {"tue", "x"}, {"wed", "0.005"}});
    first.rows[1][1] = {"NULL", true};
    const std::vector<ScriptResultSet> sets = {first, Set({{"thu", "0.004"}})};
    GraphLines x, y;
    FillGraphLists(sets, GraphQueryFor::XY, x, y);
    EXPECT_EQ(y, (GraphLines{"0.002", "", "0.005", GraphLine::SetMark(), "0.004"}));
    const GraphContents c = ChartContents(x, y, "Line");
    EXPECT_TRUE(c.error.empty());
    ASSERT_EQ(c.series.size(), 2u);
    ASSERT_EQ(c.series[0].points.size(), 3u);
    EXPECT_TRUE(c.series[0].points[1].gap);
    EXPECT_EQ(c.series[0].points[2].y, 0.005);
    EXPECT_EQ(c.series[1].points[0].y, 0.004);
    // A varchar holding the word NULL is a value that is no number.
    GraphLines word;
    GraphLines none;
    FillGraphLists({Set({{"NULL"}})}, GraphQueryFor::Y, none, word);
    EXPECT_EQ(word, GraphLines{"NULL"});
}

// A row labelled "----" is a value of its set, not the mark between two sets: the set stays one
// series and the row's point is drawn. A pie over values of both signs (a growth where some
// databases shrank) is refused, saying so; a pie of another set is drawn.
TEST(DataGraphLogic, ALabelLikeTheMarkIsAValueAndAPieRefusesValuesBelowZero) {
    GraphLines x, y;
    FillGraphLists({Set({{"a", "1"}, {"----", "2"}, {"b", "3"}})}, GraphQueryFor::XY, x, y);
    EXPECT_EQ(x, (GraphLines{"a", "----", "b"}));
    const GraphContents bars = ChartContents(x, y, "Bar");
    ASSERT_EQ(bars.series.size(), 1u);
    ASSERT_EQ(bars.series[0].points.size(), 3u);
    EXPECT_EQ(bars.series[0].points[1].label, "----");
    EXPECT_EQ(bars.series[0].points[1].y, 2);

    const GraphLine mark = GraphLine::SetMark();
    const GraphContents growth =
        ChartContents({"sales", "hr", "ops", mark, "x"}, {"120", "-40", "15", mark, "5"}, "Pie");
    EXPECT_EQ(
        growth.refusal,
        "A pie shows shares of a whole and cannot show values below zero: \"hr\" is -40 in result set "
        "1. Draw it as lines or bars.");
    ASSERT_EQ(growth.series.size(), 2u);
    EXPECT_TRUE(PieSlicesOf(growth.series[0]).empty());
    EXPECT_EQ(PieSlicesOf(growth.series[1]).size(), 1u);
    // Lines and bars show values below zero as they are.
    EXPECT_TRUE(ChartContents({"sales", "hr"}, {"120", "-40"}, "Bar").refusal.empty());
}

// The value axis spans the figures with a margin: 0.002 to 0.005 fill the plot instead of lying
// on the floor of a 0 to 1 range.
TEST(DataGraphLogic, TheValueRangeComesFromTheFigures) {
    struct C {
        GraphLines y;
        const char* type;
        double low, high;
    };
    for (const C& c :
         {C{{"0.002", "0.005"}, "Line", 0.00185, 0.00515}, C{{"-3", "", "7"}, "Line", -3.5, 7.5},
          C{{"250", "250"}, "FastLine", 225, 275}, C{{"0", "0"}, "Line", -1, 1},
          C{{"0.002", "0.005"}, "Bar", 0, 0.00525},  // a bar keeps its base
          C{{"-4", "-2"}, "Bar", -4.2, 0}, C{{"", ""}, "Line", 0, 1}}) {
        const GraphLines x(c.y.size(), "a");
        const GraphRange r = GraphValueRange(ChartContents(x, c.y, c.type));
        EXPECT_NEAR(r.low, c.low, 1e-12) << c.y[0].text << c.type;
        EXPECT_NEAR(r.high, c.high, 1e-12) << c.y[0].text << c.type;
    }
}

// One value per line: a label holding a line break moves no bar onto another's label.
TEST(DataGraphLogic, ALineBreakInAValueShiftsNoLabel) {
    GraphLines x, y;
    FillGraphLists({Set({{"north\nregion", "1"}, {"south\r\n", "2\n"}, {"east", "3"}})}, GraphQueryFor::XY,
                   x, y);
    EXPECT_EQ(x, (GraphLines{"north region", "south  ", "east"}));
    EXPECT_EQ(y, (GraphLines{"1", "2 ", "3"}));
    // The window keeps the lists in its memos as lines: they come back as they went in.
    std::string text;
    for (size_t i = 0; i < x.size(); ++i) text += (i ? "\n" : "") + x[i].text;
    QStringList back = QString::fromStdString(text).split('\n');
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back.at(2), "east");
}

// The axis labels every point of a short result and every k-th of a long one, in one pass.
TEST(DataGraphLogic, AxisLabelsForFewAndManyPoints) {
    auto labelled = [](const std::vector<GraphAxisLabel>& labels) {
        std::vector<std::pair<int, std::string>> out;
        for (const GraphAxisLabel& l : labels) out.emplace_back(l.at, l.text);
        return out;
    };
    const GraphContents few = ChartContents({"a", "b", "a", "b", GraphLine::SetMark(), "c"},
                                            {"1", "2", "3", "4", GraphLine::SetMark(), "5"}, "Bar");
    EXPECT_EQ(labelled(GraphAxisLabels(few, 50)),
              (std::vector<std::pair<int, std::string>>{{0, "a"}, {1, "b"}, {2, "a"}, {3, "b"}}));
    GraphLines x, y;
    for (int i = 0; i < 1000; ++i) {
        x.push_back(std::to_string(i % 24));
        y.push_back("1");
    }
    const std::vector<GraphAxisLabel> many = GraphAxisLabels(ChartContents(x, y, "Line"), 50);
    ASSERT_EQ(many.size(), 50u);
    EXPECT_EQ(many[1].at, 20);
    EXPECT_EQ(many[1].text, "20");
    EXPECT_EQ(GraphAxisLabels(ChartContents(x, y, "Line"), 7).size(), 7u);
    EXPECT_TRUE(GraphAxisLabels(ChartContents({}, {}, "Line"), 50).empty());
}

TEST(DataGraphLogic, PiesStandSideBySide) {
    EXPECT_DOUBLE_EQ(PiePlaceOf(0, 1).horizontal, 0.5);
    EXPECT_DOUBLE_EQ(PiePlaceOf(0, 2).horizontal, 0.25);
    EXPECT_DOUBLE_EQ(PiePlaceOf(1, 2).horizontal, 0.75);
    EXPECT_DOUBLE_EQ(PiePlaceOf(1, 2).size, 0.45);
}

// A pie of more values than can be told apart keeps the largest in the order of their rows and one
// slice "Other" for the rest; gaps draw no slice; neighbours never share a colour.
TEST(DataGraphLogic, APieOfManyRowsKeepsTheLargestAndGroupsTheRest) {
    GraphLines x, y;
    for (const char* v : {"5", "", "1", "9", "1", "7", "3", "1"}) {
        x.push_back("r" + std::to_string(x.size()));
        y.push_back(v);
    }
    const GraphSeries small = ChartContents(x, y, "Pie").series.at(0);
    struct Case {
        size_t most;
        Lines labels;
        std::vector<double> values;
    } cases[] = {
        {7, {"r0", "r2", "r3", "r4", "r5", "r6", "r7"}, {5, 1, 9, 1, 7, 3, 1}},
        // A tie at the edge keeps the earlier row: of the three 1s only r2 stays.
        {6, {"r0", "r2", "r3", "r5", "r6", "Other"}, {5, 1, 9, 7, 3, 2}},
        {5, {"r0", "r3", "r5", "r6", "Other"}, {5, 9, 7, 3, 3}},
        {2, {"r3", "Other"}, {9, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.most);
        const std::vector<PieSlice> slices = PieSlicesOf(small, c.most);
        Lines labels;
        std::vector<double> values;
        for (const PieSlice& s : slices) {
            labels.push_back(s.label);
            values.push_back(s.value);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(values, c.values);
        for (size_t k = 1; k < slices.size(); ++k) EXPECT_NE(slices[k].colour, slices[k - 1].colour);
    }
    EXPECT_EQ(PieSlicesOf(small, 6).back().rows, 2u);

    x.clear();
    y.clear();
    const int rows = 50000;
    for (int k = 0; k < rows; ++k) {
        x.push_back("row " + std::to_string(k));
        y.push_back(std::to_string((k * 7919) % rows));
    }
    const std::vector<PieSlice> many = PieSlicesOf(ChartContents(x, y, "Pie").series.at(0));
    ASSERT_EQ(many.size(), kMostPieSlices);
    double kept = 0;
    for (size_t k = 0; k + 1 < many.size(); ++k) {
        EXPECT_GE(many[k].value, rows - static_cast<double>(kMostPieSlices - 1)) << many[k].label;
        kept += many[k].value;
    }
    EXPECT_EQ(many.back().label, "Other");
    EXPECT_EQ(many.back().rows, static_cast<size_t>(rows) - (kMostPieSlices - 1));
    EXPECT_DOUBLE_EQ(kept + many.back().value, static_cast<double>(rows) * (rows - 1) / 2);
}

TEST(DataGraphLogic, CatalogueQueriesOverOdbc) {
    EXPECT_EQ(GraphTableQuery("SYB", "o'r"),
              Lines{"select name from sysobjects where name like 'o''r%' order by 1"});
    EXPECT_EQ(GraphTableQuery("ORA", "EMP"),
              Lines{"select table_name from all_tables where table_name like 'EMP%' order by 1"});
    const Lines ora = GraphColumnQuery("ORA", 92, "SCOTT", "EMP");
    EXPECT_EQ(ora, (Lines{"select column_name||' ; '||data_type ", "from all_tab_columns ",
                          "where table_name ='EMP' ", "and   owner = 'SCOTT'", "order by column_id"}));
    EXPECT_EQ(GraphColumnQuery("SQL", 20000, "", "t").front(), "select distinct a.name+' ; '+v.name ");
    EXPECT_TRUE(GraphColumnQuery("REP", 0, "", "t").empty());
}

class DataGraphTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "datagraph_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        FData->InstallDirSlot = dir_;
        FData->LoginTimeout = 10;
        FData->ServerSlot = "PG1";
        dialogs_ = std::make_unique<ScopedAppDialogs>(&scripted_);
    }
    void TearDown() override {
        dialogs_.reset();
        FData = nullptr;
        FParams = nullptr;
    }
    // A window whose session is the PostgreSQL fixture's, shown.
    std::unique_ptr<TFDataGraph> OpenOn(pgserver::PgServer& pg) {
        std::string conn = pg.DirectConnectionString();
        conn.pop_back();
        FData->ConnStrSlot = conn;
        FData->ServerTypeSlot = "SQL20050";
        FData->DatabaseSlot = "postgres";
        auto w = std::make_unique<TFDataGraph>("DataGraph1");
        w->show();
        QApplication::processEvents();
        return w;
    }
    TempDir tmp_{"velmora-graph-"};
    const std::string dir_ = tmp_.path();
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    ScriptedDialogs scripted_;
    std::unique_ptr<ScopedAppDialogs> dialogs_;
};

TEST_F(DataGraphTest, TwoResultSetsDrawTwoBarSeries) {
    PGSERVER_OR_SKIP(pg);
    auto w = OpenOn(*pg);
    EXPECT_EQ(w->objectName(), "FDataGraph");
    EXPECT_EQ(w->LFoot->text(), "Server: PG1");
    w->RichEdit1->setPlainText(
        "select 'a' as x, 1 as y union all select 'b', 2.7 order by 1;\nselect 'c' as x, 3 as y;");
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    EXPECT_EQ(w->Memo1->toPlainText(), "a\nb\n----\nc");
    EXPECT_EQ(w->Memo2->toPlainText(), "1\n2.7\n----\n3");
    EXPECT_TRUE(FileExists(dir_ + "/wh9.qry"));
    w->Edit1->setText("Sales");
    w->Edit2->setText("Amount");
    w->CBGraphType->setEditText("Bar");
    QChart* chart = w->Chart1->chart();
    ASSERT_EQ(chart->series().size(), 2);
    auto* first = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->barSets().size(), 1);
    EXPECT_EQ(first->barSets().at(0)->count(), 2);
    EXPECT_EQ(first->barSets().at(0)->at(1), 2.7);
    EXPECT_EQ(first->barSets().at(0)->color(), QColor(255, 0, 0));
    EXPECT_EQ(chart->title(), "Sales");
    EXPECT_TRUE(scripted_.Messages().empty());
}

// A run whose label reads "----" draws one series; the user's own "----" line still parts two sets,
// and a pie over values of both signs is said to be no pie.
TEST_F(DataGraphTest, ALabelLikeTheMarkStaysAPointAndAMixedPieIsRefused) {
    PGSERVER_OR_SKIP(pg);
    auto w = OpenOn(*pg);
    w->RichEdit1->setPlainText("select '----' as x, 1 as y union all select 'b', 2 order by 2;");
    w->SBRunClick();
    ASSERT_TRUE(w->WaitRunEnded(30000));
    EXPECT_EQ(w->Memo1->toPlainText(), "----\nb");
    w->CBGraphType->setEditText("Bar");
    QChart* chart = w->Chart1->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->barSets().at(0)->count(), 2);

    w->Memo1->setPlainText("sales\nhr\n----\nops");
    w->Memo2->setPlainText("120\n-40\n----\n15");
    w->CBGraphType->setEditText("Pie");
    ASSERT_EQ(chart->series().size(), 2);
    EXPECT_EQ(qobject_cast<QPieSeries*>(chart->series().at(0))->count(), 0);
    EXPECT_EQ(qobject_cast<QPieSeries*>(chart->series().at(1))->count(), 1);
    ASSERT_FALSE(scripted_.Messages().empty());
    EXPECT_NE(scripted_.Messages().back().find("cannot show values below zero: \"hr\" is -40"),
              std::string::npos)
        << scripted_.Messages().back();
}

// Small fractions with a NULL among them, drawn as lines: the value axis spans the figures, the NULL
// is a gap no line bridges, and the rows after it and the next set are drawn.
TEST_F(DataGraphTest, SmallFractionsAndANullAreDrawnToScale) {
    auto w = std::make_unique<TFDataGraph>("DataGraph1");
    w->resize(900, 700);
    w->show();
    QApplication::processEvents();
    w->Memo1->setPlainText("mon\ntue\nwed\nthu\n----\nfri");
    w->Memo2->setPlainText("0.002\n0.003\n\n0.005\n----\n0.004");
    w->CBGraphType->setEditText("Line");
    w->CBGraphTypeChange();
    QChart* chart = w->Chart1->chart();
    std::vector<std::vector<QPointF>> lines;
    for (QAbstractSeries* s : chart->series())
        if (auto* line = qobject_cast<QLineSeries*>(s)) {
            const QList<QPointF> points = line->points();
            lines.emplace_back(points.begin(), points.end());
        }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::vector<QPointF>{{0, 0.002}, {1, 0.003}}));
    EXPECT_EQ(lines[1], (std::vector<QPointF>{{3, 0.005}}));
    EXPECT_EQ(lines[2], (std::vector<QPointF>{{0, 0.004}}));
    auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0));
    ASSERT_NE(values, nullptr);
    EXPECT_NEAR(values->min(), 0.00185, 1e-12);
    EXPECT_NEAR(values->max(), 0.00515, 1e-12);
    EXPECT_TRUE(scripted_.Messages().empty());
}

// Drawn without a server: four rows over two hours of two days are four points on an axis of four
// labels, their fractions kept, in each graph type with an axis.
TEST_F(DataGraphTest, RepeatedLabelsAndFractionsAreEveryRowsPoint) {
    auto w = std::make_unique<TFDataGraph>("DataGraph1");
    w->resize(900, 700);
    w->show();
    QApplication::processEvents();
    w->Memo1->setPlainText("10:00\n11:00\n10:00\n11:00");
    w->Memo2->setPlainText("0.25\n1.5\n0.75\n2");
    const std::vector<qreal> heights = {0.25, 1.5, 0.75, 2};
    for (const char* kind : {"FastLine", "Bar"}) {
        w->CBGraphType->setEditText(kind);
        w->CBGraphTypeChange();
        QChart* chart = w->Chart1->chart();
        ASSERT_EQ(chart->series().size(), 1) << kind;
        std::vector<qreal> drawn;
        if (auto* line = qobject_cast<QLineSeries*>(chart->series().at(0))) {
            for (const QPointF& p : line->points()) drawn.push_back(p.y());
            EXPECT_EQ(line->points().back().x(), 3.0);
        } else if (auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0))) {
            for (int i = 0; i < bars->barSets().at(0)->count(); ++i)
                drawn.push_back(bars->barSets().at(0)->at(i));
        }
        EXPECT_EQ(drawn, heights) << kind;
        const QList<QAbstractAxis*> bottom = chart->axes(Qt::Horizontal);
        ASSERT_EQ(bottom.size(), 1) << kind;
        auto* axis = qobject_cast<QCategoryAxis*>(bottom.at(0));
        ASSERT_NE(axis, nullptr) << kind;
        QStringList shown;
        for (const QString& l : axis->categoriesLabels()) shown << QString(l).remove(QChar(0x200B));
        EXPECT_EQ(shown, (QStringList{"10:00", "11:00", "10:00", "11:00"})) << kind;
        EXPECT_EQ(axis->endValue(axis->categoriesLabels().at(3)), 3.0) << kind;
        EXPECT_LE(axis->min(), 0.0) << kind;
        EXPECT_GE(axis->max(), 3.0) << kind;
        auto* values = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).at(0));
        ASSERT_NE(values, nullptr);
        EXPECT_LE(values->min(), 0.25);
        EXPECT_GE(values->max(), 2.0);
        if (const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR")) {
            QApplication::processEvents();
            w->grab().save(QString(shots) + "/datagraph-repeated-" + kind + ".png");
        }
    }
    EXPECT_TRUE(scripted_.Messages().empty());
}

// Drawn without a server: a one-row line shows its point; two result sets as pies stand side by
// side, their slices in colours of their own.
TEST_F(DataGraphTest, OnePointLinesAndPiesPerResultSet) {
    auto w = std::make_unique<TFDataGraph>("DataGraph1");
    w->resize(900, 700);
    w->show();
    QApplication::processEvents();
    w->Memo1->setPlainText("only");
    w->Memo2->setPlainText("7");
    for (const char* kind : {"FastLine", "Line"}) {
        w->CBGraphType->setEditText(kind);
        w->CBGraphTypeChange();
        QChart* chart = w->Chart1->chart();
        ASSERT_EQ(chart->series().size(), 1) << kind;
        auto* line = qobject_cast<QLineSeries*>(chart->series().at(0));
        ASSERT_NE(line, nullptr) << kind;
        EXPECT_EQ(line->count(), 1) << kind;
        EXPECT_TRUE(line->pointsVisible()) << kind;
    }
    const char* shots = std::getenv("VELMORA_SCREENSHOT_DIR");
    if (shots) {
        QApplication::processEvents();
        w->grab().save(QString(shots) + "/datagraph-onepoint.png");
    }
    w->Memo1->setPlainText("a\nb\n----\nc\nd");
    w->Memo2->setPlainText("1\n2\n----\n3\n4");
    w->CBGraphType->setEditText("Pie");
    QChart* chart = w->Chart1->chart();
    ASSERT_EQ(chart->series().size(), 2);
    auto* left = qobject_cast<QPieSeries*>(chart->series().at(0));
    auto* right = qobject_cast<QPieSeries*>(chart->series().at(1));
    ASSERT_TRUE(left && right);
    EXPECT_LT(left->horizontalPosition() + left->pieSize() / 2, right->horizontalPosition());
    ASSERT_EQ(left->count(), 2);
    EXPECT_NE(left->slices().at(0)->color(), left->slices().at(1)->color());

    // A result of thousands of rows is drawn as a pie of a few slices, the last the rest.
    std::string many, values;
    for (int k = 0; k < 3000; ++k) {
        many += (k ? "\n" : "") + std::string("name ") + std::to_string(k);
        values += (k ? "\n" : "") + std::to_string(k % 100);
    }
    w->Memo1->setPlainText(QString::fromStdString(many));
    w->Memo2->setPlainText(QString::fromStdString(values));
    w->CBGraphTypeChange();
    ASSERT_EQ(chart->series().size(), 1);
    auto* pie = qobject_cast<QPieSeries*>(chart->series().at(0));
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), static_cast<int>(kMostPieSlices));
    EXPECT_EQ(pie->slices().last()->label(), "Other");
    EXPECT_DOUBLE_EQ(pie->sum(), 30.0 * 4950);
    EXPECT_TRUE(chart->axes().isEmpty()) << chart->axes().size();
    if (shots) {
        QApplication::processEvents();
        w->grab().save(QString(shots) + "/datagraph-pie-many.png");
    }
    if (shots) {
        QApplication::processEvents();
        w->grab().save(QString(shots) + "/datagraph-pies.png");
    }
    EXPECT_TRUE(scripted_.Messages().empty());
}

}  // namespace
