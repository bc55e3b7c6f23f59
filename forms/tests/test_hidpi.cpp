// SPDX-License-Identifier: GPL-3.0-or-later
// Run with QT_SCALE_FACTOR above 1 on the small offscreen screen: every window fits the
// screen with its top left on it, and the pictures are drawn for the screen's pixels.

#include "forms/tests/FormsFixture.h"
#include "forms/tests/PictureChecks.h"

#include "forms/Parameter.h"
#include "forms/SessionWindow.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"
#include "platform/Image.h"

#include <QLabel>
#include <QLayout>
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

    // The session window opens at a size of its own; on a small scaled screen it yields to
    // the room there, and its last row of values stays in view where the room allows it.
    void SessionWindow_FitsTheScreenWithItsLastRow() {
        TFSession session(FMain);
        session.show();
        QVERIFY(QTest::qWaitForWindowExposed(&session));
        const QRect available = session.screen()->availableGeometry();
        QVERIFY2(available.contains(session.frameGeometry()),
                 qPrintable(QVariant(session.frameGeometry()).toString() + QStringLiteral(" on ") +
                            QVariant(available).toString()));
        const QSize needed = session.layout()->minimumSize();
        if (needed.height() + 40 <= available.height()) {
            QLabel* last = session.MaximumLabel;
            const QRect shown(last->mapTo(&session, QPoint(0, 0)), last->size());
            QVERIFY2(session.rect().contains(shown),
                     qPrintable(QVariant(shown).toString() + QStringLiteral(" in ") +
                                QVariant(session.rect()).toString()));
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
