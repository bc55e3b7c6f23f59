// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PreviewWindow.h"

#include "platform/BackgroundWork.h"
#include "platform/ErrorBox.h"
#include "platform/Errors.h"
#include "platform/Spooler.h"
#include "report/PageRenderer.h"
#include "report/PageView.h"
#include "report/Printing.h"
#include "report/RecommendationReport.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace report {

namespace {

// A function-local static, so one hook exists for the whole process, made on first use;
// SetShowHook replaces it, and showEvent calls it at most once per window.
std::function<void(TPreviewWindow&)>& ShowHook() {
    static std::function<void(TPreviewWindow&)> hook;
    return hook;
}

// Qt's print dialog asks the spooler for its printers on the GUI thread, and again for the
// chosen one when "Drucken" is pressed, each time waiting as long as the spooler takes: a
// spooler that takes the connection but never answers would freeze every window. Before
// each, the spooler is asked in the background whether it answers at all; throws the
// message to show when it stays silent for timeoutMs, EPrintCancelled when the user gives up.
void CheckSpoolerAnswers(QWidget* parent, int timeoutMs) {
    bool silent = false;
    // The task writes silent through its reference capture and is handed cancel, so the spooler
    // query can stop when the user gives up.
    platform::RunInBackground(
        parent, QStringLiteral("Der Druckdienst wird nach den Druckern gefragt \u2026"),
        [&](const std::atomic<bool>& cancel) {
            silent = platform::SpoolerSilent(timeoutMs, &cancel);
        });
    // The seconds shown round up: 1500 ms reads as 2 s, 1000 ms as 1 s.
    if (silent)
        throw platform::EAppError(
            QStringLiteral("Der Druckdienst antwortet nicht: nach %1 s ohne Antwort, der "
                           "Druckdialog wird nicht ge\u00f6ffnet")
                .arg((timeoutMs + 999) / 1000));
}

// The print dialog, whose "Drucken" puts the choice on the printer only when the spooler
// answers; otherwise the dialog stays open and says why.
class TPrintDialog : public QPrintDialog {
public:
    // PrintWithDialog passes the same FPrintStepTimeoutMs it used for its own check before opening
    // the dialog.
    TPrintDialog(QPrinter* printer, QWidget* parent, int timeoutMs)
        : QPrintDialog(printer, parent), FTimeoutMs(timeoutMs) {}

    // Runs when "Drucken" is pressed. The base accept, which stores the choice on the printer and
    // closes the dialog, runs only if the spooler check returned without throwing. On a cancel or
    // any other exception, which is left to platform::Guard, answered stays false and the dialog
    // stays open.
    void accept() override {
        bool answered = false;
        platform::Guard([&] {
            try {
                CheckSpoolerAnswers(this, FTimeoutMs);
                answered = true;
            } catch (const platform::EPrintCancelled&) {
                // The user's own choice: the dialog stays open.
            }
        });
        if (answered)
            QPrintDialog::accept();
    }

private:
    int FTimeoutMs;
};

} // namespace

// Delegates to the list constructor with a one-page list.
TPreviewWindow::TPreviewWindow(TPage page, QWidget* parent)
    : TPreviewWindow(std::vector<TPage>{std::move(page)}, parent) {}

