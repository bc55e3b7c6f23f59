// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview, driven offscreen: it opens modal and maximised with the whole page, finds
// text on the page, zooms, prints and saves PDF. Modal windows are answered from timers.

#include "report/PreviewWindow.h"
#include "report/RecommendationReport.h"
#include "report/tests/FilledReport.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

using namespace report;

namespace {

// Calls answer with the modal widget of type T as soon as one is open (polling the event loop).
template <class T> void WhenModal(std::function<void(T*)> answer, int timeoutMs = 10000) {
    // The timer has no parent, so each branch below must stop it and call deleteLater, or it would
    // keep firing. A modal dialog's exec() runs its own event loop, so this timer still fires
    // while the test is blocked inside that exec().
    auto* timer = new QTimer;
    // The clock is held through a shared_ptr so that the copy captured by the lambda stays alive
    // for as long as the timer runs.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, answer, elapsed, timeoutMs] {
        // qobject_cast returns null while no modal widget is open, or while the open one has
        // another type, so polling goes on until a T appears.
        if (auto* widget = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped before answer runs, so the answer runs only once even if it
            // starts an event loop itself. deleteLater is used because the timer is still inside
            // its own timeout signal.
            timer->stop();
            timer->deleteLater();
            answer(widget);
        } else if (elapsed->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            // On timeout, whatever modal widget is open is closed so that the blocked call returns
            // instead of hanging the test; the caller's own check then fails.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    // The timer polls every 20 ms until a match is found or timeoutMs has passed.
    timer->start(20);
}

// Runs the tool named by PDFINFO on the file for at most 30 s and returns what it wrote to stdout.
// Output that is empty or cut short makes the callers' contains checks fail.
QString PdfInfo(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral(PDFINFO), {pdf});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// QtTest runs the private slots in the order they are declared and calls cleanup after each one.
class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void Print_OpensModalMaximisedWithOutline_EscapeCloses();
    void Search_FindsAdviceWordAndHighlightsIt();
    void Search_EnterMovesToNextMatchAndWraps();
    void Search_CtrlFFocusesTheSearchField();
    void Pages_StatusAndOutlineFollowThePageInView();
    void Zoom_ModesSizeThePage_data();
    void Zoom_ModesSizeThePage();
    void PrintNow_PdfPrinterGetsDocumentNameAndCopies();
    void CtrlP_ShowsPrintDialogAndPrintsOnTheChosenPrinter();
    void SavePdf_AsksForAFileAndWritesThePage();

private:
    // One temporary folder serves every case, and it is removed together with the test object.
    QTemporaryDir FDir;
};

void TestPreview::cleanup() {
    // The hook set in the first case captures that case's locals by reference, so it has to be
    // removed before the next case runs.
    TPreviewWindow::SetShowHook(nullptr);
}

void TestPreview::Print_OpensModalMaximisedWithOutline_EscapeCloses() {
    TRecommendationReport report = FilledReport();
    bool seen = false;
    // ShowPrintPreview blocks while the preview is modal, so every check and the closing key must
    // happen inside this hook.
    TPreviewWindow::SetShowHook([&](TPreviewWindow& preview) {
        seen = true;
        QVERIFY(preview.isModal());
        QVERIFY(preview.windowState() & Qt::WindowMaximized);
        QCOMPARE(preview.ZoomMode(), TZoomMode::WholePage);
        // The outline: the report with its one page.
        auto* outline = preview.findChild<QTreeWidget*>(QStringLiteral("outline"));
        QVERIFY(outline && outline->isVisible());
        QCOMPARE(outline->topLevelItemCount(), 1);
        QCOMPARE(outline->topLevelItem(0)->text(0), QStringLiteral("Report"));
        QCOMPARE(outline->topLevelItem(0)->childCount(), 1);
        QCOMPARE(outline->topLevelItem(0)->child(0)->text(0), QStringLiteral("Seite 1"));
        // The page shows what the report prints.
        QCOMPARE(preview.Page().FindItem(QStringLiteral("ppNameAthlete"))->Text,
                 QStringLiteral("Mustermann, Max"));
        // The Escape key is posted with a zero-delay timer, so it arrives after the hook has
        // returned and the dialog's event loop is running. Escape rejects the dialog, which ends
        // the modal loop.
        QTimer::singleShot(0, &preview, [&preview] { QTest::keyClick(&preview, Qt::Key_Escape); });
    });
    QElapsedTimer clock;
    clock.start();
    // This call only returns once the preview is closed. The elapsed time below shows that it was
    // the key that closed it, not the 10 s timeout.
    ShowPrintPreview(report);
    QVERIFY(seen);
    QVERIFY(clock.elapsed() < 10000);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestPreview::Search_FindsAdviceWordAndHighlightsIt() {
    TPreviewWindow preview(FilledReport().Page());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* edit = preview.findChild<QLineEdit*>(QStringLiteral("searchEdit"));
    auto* label = preview.findChild<QLabel*>(QStringLiteral("matchLabel"));
    QVERIFY(edit && label);
    // keyClicks types one letter at a time, so the search runs as the text grows, and the counts
    // below reflect the full word.
    QTest::keyClicks(edit, QStringLiteral("laktatdiagnostik"));
    QCOMPARE(preview.MatchCount(), 1);
    QCOMPARE(preview.CurrentMatch(), 0);
    QCOMPARE(label->text(), QStringLiteral("Treffer 1 von 1"));
    // The match lies in the advice memo, on its second line.
    const TPage& page = preview.Page();
    // The memo's rectangle and the match rectangle are both in page millimetres, so contains
    // compares like with like.
    const QRectF memo = ItemPageRect(page, *page.BandOf(QStringLiteral("ppMemo1")),
                                     *page.FindItem(QStringLiteral("ppMemo1")));
    const QRectF match = preview.MatchRects().front();
    QVERIFY(memo.contains(match));
    // A top between 3 and 6 mm below the memo's top places the match on the memo's second line
    // rather than its first.
    QVERIFY(match.top() > memo.top() + 3 && match.top() < memo.top() + 6);

    // The match is tinted on screen.
    auto* area = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"));
    QWidget* view = area->widget();
    const QImage shot = view->grab().toImage();
    const double dpr = shot.devicePixelRatio();
    // Zoom is in pixels per millimetre (see the Actual case below). The page is taken as centred
    // in the view, half of its 210 mm width to the left of centre, with 16 px above it.
    const QPointF topLeft(view->width() / 2.0 - preview.Zoom() * 105, 16);
    // grab() returns device pixels, so the rectangle is scaled by the ratio. For example, with
    // Zoom 2 and ratio 2, a match 20 mm from the page's left starts at (topLeft.x + 40) × 2.
    const QRectF onScreen((topLeft + match.topLeft() * preview.Zoom()) * dpr,
                          match.size() * preview.Zoom() * dpr);
    int tinted = 0;
    for (int y = qCeil(onScreen.top()); y < onScreen.bottom(); ++y)
        for (int x = qCeil(onScreen.left()); x < onScreen.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel counts as tinted when red is high, green is in the middle range and blue is
            // low.
            tinted += c.red() > 200 && c.blue() < 150 && c.green() > 120 && c.green() < 230;
        }
    // Glyphs cover part of the match, so a tinted quarter of the rectangle is enough.
    QVERIFY2(tinted > onScreen.width() * onScreen.height() / 4,
             qPrintable(QString::number(tinted)));

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Schwimmen"));
    QCOMPARE(preview.MatchCount(), 0);
    // With no match the current index is -1, not 0.
    QCOMPARE(preview.CurrentMatch(), -1);
    QCOMPARE(label->text(), QStringLiteral("Nicht gefunden"));
}

void TestPreview::Pages_StatusAndOutlineFollowThePageInView() {
    const TPage page = FilledReport().Page();
    // Three copies of the same page hold one "laktatdiagnostik" each, which is why Search returns
    // 3 further down.
    TPreviewWindow preview(std::vector<TPage>{page, page, page});
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* label = preview.findChild<QLabel*>(QStringLiteral("pageLabel"));
    auto* outline = preview.findChild<QTreeWidget*>(QStringLiteral("outline"));
    auto* area = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"));
    QVERIFY(label && outline && area);
    // The view, the status label and the outline's current item must all agree on the page.
    const auto shows = [&](int index) {
        const QString number = QString::number(index + 1);
        return preview.PageInView() == index && label->text() == "Seite " + number + " von 3" &&
               outline->currentItem() &&
               outline->currentItem()->text(0) == QStringLiteral("Seite ") + number;
    };
    QVERIFY(shows(0));

    // One click on a page in the outline goes there.
    QTreeWidgetItem* third = outline->topLevelItem(0)->child(2);
    // The click goes to the centre of the third page's row, in viewport coordinates.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                      outline->visualItemRect(third).center());
    // QTRY retries until scrolling and the updates it triggers have settled.
    QTRY_VERIFY2(shows(2), qPrintable(label->text()));
    // Scrolling names the page that now fills the view.
    QScrollBar* bar = area->verticalScrollBar();
    // With three pages of equal height, half the scroll range leaves the middle page in view. For
    // example, a maximum of 2000 gives 1000.
    bar->setValue(bar->maximum() / 2);
    QTRY_VERIFY2(shows(1), qPrintable(label->text()));
    // A search that finds its match on the first page brings it and its name back.
    QCOMPARE(preview.Search(QStringLiteral("laktatdiagnostik")), 3);
    QTRY_VERIFY2(shows(0), qPrintable(label->text()));
    // Two steps on from the first match reach the third one, on page 3.
    preview.NextMatch();
    preview.NextMatch();
    QTRY_VERIFY2(shows(2), qPrintable(label->text()));
}

void TestPreview::Search_EnterMovesToNextMatchAndWraps() {
    TPreviewWindow preview(FilledReport().Page());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* edit = preview.findChild<QLineEdit*>(QStringLiteral("searchEdit"));
    QTest::keyClicks(edit, QStringLiteral("Sport"));
    // "Sportart", "Sportmedizin" in the memo and the note, "sportliches", ...
    const int count = preview.MatchCount();
    QVERIFY(count >= 4);
    QCOMPARE(preview.CurrentMatch(), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    // Return moves on to the next match.
    QCOMPARE(preview.CurrentMatch(), 1);
    // From index 1, count − 1 more steps reach count, which wraps to 0. For example, with 5
    // matches: 1 + 4 = 5, which wraps to 0.
    for (int i = 1; i < count; ++i)
        QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(preview.CurrentMatch(), 0);
    // Enter in the search field does not close the preview.
    QVERIFY(preview.isVisible());
    // A result of 0 shows that Return was not taken as accepting the dialog.
    QCOMPARE(preview.result(), 0);
}

void TestPreview::Search_CtrlFFocusesTheSearchField() {
    TPreviewWindow preview(FilledReport().Page());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto* edit = preview.findChild<QLineEdit*>(QStringLiteral("searchEdit"));
    // Focus starts on the outline, so only the shortcut can move it to the field.
    preview.findChild<QTreeWidget*>(QStringLiteral("outline"))->setFocus();
    QTest::keyClick(&preview, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(edit->hasFocus());
}

void TestPreview::Zoom_ModesSizeThePage_data() {
    QTest::addColumn<TZoomMode>("mode");
    QTest::newRow("whole page") << TZoomMode::WholePage;
    QTest::newRow("page width") << TZoomMode::PageWidth;
    QTest::newRow("100 %") << TZoomMode::Actual;
}

void TestPreview::Zoom_ModesSizeThePage() {
    QFETCH(TZoomMode, mode);
    TPreviewWindow preview(FilledReport().Page());
    // The normal window state is set so that the 900 × 700 resize below takes effect.
    preview.setWindowState(Qt::WindowNoState);
    preview.resize(900, 700);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.SetZoomMode(mode);
    auto* area = preview.findChild<QScrollArea*>(QStringLiteral("pageArea"));
    // The size without scroll bars is used, so every mode is measured against the same area.
    const QSize viewport = area->maximumViewportSize();
    // An A4 page is 210 × 297 mm, converted to pixels at the current zoom.
    const double pageWidth = 210 * preview.Zoom();
    const double pageHeight = 297 * preview.Zoom();
    switch (mode) {
    case TZoomMode::WholePage:
        QVERIFY(pageWidth <= viewport.width() && pageHeight <= viewport.height());
        // The whole page fits, and at least one side comes within 40 px of the viewport.
        QVERIFY(pageHeight > viewport.height() - 40 || pageWidth > viewport.width() - 40);
        break;
    case TZoomMode::PageWidth:
        QVERIFY(pageWidth < viewport.width() && pageWidth > viewport.width() - 60);
        // At page width the page is taller than the view, so it scrolls vertically.
        QVERIFY(pageHeight > viewport.height());
        break;
    case TZoomMode::Actual:
        // At 100 %, one millimetre takes logical DPI / 25.4 pixels; at 96 dpi that is about 3.78.
        QCOMPARE(preview.Zoom(), area->widget()->logicalDpiX() / 25.4);
        break;
    }
    // One zoom control on the toolbar, reading the zoom as shown; pressing it goes to 100 %.
    const QString shown = QStringLiteral("%1 %").arg(
        qRound(preview.Zoom() * 25.4 / area->widget()->logicalDpiX() * 100));
    // Every visible toolbar text that contains '%' is collected; exactly one may exist, and it
    // must equal shown.
    QStringList percentages;
    QToolButton* zoom = nullptr;
    for (QWidget* w : preview.findChild<QToolBar*>()->findChildren<QWidget*>()) {
        const auto* button = qobject_cast<QToolButton*>(w);
        const auto* label = qobject_cast<QLabel*>(w);
        const QString text = button ? button->text() : label ? label->text() : QString();
        if (w->isVisible() && text.contains(u'%')) {
            percentages << text;
            // A const_cast is needed because the button was found through a const pointer.
            zoom = button ? const_cast<QToolButton*>(button) : nullptr;
        }
    }
    QCOMPARE(percentages, QStringList{shown});
    QVERIFY(zoom);
    // Clicking the percentage switches to 100 % and updates its own text.
    QTest::mouseClick(zoom, Qt::LeftButton);
    QCOMPARE(preview.ZoomMode(), TZoomMode::Actual);
    QCOMPARE(zoom->text(), QStringLiteral("100 %"));
}

void TestPreview::PrintNow_PdfPrinterGetsDocumentNameAndCopies() {
    TPreviewWindow preview(FilledReport().Page());
    const QString pdf = FDir.filePath(QStringLiteral("gedruckt.pdf"));
    // Printer() is changed in place; a PDF file as output keeps the test away from real printers.
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(pdf);
    preview.Printer().setCopyCount(2);
    preview.PrintNow();
    const QString info = PdfInfo(pdf);
    // Two copies of the one-page report give two PDF pages. The document name appears as the
    // title, and the page size is A4.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Report\\n"))),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
}

void TestPreview::CtrlP_ShowsPrintDialogAndPrintsOnTheChosenPrinter() {
    TPreviewWindow preview(FilledReport().Page());
    const QString pdf = FDir.filePath(QStringLiteral("dialog.pdf"));
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(pdf);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    bool asked = false;
    // The answer is set up before Ctrl+P, because the print dialog's exec() blocks keyClick until
    // the dialog is answered.
    WhenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        asked = true;
        // A one-page document lets the dialog offer only page 1.
        QCOMPARE(dialog->minPage(), 1);
        QCOMPARE(dialog->maxPage(), 1);
        dialog->accept();
    });
    QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(asked);
    // The file is polled until it has content.
    QTRY_VERIFY(QFileInfo(pdf).size() > 0);
    QVERIFY(PdfInfo(pdf).contains(QStringLiteral("Report")));
    QVERIFY(preview.isVisible()); // the preview stays open after printing
}

void TestPreview::SavePdf_AsksForAFileAndWritesThePage() {
    TPreviewWindow preview(FilledReport().Page());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QString chosen = FDir.filePath(QStringLiteral("Empfehlung"));
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Type the name as a user would, in the folder the dialog shows.
        dialog->setDirectory(FDir.path());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QFileInfo(chosen).fileName());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    auto* action = preview.findChild<QAction*>(QStringLiteral("pdfAction"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Als PDF speichern\u2026"));
    // trigger() returns only after the dialog has closed and the PDF has been written.
    action->trigger();
    // No suffix typed: the file gets ".pdf".
    const QString pdf = chosen + QStringLiteral(".pdf");
    QVERIFY(QFileInfo::exists(pdf));
    QVERIFY(PdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
}

// QTEST_MAIN creates the application object and runs every slot of the class.
QTEST_MAIN(TestPreview)
#include "test_preview.moc"
