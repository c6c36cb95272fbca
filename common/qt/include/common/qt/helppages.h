// The HTML help pages of a window program: where they are and how they are opened.
#pragma once
#include "common/prompter.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace common {

// The folder of `program`'s help pages: "<program>-help" beside the program (a build or a
// portable copy) when it exists, else share/doc/<program> of the installation the program
// belongs to, else the first.
QString helpFolder(const QString& programDir, const QString& program);

// Opens `page` of the help folder in the desktop's browser through `open` (when empty, xdg-open,
// the desktop's own opener, which is not waited for). Tells the user, under `title`, when the page
// is missing or no browser could show it (xdg-open failing, later), naming the file so it can be
// opened by hand. True when the page was handed on.
bool openHelpPage(Prompter& prompter, const std::string& title, const QString& folder, const QString& page,
                  const std::function<bool(const QUrl&)>& open = {});

} // namespace common
