/*
 * Small widget builders shared across the UI, plus ScreenColour, which splits a packed colour
 * value with SplitColour and builds a QColor from the red, green and blue channels.
 */
#include "ui/controls.h"
#include "view/viewmodel.h"

#include <QLabel>
#include <QPushButton>

namespace worldtuner::ui {

QLabel* WrappedLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QPushButton* MakeButton(const QString& caption, const char* name, QWidget* parent, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // An empty hint sets no tooltip.
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QColor ScreenColour(std::uint32_t colourValue) {
    const worldtuner::ColourChannels c = worldtuner::SplitColour(colourValue);
    return QColor(c.Red, c.Green, c.Blue);
}

} // namespace worldtuner::ui
