/*
 * Writes a POV-Ray animation of the flight into a folder and renders its frames, either on this
 * computer or on a Slurm cluster. cmdRenderClick checks the folder and the farm choice, writes the
 * scene files through writePovAnimation, and then starts worker_, which runs renderPovAnimation.
 * The worker's per-frame changes and notes reach the GUI thread as queued calls to taskChanged and
 * to the progress label, and its result arrives as a queued call to runEnded. stop_ is shared with
 * the worker through the run options; Cancel, closing the dialog and the destructor all end a run
 * by setting it. While frames render the settings are disabled, and a close turns into a question
 * about cancelling.
 */
#include "povrenderform.h"

#include "common/fileio.h"
#include "common/numtext.h"
#include "common/qt/qtprompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

using common::Answer;
using common::Buttons;
using common::Icon;
using common::qs;
using common::jobs::TaskState;

namespace routely::ui {

namespace {

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

povrenderform::povrenderform(routely::Routely& r, common::Prompter& prompter, QWidget* parent)
    : QDialog(parent), r_(r), prompter_(prompter) {
    setObjectName("povrenderform");
    setWindowTitle("Render Flight with POV-Ray");
    openFolder = [](const std::string& dir) { QDesktopServices::openUrl(QUrl::fromLocalFile(qs(dir))); };

    // The frames exactly as the script and the animation sample them.
    const int frames = std::max(1, r_.RenderAnimation(routely::RenderMode::Count, 0));
    r_.UpdateCurves();

    auto* grid = new QGridLayout;
    int row = 0;
    auto* lblFolder = new QLabel("&Folder:", this);
    txtFolder = new QLineEdit(this);
    txtFolder->setObjectName("txtFolder");
    txtFolder->setMinimumWidth(320);
    txtFolder->setToolTip("The animation's files go here, its pictures into the sub-folder \"frames\".");
    lblFolder->setBuddy(txtFolder);
    cmdBrowse = new QPushButton("&Browse...", this);
    cmdBrowse->setObjectName("cmdBrowse");
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(txtFolder, 1);
    folderRow->addWidget(cmdBrowse);
    grid->addWidget(lblFolder, row, 0);
    grid->addLayout(folderRow, row++, 1);

    auto* lblSize = new QLabel("Picture &size:", this);
    spnWidth = spin(this, "spnWidth", 16, 16384, 320);
    spnHeight = spin(this, "spnHeight", 16, 16384, 240);
    lblSize->setBuddy(spnWidth);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(spnWidth);
    sizeRow->addWidget(new QLabel("x", this));
    sizeRow->addWidget(spnHeight);
    sizeRow->addWidget(new QLabel("pixels", this));
    sizeRow->addStretch(1);
    grid->addWidget(lblSize, row, 0);
    grid->addLayout(sizeRow, row++, 1);

    auto* lblFrames = new QLabel("Fr&ames:", this);
    // Both frame boxes are limited to 1..frames; the std::max above keeps that range valid even
    // when the count comes back as 0.
    spnFirst = spin(this, "spnFirst", 1, frames, 1);
    spnLast = spin(this, "spnLast", 1, frames, frames);
    lblFrames->setBuddy(spnFirst);
    auto* framesRow = new QHBoxLayout;
    framesRow->addWidget(spnFirst);
    framesRow->addWidget(new QLabel("to", this));
    framesRow->addWidget(spnLast);
    framesRow->addWidget(new QLabel("of " + QString::number(frames), this));
    framesRow->addStretch(1);
    grid->addWidget(lblFrames, row, 0);
    grid->addLayout(framesRow, row++, 1);

    chkSmooth = new QCheckBox("S&mooth the height field", this);
    chkSmooth->setObjectName("chkSmooth");
    grid->addWidget(chkSmooth, row++, 1);

    grid->addWidget(new QLabel("Render on:", this), row, 0);
    optLocal = new QRadioButton("&This computer, frames at once:", this);
    optLocal->setObjectName("optLocal");
    optLocal->setChecked(true);
    // hardware_concurrency may return 0 when it cannot tell, so at least one frame at a time is
    // offered.
    const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    spnAtOnce = spin(this, "spnAtOnce", 1, 256, cpus);
    auto* localRow = new QHBoxLayout;
    localRow->addWidget(optLocal);
    localRow->addWidget(spnAtOnce);
    localRow->addStretch(1);
    grid->addLayout(localRow, row++, 1);
    optSlurm = new QRadioButton("Slurm cluster, &partition:", this);
    optSlurm->setObjectName("optSlurm");
    txtPartition = new QLineEdit(this);
    txtPartition->setObjectName("txtPartition");
    txtPartition->setPlaceholderText("the cluster's default");
    // The partition box is enabled only while Slurm is chosen, and the frames-at-once box only
    // while it is not; the toggled handler below swaps the two.
    txtPartition->setEnabled(false);
    auto* slurmRow = new QHBoxLayout;
    slurmRow->addWidget(optSlurm);
    slurmRow->addWidget(txtPartition, 1);
    grid->addLayout(slurmRow, row++, 1);
    auto* hint =
        new QLabel("For a cluster, the folder must be on a file system that the cluster's nodes see at "
                   "the same path, and POV-Ray must be installed on the nodes.",
                   this);
    hint->setWordWrap(true);
    grid->addWidget(hint, row++, 1);

    prgFrames = new QProgressBar(this);
    prgFrames->setObjectName("prgFrames");
    prgFrames->setRange(0, 100);
    prgFrames->setValue(0);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName("lblProgress");
    lblProgress->setWordWrap(true);
    lblProgress->setMinimumHeight(lblProgress->fontMetrics().lineSpacing() * 2);

    cmdRender = new QPushButton("&Render", this);
    cmdRender->setObjectName("cmdRender");
    cmdRender->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdRender);
    buttons->addWidget(cmdCancel);

    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(prgFrames);
    box->addWidget(lblProgress);
    box->addLayout(buttons);

    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowseClick(); });
    connect(cmdRender, &QPushButton::clicked, this, [this] { cmdRenderClick(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });
    connect(optSlurm, &QRadioButton::toggled, this, [this](bool on) {
        txtPartition->setEnabled(on);
        spnAtOnce->setEnabled(!on);
    });
    // The two handlers keep first no greater than last: typing first 5 while last is 3 raises last
    // to 5, and lowering last below first pulls first down to it.
    connect(spnFirst, &QSpinBox::valueChanged, this, [this](int v) {
        if (spnLast->value() < v) spnLast->setValue(v);
    });
    connect(spnLast, &QSpinBox::valueChanged, this, [this](int v) {
        if (spnFirst->value() > v) spnFirst->setValue(v);
    });
}

