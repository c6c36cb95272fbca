/*
 * Builds the "Animation" page: a read-only log, a script path row with a browse button, a farm
 * panel, and start and abort buttons. The start and abort clicks are only re-emitted as the
 * signals startClicked and abortClicked. Whoever owns the page does the rendering and feeds its
 * log back through ShowLog.
 */
#include "ui/animationpage.h"
#include "common/qt/qtprompter.h"
#include "ui/controls.h"
#include "ui/farmpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>

using common::qs;

namespace worldtuner::ui {

TAnimationPage::TAnimationPage(common::Prompter& prompter, QWidget* parent)
    : QWidget(parent), prompter_(prompter) {
    setObjectName("AnimationSheet");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Log of animation rendering:", this));
    AnimLog = new QPlainTextEdit(this);
    AnimLog->setObjectName("AnimLog");
    // Only ShowLog changes the log's text.
    AnimLog->setReadOnly(true);
    v->addWidget(AnimLog, 1);
    v->addWidget(WrappedLabel(
        "Optional: Path and name of script file (.tgs) to use.  No error checking is performed.", this));
    auto* row = new QHBoxLayout;
    ScriptPathBox = new QLineEdit(this);
    ScriptPathBox->setObjectName("ScriptPathBox");
    ScriptBrowseButton = MakeButton("...", "ScriptBrowseButton", this);
    row->addWidget(ScriptPathBox, 1);
    row->addWidget(ScriptBrowseButton);
    v->addLayout(row);
    FarmPanel = new TFarmPanel(prompter_, this);
    v->addWidget(FarmPanel, 1);
    auto* buttons = new QHBoxLayout;
    StartFramesButton = MakeButton("Start rendering frames", "StartFramesButton", this);
    AbortFramesButton = MakeButton("Abort rendering", "AbortFramesButton", this);
    buttons->addWidget(StartFramesButton);
    buttons->addWidget(AbortFramesButton);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(ScriptBrowseButton, &QPushButton::clicked, this, &TAnimationPage::ScriptBrowseClick);
    connect(StartFramesButton, &QPushButton::clicked, this, &TAnimationPage::startClicked);
    connect(AbortFramesButton, &QPushButton::clicked, this, &TAnimationPage::abortClicked);
}

void TAnimationPage::ScriptBrowseClick() {
    common::FileDialog d;
    d.title = "Open";
    d.filter = "Terragen script files (*.tgs)|*.tgs|All files (*.*)|*.*";
    d.defaultExt = "tgs";
    // Cancelling the dialog keeps the path already in the box.
    if (auto f = prompter_.openFile(d)) ScriptPathBox->setText(qs(*f));
}

void TAnimationPage::ShowLog(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& l : lines)
        text << qs(l);
    const QString joined = text.join('\n');
    // The text is replaced only when it differs, so repeated calls with an unchanged log keep the
    // user's scroll position; a changed log scrolls to its last line.
    if (AnimLog->toPlainText() != joined) {
        AnimLog->setPlainText(joined);
        AnimLog->verticalScrollBar()->setValue(AnimLog->verticalScrollBar()->maximum());
    }
}

std::string TAnimationPage::ScriptPath() const {
    // Returns the box's text as it stands, unchecked; it is empty when nothing was entered.
    return common::ss(ScriptPathBox->text());
}

} // namespace worldtuner::ui
