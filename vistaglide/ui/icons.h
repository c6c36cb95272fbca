// The tool bar pictures, drawn rather than loaded.
#pragma once
#include <QIcon>

namespace vistaglide::ui {

enum class Glyph {
    New,
    Open,
    Save,
    Import,
    Script,
    Graph,
    Control,
    Timeline,
    Preview,
    Add,
    Insert,
    Move,
    Select,
    Delete,
    Joined,
    Unjoined
};

QIcon glyphIcon(Glyph g);

} // namespace vistaglide::ui
