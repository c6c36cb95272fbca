// "Create Terragen Script": where the script and the rendered bitmaps go,
// the checks of "Continue" and the script writer behind the progress dialog.
#pragma once
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace vistaglide::ui {
class Session;

class TOKBottomDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TOKBottomDlg(Session& s);

    void ShowDialog();
    void SetLocations(const std::string& script, const std::string& bitmaps);
    // Copies the two boxes into the project (they are saved with it).
    void StoreLocations();

    void BrowseScriptClick();
    void BrowseOutputClick();
    void OKBtnClick();
    void CancelBtnClick();

    QLineEdit* FileNameEdit = nullptr;
    QLineEdit* OutputEdit = nullptr;
    QPushButton* ScriptBrowseButton = nullptr;
    QPushButton* OutputBrowseButton = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

  private:
    Session& s_;
};

} // namespace vistaglide::ui