// An empty list gets a default TPage, which is then added to FPages, so there is always at least
// one page: TPageView takes pages.front(), and the loops here index from page 0.
TPreviewWindow::TPreviewWindow(std::vector<TPage> pages, QWidget* parent)
    : QDialog(parent), FPage(pages.empty() ? TPage() : pages.front()), FPages(std::move(pages)),
      FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    if (FPages.empty())
        FPages.push_back(FPage);
    // Page 0's layout goes to FPlaced and each later page's to FMorePlaced[i-1]; paintEvent and
    // Search use the same split.
    FPlaced = LayoutPage(FPage);
    for (std::size_t i = 1; i < FPages.size(); ++i)
        FMorePlaced.push_back(LayoutPage(FPages[i]));
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    // The toolbar makes FSearchEdit and FMatchLabel, the outline FOutline, and the page area FView
    // and FScroll; all of them must exist before the splitter and the calls at the end of this
    // constructor.
    QToolBar* toolbar = CreateToolbar();
    CreateOutline();
    CreatePageArea();
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(FOutline);
    splitter->addWidget(FScroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Starting widths in pixels, outline 180 and pages 1000; the stretch factors give any extra
    // width to the page area alone.
    splitter->setSizes({180, 1000});

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    FPageLabel = new QLabel(status);
    FPageLabel->setObjectName(QStringLiteral("pageLabel"));
    status->addWidget(FPageLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);

    // A sensible size for when the user leaves the maximised state.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // On an available area of 1920 by 1040 this is 1440 by 936.
        const QRect available = screen->availableGeometry();
        resize(available.width() * 3 / 4, available.height() * 9 / 10);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    // The zoom fitted here uses the viewport before it is shown; showEvent and every viewport
    // resize fit it again.
    SetZoomMode(TZoomMode::WholePage);
    // The page has the keys first: arrows and page keys scroll it.
    FScroll->setFocus();
    // With the search field still empty, this leaves the match label blank.
    UpdateMatchLabel();
    UpdatePageInView();
}

// Built left to right: output actions, zoom, search, then a spacer that pushes Close to the far
// end. Close calls reject, so exec returns QDialog::Rejected.
QToolBar* TPreviewWindow::CreateToolbar() {
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddOutputActions(toolbar);
    toolbar->addSeparator();
    AddZoomActions(toolbar);
    toolbar->addSeparator();
    AddSearch(toolbar);
    QWidget* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    QAction* closeAction = toolbar->addAction(QStringLiteral("Schlie\u00dfen"));
    closeAction->setToolTip(QStringLiteral("Vorschau schlie\u00dfen (Esc)"));
    connect(closeAction, &QAction::triggered, this, &QDialog::reject);
    return toolbar;
}

void TPreviewWindow::AddOutputActions(QToolBar* toolbar) {
    QAction* printAction = toolbar->addAction(QStringLiteral("Drucken\u2026"));
    printAction->setObjectName(QStringLiteral("printAction"));
    printAction->setShortcut(QKeySequence::Print);
    printAction->setToolTip(QStringLiteral("Drucken (Strg+P)"));
    connect(printAction, &QAction::triggered, this, &TPreviewWindow::PrintWithDialog);

    QAction* pdfAction = toolbar->addAction(QStringLiteral("Als PDF speichern\u2026"));
    pdfAction->setObjectName(QStringLiteral("pdfAction"));
    pdfAction->setShortcut(QKeySequence::Save);
    pdfAction->setToolTip(QStringLiteral("Als PDF speichern (Strg+S)"));
    connect(pdfAction, &QAction::triggered, this, &TPreviewWindow::SaveAsPdfWithDialog);
}

// The action group makes the three checkable actions exclusive, so only one is checked at a time
// and ZoomMode can read the mode back from them.
void TPreviewWindow::AddZoomActions(QToolBar* toolbar) {
    auto* zoomGroup = new QActionGroup(this);
    FWholePageAction = toolbar->addAction(QStringLiteral("Ganze Seite"));
    FWholePageAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    FPageWidthAction = toolbar->addAction(QStringLiteral("Seitenbreite"));
    FPageWidthAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // One zoom control: it reads the zoom as shown now and goes back to the page's real
    // size when pressed.
    FActualAction = toolbar->addAction(QStringLiteral("100 %"));
    FActualAction->setObjectName(QStringLiteral("zoomAction"));
    FActualAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    for (QAction* action : {FWholePageAction, FPageWidthAction, FActualAction}) {
        action->setCheckable(true);
        action->setToolTip(
            (action == FActualAction ? QStringLiteral("Originalgr\u00f6\u00dfe 100 %")
                                     : action->text()) +
            QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) + u')');
        zoomGroup->addAction(action);
    }
    // Wide enough for " 800 % " plus 8 px, the longest text the button can show since TPageView
    // clamps the zoom at 8, so the toolbar does not shift as the text changes.
    if (QWidget* zoomButton = toolbar->widgetForAction(FActualAction))
        zoomButton->setMinimumWidth(
            zoomButton->fontMetrics().horizontalAdvance(QStringLiteral(" 800 % ")) + 8);
    connect(FWholePageAction, &QAction::triggered, this,
            [this] { SetZoomMode(TZoomMode::WholePage); });
    connect(FPageWidthAction, &QAction::triggered, this,
            [this] { SetZoomMode(TZoomMode::PageWidth); });
    connect(FActualAction, &QAction::triggered, this, [this] { SetZoomMode(TZoomMode::Actual); });
}

