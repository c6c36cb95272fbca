/*
 * Walks a widget and all its descendants and, for each kind of control it knows, compares the size
 * its text needs in the control's font with the room the control has, adding one line per misfit.
 * Labels are measured from font metrics less their margin and indent, push and tool buttons
 * against their style's content area, and check and radio boxes, group boxes, drop-down lists and
 * spin fields through their size hints. Tab widgets are judged by their bar's hint and by the tabs
 * as laid out. Each widget gets only the first check that matches its class.
 */
#include "common/testing/textroom.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

namespace suitetest {
namespace {

QString describe(const QWidget& w) {
    QString name = w.objectName();
    if (name.isEmpty()) name = "(unnamed)";
    return name + " (" + w.metaObject()->className() + ")";
}

void report(std::vector<std::string>& out, const QWidget& w, const QString& text, QSize need, QSize room) {
    // A line reads like: okButton (QPushButton) "OK" needs 40 x 16 px, has 30 x 16.
    out.push_back((describe(w) + " \"" + text + "\" needs " + QString::number(need.width()) + " x " +
                   QString::number(need.height()) + " px, has " + QString::number(room.width()) + " x " +
                   QString::number(room.height()))
                      .toStdString());
}

bool fits(QSize need, QSize room) {
    return need.width() <= room.width() && need.height() <= room.height();
}

// The text as drawn: access-letter marks removed, "&&" shown as "&".
QString shownText(QString t) {
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        // An '&' with a character after it is dropped and that character kept, so "&Save" gives
        // "Save" and "A&&B" gives "A&B"; a trailing '&' stays.
        if (t[i] == '&' && i + 1 < t.size()) ++i;
        out += t[i];
    }
    return out;
}

// Width of the widest line and height of all lines, one line per '\n'.
QSize linesSize(const QFontMetrics& fm, const QString& text) {
    const QStringList lines = text.split('\n');
    int w = 0;
    for (const QString& l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    // The first line counts at full height and each further one at line spacing: three lines at
    // height 16 and spacing 18 need 16 + 2 × 18 = 52.
    return {w, fm.height() + (static_cast<int>(lines.size()) - 1) * fm.lineSpacing()};
}

void checkLabel(std::vector<std::string>& out, const QLabel& l) {
    if (l.text().isEmpty()) return;
    // Rich text is skipped, its laid-out size being unlike the plain advance of its characters;
    // AutoText counts as rich when Qt's guess says so.
    if (l.textFormat() == Qt::RichText || (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text())))
        return;
    const QFontMetrics fm(l.font());
    // The room is the contents rectangle less the margin on every side.
    QRect room = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
    int indent = l.indent();
    // A negative indent with a frame means Qt's default of half an 'x' width; without a frame it
    // counts as none.
    if (indent < 0 && l.frameWidth() > 0) indent = fm.horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        // The indent takes room only along the side the text is aligned to.
        if (l.alignment() & (Qt::AlignLeft | Qt::AlignRight)) room.setWidth(room.width() - indent);
        if (l.alignment() & (Qt::AlignTop | Qt::AlignBottom)) room.setHeight(room.height() - indent);
    }
    QSize need;
    if (l.wordWrap()) {
        // Wrapped text is laid out at the room's width in a very tall box, so only its height can
        // exceed the room, unless one word is wider than the room.
        need = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | Qt::AlignLeft, l.text())
                   .size();
    } else {
        need = linesSize(fm, l.text());
    }
    if (!fits(need, room.size())) report(out, l, l.text(), need, room.size());
}