// The worker holds this and writes through it, so it is told to stop and joined before the
// dialog's members go away.
povrenderform::~povrenderform() {
    if (worker_.joinable()) {
        stop_ = true;
        worker_.join();
    }
}

void povrenderform::setEditable(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{txtFolder, cmdBrowse, spnWidth, spnHeight, spnFirst,
                                                      spnLast, chkSmooth, optLocal, optSlurm, cmdRender})
        w->setEnabled(on);
    // The two boxes tied to the radio buttons follow the choice as well as on.
    spnAtOnce->setEnabled(on && optLocal->isChecked());
    txtPartition->setEnabled(on && optSlurm->isChecked());
}

void povrenderform::cmdBrowseClick() {
    // chooseFolder is optional; without it Browse does nothing.
    if (!chooseFolder) return;
    if (const auto dir = chooseFolder()) txtFolder->setText(qs(*dir));
}

void povrenderform::cmdRenderClick() {
    // A second run cannot start while the worker still runs.
    if (rendering()) return;
    const std::string dir = txtFolder->text().trimmed().toStdString();
    if (dir.empty()) {
        prompter_.message("Error", "Choose a folder for the animation first.", Icon::Error);
        return;
    }
    // The choice becomes farm text for parseFarm, e.g. "local:8", "slurm", or "slurm:gpu" with a
    // partition; parseFarm's reason for rejecting it is shown.
    std::string farmText = "local:" + common::formatInt(spnAtOnce->value());
    if (optSlurm->isChecked()) {
        const std::string part = txtPartition->text().trimmed().toStdString();
        farmText = part.empty() ? "slurm" : "slurm:" + part;
    }
    std::string why;
    const auto farm = common::jobs::parseFarm(farmText, &why);
    if (!farm) {
        prompter_.message("Error", why, Icon::Error);
        return;
    }
    routely::PovAnimationSettings s;
    s.width = spnWidth->value();
    s.height = spnHeight->value();
    s.first = spnFirst->value();
    s.last = spnLast->value();
    s.smooth = chkSmooth->isChecked();
    lblProgress->setText("Writing the animation...");
    // On success anim_ holds the written animation, and its first and last size the run below.
    if (!routely::writePovAnimation(r_, dir, s, anim_, &why)) {
        lblProgress->clear();
        prompter_.message("Error", why, Icon::Error);
        return;
    }
    const int total = anim_.last - anim_.first + 1;
    // One state per frame, kept as int so that it can cross the queued call; all start as Waiting.
    states_.assign(static_cast<std::size_t>(total), static_cast<int>(TaskState::Waiting));
    done_ = failed_ = running_ = queued_ = 0;
    prgFrames->setValue(0);
    lblProgress->setText(optSlurm->isChecked() ? "Checking that the cluster's nodes see the folder..."
                                               : "Rendering...");
    setEditable(false);
    cmdCancel->setText("Cancel");
    cmdCancel->setEnabled(true);
    // stop_ is cleared before the worker starts, so a stop left over from an earlier cancel does
    // not end this run.
    stop_ = false;

    common::jobs::RunOptions o;
    o.workDir = dir;
    o.jobName = "routely-frames";
    o.progress.stop = &stop_;
    // Runs on the worker thread, so it copies only the index and the state and leaves the widgets
    // to the GUI thread.
    o.onChange = [this](std::size_t i, const common::jobs::TaskStatus& st) {
        const int index = static_cast<int>(i), state = static_cast<int>(st.state);
        QMetaObject::invokeMethod(
            this, [this, index, state] { taskChanged(index, state); }, Qt::QueuedConnection);
    };
    o.note = [this](const std::string& text) {
        const QString t = qs(text);
        QMetaObject::invokeMethod(
            this, [this, t] { lblProgress->setText(t); }, Qt::QueuedConnection);
    };
    // The animation, the farm, the options and the program path are captured by value, so the
    // thread has its own copies.
    const routely::PovAnimation a = anim_;
    const std::string program = povray;
    const common::jobs::Farm f = *farm;
    // The result is moved into result_ on the GUI thread only, and runEnded then joins the thread.
    worker_ = std::thread([this, a, f, o, program] {
        auto res = routely::renderPovAnimation(a, f, o, program);
        QMetaObject::invokeMethod(
            this,
            [this, res = std::move(res)]() mutable {
                result_ = std::move(res);
                runEnded();
            },
            Qt::QueuedConnection);
    });
}