// The search runs on every keystroke; Enter and FindNext step to the next match, and the Find key
// focuses the field with its text selected so that typing replaces it.
void TPreviewWindow::AddSearch(QToolBar* toolbar) {
    auto* searchLabel = new QLabel(QStringLiteral("&Suchen:"), this);
    FSearchEdit = new QLineEdit(this);
    FSearchEdit->setObjectName(QStringLiteral("searchEdit"));
    FSearchEdit->setPlaceholderText(QStringLiteral("Text auf der Seite"));
    FSearchEdit->setClearButtonEnabled(true);
    FSearchEdit->setMaximumWidth(260);
    // The buddy lets the label's mnemonic (the & before S) move the focus to the field.
    searchLabel->setBuddy(FSearchEdit);
    toolbar->addWidget(searchLabel);
    toolbar->addWidget(FSearchEdit);
    QAction* nextAction = toolbar->addAction(QStringLiteral("Weitersuchen"));
    nextAction->setShortcut(QKeySequence::FindNext);
    nextAction->setToolTip(QStringLiteral("N\u00e4chster Treffer (Eingabetaste, F3)"));
    connect(nextAction, &QAction::triggered, this, &TPreviewWindow::NextMatch);
    FMatchLabel = new QLabel(this);
    FMatchLabel->setObjectName(QStringLiteral("matchLabel"));
    FMatchLabel->setContentsMargins(8, 0, 8, 0);
    toolbar->addWidget(FMatchLabel);
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        FSearchEdit->setFocus(Qt::ShortcutFocusReason);
        FSearchEdit->selectAll();
    });
    connect(FSearchEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { Search(text); });
    connect(FSearchEdit, &QLineEdit::returnPressed, this, &TPreviewWindow::NextMatch);
}

// The report and its pages; a page chosen there comes into view.
void TPreviewWindow::CreateOutline() {
    FOutline = new QTreeWidget(this);
    FOutline->setObjectName(QStringLiteral("outline"));
    FOutline->setHeaderHidden(true);
    FOutline->setColumnCount(1);
    // One top-level node for the report with one child per page. Only the children carry their
    // index in UserRole, so goTo ignores the report node; UpdatePageInView relies on child(i)
    // being page i.
    auto* reportNode = new QTreeWidgetItem(FOutline, {FPage.DocumentName});
    QTreeWidgetItem* firstPageNode = nullptr;
    for (std::size_t i = 0; i < FPages.size(); ++i) {
        auto* node = new QTreeWidgetItem(reportNode, {QStringLiteral("Seite %1").arg(i + 1)});
        node->setData(0, Qt::UserRole, int(i));
        if (i == 0)
            firstPageNode = node;
    }
    FOutline->expandAll();
    FOutline->setCurrentItem(firstPageNode);
    // One click on a page goes there, as Enter does; the report's own line stays where it is.
    const auto goTo = [this](QTreeWidgetItem* item) {
        if (item && item->data(0, Qt::UserRole).isValid())
            GoToPage(item->data(0, Qt::UserRole).toInt());
    };
    // itemActivated covers Enter and double-click, itemClicked a single click; both go through
    // goTo.
    connect(FOutline, &QTreeWidget::itemActivated, this, goTo);
    connect(FOutline, &QTreeWidget::itemClicked, this, goTo);
}

