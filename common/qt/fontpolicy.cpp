#include "common/qt/fontpolicy.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace common {
namespace {

// In order of preference. Liberation Sans first: it has Arial's widths and is
// hinted for small pixel sizes; the URW face is a metric twin of Helvetica.
const QStringList& sansFamilies() {
    static const QStringList f{"Liberation Sans", "Arimo", "Nimbus Sans", "Arial", "Helvetica"};
    return f;
}
const QStringList& monoFamilies() {
    static const QStringList f{"Liberation Mono", "Cousine",        "DejaVu Sans Mono",
                               "Noto Mono",       "Nimbus Mono PS", "Courier New"};
    return f;
}

// Layout faces that are drawn with fixed-width letters.
const QStringList& monoLayoutFaces() {
    static const QStringList f{
        "Courier New",           "Courier", "Fixedsys", "Terminal", "Lucida Console", "Consolas",
        "Lucida Sans Typewriter"};
    return f;
}

// Proportional layout faces known to the windows' layouts; others map the same way.
const QStringList& sansLayoutFaces() {
    static const QStringList f{"MS Sans Serif",   "Microsoft Sans Serif",
                               "MS Shell Dlg",    "MS Shell Dlg 2",
                               "Tahoma",          "Small Fonts",
                               "Arial",           "Verdana",
                               "Segoe UI",        "System",
                               "Times New Roman", "MS Serif"};
    return f;
}

// The first installed family of the list, or an empty string.
QString firstInstalled(const QStringList& candidates) {
    for (const QString& c : candidates)
        if (QFontDatabase::hasFamily(c)) return c;
    return {};
}

} // namespace

int layoutPixelSize(int points) {
    // MulDiv(points, 96, 72): halves rounded away from zero.
    const long long num = static_cast<long long>(points) * 96;
    const long long q = (2 * (num < 0 ? -num : num) + 72) / 144;
    return static_cast<int>(num < 0 ? -q : q);
}

bool isMonospaceLayoutFace(const QString& family) {
    return monoLayoutFaces().contains(family.trimmed(), Qt::CaseInsensitive);
}

QFont layoutFont(const QString& family, int pixelSize, bool bold) {
    const bool mono = isMonospaceLayoutFace(family);
    QString chosen = firstInstalled(mono ? monoFamilies() : sansFamilies());
    QFont f;
    if (chosen.isEmpty()) {
        // None of ours is installed: fontconfig's default for the kind.
        chosen = mono ? QStringLiteral("Monospace") : QStringLiteral("Sans Serif");
    }
    f.setFamilies({chosen});
    f.setStyleHint(mono ? QFont::TypeWriter : QFont::SansSerif);
    f.setFixedPitch(mono);
    f.setPixelSize(pixelSize > 0 ? pixelSize : kApplicationFontPixels);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

void applyFontPolicy(QApplication& app) {
    // A QFont made from a layout face's name alone lands on our family too.
    for (const QString& face : sansLayoutFaces())
        if (!QFontDatabase::hasFamily(face)) QFont::insertSubstitutions(face, sansFamilies());
    for (const QString& face : monoLayoutFaces())
        if (!QFontDatabase::hasFamily(face)) QFont::insertSubstitutions(face, monoFamilies());
    app.setFont(layoutFont(QStringLiteral("MS Sans Serif"), kApplicationFontPixels));
}

} // namespace common