void checkButton(std::vector<std::string>& out, const QAbstractButton& b) {
    if (b.text().isEmpty()) return;
    const QString text = shownText(b.text());
    const QFontMetrics fm(b.font());
    QSize need = linesSize(fm, text);
    QSize room;
    if (auto* p = qobject_cast<const QPushButton*>(&b)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.text = p->text();
        opt.icon = p->icon();
        opt.iconSize = p->iconSize();
        opt.features = p->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
        // SE_PushButtonContents is the area inside the button's frame and padding in this style.
        room = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p).size();
        // An icon adds its width and a 4 px gap beside the text.
        if (!p->icon().isNull()) need.rwidth() += p->iconSize().width() + 4;
    } else if (auto* t = qobject_cast<const QToolButton*>(&b)) {
        const int frame = t->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, t);
        // Tool buttons offer the rectangle inside the frame width plus one pixel on each side.
        room = t->rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1).size();
        if (!t->icon().isNull()) {
            // Only text under or beside the icon adds the icon's size; other styles add nothing
            // for it.
            if (t->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
                need.rheight() += t->iconSize().height();
            else if (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
                need.rwidth() += t->iconSize().width() + 4;
        }
    } else {
        // Check and radio boxes: the indicator, its spacing and the text.
        need = b.sizeHint();
        // For these the whole size hint is compared with the whole widget, replacing the text size
        // measured above.
        room = b.size();
    }
    if (!fits(need, room)) report(out, b, b.text(), need, room);
}

void checkGroupBox(std::vector<std::string>& out, const QGroupBox& g) {
    if (g.title().isEmpty()) return;
    // The title with the frame's margins on both sides.
    const QFontMetrics fm(g.font());
    // Only the hint's width is used; the height needed is one line of the title font.
    QSize need = g.minimumSizeHint();
    need.setHeight(fm.height());
    const QSize room(g.width(), g.height());
    if (!fits(need, room)) report(out, g, g.title(), need, room);
}

void checkTabs(std::vector<std::string>& out, const QTabWidget& tw) {
    const QTabBar* bar = tw.tabBar();
    QString all;
    // The tab texts joined with " | " name the row in the report, e.g. "General | Advanced".
    for (int i = 0; i < bar->count(); ++i)
        all += (i ? " | " : "") + tw.tabText(i);
    // The row's size hint has every tab at its full size. Tabs wider than the
    // row are fine only when the row scrolls with its arrows.
    const QSize need = bar->sizeHint();
    if (need.width() > tw.width() && !bar->usesScrollButtons())
        report(out, tw, all, need, QSize(tw.width(), bar->height()));
    // Laid out, no tab is squeezed below its full size (which elides its text).
    if (bar->isVisible()) {
        int laidOut = 0;
        for (int i = 0; i < bar->count(); ++i)
            laidOut += bar->tabRect(i).width();
        // Laid-out widths summing to less than the hint mean some tab was narrowed.
        if (laidOut < need.width()) report(out, tw, all, need, QSize(laidOut, bar->height()));
    }
}

void checkSizeHint(std::vector<std::string>& out, const QWidget& w, const QString& text) {
    // Width from the size hint, height one line of the widget's font rather than the hint's
    // height.
    const QSize need(w.sizeHint().width(), w.fontMetrics().height());
    if (!fits(need, w.size())) report(out, w, text, need, w.size());
}

} // namespace

std::vector<std::string> clippedTexts(const QWidget& root) {
    std::vector<std::string> out;
    // root comes first, then every descendant at any depth, hidden ones included.
    QList<const QWidget*> all{&root};
    for (const QWidget* w : root.findChildren<QWidget*>())
        all.push_back(w);
    for (const QWidget* w : all) {
        // One check per widget, chosen by the first class that matches, so every QPushButton,
        // QToolButton, QCheckBox and QRadioButton goes through checkButton.
        if (auto* l = qobject_cast<const QLabel*>(w))
            checkLabel(out, *l);
        else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
            // The buttons inside tab rows and spin fields belong to those.
            if (!qobject_cast<const QTabBar*>(w->parentWidget())) checkButton(out, *b);
        } else if (auto* g = qobject_cast<const QGroupBox*>(w))
            checkGroupBox(out, *g);
        else if (auto* t = qobject_cast<const QTabWidget*>(w))
            checkTabs(out, *t);
        else if (auto* c = qobject_cast<const QComboBox*>(w))
            checkSizeHint(out, *c, c->currentText());
        else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
            checkSizeHint(out, *s, s->text());
    }
    return out;
}

} // namespace suitetest
