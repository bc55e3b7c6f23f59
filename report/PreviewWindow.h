// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The print preview: the page beside an outline, zoom, text search, printing and PDF export.

#include "report/PageLayout.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QToolBar;
class QTreeWidget;

namespace report {

class TPageView;
class TRecommendationReport;

enum class TZoomMode { WholePage, PageWidth, Actual };

class TPreviewWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the given page; the window opens maximised with the whole page in view.
    explicit TPreviewWindow(TPage page, QWidget* parent = nullptr);
    // Shows the pages one below the other; printing and saving take them all.
    explicit TPreviewWindow(std::vector<TPage> pages, QWidget* parent = nullptr);
    ~TPreviewWindow() override;

    // Called with every preview as it is shown (tests answer the modal window from here).
    static void SetShowHook(std::function<void(TPreviewWindow&)> hook);

    const TPage& Page() const { return FPage; }
    const std::vector<TPage>& Pages() const { return FPages; }
    TZoomMode ZoomMode() const;
    void SetZoomMode(TZoomMode mode);
    // Device pixels per millimetre of the page as shown now.
    double Zoom() const;

    // The page (0-based) that fills most of the view; the status bar and outline name it.
    int PageInView() const;
    // Scrolls the page's top into view.
    void GoToPage(int index);

    // Searches the page; the first match becomes current. Returns the number of matches.
    int Search(const QString& text);
    // Moves to the next match (after the last, back to the first).
    void NextMatch();
    int MatchCount() const;
    int CurrentMatch() const; // -1 without matches
    // Rectangles of the matches in page millimetres (each on its match's page).
    std::vector<QRectF> MatchRects() const;

    // The printer the print button sets up and prints on (kept between prints).
    QPrinter& Printer();
    // Prints the page on the printer as it is set up now, without asking. The job is sent
    // off the GUI thread: the windows keep answering, and after a moment a window says that
    // it is being sent and lets the user cancel (then nothing is printed and nothing thrown).
    // Throws platform::EAppError when the job does not reach the printer whole, or the
    // spooler stays silent for a step's time-out.
    void PrintNow();
    // How long the spooler may stay silent in one step of sending a job, and before the
    // print dialog opens or takes the choice.
    void SetPrintStepTimeout(int milliseconds) { FPrintStepTimeoutMs = milliseconds; }

public slots:
    void PrintWithDialog();
    void SaveAsPdfWithDialog();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's parts, made once in the constructor.
    QToolBar* CreateToolbar(); // print and save, zoom, search, close
    void AddOutputActions(QToolBar* toolbar);
    void AddZoomActions(QToolBar* toolbar);
    void AddSearch(QToolBar* toolbar);
    void CreateOutline();
    void CreatePageArea();
    void UpdateMatchLabel();
    void UpdatePageInView();
    void ShowCurrentMatch();

    TPage FPage;
    std::vector<TPlacedItem> FPlaced;
    // Every page shown, the first being FPage; the pages after it, laid out.
    std::vector<TPage> FPages;
    std::vector<std::vector<TPlacedItem>> FMorePlaced;
    std::vector<TTextMatch> FMatches;
    std::vector<int> FMatchPages; // the page (0-based) of each match
    int FCurrentMatch = -1;
    bool FHookCalled = false;

    TPageView* FView = nullptr;
    QScrollArea* FScroll = nullptr;
    QTreeWidget* FOutline = nullptr;
    QLineEdit* FSearchEdit = nullptr;
    QLabel* FMatchLabel = nullptr;
    QLabel* FPageLabel = nullptr;
    QAction* FWholePageAction = nullptr;
    QAction* FPageWidthAction = nullptr;
    QAction* FActualAction = nullptr;
    std::unique_ptr<QPrinter> FPrinter;
    int FPrintStepTimeoutMs = 15000;
};

// Opens the modal, maximised print preview of the report's pages (the recommendation, then
// its session's page if any) and returns when it is closed.
void ShowPrintPreview(const TRecommendationReport& report, QWidget* parent = nullptr);

} // namespace report
