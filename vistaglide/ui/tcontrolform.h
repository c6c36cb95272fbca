// The control panel: global settings on the "Scripting" and "Miscellaneous"
// pages, and the custom command list on the "Custom Commands" page.
#pragma once
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vistaglide::ui {
class Session;

class TControlForm : public QWidget {
    Q_OBJECT
  public:
    enum Page { ScriptingPage = 0, MiscPage = 1, CustomPage = 2 };
    explicit TControlForm(Session& s);

    // Shows the panel right of the map window on a page (-1: "Scripting").
    void ShowBesideMap(int page);
    // Fills the boxes of the settings pages from the model.
    void FillSettings();
    // The command list was replaced (New, a project load): refills the
    // "Custom Commands" page when it is showing.
    void CommandsReplaced();
    void FillCommandPage();

    // Settings entries.
    void FPSEditExit();
    void GravityEditExit();
    void ZoomEditExit();
    void SkyAltEditExit();
    void SkySizeEditExit();
    void WaterLevelEditExit();
    void DefaultHEditExit();
    void DefaultVEditExit();

    // Custom commands.
    void CommandBoxClick();
    void ParamBoxClick();
    void CAddButtonClick();
    void CDelButtonClick();
    void PAddButtonClick();
    void PDelButtonClick();
    void CCNameEditExit();
    void CCCommEditExit();
    void CPNameEditExit();
    void CPDefaultEditExit();
    void RestoreINIButtonClick();
    void SaveINIButtonClick();

    QTabWidget* PageControl = nullptr;
    QCheckBox* AutoBankCheck = nullptr;
    QLineEdit* FPSEdit = nullptr;
    QLineEdit* GravityEdit = nullptr;
    QPushButton* DefaultGravityButton = nullptr;
    QComboBox* TargetModeBox = nullptr;
    QLineEdit* ZoomEdit = nullptr;
    QPushButton* DefaultZoomButton = nullptr;
    QLineEdit* SkyAltEdit = nullptr;
    QLineEdit* SkySizeEdit = nullptr;
    QCheckBox* SmoothShadingCheck = nullptr;
    QLineEdit* WaterLevelEdit = nullptr;
    QLineEdit* DefaultHEdit = nullptr;
    QLineEdit* DefaultVEdit = nullptr;
    QListWidget* CommandBox = nullptr;
    QListWidget* ParamBox = nullptr;
    QPushButton* CAddButton = nullptr;
    QPushButton* CDelButton = nullptr;
    QPushButton* PAddButton = nullptr;
    QPushButton* PDelButton = nullptr;
    QLineEdit* CCNameEdit = nullptr;
    QLineEdit* CCCommEdit = nullptr;
    QCheckBox* CCUsedCheck = nullptr;
    QLineEdit* CPNameEdit = nullptr;
    QLineEdit* CPDefaultEdit = nullptr;
    QPushButton* RestoreINIButton = nullptr;
    QPushButton* SaveINIButton = nullptr;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    QWidget* buildScripting();
    QWidget* buildMisc();
    QWidget* buildCustom();
    // A settings edit box applied on Enter or when left; re-entry safe.
    QLineEdit* settingEdit(QWidget* parent, const char* name, void (TControlForm::*apply)());
    void guarded(QLineEdit* e, void (TControlForm::*apply)());
    // An entry of a real setting; false (after "Invalid Entry") when it does not parse.
    bool readReal(QLineEdit* e, double& out);
    // Applies a real entry to a setting (through `take` when given), runs
    // `changed` after a valid one and shows the setting again.
    void realSetting(QLineEdit* e, double& value, const std::function<double(double)>& take = {},
                     const std::function<void()>& changed = {});
    void invalidEntry();
    void commandsChanged(bool refillCommands);
    void clearCommandBoxes();
    int selectedCommand() const;
    int selectedParam() const;
    Session& s_;
    bool applying_ = false;
};

} // namespace vistaglide::ui
