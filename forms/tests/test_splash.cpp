// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/tests/FormsFixture.h"
#include "platform/tests/UrlCatcher.h"

#include "forms/Parameter.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"
#include "platform/Buttons.h"
#include "platform/WebLabel.h"
#include "report/AdviceTexts.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>

// Each slot starts the program through the fixture and checks the splash window: when its timer
// makes it, the ways it is hidden, its texts and layout, and its link.
class TestSplash : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, so each test begins with no program running and its windows
    // are made afresh.
    void cleanup() { fixture::Stop(); }

    void Timer_ShowsSplashOnceAfterHalfASecond_OkHidesIt() {
        QElapsedTimer clock;
        clock.start();
        // Unlike the other tests, this one lets Timer1 fire by itself instead of calling
        // Timer1Timer, so the real delay can be measured from a clock started before the start.
        QVERIFY(fixture::Start(true));
        // Made by its timer, not before.
        QVERIFY(!FSplash);
        // QTRY polls for up to 3000 ms, so a slow machine still passes; the elapsed check below
        // bounds the wait from beneath, with 50 ms of slack under the half second in the test
        // name.
        QTRY_VERIFY_WITH_TIMEOUT(FSplash && FSplash->isVisible(), 3000);
        QVERIFY(clock.elapsed() >= 450);
        // The timer has to be stopped once it has fired, or the splash would be shown again.
        QVERIFY(!FMain->Timer1->isActive());
        QVERIFY(fixture::WaitActive(forms::SplashWindow()));
        QCOMPARE(QApplication::focusWidget(), forms::SplashWindow()->sBitBtn1);

        QTest::mouseClick(forms::SplashWindow()->sBitBtn1, Qt::LeftButton);
        QVERIFY(!forms::SplashWindow()->isVisible());
        QVERIFY(fixture::WaitActive(FMain));
        // Waiting 800 ms, longer than the timer's delay, gives a timer left running time to show
        // the splash a second time.
        QTest::qWait(800);
        QVERIFY(!forms::SplashWindow()->isVisible());
    }

    void Enter_PressesOk() {
        QVERIFY(fixture::Start());
        // Calling the timer's handler directly makes and shows the splash at once, without the
        // half-second wait.
        FMain->Timer1Timer(FMain->Timer1);
        QVERIFY(fixture::WaitActive(forms::SplashWindow()));
        // The key goes to whatever has focus, which the first test shows is the OK button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!forms::SplashWindow()->isVisible());
    }

    void MainWindowActivated_HidesSplash() {
        QVERIFY(fixture::Start());
        FMain->Timer1Timer(FMain->Timer1);
        QVERIFY(fixture::WaitActive(forms::SplashWindow()));
        // Activation reaches the windows through the event loop, so the hiding is polled for
        // instead of checked at once.
        FMain->activateWindow();
        QTRY_VERIFY(!forms::SplashWindow()->isVisible());
        // A later activation finds it hidden and changes nothing.
        FMain->FormActivate();
        QVERIFY(!forms::SplashWindow()->isVisible());
    }

    void Window_BorderlessWithAdviceAndLinksInPlace() {
        QVERIFY(fixture::Start());
        QCOMPARE(forms::SplashWindow()->size(), QSize(421, 346));
        QVERIFY(forms::SplashWindow()->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(forms::SplashWindow()->sLabel3->text(),
                 QStringLiteral("Herzfrequenzwerte f\u00fcr das Ausdauertraining"));
        QCOMPARE(forms::SplashWindow()->sLabel9->text(),
                 QStringLiteral("Die Formel zur Berechnung der Belastungsbereiche wurde nach "
                                "neuesten wissenschaftlichen Erkenntnissen entwickelt. Sie kann "
                                "dennoch nicht eine Laktatdiagnostik vollst\u00e4ndig ersetzen."));
        QCOMPARE(forms::SplashWindow()->sLabel1->text(), report::AdviceParagraphs().value(1));
        QCOMPARE(forms::SplashWindow()->sLabel2->text(), report::AdviceParagraphs().value(2));
        QCOMPARE(forms::SplashWindow()->sWebLabel2->Url(), QUrl(report::InstituteUrl()));
        QCOMPARE(forms::SplashWindow()->sWebLabel1->Url(), QUrl(report::ProductUrl()));
        QCOMPARE(forms::SplashWindow()->sBitBtn1->text(), QStringLiteral("OK"));

        // Top to bottom, no text runs into the next one, and all fits above the button.
        const QList<QWidget*> column{
            forms::SplashWindow()->sLabel9,    forms::SplashWindow()->sLabel1,
            forms::SplashWindow()->sWebLabel2, forms::SplashWindow()->sLabel2,
            forms::SplashWindow()->sWebLabel1, forms::SplashWindow()->sBitBtn1};
        // For each pair of neighbours, the bottom of the upper one must not pass the top of the
        // lower one. A word-wrapped label is measured by heightForWidth at its current width,
        // because its text may need more height than the widget has; for example, a label at y 100
        // whose wrapped text needs 60 px must have the next widget at y 160 or lower.
        for (int i = 0; i + 1 < column.size(); ++i) {
            const auto* label = qobject_cast<QLabel*>(column[i]);
            const int bottom =
                column[i]->y() + (label && label->wordWrap() ? label->heightForWidth(label->width())
                                                             : column[i]->height());
            // The object name becomes the failure message, so a failure names the widget that runs
            // into the next one.
            QVERIFY2(bottom <= column[i + 1]->y(), qPrintable(column[i]->objectName()));
        }
        QCOMPARE(forms::SplashWindow()->sBitBtn1->geometry(), QRect(184, 313, 75, 25));
        // The paragraphs fit their boxes, so nothing had to move the links down.
        QCOMPARE(forms::SplashWindow()->sWebLabel2->pos(), QPoint(21, 174));
        QCOMPARE(forms::SplashWindow()->sWebLabel1->pos(), QPoint(21, 274));
    }

    // The other windows are not made with the main window; the splash is made by its timer
    // and shows its texts measured.
    void OtherWindows_MadeWhenNeeded_MeasuredBeforeShown() {
        // A widget counts as measured when it has been resized to exactly its size hint.
        const auto measured = [](const QList<QWidget*>& labels) {
            for (QWidget* label : labels)
                if (label->size() != label->sizeHint())
                    return false;
            return true;
        };
        QVERIFY(fixture::Start());
        // The 100 ms wait lets queued events run, and it ends before the half-second splash timer
        // fires, so none of the three windows may exist yet.
        QTest::qWait(100);
        QVERIFY(!FSplash && !FParameter && !FStammdaten);
        FMain->Timer1Timer(FMain->Timer1);
        QVERIFY(fixture::WaitActive(FSplash));
        QVERIFY(measured({FSplash->sLabel3, FSplash->sWebLabel1, FSplash->sWebLabel2}));
        // Showing the splash must not make the other two windows.
        QVERIFY(!FParameter && !FStammdaten);
    }

    void Link_OpensItsAddressOnPress() {
        QVERIFY(fixture::Start());
        FMain->Timer1Timer(FMain->Timer1);
        TUrlCatcher catcher;
        // https addresses go to the catcher's Open slot instead of a browser; the handler is
        // removed straight after the press, before the catcher goes out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        // A press alone, with no release, must be enough to open the address.
        QTest::mousePress(forms::SplashWindow()->sWebLabel2, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Urls, QList<QUrl>{QUrl(report::InstituteUrl())});
        QVERIFY(forms::SplashWindow()->sWebLabel2->CurrentLook().Underline);
    }
};

// Builds the application and runs every private slot, with cleanup after each one.
QTEST_MAIN(TestSplash)
#include "test_splash.moc"
