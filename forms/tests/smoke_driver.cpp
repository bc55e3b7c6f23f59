// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's windows driven as a user would, on whatever window system Qt is given
// (a Wayland compositor, an X server): start, type an HFmax, calculate, print through the
// athlete dialog to the preview, open a recorded session and look at its window,
// close, quit. Any warning from Qt fails the run.
//   smoke_driver <folder for the chart picture> [<session file>]

#include "forms/Application.h"
#include "forms/Main.h"
#include "forms/SessionLink.h"
#include "forms/SessionWindow.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"

#include "chart/ChartWidget.h"
#include "platform/Buttons.h"
#include "platform/Edits.h"
#include "platform/Files.h"
#include "report/PreviewWindow.h"
#include "report/RecommendationReport.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

QStringList GWarnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    // The runtime folder note is about the test machine, not the program.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(u"QStandardPaths:"))
        GWarnings << message;
}

int GFailures = 0;

// Pixels of an image within 6 of a colour in each channel.
int PixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) < 6 &&
                     std::abs(c.green() - colour.green()) < 6 &&
                     std::abs(c.blue() - colour.blue()) < 6;
        }
    return count;
}

void Check(bool ok, const char* what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what);
    GFailures += ok ? 0 : 1;
}

// Opens a session through "Training auswerten…" and Qt's file dialog, as a user would (a
// headless compositor has no keyboard, so no window becomes active for Ctrl+O), and looks at the
// session window: shown, named, its bands readable and the zones drawn in their colours.
void CheckSession(const QString& path) {
    QTimer::singleShot(500, FMain, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        Check(dialog != nullptr, "file dialog open");
        if (!dialog)
            return;
        // Typed as a user types it: the whole path into the name field, then Return.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        Check(edit != nullptr, "file name field found");
        if (!edit)
            return dialog->reject();
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(FMain->findChild<TSessionLink*>()->sBitBtn3, Qt::LeftButton);
    TFSession* window = FMain->findChild<TSessionLink*>()->SessionWindow();
    Check(window && QTest::qWaitForWindowExposed(window), "session window shown");
    if (!window)
        return;
    Check(window->windowTitle() ==
              QStringLiteral("Trainingsauswertung \u2013 ") + QFileInfo(path).fileName(),
          "session window names the file");
    // Every band the bars list is in the chart's description, with its time and share.
    const QString description = window->Chart->accessibleDescription();
    std::fprintf(stderr, "session chart: %s\n", qPrintable(description));
    bool described = window->Bars->Rows().size() >= 3;
    for (const chart::TBandRow& r : window->Bars->Rows())
        described = described && description.contains(r.Label + QStringLiteral(": ") + r.Duration +
                                                      QStringLiteral(", ") + r.Share);
    Check(described, "every band described for screen readers");
    // The zones as light tints behind the curve, as the window shows them.
    QTest::qWait(200);
    const QImage shot = window->grab().toImage();
    bool tinted = true;
    for (int zone = 0; zone < 3; ++zone) {
        const QColor tint = chart::BandTint(zone == 0   ? sessions::BandZone1
                                            : zone == 1 ? sessions::BandZone2
                                                        : sessions::BandZone3);
        tinted = tinted && PixelsNear(shot, tint) > shot.width() * shot.height() / 100;
    }
    Check(tinted, "the three zones drawn in their colours");
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(CollectWarnings);
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString session = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    platform::OverrideProgramDir(folder);
    forms::PrepareApplication(app);
    forms::CreateForms();
    FMain->show();

    QString previewName;
    report::TPreviewWindow::SetShowHook([&](report::TPreviewWindow& preview) {
        previewName = preview.Page().FindItem(QStringLiteral("ppNameAthlete"))->Text;
        QTimer::singleShot(300, &preview, [&preview] { preview.close(); });
    });

    QTimer::singleShot(800, FMain, [&] {
        Check(QTest::qWaitForWindowExposed(FMain), "main window shown");
        // The splash is owned by the main window for the window system too: a compositor
        // places it by its owner (where it places owned windows at all).
        Check(FSplash->isVisible() && FSplash->windowHandle() &&
                  FSplash->windowHandle()->transientParent() == FMain->windowHandle(),
              "splash shown, owned by the main window");
        FMain->sEdit1->setText(QStringLiteral("175"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        Check(FMain->HFmax() == 175, "HFmax 175 calculated");
        Check(FMain->Chart1->accessibleDescription().startsWith(
                  QStringLiteral("Fettstoffwechseltraining GA 1: 121-131 s/min.")),
              "zones of 175 in the chart");

        // The athlete dialog is answered from inside its own loop.
        QTimer::singleShot(500, forms::StammdatenWindow(), [] {
            Check(FStammdaten->isVisible(), "athlete dialog open");
            FStammdaten->sEdit1->setText(QStringLiteral("Smoke, Sam"));
            QTest::keyClick(FStammdaten->sBitBtn1, Qt::Key_Return);
        });
        QTest::mouseClick(FMain->sBitBtn1, Qt::LeftButton);
        Check(previewName == QStringLiteral("Smoke, Sam"), "preview showed the athlete");
        Check(QImage(QDir(folder).filePath(QStringLiteral("Chart.bmp"))).size() == QSize(800, 600),
              "chart picture written");
        if (!session.isEmpty())
            CheckSession(session);
        FMain->close();
    });
    const int result = QApplication::exec();
    forms::DestroyForms();
    for (const QString& warning : GWarnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
    return result != 0 || GFailures > 0 || !GWarnings.isEmpty() ? 1 : 0;
}
