// The main window: tool bar, menus, the point edit boxes ("Point
// Attributes") and the status bar.
#pragma once
#include <QMainWindow>
#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vistaglide::ui {
class Session;

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    explicit TMainForm(Session& s);

    void UpdateEdits(int path);
    void ToggleEdits();
    void UpdateParamBox();
    void SetScaleChecked(std::optional<int> index);
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // The preview or graph library was attached: their commands work.
    void PreviewAttached();
    void GraphsAttached();

    // Commands.
    void NewButtonClick();
    void OpenButtonClick();
    void SaveButtonClick();
    void ImportButtonClick();
    void CreateScriptButtonClick();
    void GraphButtonClick();
    void ControlButtonClick();
    void TimeLineButtonClick();
    void PreviewButtonClick();
    void CalcLengthClick();
    void HelpClick();
    void AboutClick();
    // Applies an edit box's entry (column 0..3, 4 for PEdit).
    void EditEntered(QLineEdit* edit, int column);

    QToolButton* NewButton = nullptr;
    QToolButton* OpenButton = nullptr;
    QToolButton* SaveButton = nullptr;
    QToolButton* ImportButton = nullptr;
    QToolButton* CreateScriptButton = nullptr;
    QToolButton* GraphButton = nullptr;
    QToolButton* ControlButton = nullptr;
    QToolButton* TimeLineButton = nullptr;
    QToolButton* PreviewButton = nullptr;
    QLineEdit* XEdit = nullptr;
    QLineEdit* YEdit = nullptr;
    QLineEdit* ZEdit = nullptr;
    QLineEdit* VEdit = nullptr;
    QLineEdit* PEdit = nullptr;
    QLabel* VLabel = nullptr;
    QComboBox* ParamBox = nullptr;
    QCheckBox* UsedCheckBox = nullptr;
    QGroupBox* PointGroup = nullptr;
    std::array<QAction*, 5> ScaleItems{};
    QAction* PreviewItem = nullptr;

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    QToolButton* toolButton(const char* name, const char* hint, int glyph, bool checkable);
    void buildMenus();
    void buildEdits();
    // Shows or hides a window of a toggle button, keeping the button in step.
    void toggleWindow(QToolButton* button, QWidget* w);
    Session& s_;
    QLabel* status_ = nullptr;
    bool applying_ = false;
};

} // namespace vistaglide::ui