void TPreviewWindow::CreatePageArea() {
    // The view holds references to the window's vectors and to FCurrentMatch, so Search changes
    // them in place and only has to call update; the view must not outlive this window.
    FView = new TPageView(FPages, FPlaced, FMorePlaced, FMatches, FMatchPages, FCurrentMatch, this);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("pageArea"));
    FScroll->setWidget(FView);
    FScroll->setWidgetResizable(true);
    FScroll->setBackgroundRole(QPalette::Dark);
    // eventFilter watches the viewport's resizes to fit the zoom again.
    FScroll->viewport()->installEventFilter(this);
    // Whatever brings a page into view (scrolling, a search, the outline, a zoom) names it.
    connect(FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TPreviewWindow::UpdatePageInView);
    // rangeChanged covers a zoom or resize that changes the scroll range without moving the value.
    connect(FScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &TPreviewWindow::UpdatePageInView);
}

TPreviewWindow::~TPreviewWindow() = default;

void ShowPrintPreview(const TRecommendationReport& report, QWidget* parent) {
    // Modal: exec returns only when the preview is closed.
    TPreviewWindow preview(report.Pages(), parent);
    preview.exec();
}

void TPreviewWindow::SetShowHook(std::function<void(TPreviewWindow&)> hook) {
    ShowHook() = std::move(hook);
}

void TPreviewWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Fits the checked zoom mode again now that the window has its shown size; the hook runs once,
    // on the first show.
    SetZoomMode(ZoomMode());
    if (!FHookCalled && ShowHook()) {
        FHookCalled = true;
        ShowHook()(*this);
    }
}

TZoomMode TPreviewWindow::ZoomMode() const {
    if (FPageWidthAction->isChecked())
        return TZoomMode::PageWidth;
    if (FActualAction->isChecked())
        return TZoomMode::Actual;
    return TZoomMode::WholePage;
}

// Example: viewport 1000 by 800, margin 16, page 794 by 1123 px at zoom 1. WholePage gives
// min(968/794, 768/1123) = min(1.22, 0.68) = 0.68. PageWidth also subtracts the vertical scroll
// bar's width, which WholePage does not.
void TPreviewWindow::SetZoomMode(TZoomMode mode) {
    QAction* action = mode == TZoomMode::PageWidth ? FPageWidthAction
                      : mode == TZoomMode::Actual  ? FActualAction
                                                   : FWholePageAction;
    action->setChecked(true);
    const QSizeF actual = FView->ActualPageSizePx();
    const QSize viewport = FScroll->maximumViewportSize();
    const double freeWidth =
        viewport.width() - 2.0 * PageMarginPx - FScroll->verticalScrollBar()->sizeHint().width();
    const double freeHeight = viewport.height() - 2.0 * PageMarginPx;
    double zoom = 1.0;
    switch (mode) {
    case TZoomMode::WholePage:
        zoom = std::min((viewport.width() - 2.0 * PageMarginPx) / actual.width(),
                        freeHeight / actual.height());
        break;
    case TZoomMode::PageWidth:
        zoom = freeWidth / actual.width();
        break;
    case TZoomMode::Actual:
        zoom = 1.0;
        break;
    }
    FView->SetZoom(zoom);
    // The text shows the zoom after TPageView's clamp, rounded to a whole percent: 0.684 reads "68
    // %".
    FActualAction->setText(QStringLiteral("%1 %").arg(qRound(FView->Zoom() * 100)));
    UpdatePageInView();
}

