// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/tests/FormsFixture.h"
#include "forms/tests/PictureChecks.h"
#include "platform/tests/ModalAnswer.h"
#include "platform/tests/UrlCatcher.h"

#include "forms/Parameter.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"
#include "platform/Buttons.h"
#include "platform/Desktop.h"
#include "platform/Edits.h"
#include "platform/Image.h"
#include "platform/RadioGroup.h"
#include "platform/TrackBar.h"
#include "platform/WebLabel.h"

#include <QAccessible>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>

namespace {
// Zone marks for the start values (HFmax 190, level 3, first gender button); tests that expect
// rejected input to leave the chart as it was compare against these too.
const QStringList StartMarks{"132-142 s/min", "146-156 s/min", "159-169 s/min"};
}

// Records how many bars the chart held when it was painted for the first time.
class TFirstPaint : public QObject {
public:
    // Stays -1 until the chart is first painted, so any value of 0 or more shows that a paint has
    // happened.
    int Bars = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The Bars < 0 test keeps the count of the first paint only; later paints leave it alone.
        // The cast holds because the filter is only installed on Chart1.
        if (event->type() == QEvent::Paint && Bars < 0)
            Bars = static_cast<chart::TChartWidget*>(watched)->Series1()->Count();
        // Returning false lets the paint go ahead; the filter only watches.
        return false;
    }
};

// Drives the main window and its dialogs through keys, mouse and the accessibility interface,
// starting each test from the fixture's fresh forms.
class TestMain : public QObject {
    Q_OBJECT
private slots:
    // A fresh start before every test; cleanup stops it again, so windows made on demand are
    // absent at the start of each test.
    void init() { QVERIFY(fixture::Start()); }
    void cleanup() { fixture::Stop(); }

