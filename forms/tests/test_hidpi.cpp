// SPDX-License-Identifier: GPL-3.0-or-later
// Run with QT_SCALE_FACTOR above 1 on the small offscreen screen: every window fits the
// screen with its top left on it, and the pictures are drawn for the screen's pixels.

#include "forms/tests/FormsFixture.h"
#include "forms/tests/PictureChecks.h"

#include "forms/Parameter.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"
#include "platform/Image.h"

#include <QScreen>

class TestHiDpi : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture::Start()); }
    void cleanup() { fixture::Stop(); }

    void EveryWindow_FitsTheScreen() {
        QVERIFY(FMain->devicePixelRatioF() > 1.0);
        for (QWidget* window :
             {static_cast<QWidget*>(FMain), static_cast<QWidget*>(forms::ParameterWindow()),
              static_cast<QWidget*>(forms::StammdatenWindow()),
              static_cast<QWidget*>(forms::SplashWindow())}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QRect available = window->screen()->availableGeometry();
            QVERIFY2(available.contains(window->frameGeometry()),
                     qPrintable(QStringLiteral("%1: %2 on %3")
                                    .arg(window->objectName())
                                    .arg(QVariant(window->frameGeometry()).toString(),
                                         QVariant(available).toString())));
            if (window != FMain)
                window->hide();
        }
    }

    void Pictures_DrawnForTheScreensPixels() {
        forms::StammdatenWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(forms::StammdatenWindow()));
        for (platform::TImage* image :
             {FMain->Image1, forms::StammdatenWindow()->findChild<platform::TImage*>("Image2")}) {
            QVERIFY(image);
            image->grab(); // painted even where the panel is scrolled out of view
            const qreal ratio = image->devicePixelRatioF();
            QCOMPARE(image->Picture().devicePixelRatio(), ratio);
            // As many picture pixels as the screen shows, not one stretched.
            QVERIFY(image->Picture().width() >= qFloor(image->width() * ratio) - 1);
        }
        forms::StammdatenWindow()->hide();
    }

    // Sharp at this scale as at 1x: the age in bold, focus marks that stand out and keep
    // clear of the ticks, ticks clear of the level names.
    void Pictures_BoldAgeAndClearFocusMarks() {
        pictures::CheckAgeIsBold();
        pictures::CheckChartFocusMark();
        pictures::CheckTrackBarFocusAndTicks();
    }
};

QTEST_MAIN(TestHiDpi)
#include "test_hidpi.moc"
