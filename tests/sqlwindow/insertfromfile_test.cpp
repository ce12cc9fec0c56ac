// A result saved as ".tab" or ".xls", opened again and turned into INSERTs by Generate Insert: one
// statement per saved row, and a NULL the file holds as an empty cell is NULL again in a number,
// date or bit column (never 0, '' or 1900-01-01); a bit of -1 is set.
#include <gtest/gtest.h>

#include "mainwindow/services/resultfiles.h"
#include "platform/files/files.h"
#include "sqlwindow/insertgenerator.h"
#include "tests/support/tempdir.h"

namespace {

TEST(GenerateInsertFromSavedFile, EmptyCellsAreNullAndEveryRecordOneStatement) {
    StringGrid grid(5, 3);
    grid.SetRows(0, {"", "id", "born", "flag", "name"});
    grid.SetRows(1, {"1", "1", "NULL", "-1", "Ada"});
    grid.SetMark(2, 1, CellMark::Null);
    grid.SetRows(2, {"2", "NULL", "2024-01-02", "NULL", "Grace"});
    grid.SetMark(1, 2, CellMark::Null);
    grid.SetMark(3, 2, CellMark::Null);
    const InsertCatalogue catalogue = {
        {"id", "born", "flag", "name"}, {"int", "datetime", "bit", "varchar"}, {}};
    TempDir dir("velmora-insertfile-");
    SaveSwitches headings;
    headings.headings = true;
    for (const ResultFormat format : {ResultFormat::Tab, ResultFormat::Xls}) {
        const std::string path = dir / ("saved" + ResultExtension(format));
        SCOPED_TRACE(path);
        ASSERT_TRUE(WriteResultFile(path, GridResultLines(grid, format, headings, {})).ok());
        std::string text;
        ASSERT_TRUE(ReadFileText(path, text).ok());
        StringGrid opened(2, 2);
        ImportDelimitedText(text, path, opened);
        std::string script;
        ASSERT_TRUE(GenerateInsertStatements("SYB", 157, "", "t", catalogue, opened, script).ok());
        EXPECT_EQ(script,
                  "insert into t (id,born,flag,name)\nvalues  (1,NULL,1,'Ada')\n"
                  "insert into t (id,born,flag,name)\nvalues  (NULL,'2024-01-02',NULL,'Grace')\n");
    }
}

}  // namespace