// Example: the view shows 0..800 px, page 0 covers 16..784 and page 1 starts at 800; page 0 shows
// 768 px and page 1 none, so page 0 wins. A later page must show more than 0.5 px extra to win a
// tie.
int TPreviewWindow::PageInView() const {
    // The page that fills most of the visible part of the desk; on a tie the upper one.
    const int top = FScroll->verticalScrollBar()->value();
    const int bottom = top + FScroll->viewport()->height();
    int best = 0;
    double bestShown = -1;
    for (int index = 0; index < static_cast<int>(FPages.size()); ++index) {
        const QRectF page = FView->PageRect(index);
        const double shown =
            std::min<double>(bottom, page.bottom()) - std::max<double>(top, page.top());
        if (shown > bestShown + 0.5) {
            best = index;
            bestShown = shown;
        }
    }
    return best;
}

void TPreviewWindow::GoToPage(int index) {
    // An index past either end is clamped to the first or last page.
    index = std::clamp(index, 0, static_cast<int>(FPages.size()) - 1);
    // Page 0 scrolls to the very top; any other page scrolls to one margin above its top edge, so
    // the grey gap above it stays in view.
    FScroll->verticalScrollBar()->setValue(
        index == 0 ? 0 : qRound(FView->PageRect(index).top()) - PageMarginPx);
    FScroll->horizontalScrollBar()->setValue(0);
    UpdatePageInView();
}

void TPreviewWindow::UpdatePageInView() {
    // The scroll bar signals connected in CreatePageArea can fire before the label, view and
    // outline all exist; until then there is nothing to update.
    if (!FPageLabel || !FView || !FOutline)
        return;
    const int index = PageInView();
    FPageLabel->setText(QStringLiteral("Seite %1 von %2").arg(index + 1).arg(FPages.size()));
    QTreeWidgetItem* report = FOutline->topLevelItem(0);
    QTreeWidgetItem* node = report ? report->child(index) : nullptr;
    if (node && FOutline->currentItem() != node) {
        // The outline's signals are blocked while its current item follows the view, so the change
        // is not taken as the user choosing a page.
        const QSignalBlocker quiet(FOutline);
        FOutline->setCurrentItem(node);
    }
}

// Screen pixels per millimetre of the page, not the zoom factor that TPageView::Zoom returns.
double TPreviewWindow::Zoom() const {
    return FView->DpiX() / MmPerInch;
}

bool TPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    // At Actual the zoom stays 100 % whatever the window's size; the other modes fit again on each
    // resize.
    if (watched == FScroll->viewport() && event->type() == QEvent::Resize &&
        ZoomMode() != TZoomMode::Actual)
        SetZoomMode(ZoomMode());
    return QDialog::eventFilter(watched, event);
}

int TPreviewWindow::Search(const QString& text) {
    // Matches of page 0 come first, then those of each later page in order; FMatchPages holds each
    // match's page index in parallel, as paintEvent and ShowCurrentMatch expect.
    FMatches = FindText(FPlaced, text);
    FMatchPages.assign(FMatches.size(), 0);
    for (std::size_t i = 0; i < FMorePlaced.size(); ++i)
        for (TTextMatch& match : FindText(FMorePlaced[i], text)) {
            FMatches.push_back(std::move(match));
            FMatchPages.push_back(int(i) + 1);
        }
    // A new search always starts at the first match, or -1 when nothing matched.
    FCurrentMatch = FMatches.empty() ? -1 : 0;
    ShowCurrentMatch();
    return MatchCount();
}

void TPreviewWindow::NextMatch() {
    if (FMatches.empty())
        return;
    // Wraps from the last match back to the first.
    FCurrentMatch = (FCurrentMatch + 1) % MatchCount();
    ShowCurrentMatch();
}

int TPreviewWindow::MatchCount() const {
    return static_cast<int>(FMatches.size());
}
int TPreviewWindow::CurrentMatch() const {
    return FCurrentMatch;
}

