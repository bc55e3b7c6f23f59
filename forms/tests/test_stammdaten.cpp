// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/tests/FormsFixture.h"

#include "forms/Stammdaten.h"
#include "platform/Buttons.h"
#include "platform/Edits.h"

#include <QDialog>

namespace {
// Opens the athlete dialog and runs `script` inside it; returns the dialog's result.
int WithAthleteDialog(const std::function<void()>& script) {
    // The result stays -1 unless ShowModal actually returned, so a dialog that never opened shows
    // up as a value that is no dialog code.
    int result = -1;
    fixture::WhileModal([&] { result = forms::StammdatenWindow()->ShowModal(); }, script);
    return result;
}
} // namespace

class TestStammdaten : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each test starts the program afresh; cleanup stops it
    // again.
    void init() { QVERIFY(fixture::Start()); }
    void cleanup() { fixture::Stop(); }

    void Window_TitleSizeButtonsAndName() {
        QCOMPARE(forms::StammdatenWindow()->windowTitle(), QStringLiteral("Stammdaten"));
        QCOMPARE(forms::StammdatenWindow()->size(), QSize(346, 227));
        QCOMPARE(forms::StammdatenWindow()->sBitBtn1->text(), QStringLiteral("OK"));
        QCOMPARE(forms::StammdatenWindow()->sBitBtn2->text(), QStringLiteral("Abbrechen"));
        // Only the OK button is checked for an icon.
        QVERIFY(!forms::StammdatenWindow()->sBitBtn1->icon().isNull());
        QCOMPARE(forms::StammdatenWindow()->sEdit1->text(), QStringLiteral("Name, Vorname"));
    }

    void Opening_FocusesOk_EnterConfirmsNameAsItIs() {
        QWidget* focused = nullptr;
        const int result = WithAthleteDialog([&] {
            // Focus is taken before Return is pressed, because Return closes the dialog.
            focused = QApplication::focusWidget();
            QTest::keyClick(focused, Qt::Key_Return);
        });
        QCOMPARE(focused, forms::StammdatenWindow()->sBitBtn1);
        QCOMPARE(result, int(QDialog::Accepted));
        // Accepting without typing keeps the default text as it is.
        QCOMPARE(forms::StammdatenWindow()->sEdit1->text(), QStringLiteral("Name, Vorname"));
    }

    // Each row gives a way out by number, which the switch below turns into an action, together
    // with the dialog result that way must give.
    void WaysOut_GiveTheirResult_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << 0 << int(QDialog::Accepted);
        QTest::newRow("Abbrechen") << 1 << int(QDialog::Rejected);
        QTest::newRow("Escape") << 2 << int(QDialog::Rejected);
        QTest::newRow("close box") << 3 << int(QDialog::Rejected);
    }
    void WaysOut_GiveTheirResult() {
        QFETCH(int, way);
        QFETCH(int, result);
        const int got = WithAthleteDialog([way] {
            switch (way) {
            case 0:
                QTest::mouseClick(forms::StammdatenWindow()->sBitBtn1, Qt::LeftButton);
                break;
            case 1:
                QTest::mouseClick(forms::StammdatenWindow()->sBitBtn2, Qt::LeftButton);
                break;
            case 2:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            default:
                // Calling close() stands for the close box in the title bar; any number beyond 2
                // ends up here.
                forms::StammdatenWindow()->close();
            }
        });
        QCOMPARE(got, result);
        // Every way out, accepting or not, hides the dialog.
        QVERIFY(!forms::StammdatenWindow()->isVisible());
    }

    void TabOrder_ButtonsBeforeName_NameKeptBetweenUses() {
        QList<QWidget*> visited;
        WithAthleteDialog([&] {
            // Three Tabs from OK visit Abbrechen, the name and then OK again, so the tab order
            // wraps round.
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget();
            }
            // Back on OK; to the name, which Tab selects whole.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Because the whole name is selected, the typed text replaces the default instead of
            // being added to it.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Muster, Max"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        const QList<QWidget*> expected{forms::StammdatenWindow()->sBitBtn2,
                                       forms::StammdatenWindow()->sEdit1,
                                       forms::StammdatenWindow()->sBitBtn1};
        QCOMPARE(visited, expected);
        QString shown;
        // On the second opening the dialog is closed without OK; only the text it shows when it
        // opens is checked.
        WithAthleteDialog([&] {
            shown = forms::StammdatenWindow()->sEdit1->text();
            forms::StammdatenWindow()->close();
        });
        QCOMPARE(shown, QStringLiteral("Muster, Max"));
    }
};

QTEST_MAIN(TestStammdaten)
#include "test_stammdaten.moc"
