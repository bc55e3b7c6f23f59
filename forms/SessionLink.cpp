// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/SessionLink.h"

#include "forms/FeatureHost.h"
#include "forms/SessionWindow.h"
#include "forms/WorkoutDialog.h"

#include "platform/BackgroundWork.h"
#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/ErrorBox.h"
#include "platform/WebLabel.h"
#include "report/RecommendationReport.h"
#include "sessions/Formats.h"
#include "sessions/ZoneTime.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>

namespace {

const QString FolderKey = QStringLiteral("Aufzeichnungen/Ordner");

} // namespace

// The link is parented to the host, so it lives as long as the host does. The main window is also
// kept as a plain QObject pointer, because eventFilter must compare against it even while that
// window is being torn down.
TSessionLink::TSessionLink(TFeatureHost& host)
    : QObject(&host), FHost(host), FWindowObject(host.Window()) {
    setObjectName(QStringLiteral("SessionLink"));
    sBitBtn3 =
        host.AddButton("sBitBtn3", QStringLiteral("Training auswerten\u2026"),
                       QStringLiteral("Eine Aufzeichnung (FIT, TCX, GPX) \u00f6ffnen (Strg+O)"));
    sBitBtn4 =
        host.AddButton("sBitBtn4", QStringLiteral("Training f\u00fcr die Uhr\u2026"),
                       QStringLiteral("Ein Training als FIT-Workout f\u00fcr die Uhr speichern"));
    QWidget* window = host.Window();

    // Each action runs inside platform::Guard, the same wrapper the drop below uses so that an
    // exception from OpenSession or the workout dialog does not escape the slot.
    connect(sBitBtn3, &QPushButton::clicked, this,
            [this] { platform::Guard([this] { OpenWithDialog(); }); });
    connect(sBitBtn4, &QPushButton::clicked, this,
            [this] { platform::Guard([this] { ShowWorkoutDialog(); }); });
    // Qt::WindowShortcut makes Ctrl+O work only while the main window is the active top-level
    // window. It does not fire from the session window, which is a separate Qt::Window.
    auto* open = new QShortcut(QKeySequence::Open, window);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this,
            [this] { platform::Guard([this] { OpenWithDialog(); }); });
    connect(&host, &TFeatureHost::ZonesChanged, this, &TSessionLink::ZonesChanged);

    // The main window accepts drops, but the work is done here in eventFilter, so the window needs
    // no drag handlers of its own.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QStringList TSessionLink::NameFilters() {
    return {QStringLiteral("Trainingsaufzeichnungen (%1)")
                .arg(QString::fromStdString(sessions::SessionFilePatterns())),
            QStringLiteral("Alle Dateien (*)")};
}

bool TSessionLink::IsSessionFileName(const QString& path) {
    return sessions::IsSessionFileName(QFileInfo(path).fileName().toStdString());
}

zones::TZoneBounds TSessionLink::Zones() const {
    return FHost.Zones();
}

void TSessionLink::OpenSession(const QString& path) {
    // While a file is being read, the background run keeps the windows answering. A second Ctrl+O,
    // button click or queued drop could therefore land here again, so it is ignored until FReading
    // is cleared.
    if (FReading)
        return; // one file at a time; the progress window says which
    const QString name = QFileInfo(path).fileName();
    // Read before anything changes, off the window's thread: a file that fails or is
    // cancelled leaves the window as it was, and a long one neither freezes it nor hides
    // how far it is.
    const zones::TZoneBounds zones = Zones();
    // The size is kept at least 1 so the percentage below never divides by zero. For example, an
    // empty or missing file reports size 0, which becomes 1.
    const std::uint64_t size = std::uint64_t(std::max<qint64>(QFileInfo(path).size(), 1));
    // Both progress and time live in this frame and are captured by reference by the two lambdas.
    // The worker fills time, and it is read only after RunInBackground has returned.
    sessions::TReadProgress progress;
    sessions::TZoneTime time;
    FReading = true;
    try {
        platform::RunInBackground(
            FHost.Window(), QStringLiteral("\u201e%1\u201c wird gelesen \u2026").arg(name),
            [&](const std::atomic<bool>& cancel) {
                // The reader gets the cancel flag through progress, so "Abbrechen" can stop it and
                // it can raise ESessionCancelled.
                progress.Cancel = &cancel;
                time = sessions::ZoneTimeOfFile(QFile::encodeName(path).toStdString(), zones,
                                                name.toStdString(), nullptr, &progress);
            },
            [&] { return int(100 * progress.Bytes.load(std::memory_order_relaxed) / size); });
    } catch (const sessions::ESessionCancelled&) {
        // On cancel, FReading is cleared and the function returns before the session window is
        // touched, so that window keeps what it showed.
        FReading = false;
        return;
    } catch (...) {
        // Any other error also clears FReading first, so later opens are not blocked, and is then
        // passed to the caller.
        FReading = false;
        throw;
    }
    FReading = false;
    // The session window is created on the first successful read, as a child of the main window.
    // It is filtered so that its Show and Hide events update the report.
    if (!FSession) {
        FSession = new TFSession(FHost.Window());
        FSessionObject = FSession;
        FSession->installEventFilter(this);
    }
    // HFmax is set before ShowSession because ShowSession's Refresh checks the plan against it.
    FSession->SetHFmax(FHost.HFmax());
    FSession->ShowSession(name, time, Zones());
    FSession->show();
    FSession->raise();
    FSession->activateWindow();
    UpdateReport();
}

