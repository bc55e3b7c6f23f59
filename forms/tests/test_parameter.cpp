// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/tests/FormsFixture.h"
#include "forms/tests/PictureChecks.h"
#include "platform/tests/ModalAnswer.h"

#include "forms/Parameter.h"
#include "platform/Buttons.h"
#include "platform/Edits.h"

#include <QPushButton>

namespace {
const QString NotAWholeNumber = QStringLiteral("'%1' ist kein g\u00fcltiger Integerwert.");

// Clicks "Faustformel anwenden" and runs `script` inside the age dialog.
void WithAgeDialog(const std::function<void()>& script) {
    fixture::WhileModal([] { QTest::mouseClick(FMain->sBitBtn2, Qt::LeftButton); }, script);
}
} // namespace

class TestParameter : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(fixture::Start()); }
    void cleanup() { fixture::Stop(); }

    void Opening_FocusesAgeWithTextSelected_EnterAppliesEstimate() {
        // The results are stored here and checked only after WithAgeDialog returns, because a
        // QVERIFY inside the lambda would only leave the lambda and would not stop the test.
        bool opened = false, focused = false;
        QString selected;
        WithAgeDialog([&] {
            opened = forms::ParameterWindow()->isVisible() && forms::ParameterWindow()->isModal();
            focused = QApplication::focusWidget() == forms::ParameterWindow()->sMaskEdit1;
            selected = forms::ParameterWindow()->sMaskEdit1->selectedText();
            QTest::keyClick(forms::ParameterWindow()->sMaskEdit1, Qt::Key_Return);
        });
        QVERIFY(opened);
        QVERIFY(focused);
        // The dialog opens with the default age "30", already selected, so typing replaces it
        // rather than adding to it.
        QCOMPARE(selected, QStringLiteral("30"));
        QVERIFY(!forms::ParameterWindow()->isVisible());
        // Enter takes the default age, and 208 − 0.7 × 30 = 187 becomes the main window's text and
        // HFmax.
        QCOMPARE(FMain->sEdit1->text(), QStringLiteral("187"));
        QCOMPARE(FMain->HFmax(), 187);
        // 187 * 0.7 * 1.03 = 134.827 for the first zone at level 3.
        QCOMPARE(fixture::Marks().value(0), QStringLiteral("130-140 s/min"));
    }

    void AgeField_DrawsInBold() { pictures::CheckAgeIsBold(); }

    void Window_IsSmallFixedAndUntitled() {
        QCOMPARE(forms::ParameterWindow()->size(), QSize(209, 121));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(forms::ParameterWindow()->minimumSize(), forms::ParameterWindow()->maximumSize());
        QVERIFY(forms::ParameterWindow()->windowTitle().isEmpty());
        // The window has a close box but no minimize button; the close box runs the same handler
        // as Enter, as CloseBox_RunsSameHandler_FailureKeepsDialogOpen shows.
        QVERIFY(forms::ParameterWindow()->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(forms::ParameterWindow()->windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    // Typed over the selected "30"; then the way out. Every path ends with a valid age.
    void AgePositions_ReadAsTwoCharacters_data() {
        QTest::addColumn<QList<int>>("keys"); // typed after selecting all
        QTest::addColumn<QString>("read");    // the text as the close handler reads it
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("hfmax");
        // The mask edit always holds two positions. Typing 5 over the selection fills the first
        // one and leaves a blank in the second, and "5 " does not parse.
        QTest::newRow("digit in first position fails")
            << QList<int>{Qt::Key_5} << QStringLiteral("5 ") << false << 0;
        // Delete clears both positions, Right moves to the second, and 5 lands there. " 5" reads
        // as 5, and the row expects 215, that is 220 − 5.
        QTest::newRow("digit in second position reads")
            << QList<int>{Qt::Key_Delete, Qt::Key_Right, Qt::Key_5} << QStringLiteral(" 5") << true
            << 215;
        QTest::newRow("both empty fail")
            << QList<int>{Qt::Key_Delete} << QStringLiteral("  ") << false << 0;
        QTest::newRow("zero then five")
            << QList<int>{Qt::Key_0, Qt::Key_5} << QStringLiteral("05") << true << 215;
        // 208 − 0.7 × 25 = 190.5. The half goes to the even neighbour, 190, not up to 191.
        QTest::newRow("halves go to even")
            << QList<int>{Qt::Key_2, Qt::Key_5} << QStringLiteral("25") << true << 190;
        // The row expects 202 for 18, that is 220 − 18, not the 195.4 that 208 − 0.7 × age would
        // give.
        QTest::newRow("eighteen is the first rule")
            << QList<int>{Qt::Key_1, Qt::Key_8} << QStringLiteral("18") << true << 202;
        // 208 − 0.7 × 99 = 138.7, which rounds to 139.
        QTest::newRow("ninety-nine")
            << QList<int>{Qt::Key_9, Qt::Key_9} << QStringLiteral("99") << true << 139;
    }
    void AgePositions_ReadAsTwoCharacters() {
        QFETCH(QList<int>, keys);
        QFETCH(QString, read);
        QFETCH(bool, closes);
        QFETCH(int, hfmax);
        // The answerer records every message box shown while it lives; its Texts() and Boxes() are
        // checked after the dialog has closed.
        TBoxAnswerer answerer;
        QString shown;
        bool stayedOpen = false;
        int ageWhileOpen = -1;
        WithAgeDialog([&] {
            platform::TsMaskEdit* edit = forms::ParameterWindow()->sMaskEdit1;
            // Selecting all first copies the state the dialog opens in, so each row's keys act on
            // the whole text.
            edit->selectAll();
            for (int key : keys)
                QTest::keyClick(edit, Qt::Key(key));
            // Text() is read before Enter, so it is exactly what the close handler parses; it is
            // compared with the "read" column.
            shown = edit->Text();
            QTest::keyClick(edit, Qt::Key_Return);
            stayedOpen = forms::ParameterWindow()->isVisible();
            // Age() is read right after Enter. When the close failed, this proves the earlier age
            // survived.
            ageWhileOpen = forms::ParameterWindow()->Age();
            if (stayedOpen) {
                // Only a valid age lets the dialog go.
                fixture::TypeOver(edit, QStringLiteral("40"));
                QTest::keyClick(edit, Qt::Key_Return);
            }
        });
        QCOMPARE(shown, read);
        QCOMPARE(stayedOpen, !closes);
        if (closes) {
            QVERIFY(answerer.Boxes().isEmpty());
            QCOMPARE(FMain->HFmax(), hfmax);
        } else {
            // The message quotes the text as read, blanks included, so the row "5 " expects "'5 '
            // ist kein …".
            QCOMPARE(answerer.Texts(), QStringList{NotAWholeNumber.arg(read)});
            QCOMPARE(ageWhileOpen, 30); // the failed close kept the previous age
            QCOMPARE(forms::ParameterWindow()->Age(), 40);
        }
    }

    // An emptied edit still reads as two blanks, which fails the close box just as it fails Enter.
    // Retyping 35 then lets close() pass.
    void CloseBox_RunsSameHandler_FailureKeepsDialogOpen() {
        TBoxAnswerer answerer;
        bool openAfterFailedClose = false;
        WithAgeDialog([&] {
            fixture::TypeOver(forms::ParameterWindow()->sMaskEdit1, QString());
            forms::ParameterWindow()->close();
            openAfterFailedClose = forms::ParameterWindow()->isVisible();
            fixture::TypeOver(forms::ParameterWindow()->sMaskEdit1, QStringLiteral("35"));
            forms::ParameterWindow()->close();
        });
        QVERIFY(openAfterFailedClose);
        QCOMPARE(answerer.Texts(), QStringList{NotAWholeNumber.arg(QStringLiteral("  "))});
        // 208 - 0.7 * 35 = 183.5, which goes to the even 184.
        QCOMPARE(FMain->sEdit1->text(), QStringLiteral("184"));
    }

    // 45 gives 208 − 31.5 = 176.5, and the even neighbour is 176. The dialog's sBitBtn1 applies
    // the age.
    void SecondOpening_ShowsLastAge_CloseBoxStillApplies() {
        WithAgeDialog([&] {
            fixture::TypeOver(forms::ParameterWindow()->sMaskEdit1, QStringLiteral("45"));
            QTest::mouseClick(forms::ParameterWindow()->sBitBtn1, Qt::LeftButton);
        });
        QCOMPARE(FMain->sEdit1->text(), QStringLiteral("176"));
        // The user types something else into the main window meanwhile.
        fixture::TypeOver(FMain->sEdit1, QStringLiteral("200"));
        QTest::keyClick(FMain->sEdit1, Qt::Key_Return);
        QString shown, selected;
        // On the second opening the dialog shows the last accepted age, selected again. Closing it
        // by the close box re-applies 45, which replaces the 200 typed into the main window.
        WithAgeDialog([&] {
            shown = forms::ParameterWindow()->sMaskEdit1->Text();
            selected = forms::ParameterWindow()->sMaskEdit1->selectedText();
            forms::ParameterWindow()->close();
        });
        QCOMPARE(shown, QStringLiteral("45"));
        QCOMPARE(selected, QStringLiteral("45"));
        QCOMPARE(FMain->sEdit1->text(), QStringLiteral("176"));
        QCOMPARE(FMain->HFmax(), 176);
    }

    void Closing_GivesMainWindowBackItsActivation() {
        WithAgeDialog(
            [&] { QTest::keyClick(forms::ParameterWindow()->sMaskEdit1, Qt::Key_Return); });
        QVERIFY(fixture::WaitActive(FMain));
        // Once the dialog is gone, focus is back on the button that opened it.
        QCOMPARE(QApplication::focusWidget(), FMain->sBitBtn2);
    }
};

QTEST_MAIN(TestParameter)
#include "test_parameter.moc"