    // Every control shows in the typeface of its window: Arial (metric-compatible Liberation
    // Sans here), the links in Tahoma, also after the dialogs have been shown.
    void EveryControl_InItsWindowsTypeface() {
        // The families the font system really resolves for the two requested faces, so a
        // metric-compatible substitute counts as a match.
        const QString arial = QFontInfo(platform::PixelFont("Arial", 13)).family();
        const QString tahoma = QFontInfo(platform::PixelFont("Tahoma", 11)).family();
        for (QWidget* window :
             {static_cast<QWidget*>(FMain), static_cast<QWidget*>(forms::ParameterWindow()),
              static_cast<QWidget*>(forms::StammdatenWindow()),
              static_cast<QWidget*>(forms::SplashWindow())}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            for (QWidget* control : window->findChildren<QWidget*>()) {
                // Skips widgets that belong to another top-level window found among the children,
                // and every kind of widget that does not show text.
                if (control->window() != window ||
                    !(qobject_cast<QLabel*>(control) || qobject_cast<QLineEdit*>(control) ||
                      qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)))
                    continue;
                const QString family = QFontInfo(control->font()).family();
                const QString expected =
                    qobject_cast<platform::TsWebLabel*>(control) ? tahoma : arial;
                const QString where = window->objectName() + u'/' +
                                      control->metaObject()->className() + u' ' +
                                      (qobject_cast<QLabel*>(control)
                                           ? qobject_cast<QLabel*>(control)->text().left(20)
                                           : control->objectName());
                // A control that asks for Tahoma by name and gets it also passes, even when it is
                // not a web label.
                QVERIFY2(family == expected ||
                             (family == tahoma && control->font().family() == u"Tahoma"),
                         qPrintable(where + QStringLiteral(": ") + family));
                QVERIFY2(QFontInfo(control->font()).pixelSize() >= 11, qPrintable(where));
            }
            // Dialogs are hidden again so later windows and tests start with them closed; the main
            // window stays shown.
            if (window != FMain)
                window->hide();
        }
    }

    void Start_MakesMainWindowFirstAndShowsDefaults() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vazazadizuzevevadurez"));
        QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
        // Only the main window is made at start; each of the others when first needed,
        // belonging to the main window, hidden, and made once.
        QVERIFY(!FParameter && !FStammdaten && !FSplash);
        QCOMPARE(forms::ParameterWindow()->parent(), FMain);
        QCOMPARE(forms::StammdatenWindow()->parent(), FMain);
        QCOMPARE(forms::SplashWindow()->parent(), FMain);
        // A second call returns the same object, and only one parameter window exists under the
        // main window.
        QCOMPARE(forms::ParameterWindow(), FParameter);
        QCOMPARE(FMain->findChildren<TFParameter*>().size(), 1);
        QVERIFY(!FParameter->isVisible() && !FStammdaten->isVisible() && !FSplash->isVisible());
        QCOMPARE(forms::ParameterWindow()->Age(), 30);

        QCOMPARE(FMain->windowTitle(),
                 QStringLiteral("Vazazadizuzevevadurez nach Prof. Dr. Quillmaren Version 1.2"));
        QCOMPARE(FMain->size(), QSize(792, 573));
        // The start text is selected with the focus in the edit, so the first typed characters
        // replace it rather than adding to it.
        QCOMPARE(QApplication::focusWidget(), FMain->sEdit1);
        QCOMPARE(FMain->sEdit1->selectedText(), QStringLiteral("190"));
        QCOMPARE(FMain->sTrackBar1->value(), 3);
        QCOMPARE(FMain->sRadioGroup2->ItemIndex(), 0);
        QCOMPARE(FMain->sRadioGroup2->Button(0)->text(), QStringLiteral("M\u00e4nnlich"));
        QCOMPARE(FMain->sComboBox1->currentText(), QStringLiteral("Laufen"));
        // The discipline list and its label are hidden at start, although the list still has
        // "Laufen" selected.
        QVERIFY(!FMain->sComboBox1->isVisible() && !FMain->sLabel8->isVisible());
        QVERIFY(!FMain->Image1->Picture().isNull());

        // With HFmax 190, level 3 and the first gender button, the bars run 132-142, 146-156 and
        // 159-169, coloured green first and red last.
        QCOMPARE(FMain->HFmax(), 190);
        QCOMPARE(fixture::Marks(), StartMarks);
        const chart::TGanttSeries* series = FMain->Chart1->Series1();
        QCOMPARE(series->Bar(0).Label, QStringLiteral("Fettstoffwechseltraining GA 1"));
        QCOMPARE(series->Bar(0).Colour, QColor(0, 255, 0));
        QCOMPARE(series->Bar(2).Colour, QColor(255, 0, 0));
        QCOMPARE(series->Bar(1).Start, 146.0);
        QCOMPARE(series->Bar(1).End, 156.0);
        QCOMPARE(series->Bar(1).Y, 0.5);
    }

    void Show_FillsChartBeforeFirstPaint() {
        // Tears down the fixture's forms and makes new ones, so the main window is shown for the
        // first time under the spy.
        fixture::Stop();
        forms::CreateForms();
        // The timer is stopped before showing, so it cannot fire while the test waits for the
        // first paint.
        FMain->Timer1->stop();
        TFirstPaint spy;
        FMain->Chart1->installEventFilter(&spy);
        FMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(FMain));
        // Waits until the first paint has happened; three bars then prove the chart was filled
        // before it was painted.
        QTRY_VERIFY(spy.Bars >= 0);
        QCOMPARE(spy.Bars, 3);
    }

    void TypeAndEnter_RecalculatesAndLeavingAgainKeepsResult() {
        // Because the start text is selected, typing "180" gives "180" and not "190180".
        QTest::keyClicks(FMain->sEdit1, QStringLiteral("180"));
        QCOMPARE(FMain->sEdit1->text(), QStringLiteral("180"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        // The marks for 180 at level 3, each about seven beats below those for 190.
        const QStringList marks{"125-135 s/min", "138-148 s/min", "151-161 s/min"};
        QCOMPARE(fixture::Marks(), marks);
        QCOMPARE(QApplication::focusWidget(), FMain->sEdit1);

        // Created after Return, so it counts only refills caused by leaving the edit; leaving
        // recalculates, but with the same result.
        QSignalSpy refills(FMain->Chart1->Series1(), &chart::TGanttSeries::Changed);
        QTest::keyClick(FMain->sEdit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), FMain->sBitBtn2);
        QVERIFY(refills.count() > 0);
        QCOMPARE(fixture::Marks(), marks);
    }

    // Each row gives the typed text, the HFmax expected after Return, and the expected box text,
    // or empty when no box is shown.
    void EditTexts_FollowWholeNumberRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hfmax");
        QTest::addColumn<QString>("box");
        // A leading blank and a plus sign are accepted, but a trailing or inner blank is rejected.
        QTest::newRow("leading blank") << " 99" << 99 << "";
        QTest::newRow("plus sign") << "+99" << 99 << "";
        QTest::newRow("dollar hex") << "$BE" << 190 << "";
        QTest::newRow("zero") << "0" << 0 << "";
        // Rejected rows expect 190 because a bad text keeps the previous HFmax, which is still the
        // start value.
        QTest::newRow("trailing blank")
            << "99 " << 190 << "'99 ' ist kein g\u00fcltiger Integerwert.";
        QTest::newRow("letters") << "abc" << 190 << "'abc' ist kein g\u00fcltiger Integerwert.";
        QTest::newRow("empty") << "" << 190 << "'' ist kein g\u00fcltiger Integerwert.";
        QTest::newRow("blank inside")
            << "1 9" << 190 << "'1 9' ist kein g\u00fcltiger Integerwert.";
    }
    void EditTexts_FollowWholeNumberRule() {
        QFETCH(QString, text);
        QFETCH(int, hfmax);
        QFETCH(QString, box);
        // Collects the boxes shown while it exists; their texts are compared with the row's
        // expected box.
        TBoxAnswerer answerer;
        fixture::TypeOver(FMain->sEdit1, text);
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        QCOMPARE(FMain->HFmax(), hfmax);
        QCOMPARE(answerer.Texts(), box.isEmpty() ? QStringList() : QStringList{box});
    }

    // A bad text shows one critical, application-modal box, and changes neither HFmax, nor the
    // zones, nor the chart.
    void BadText_ShowsBoxKeepsStateAndComesBackOnEveryLeave() {
        TBoxAnswerer answerer;
        QSignalSpy refills(FMain->Chart1->Series1(), &chart::TGanttSeries::Changed);
        fixture::TypeOver(FMain->sEdit1, QStringLiteral("abc"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        QCOMPARE(answerer.Boxes().size(), 1);
        const auto& box = answerer.Boxes().front();
        QCOMPARE(box.Text, QStringLiteral("'abc' ist kein g\u00fcltiger Integerwert."));
        QCOMPARE(box.Title, QStringLiteral("Vazazadizuzevevadurez"));
        QCOMPARE(box.Icon, QMessageBox::Critical);
        QVERIFY(box.AppModal);
        QCOMPARE(FMain->HFmax(), 190);
        // 132 and 169 are the low end of the first zone and the high end of the third in
        // StartMarks.
        QCOMPARE(FMain->ZoneLow(0), 132);
        QCOMPARE(FMain->ZoneHigh(2), 169);
        QCOMPARE(refills.count(), 0);
        QCOMPARE(fixture::Marks(), StartMarks);

        // The box has given the focus back to the edit; leaving it shows the box again.
        QTRY_COMPARE(QApplication::focusWidget(), FMain->sEdit1);
        // Leaving by Tab checks the bad text again and shows a second box.
        QTest::keyClick(FMain->sEdit1, Qt::Key_Tab);
        QCOMPARE(answerer.Boxes().size(), 2);
        // The main window must be active again before the focus moves; then a mouse-reason focus
        // change shows the third box.
        QVERIFY(fixture::WaitActive(FMain));
        FMain->sEdit1->setFocus(Qt::MouseFocusReason);
        FMain->sBitBtn1->setFocus(Qt::MouseFocusReason);
        QCOMPARE(answerer.Boxes().size(), 3);
        QCOMPARE(refills.count(), 0);
    }

    // Switching to another window does not count as leaving the edit: no box appears, and the
    // focus comes back to the edit.
    void LeavingForAnotherWindow_DoesNotRecalculate() {
        TBoxAnswerer answerer;
        fixture::TypeOver(FMain->sEdit1, QStringLiteral("abc"));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(fixture::WaitActive(&other));
        // A short wait gives any queued focus handling time to show a box, if one were coming.
        QTest::qWait(20);
        QVERIFY(answerer.Boxes().isEmpty());
        FMain->activateWindow();
        QVERIFY(fixture::WaitActive(FMain));
        QCOMPARE(QApplication::focusWidget(), FMain->sEdit1);
        QVERIFY(answerer.Boxes().isEmpty());
    }

    void Edit_TakesAtMostThreeCharacters() {
        // Only the first three characters stay; the rest of the typed keys are dropped.
        QTest::keyClicks(FMain->sEdit1, QStringLiteral("12345"));
        QCOMPARE(FMain->sEdit1->text(), QStringLiteral("123"));
    }

    // Arrows step by two and page keys by one, clamped to 0..6. For example 5 + 2 stops at 6. The
    // first zone's low mark climbs with the level: 128, 129, 131, 132, 133, 135, 136 for levels 0
    // to 6.
    void TrackBar_KeysStepAndRecalculate_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("zone1");
        QTest::newRow("right arrow steps two") << 3 << int(Qt::Key_Right) << 5 << "135-145 s/min";
        QTest::newRow("left arrow steps two") << 3 << int(Qt::Key_Left) << 1 << "129-139 s/min";
        QTest::newRow("arrow stops at the end") << 5 << int(Qt::Key_Right) << 6 << "136-146 s/min";
        QTest::newRow("page up steps one") << 3 << int(Qt::Key_PageUp) << 4 << "133-143 s/min";
        QTest::newRow("page down steps one") << 3 << int(Qt::Key_PageDown) << 2 << "131-141 s/min";
        QTest::newRow("home") << 3 << int(Qt::Key_Home) << 0 << "128-138 s/min";
        QTest::newRow("end") << 3 << int(Qt::Key_End) << 6 << "136-146 s/min";
    }
    void TrackBar_KeysStepAndRecalculate() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        QFETCH(QString, zone1);
        FMain->sTrackBar1->setValue(from);
        // The bar takes the focus so that the key click reaches it.
        FMain->sTrackBar1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(FMain->sTrackBar1, Qt::Key(key));
        QCOMPARE(FMain->sTrackBar1->value(), to);
        QCOMPARE(fixture::Marks().value(0), zone1);
    }

    void TrackBar_ClickBesideThumbStepsOne() {
        platform::TsTrackBar* bar = FMain->sTrackBar1;
        // Clicking at the thumb position for level 6 while the bar is at 3 moves one step to 4,
        // not to 6; 133-143 is the level 4 mark from the key table.
        const QPoint right(bar->ThumbCentre(6), bar->height() / 2);
        QTest::mouseClick(bar, Qt::LeftButton, {}, right);
        QCOMPARE(bar->value(), 4);
        QCOMPARE(fixture::Marks().value(0), QStringLiteral("133-143 s/min"));
    }

    void GenderGroup_RecalculatesOnlyOnChange() {
        // Leaving the edit recalculates on its own; start from the group.
        FMain->sRadioGroup2->Button(0)->setFocus(Qt::TabFocusReason);
        QSignalSpy refills(FMain->Chart1->Series1(), &chart::TGanttSeries::Changed);
        // Clicking the button that is already selected fires no refill; only a real change of
        // gender recalculates.
        QTest::mouseClick(FMain->sRadioGroup2->Button(0), Qt::LeftButton);
        QCOMPARE(refills.count(), 0);
        QTest::mouseClick(FMain->sRadioGroup2->Button(1), Qt::LeftButton);
        QCOMPARE(FMain->sRadioGroup2->ItemIndex(), 1);
        QVERIFY(refills.count() > 0);
        // The zones for 190 at level 3 with the second gender button.
        const QStringList women{"146-155 s/min", "155-164 s/min", "164-174 s/min"};
        QCOMPARE(fixture::Marks(), women);
        refills.clear();
        QTest::mouseClick(FMain->sRadioGroup2->Button(1), Qt::LeftButton);
        QCOMPARE(refills.count(), 0);
    }

    // Ten Tabs from the edit travel the whole cycle back to the edit. Only the group's first radio
    // button takes part, and the hidden discipline list is never reached.
    void TabOrder_FollowsInputsAndSkipsHiddenList() {
        QList<QWidget*> visited;
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        // The features' buttons (sessions, workouts, diary), the link and the chart (for
        // screen readers) come after the inputs.
        const QList<QWidget*> expected{FMain->sBitBtn2,
                                       FMain->sTrackBar1,
                                       FMain->sRadioGroup2->Button(0),
                                       FMain->sBitBtn1,
                                       FMain->findChild<QWidget*>(QStringLiteral("sBitBtn3")),
                                       FMain->findChild<QWidget*>(QStringLiteral("sBitBtn4")),
                                       FMain->findChild<QWidget*>(QStringLiteral("DiaryButton")),
                                       FMain->sWebLabel1,
                                       FMain->Chart1,
                                       FMain->sEdit1};
        QCOMPARE(visited, expected);
    }

    // What a screen reader reads: every input by its label, the trackbar's position by its
    // meaning, the zones from the chart, renewed by every calculation.
    void Accessibility_InputsNamedAndZonesReadable() {
        // Reads the name a screen reader would announce for any object.
        const auto name = [](QObject* o) {
            return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
        };
        QCOMPARE(name(FMain->sEdit1), QStringLiteral("Maximale Herzfrequenz (HFmax)"));
        QCOMPARE(name(forms::ParameterWindow()->sMaskEdit1), QStringLiteral("Alter"));
        QCOMPARE(name(forms::StammdatenWindow()->sEdit1),
                 QStringLiteral("Name und Vorname des Sportlers"));
        QCOMPARE(name(forms::SplashWindow()),
                 QStringLiteral("Herzfrequenzwerte f\u00fcr das Ausdauertraining"));
        QCOMPARE(name(forms::StammdatenWindow()), QStringLiteral("Stammdaten"));
        QVERIFY(!name(forms::ParameterWindow()).isEmpty());

        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(FMain->sTrackBar1);
        QCOMPARE(bar->role(), QAccessible::Slider);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("aktueller Leistungszustand"));
        // At level 3 the value carries the level's name; at level 4 it is only "Stufe 4 von 6".
        QCOMPARE(bar->text(QAccessible::Value), QStringLiteral("Fitnesssportler (Stufe 3 von 6)"));
        QCOMPARE(bar->valueInterface()->currentValue().toInt(), 3);

        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(FMain->Chart1);
        QCOMPARE(chart->role(), QAccessible::Chart);
        QCOMPARE(chart->text(QAccessible::Name),
                 QStringLiteral("Empfohlene Trainingsintensit\u00e4t"));
        const QString zones3 = QStringLiteral(
            "Fettstoffwechseltraining GA 1: 132-142 s/min. Herzkreislauftraining GA 1-2: "
            "146-156 s/min. Intensives Ausdauertraining GA 2: 159-169 s/min.");
        // The chart's description lists all three zones in order and is renewed by each
        // calculation.
        QCOMPARE(chart->text(QAccessible::Description), zones3);

        QTest::keyClick(FMain->sTrackBar1, Qt::Key_PageUp); // one position up: 4
        QCOMPARE(bar->text(QAccessible::Value), QStringLiteral("Stufe 4 von 6"));
        QVERIFY(chart->text(QAccessible::Description)
                    .startsWith(QStringLiteral("Fettstoffwechseltraining GA 1: 133-143 s/min.")));
    }

    // Links are links a keyboard reaches and presses; Enter presses a focused button.
    void Keyboard_LinksAndButtonsPressedWithEnter() {
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(FMain->sWebLabel1);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), FMain->sWebLabel1->text());
        QVERIFY(FMain->sWebLabel1->focusPolicy() & Qt::TabFocus);
        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        // The scope guard unsets the handler even when a check below ends the test early.
        const auto unset =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
        FMain->sWebLabel1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(FMain->sWebLabel1, Qt::Key_Return);
        QTest::keyClick(FMain->sWebLabel1, Qt::Key_Space);
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Return, Space and the accessible press action each open the link once, so three URLs
        // arrive.
        QCOMPARE(catcher.Urls.size(), 3);

        bool opened = false;
        FMain->sBitBtn2->setFocus(Qt::TabFocusReason);
        // The first function presses the focused button with Return; the second runs while the
        // parameter dialog is open, records that it is visible, and closes it with Enter on its
        // sBitBtn1.
        fixture::WhileModal([] { QTest::keyClick(FMain->sBitBtn2, Qt::Key_Return); },
                            [&] {
                                opened = forms::ParameterWindow()->isVisible();
                                forms::ParameterWindow()->sBitBtn1->setFocus(Qt::TabFocusReason);
                                QTest::keyClick(forms::ParameterWindow()->sBitBtn1, Qt::Key_Enter);
                            });
        QVERIFY(opened);
        QVERIFY(!forms::ParameterWindow()->isVisible());
    }

    // Every focusable control shows that it has the focus.
    void FocusMark_ShowsOnTrackbarLinkAndChart() {
        for (QWidget* control :
             {static_cast<QWidget*>(FMain->sTrackBar1), static_cast<QWidget*>(FMain->sWebLabel1),
              static_cast<QWidget*>(FMain->Chart1)}) {
            // The focus first moves to the edit, so the control is grabbed unfocused and then
            // focused; the two pictures must differ.
            FMain->sEdit1->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(!control->hasFocus());
            const QImage unfocused = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(control->hasFocus());
            QVERIFY2(control->grab().toImage() != unfocused, control->metaObject()->className());
        }
    }

    void FocusMarks_StandOutAndKeepClearOfTicksAndNames() {
        pictures::CheckChartFocusMark();
        pictures::CheckTrackBarFocusAndTicks();
    }

    void MarkText_OtherIndexLeavesTextAsItCame_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("zone 1") << 0 << "132-142 s/min";
        QTest::newRow("zone 3") << 2 << "159-169 s/min";
        QTest::newRow("past the bars") << 3 << "Etikett";
        QTest::newRow("negative") << -1 << "Etikett";
    }
    // Only indices 0 to 2 replace the mark with their zone's text; any index past the bars or
    // below zero leaves the text as it came in.
    void MarkText_OtherIndexLeavesTextAsItCame() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QString mark = QStringLiteral("Etikett");
        FMain->Series1GetMarkText(FMain->Chart1->Series1(), index, mark);
        QCOMPARE(mark, text);
    }

    void Resize_PanelKeepsWidthBottomControlsFollowAndMinimumHolds() {
        // Distances from the panel's bottom to the button and the label, which must stay the same
        // after resizing; the button's is 554 - 423 = 131.
        const int buttonToBottom = FMain->sPanel3->height() - FMain->sBitBtn1->y();
        const int labelToBottom = FMain->sPanel3->height() - FMain->sLabel6->y();
        QCOMPARE(buttonToBottom, 554 - 423);
        FMain->resize(1100, 800);
        // The panel keeps its width of 321 and the chart takes the rest; the chart's height leaves
        // room for the 19-pixel status bar.
        QTRY_COMPARE(FMain->Chart1->width(), 1100 - 321);
        QCOMPARE(FMain->sPanel3->width(), 321);
        QCOMPARE(FMain->Chart1->height(), 800 - 19);
        QCOMPARE(FMain->sPanel3->height() - FMain->sBitBtn1->y(), buttonToBottom);
        QCOMPARE(FMain->sPanel3->height() - FMain->sLabel6->y(), labelToBottom);
        // The edit keeps its distance from the top while the bottom controls follow the bottom
        // edge.
        QCOMPARE(FMain->sEdit1->y(), 131);
        QCOMPARE(FMain->sStatusBar1->height(), 19);
        // Shrinking below the start size is refused, so the window stays at 792 x 573.
        FMain->resize(400, 300);
        QCOMPARE(FMain->size(), QSize(792, 573));
    }

    void MakerLink_OpensOnPress() {
        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        // A press alone, without a release, opens the link; afterwards the label shows grey and
        // not underlined.
        QTest::mousePress(FMain->sWebLabel1, Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.Urls.size(), 1);
        QVERIFY(catcher.Urls.front().host().startsWith(QStringLiteral("www.")));
        QCOMPARE(FMain->sWebLabel1->CurrentLook().Colour, QColor(0x80, 0x80, 0x80));
        QVERIFY(!FMain->sWebLabel1->CurrentLook().Underline);
    }
};

QTEST_MAIN(TestMain)
#include "test_main.moc"