void TSessionLink::OpenWithDialog() {
    QSettings settings;
    QString folder = settings.value(FolderKey).toString();
    // A stored folder that has since been removed falls back to the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(FHost.Window(), QStringLiteral("Training auswerten"), folder);
    dialog.setObjectName(QStringLiteral("SessionFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The patterns are many; the box names the kind, the list shows only files of it.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(NameFilters());
    // If the dialog is cancelled, the remembered folder is left unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    // The folder is stored before reading, so it is remembered even if the read then throws.
    settings.setValue(FolderKey, QFileInfo(path).absolutePath());
    OpenSession(path);
}

void TSessionLink::ShowWorkoutDialog() {
    // The dialog and its connections are made only once. Repeated calls reuse them, so no handler
    // gets connected twice.
    if (!FWorkout) {
        FWorkout = new TFWorkout(FHost.Window());
        connect(FWorkout, &TFWorkout::Saved, this, [this] {
            FWorkoutSaved = true;
            // The HFmax at the moment of saving is recorded, so the printed title can name it if
            // the zones change afterwards.
            FWorkoutSavedHFmax = FHost.HFmax();
            UpdateReport();
        });
        connect(FWorkout->PrintBox, &QCheckBox::toggled, this, [this] { UpdateReport(); });
    }
    FWorkout->SetZones(Zones(), FHost.HFmax());
    // exec is modal. The report is updated once more after it closes, to reflect whatever the user
    // saved or ticked.
    FWorkout->exec();
    UpdateReport();
}

void TSessionLink::ZonesChanged() {
    const zones::TZoneBounds z = Zones();
    if (FSession) {
        FSession->SetHFmax(FHost.HFmax());
        FSession->SetZones(z);
    }
    // The workout dialog also receives HFmax here, for the same reason the session window does
    // above.
    if (FWorkout)
        FWorkout->SetZones(z, FHost.HFmax());
    UpdateReport();
}

void TSessionLink::UpdateReport() {
    report::TRecommendationReport& report = FHost.Report();
    // The session goes on paper only while its window is visible and holds a read file. Hiding the
    // window takes the session off the report, through the Hide event in eventFilter.
    if (FSession && FSession->isVisible() && FSession->HasSession())
        report.SetSession(report::TSessionSheet{FSession->FileName(), *FSession->Time(),
                                                FSession->Zones(), FSession->Plan(),
                                                FSession->PlanProblem()});
    else
        report.SetSession(std::nullopt);
    // The steps go on paper only when the user asked for it and saved the workout, and
    // they are those of the file on the watch: zones changed since do not change them.
    if (FWorkout && FWorkoutSaved && FWorkout->PrintSteps() && FWorkout->SavedWorkout()) {
        const sessions::TWorkout& w = *FWorkout->SavedWorkout();
        QStringList steps;
        for (std::size_t i = 0; i < w.Steps.size(); ++i)
            steps << QString::fromStdString(sessions::NumberedStepText(w, i));
        QString title = QString::fromStdString(sessions::WorkoutHeading(w));
        // If the zones differ from those the workout was saved with, the title names the saved
        // HFmax. For example, saved at 190 and now 185 gives "… (gespeichert mit HFmax 190)".
        if (!(FWorkout->SavedZones() == Zones()))
            title += QStringLiteral(" (gespeichert mit HFmax %1)").arg(FWorkoutSavedHFmax);
        report.SetWorkoutSteps(title, steps);
    } else {
        // An empty title and no steps take the workout off the report.
        report.SetWorkoutSteps(QString(), {});
    }
}

bool TSessionLink::eventFilter(QObject* watched, QEvent* event) {
    // The kind of event first, and the windows compared as the objects they were: while the
    // main window is taken down it still sends events (children leaving) but is no longer a
    // main window to look into.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == FWindowObject) {
            auto* drag = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drag->mimeData()->urls();
            // The drag is accepted only for exactly one local file with a session-like name.
            // Anything else falls through to the base filter, so the drag is refused.
            if (urls.size() == 1 && urls.front().isLocalFile() &&
                IsSessionFileName(urls.front().toLocalFile())) {
                drag->acceptProposedAction();
                return true;
            }
        }
        break;
    case QEvent::Drop:
        if (watched == FWindowObject) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            if (urls.size() == 1 && urls.front().isLocalFile()) {
                drop->acceptProposedAction();
                const QString path = urls.front().toLocalFile();
                // Opened once the drop is over, so that the error box does not run inside
                // the drag's own loop.
                QMetaObject::invokeMethod(
                    this, [this, path] { platform::Guard([&] { OpenSession(path); }); },
                    Qt::QueuedConnection);
                return true;
            }
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // The Show and Hide events of the session window keep the report in step with whether that
        // window is visible.
        if (watched == FSessionObject)
            UpdateReport();
        break;
    default:
        break;
    }
    // All other events pass on unfiltered, so the windows still handle them.
    return QObject::eventFilter(watched, event);
}