// Indexes outside the frame list are ignored. The counts are rebuilt from every state, so a frame
// moving between any two states leaves them right; done and failed both count as progress, e.g. 3
// done and 1 failed of 8 shows 50.
void povrenderform::taskChanged(int index, int state) {
    if (index < 0 || index >= static_cast<int>(states_.size())) return;
    states_[static_cast<std::size_t>(index)] = state;
    done_ = failed_ = running_ = queued_ = 0;
    for (int s : states_) {
        switch (static_cast<TaskState>(s)) {
        case TaskState::Done:
            ++done_;
            break;
        case TaskState::Failed:
            ++failed_;
            break;
        case TaskState::Running:
            ++running_;
            break;
        case TaskState::Queued:
            ++queued_;
            break;
        case TaskState::Waiting:
            break;
        }
    }
    const int total = static_cast<int>(states_.size());
    prgFrames->setValue(total > 0 ? (done_ + failed_) * 100 / total : 0);
    QString text = QString("%1 of %2 frames done").arg(done_).arg(total);
    if (running_) text += QString(", %1 rendering").arg(running_);
    if (queued_) text += QString(", %1 queued").arg(queued_);
    if (failed_) text += QString(", %1 failed").arg(failed_);
    lblProgress->setText(text + ".");
}

void povrenderform::runEnded() {
    // The worker has already posted this call as its last act, so the join waits only for its
    // thread to return.
    if (worker_.joinable()) worker_.join();
    setEditable(true);
    cmdCancel->setText("Close");
    cmdCancel->setEnabled(true);
    const int total = anim_.last - anim_.first + 1;
    // A run-wide error comes first, then a cancel, then failed frames; only a run with none of
    // these counts as finished.
    if (!result_.error.empty()) {
        lblProgress->setText("Nothing was rendered.");
        prompter_.message("Error", result_.error, Icon::Error);
    } else if (result_.cancelled) {
        int done = 0;
        for (const auto& t : result_.tasks)
            done += t.state == TaskState::Done;
        lblProgress->setText(
            QString("Cancelled with %1 of %2 frames done; no frame is left rendering or queued.")
                .arg(done)
                .arg(total));
    } else if (const auto failed = result_.failed(); !failed.empty()) {
        std::string text = common::formatInt(static_cast<std::int64_t>(failed.size())) + " of " +
                           common::formatInt(total) + " frames failed:";
        // At most 12 failures are listed. Frame numbers count from the first frame rendered, e.g.
        // first 10 with failed index 2 reports frame 12.
        for (std::size_t k = 0; k < failed.size() && k < 12; ++k) {
            const auto& t = result_.tasks[failed[k]];
            text += "\nframe " + common::formatInt(anim_.first + static_cast<int>(failed[k])) + ": " +
                    t.message + " (log " + t.log + ")";
        }
        if (failed.size() > 12) text += "\n...";
        lblProgress->setText(QString("%1 of %2 frames failed.").arg(failed.size()).arg(total));
        prompter_.message("Rendering Failed", text, Icon::Error);
    } else {
        const std::string frames = common::joinPath(anim_.dir, routely::kAnimFramesDir);
        lblProgress->setText(qs("All " + common::formatInt(total) + " frames are in " + frames + "."));
        // The folder is opened only on Yes and only when openFolder is set.
        if (prompter_.ask("Rendering Finished",
                          "All " + common::formatInt(total) + " frames are in " + frames +
                              ".\n\nOpen the frames folder?",
                          Buttons::YesNo, Icon::Information) == Answer::Yes &&
            openFolder)
            openFolder(frames);
    }
    // finished is emitted for every outcome.
    emit finished();
}

void povrenderform::cmdCancelClick() {
    // With no run going, the button reads Cancel or Close and closes the dialog.
    if (!rendering()) {
        QDialog::reject();
        return;
    }
    // The worker sees stop_ and takes the frames off the queue; the button stays disabled until
    // runEnded turns it into Close.
    stop_ = true;
    cmdCancel->setEnabled(false);
    lblProgress->setText("Cancelling: taking the frames off the queue...");
}

void povrenderform::reject() {
    // Escape and Cancel lead here too; during a run the dialog stays open and only asks whether to
    // cancel.
    if (!rendering()) {
        QDialog::reject();
        return;
    }
    if (prompter_.ask("Render Flight with POV-Ray",
                      "Frames are still rendering. Cancel the rendering of the frames not yet done?",
                      Buttons::YesNo, Icon::Question) == Answer::Yes)
        cmdCancelClick();
}

void povrenderform::closeEvent(QCloseEvent* e) {
    // A close during a run is ignored and becomes the same question.
    if (rendering()) {
        e->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(e);
}

} // namespace routely::ui
