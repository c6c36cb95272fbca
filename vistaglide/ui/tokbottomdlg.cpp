/*
 * Asks where a Terragen script and its rendered bitmaps should go, and stores both places in the
 * project. "Continue" stores the boxes, resolves and checks the locations, then runs a
 * TCreateScript worker through the session. The worker's completion callback reports failure,
 * hides the dialog and re-enables the other windows. Cancel, Escape and the close box store the
 * boxes too, and every one of these paths refuses to act while the session's runner is busy.
 */
#include "ui/tokbottomdlg.h"

#include "common/qt/fontpolicy.h"
#include "common/qt/qtprompter.h"
#include "io/script.h"
#include "ui/session.h"
#include "workers/workers.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace vistaglide::ui {

// The dialog has a close box and does not keep the application running.
TOKBottomDlg::TOKBottomDlg(Session& s)
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      s_(s) {
    setObjectName("OKBottomDlg");
    setWindowTitle("Create Terragen Script");
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Please specify a location and filename for your script", this), 0, 0, 1, 2);
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setObjectName("FileNameEdit");
    FileNameEdit->setMinimumWidth(320);
    ScriptBrowseButton = new QPushButton("Browse...", this);
    ScriptBrowseButton->setObjectName("ScriptBrowseButton");
    g->addWidget(FileNameEdit, 1, 0);
    g->addWidget(ScriptBrowseButton, 1, 1);
    g->addWidget(new QLabel("Please specify a location for Terragen to output the bitmaps", this), 2, 0, 1,
                 2);
    OutputEdit = new QLineEdit(this);
    OutputEdit->setObjectName("OutputEdit");
    OutputBrowseButton = new QPushButton("Browse...", this);
    OutputBrowseButton->setObjectName("OutputBrowseButton");
    g->addWidget(OutputEdit, 3, 0);
    g->addWidget(OutputBrowseButton, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("Continue", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    // Empty row 4 gives an 8-pixel gap above the buttons.
    g->setRowMinimumHeight(4, 8);
    g->addLayout(buttons, 5, 0, 1, 2);
    connect(ScriptBrowseButton, &QPushButton::clicked, this, &TOKBottomDlg::BrowseScriptClick);
    connect(OutputBrowseButton, &QPushButton::clicked, this, &TOKBottomDlg::BrowseOutputClick);
    connect(OKBtn, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOKBottomDlg::CancelBtnClick);
    // The boxes start from the locations saved in the project. The dialog's size is then fixed at
    // its size hint.
    SetLocations(s_.pr.ScriptLocation, s_.pr.BitmapLocation);
    adjustSize();
    setFixedSize(sizeHint());
}

void TOKBottomDlg::ShowDialog() {
    // The dialog is centred on the primary screen using its own size, before show(). With no
    // screen it stays where it was.
    if (const QScreen* sc = QGuiApplication::primaryScreen())
        move(sc->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void TOKBottomDlg::SetLocations(const std::string& script, const std::string& bitmaps) {
    FileNameEdit->setText(common::qs(script));
    OutputEdit->setText(common::qs(bitmaps));
}

void TOKBottomDlg::StoreLocations() {
    s_.pr.ScriptLocation = common::ss(FileNameEdit->text());
    s_.pr.BitmapLocation = common::ss(OutputEdit->text());
}

void TOKBottomDlg::BrowseScriptClick() {
    common::FileDialog d;
    d.title = "Script Location";
    d.filter = "Terragen Script (*.tgs)|*.tgs";
    d.defaultExt = "tgs";
    // When LocalLocation returns no value, the file dialog starts with no name.
    d.fileName = LocalLocation(common::ss(FileNameEdit->text()), s_.projectFile, "script").value_or("");
    if (auto f = s_.prompter.saveFile(d)) FileNameEdit->setText(common::qs(*f));
}

void TOKBottomDlg::BrowseOutputClick() {
    common::FileDialog d;
    d.title = "Output Bitmaps Location";
    d.filter = "Windows Bitmap (*.bmp)|*.bmp";
    d.defaultExt = "bmp";
    // The chosen bitmap file name is turned into an output base by OutputBaseFromBitmapName before
    // it goes into the box.
    if (auto f = s_.prompter.saveFile(d)) OutputEdit->setText(common::qs(OutputBaseFromBitmapName(*f)));
}

void TOKBottomDlg::OKBtnClick() {
    // The dialog stays enabled while its script is written: one run at a time.
    if (s_.runner.running()) return;
    // Stored first, so the typed text stays in the project even when a later check fails.
    StoreLocations();
    // "~", a relative place (from the project's folder) and the old Windows
    // default become places of this computer; the boxes keep what was typed.
    std::string script = s_.pr.ScriptLocation, output = s_.pr.BitmapLocation;
    // On a false result from either check, the dialog stays open and nothing is written. The local
    // copies may be rewritten; the project keeps what was typed.
    if (!PrepareScriptLocations(script, output, s_.projectFile, s_.prompter)) return;
    if (!ScriptContinueChecks(s_.pr, script, output, s_.prompter)) return;
    // A path that needs more frames than the bound asks before going on; the
    // question is asked on the user-interface thread while the writer waits.
    FrameLimit limit;
    limit.maxFrames = s_.maxScriptFrames;
    // Runs on the writer's thread. callOnUiThread runs the question on the UI thread and returns
    // its result, true only for Yes.
    limit.onLimit = [this](std::int32_t maxFrames) {
        return s_.runner.callOnUiThread([this, maxFrames] {
            return s_.prompter.ask("Vistaglide", FrameLimitQuestion(maxFrames, s_.pr.FrameRate)) ==
                   common::Answer::Yes;
        });
    };
    // Runs once the worker ends. The static_cast relies on this callback belonging to the
    // TCreateScript passed alongside it.
    s_.RunWorker(std::make_unique<TCreateScript>(s_.pr, script, output, std::move(limit)), [this](Worker& w) {
        const ScriptResult& r = static_cast<TCreateScript&>(w).result();
        // A failed write is reported; the windows are enabled all the same.
        // Stopping at the frame bound was the user's own answer: no error box.
        if (!r.ok && !r.limitReached) s_.prompter.message("Vistaglide", r.error, common::Icon::Error);
        // Reported while the dialog is still visible, so frameGeometry is its real frame.
        s_.DialogClosed(frameGeometry());
        hide();
        s_.EnableForms(true);
    });
}

// Does nothing during a run. Otherwise the edits are kept in the project, and the dialog is
// reported closed only if it was showing.
void TOKBottomDlg::CancelBtnClick() {
    if (s_.runner.running()) return;
    StoreLocations();
    s_.EnableForms(true);
    if (isVisible()) s_.DialogClosed(frameGeometry());
    hide();
}

void TOKBottomDlg::reject() {
    // Escape goes through Cancel, so it also refuses during a run and keeps the typed locations.
    CancelBtnClick();
}

void TOKBottomDlg::closeEvent(QCloseEvent* e) {
    // The close box is ignored while the script is being written.
    if (s_.runner.running()) {
        e->ignore();
        return;
    }
    CancelBtnClick();
    e->accept();
}

} // namespace vistaglide::ui
