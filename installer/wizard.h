// The installer's windows: the backdrop TFSetup (red to black bands, the product line) and the wizard
// TFInstall over the install run's free functions. The wizard is a dialog without title-bar buttons;
// a window-manager close acts as Cancel and is refused while the run works.
// Threading: the GUI thread; the kvosql waits of the run pump the event loop, with every button
// disabled meanwhile, so the wizard paints and nothing re-enters the run.
#pragma once

#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "installer/product.h"
#include "installer/repositoryserver.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Rows [top, bottom) of band `band` (0..255) on a backdrop `height` pixels high; empty when equal.
struct BandRows {
    int top = 0;
    int bottom = 0;
};
BandRows BackdropBand(int height, int band);

class TFInstall : public QDialog {
    Q_OBJECT
  public:
    // `sourceDir`: where the product files and license.txt are (the running installer's folder).
    TFInstall(const ProductTable& product, const std::string& sourceDir, QWidget* parent = nullptr);

    // The wizard start for "Client" and "Server": drivers and client tools. False when the driver
    // list cannot be read (the wizard then ends), or the Sybase client is missing (it stays usable).
    bool FormShow();
    void BBNextClick();
    void BBBackClick();
    void BBCancelClick();
    void CBSrvrTypeChange();

    // 0 company, 1 folder, 2 agreement, 3 repository (also after a failed server test), 4 installed.
    int WizardPage() const { return page_; }
    const ProductTable& Product() const { return product_; }
    // Called once the wizard is done (Finish, Cancel, No to the folder question); ends the program.
    std::function<void()> exitHook;
    // What Finish saves as brisa.env in the install folder.
    std::vector<std::string> ClientLocationLines;
    InstallDrivers Drivers;
    // The longest a server batch may take before it is given up.
    int batchTimeoutMs = 120000;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    enum Page { Company = 0, Folder = 1, Agreement = 2, Repository = 3, Installed = 4 };
    struct BatchRun;
    void ShowPage(Page page);
    bool AskCancel();
    void RunInstallation();
    BatchOutcome RunBatchOnWorker(const std::string& connection, const std::string& type,
                                  const std::vector<std::string>& lines);
    RepositoryChoice Choice() const;
    void SetChoice(const RepositoryChoice& choice);
    void Finish();
    std::string InstallDir() const;

    ProductTable product_;
    std::string sourceDir_;
    int page_ = Company;
    bool running_ = false;
    bool closing_ = false;
    std::shared_ptr<BatchRun> batch_;  // the server batch running, if any
    bool cancelAsked_ = false;

    QLabel* panel1_;
    QLabel* label2_;
    QWidget* pCompany_;
    QWidget* pDir_;
    QWidget* pLast_;
    QLineEdit* eCompany_;
    QLineEdit* eDir_;
    QPlainTextEdit* richEdit1_;
    QProgressBar* progressBar1_;
    QGroupBox* groupBox1_;
    QLabel* label13_;
    QComboBox* cbSrvrType_;
    QComboBox* cbSrvr_;
    QLineEdit* eDatabase_;
    QLineEdit* eUser_;
    QLineEdit* ePass_;
    QPushButton* bbBack_;
    QPushButton* bbNext_;
    QPushButton* bbCancel_;
};

// The installer's title for the desktop, as the application's name.
inline constexpr const char* kSetupApplicationTitle = "Velmora Setup";

class TFSetup : public QWidget {
    Q_OBJECT
  public:
    TFSetup(const ProductTable& product, const std::string& sourceDir, QWidget* parent = nullptr);
    // Shows the product line and opens the wizard, once.
    void Timer1Timer();
    TFInstall* FInstall = nullptr;
    std::function<void()> exitHook;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ProductTable product_;
    std::string sourceDir_;
    QLabel* label1_;
    QTimer timer1_;
};
