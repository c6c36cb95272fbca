// Small builders shared by the main window, its pages and its panels.
#pragma once
#include <QColor>
#include <QString>
#include <cstdint>

class QLabel;
class QPushButton;
class QWidget;

namespace worldtuner::ui {

// A label whose text wraps.
QLabel* WrappedLabel(const QString& text, QWidget* parent);
// A push button with its objectName and an optional hint.
QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent, const QString& hint = {});
// A colour value (red + 256 x green + 65536 x blue) as the screen shows it.
QColor ScreenColour(std::uint32_t colourValue);

} // namespace worldtuner::ui
