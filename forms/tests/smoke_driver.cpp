// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's windows driven as a user would, on whatever window system Qt is given
// (a Wayland compositor, an X server): start, type an HFmax, calculate, print through the
// athlete dialog to the preview, close, quit. Any warning from Qt fails the run.
//   smoke_driver <folder for the chart picture>

#include "Application.h"
#include "Main.h"
#include "Splash.h"
#include "Stammdaten.h"

#include "Buttons.h"
#include "ChartWidget.h"
#include "Edits.h"
#include "Files.h"
#include "PreviewWindow.h"
#include "RecommendationReport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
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

void Check(bool ok, const char* what) {
    std::fprintf(stderr, "%s: %s\n", ok ? "ok" : "FAILED", what);
    GFailures += ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(CollectWarnings);
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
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
        QTimer::singleShot(500, FStammdaten, [] {
            Check(FStammdaten->isVisible(), "athlete dialog open");
            FStammdaten->sEdit1->setText(QStringLiteral("Smoke, Sam"));
            QTest::keyClick(FStammdaten->sBitBtn1, Qt::Key_Return);
        });
        QTest::mouseClick(FMain->sBitBtn1, Qt::LeftButton);
        Check(previewName == QStringLiteral("Smoke, Sam"), "preview showed the athlete");
        Check(QImage(QDir(folder).filePath(QStringLiteral("Chart.bmp"))).size() == QSize(800, 600),
              "chart picture written");
        FMain->close();
    });
    const int result = QApplication::exec();
    forms::DestroyForms();
    for (const QString& warning : GWarnings)
        std::fprintf(stderr, "warning: %s\n", qPrintable(warning));
    return result != 0 || GFailures > 0 || !GWarnings.isEmpty() ? 1 : 0;
}
