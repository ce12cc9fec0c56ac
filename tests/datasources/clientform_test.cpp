#include "datasources/clientform.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "tests/datasources/windowfixture.h"

class ClientWindowTest : public RegistryFixture {
  protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        WriteFile("sql.ini", "[SYB1]\nMASTER=TCP,host1,5000\nQUERY=TCP,host1,5000\n");
        WriteFile("tnsnames.ora",
                  "ORA1 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h1)(PORT = 1521))\r\n"
                  "    (CONNECT_DATA = (SERVICE_NAME = one)))\r\n"
                  "ORA2 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))\r\n"
                  "    (CONNECT_DATA = (SERVICE_NAME = two)))\r\n");
    }

    void Choose(TFClient& w, const std::string& name) {
        w.CBSrvr->setEditText(QString::fromStdString(name));
        w.CBSrvrChange();
    }
};

TEST_F(ClientWindowTest, SybaseEntryAddedFoundEditedAndDeleted) {
    data_.ServerTypeSlot = "SYB125";
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_EQ(w.LFile->text().toStdString(), "File: " + Path("sql.ini"));
    Choose(w, "SYB9");
    EXPECT_TRUE(w.SBAdd->isEnabled());
    w.EHost->setText("h1");
    w.EPort->setText("5000");
    w.SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Added...");
    const std::string added =
        "[SYB1]\r\nMASTER=TCP,host1,5000\r\nQUERY=TCP,host1,5000\r\n\r\n[SYB9]\r\n"
        "MASTER=TCP,h1,5000\r\nQUERY=TCP,h1,5000\r\n";
    EXPECT_EQ(ReadFile("sql.ini"), added);

    w.EHost->clear();
    Choose(w, "syb9");
    EXPECT_EQ(w.EHost->text().toStdString(), "H1");
    EXPECT_EQ(w.EPort->text().toStdString(), "5000");
    EXPECT_TRUE(w.SBEdit->isEnabled());
    EXPECT_TRUE(w.SBDelete->isEnabled());

    // Edit of the first entry: it stands once, at the end of the file.
    Choose(w, "SYB1");
    w.EPort->setText("5001");
    const size_t before = dialogs_.Messages().size();
    w.SBEditClick();
    EXPECT_EQ(dialogs_.Messages().size(), before + 1);
    EXPECT_EQ(dialogs_.Messages().back(), "Record Modified...");
    // The section's lines up to the next "[" go, the blank line before [SYB9] with them.
    EXPECT_EQ(ReadFile("sql.ini"),
              "[SYB9]\r\nMASTER=TCP,h1,5000\r\nQUERY=TCP,h1,5000\r\n\r\n[SYB1]\r\n"
              "MASTER=TCP,HOST1,5001\r\nQUERY=TCP,HOST1,5001\r\n");

    // The last section goes to the end of the file.
    Choose(w, "SYB1");
    w.SBDeleteClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Deleted...");
    EXPECT_EQ(ReadFile("sql.ini"), "[SYB9]\r\nMASTER=TCP,h1,5000\r\nQUERY=TCP,h1,5000\r\n\r\n");
}

TEST_F(ClientWindowTest, OracleEntriesWithoutBlankLinesBetweenThem) {
    data_.ServerTypeSlot = "ORA92";
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_TRUE(w.RBOracle->isChecked());
    EXPECT_EQ(w.Label1->text().toStdString(), "InstanceName");
    Choose(w, "ORA1");
    EXPECT_EQ(w.LookupResult(), 3);
    EXPECT_EQ(w.EService->text().toStdString(), "one");
    w.SBDeleteClick();
    // ORA2 followed ORA1 without a blank line and stays whole.
    EXPECT_EQ(ReadFile("tnsnames.ora"),
              "ORA2 =\r\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))\r\n"
              "    (CONNECT_DATA = (SERVICE_NAME = two)))\r\n");

    Choose(w, "ORA9");
    w.EHost->setText("h9");
    w.EPort->setText("1529");
    w.EService->setText("nine");
    w.RBYes->setChecked(true);
    w.SBAddClick();
    EXPECT_NE(ReadFile("tnsnames.ora").find("\r\n         (SERVER = DEDICATED)\r\n"), std::string::npos);
    w.RBNo->setChecked(true);
    Choose(w, "ORA9");
    EXPECT_TRUE(w.RBYes->isChecked());
    EXPECT_EQ(w.EHost->text().toStdString(), "h9");
    EXPECT_EQ(w.EService->text().toStdString(), "nine");
}

TEST_F(ClientWindowTest, NoSessionLoadsNothingAndAMissingFileIsCreatedBySave) {
    TFClient w("ServerEntry1");
    w.FormShow();
    EXPECT_TRUE(w.RichEdit1->toPlainText().isEmpty());
    EXPECT_EQ(w.LFile->text().toStdString(), "File: ");
    w.RBSql->setChecked(true);
    Choose(w, "MS1");
    w.EHost->setText("mshost");
    w.EPort->setText("1433");
    w.SBAddClick();
    EXPECT_EQ(ReadFile("sql.ms"), "\r\n[MS1]\r\nQUERY=TCP,mshost,1433\r\n");
}
