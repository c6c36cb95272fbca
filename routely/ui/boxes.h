// Small helpers of Routely's dialogs.
#pragma once
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace routely::ui {

inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string s(const QString& t) {
    return t.toStdString();
}

// Runs `rule` when the box is left (focus lost or Enter). A box left again
// without a change (or a warning box taking the focus meanwhile) does not
// run it twice.
inline void onLeave(QLineEdit* box, std::function<void()> rule) {
    struct State {
        bool busy = false;
        bool ran = false;
        QString after;
    };
    auto st = std::make_shared<State>();
    QObject::connect(box, &QLineEdit::editingFinished, box, [box, st, rule = std::move(rule)] {
        if (st->busy || (st->ran && box->text() == st->after)) return;
        st->busy = true;
        rule();
        st->busy = false;
        st->ran = true;
        st->after = box->text();
    });
}

// A box and a button with their object names.
QLineEdit* namedBox(QWidget* parent, const char* name, const QString& text = {});
QPushButton* namedButton(QWidget* parent, const char* name, const char* caption);

} // namespace routely::ui