// Rectangles in mm on their own page, without telling which page each belongs to.
std::vector<QRectF> TPreviewWindow::MatchRects() const {
    std::vector<QRectF> rects;
    for (const TTextMatch& match : FMatches)
        rects.push_back(match.RectMm);
    return rects;
}

void TPreviewWindow::ShowCurrentMatch() {
    UpdateMatchLabel();
    if (FCurrentMatch >= 0) {
        // Maps the match's mm rectangle onto its page's position on the desk, at the current zoom.
        const QRectF rect = FView->Map(FMatchPages[std::size_t(FCurrentMatch)])
                                .Rect(FMatches[std::size_t(FCurrentMatch)].RectMm);
        // Centred top to bottom, so that the page holding it is the page in view.
        FScroll->ensureVisible(
            qRound(rect.center().x()), qRound(rect.center().y()), qRound(rect.width() / 2) + 40,
            std::max(qRound(rect.height() / 2) + 40, FScroll->viewport()->height() / 2 - 1));
    }
    // Repaints even with no match, so highlights of an earlier search are cleared.
    FView->update();
}

void TPreviewWindow::UpdateMatchLabel() {
    if (FSearchEdit->text().isEmpty())
        FMatchLabel->clear();
    else if (FMatches.empty())
        FMatchLabel->setText(QStringLiteral("Nicht gefunden"));
    else
        FMatchLabel->setText(
            QStringLiteral("Treffer %1 von %2").arg(FCurrentMatch + 1).arg(MatchCount()));
}

QPrinter& TPreviewWindow::Printer() {
    return *FPrinter;
}

void TPreviewWindow::PrintNow() {
    // PrintPages hands each job and its PDF to this function; each submission gets the window's
    // step timeout and runs in the background. Only a cancel is caught here; any other exception
    // from the submission is not.
    PrintPages(FPages, *FPrinter, [this](platform::TPrintJob job, const QByteArray& pdf) {
        job.StepTimeoutMs = FPrintStepTimeoutMs;
        try {
            platform::RunInBackground(
                this,
                QStringLiteral("Die Empfehlung wird an \u201e%1\u201c gesendet \u2026")
                    .arg(job.Printer),
                [&](const std::atomic<bool>& cancel) {
                    platform::SubmitPdfJob(job, pdf, &cancel);
                });
        } catch (const platform::EPrintCancelled&) {
            // The user's own choice: nothing to report.
        }
    });
}

// The spooler is asked once before the dialog opens, since Qt's dialog lists the printers on the
// GUI thread, and again in TPrintDialog::accept. The page range is limited to 1 to the page count,
// and selection and current-page printing are turned off.
void TPreviewWindow::PrintWithDialog() {
    platform::Guard([this] {
        FPrinter->setDocName(FPage.DocumentName);
        try {
            CheckSpoolerAnswers(this, FPrintStepTimeoutMs);
        } catch (const platform::EPrintCancelled&) {
            return; // the user's own choice: nothing to report
        }
        TPrintDialog dialog(FPrinter.get(), this, FPrintStepTimeoutMs);
        dialog.setWindowTitle(QStringLiteral("Drucken"));
        dialog.setMinMax(1, static_cast<int>(FPages.size()));
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        if (dialog.exec() != QDialog::Accepted)
            return;
        PrintNow();
    });
}

void TPreviewWindow::SaveAsPdfWithDialog() {
    platform::Guard([this] {
        // The suggested file is named after DocumentName and lies in the documents folder, or in
        // the home folder when there is none.
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("Als PDF speichern"),
                                         QDir(documents.isEmpty() ? QDir::homePath() : documents)
                                             .filePath(FPage.DocumentName + QStringLiteral(".pdf")),
                                         QStringLiteral("PDF-Dokumente (*.pdf)"));
        // An empty path means the user cancelled the file dialog.
        if (path.isEmpty())
            return;
        // A name typed without a suffix gets ".pdf"; any other suffix is kept as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        WritePagesPdf(FPages, path);
    });
}

} // namespace report
