// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test helpers: start the program's windows as main() does, read the chart, and drive modal
// dialogs from inside their own event loops.

#include "chart/ChartSeries.h"
#include "chart/ChartWidget.h"
#include "forms/Application.h"
#include "forms/Main.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

namespace fixture {

// Once per test program: what main() does before creating the windows.
inline void PrepareOnce() {
    static bool done = false;
    if (!done) {
        forms::PrepareApplication(*qApp);
        done = true;
    }
}

// Creates the four windows and shows the main window, waiting until it is active. The splash
// timer is stopped unless the test wants the splash.
inline bool Start(bool keepSplashTimer = false) {
    PrepareOnce();
    forms::CreateForms();
    if (!keepSplashTimer)
        FMain->Timer1->stop();
    FMain->show();
    return QTest::qWaitFor([] { return QApplication::activeWindow() == FMain; });
}

// Waits until the program's active window is `window`.
inline bool WaitActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

inline void Stop() {
    forms::DestroyForms();
}

// The mark texts the chart draws, bar by bar.
inline QStringList Marks() {
    QStringList marks;
    chart::TGanttSeries* series = FMain->Chart1->Series1();
    for (int i = 0; i < series->Count(); ++i)
        marks << series->MarkText(i);
    return marks;
}

// Runs `script` once the modal window opened by `open` is running its own loop; returns when
// `open` returns (the dialog has closed).
inline void WhileModal(const std::function<void()>& open, const std::function<void()>& script) {
    QTimer::singleShot(0, qApp, [script] {
        // A dialog counts as active for the window system as soon as its owner is; wait until
        // the program has really moved its activation there.
        if (QWidget* modal = QApplication::activeModalWidget())
            (void)QTest::qWaitFor([modal] { return QApplication::activeWindow() == modal; });
        script();
    });
    open();
}

// Replaces the whole text of a focused edit by typing, as a user does after selecting all.
inline void TypeOver(QWidget* edit, const QString& text) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

} // namespace fixture
