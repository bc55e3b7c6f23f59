// SPDX-License-Identifier: GPL-3.0-or-later
#include "FormsFixture.h"
#include "UrlCatcher.h"

#include "AdviceTexts.h"
#include "Buttons.h"
#include "Parameter.h"
#include "Splash.h"
#include "Stammdaten.h"
#include "WebLabel.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>

class TestSplash : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { fixture::Stop(); }

    void Timer_ShowsSplashOnceAfterHalfASecond_OkHidesIt() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture::Start(true));
        QVERIFY(!FSplash->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(FSplash->isVisible(), 3000);
        QVERIFY(clock.elapsed() >= 450);
        QVERIFY(!FMain->Timer1->isActive());
        QVERIFY(fixture::WaitActive(FSplash));
        QCOMPARE(QApplication::focusWidget(), FSplash->sBitBtn1);

        QTest::mouseClick(FSplash->sBitBtn1, Qt::LeftButton);
        QVERIFY(!FSplash->isVisible());
        QVERIFY(fixture::WaitActive(FMain));
        QTest::qWait(800);
        QVERIFY(!FSplash->isVisible());
    }

    void Enter_PressesOk() {
        QVERIFY(fixture::Start());
        FMain->Timer1Timer(FMain->Timer1);
        QVERIFY(fixture::WaitActive(FSplash));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!FSplash->isVisible());
    }

    void MainWindowActivated_HidesSplash() {
        QVERIFY(fixture::Start());
        FMain->Timer1Timer(FMain->Timer1);
        QVERIFY(fixture::WaitActive(FSplash));
        FMain->activateWindow();
        QTRY_VERIFY(!FSplash->isVisible());
        // A later activation finds it hidden and changes nothing.
        FMain->FormActivate();
        QVERIFY(!FSplash->isVisible());
    }

    void Window_BorderlessWithAdviceAndLinksInPlace() {
        QVERIFY(fixture::Start());
        QCOMPARE(FSplash->size(), QSize(421, 346));
        QVERIFY(FSplash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(FSplash->sLabel3->text(),
                 QStringLiteral("Herzfrequenzwerte f\u00fcr das Ausdauertraining"));
        QCOMPARE(FSplash->sLabel9->text(),
                 QStringLiteral("Die Formel zur Berechnung der Belastungsbereiche wurde nach "
                                "neuesten wissenschaftlichen Erkenntnissen entwickelt. Sie kann "
                                "dennoch nicht eine Laktatdiagnostik vollst\u00e4ndig ersetzen."));
        QCOMPARE(FSplash->sLabel1->text(), report::AdviceParagraphs().value(1));
        QCOMPARE(FSplash->sLabel2->text(), report::AdviceParagraphs().value(2));
        QCOMPARE(FSplash->sWebLabel2->Url(), QUrl(report::InstituteUrl()));
        QCOMPARE(FSplash->sWebLabel1->Url(), QUrl(report::ProductUrl()));
        QCOMPARE(FSplash->sBitBtn1->text(), QStringLiteral("OK"));

        // Top to bottom, no text runs into the next one, and all fits above the button.
        const QList<QWidget*> column{FSplash->sLabel9, FSplash->sLabel1,    FSplash->sWebLabel2,
                                     FSplash->sLabel2, FSplash->sWebLabel1, FSplash->sBitBtn1};
        for (int i = 0; i + 1 < column.size(); ++i) {
            const auto* label = qobject_cast<QLabel*>(column[i]);
            const int bottom =
                column[i]->y() + (label && label->wordWrap() ? label->heightForWidth(label->width())
                                                             : column[i]->height());
            QVERIFY2(bottom <= column[i + 1]->y(), qPrintable(column[i]->objectName()));
        }
        QCOMPARE(FSplash->sBitBtn1->geometry(), QRect(184, 313, 75, 25));
        // The paragraphs fit their boxes, so nothing had to move the links down.
        QCOMPARE(FSplash->sWebLabel2->pos(), QPoint(21, 174));
        QCOMPARE(FSplash->sWebLabel1->pos(), QPoint(21, 274));
    }

    // The hidden windows measure their texts once the main window is on screen, without being
    // shown.
    void HiddenWindows_MeasureTheirTextsAfterTheMainWindow() {
        const auto measured = [](const QList<QWidget*>& labels) {
            for (QWidget* label : labels)
                if (label->size() != label->sizeHint())
                    return false;
            return true;
        };
        QVERIFY(fixture::Start());
        QTRY_VERIFY(measured({FSplash->sLabel3, FSplash->sWebLabel1, FSplash->sWebLabel2,
                              FParameter->sLabel1, FParameter->sLabel2, FStammdaten->sLabel1}));
        QVERIFY(!FSplash->isVisible() && !FParameter->isVisible() && !FStammdaten->isVisible());
    }

    void Link_OpensItsAddressOnPress() {
        QVERIFY(fixture::Start());
        FMain->Timer1Timer(FMain->Timer1);
        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        QTest::mousePress(FSplash->sWebLabel2, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Urls, QList<QUrl>{QUrl(report::InstituteUrl())});
        QVERIFY(FSplash->sWebLabel2->CurrentLook().Underline);
    }
};

QTEST_MAIN(TestSplash)
#include "test_splash.moc"
