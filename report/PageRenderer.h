// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One renderer for every device: screen, image and PDF all paint the page through RenderPage,
// with positions converted from millimetres and fonts sized in points. Printing, which needs
// the printer and its dialogs, builds on this in Printing.h.

#include "platform/Files.h"
#include "report/PageLayout.h"

#include <memory>

class QPainter;

namespace report {

// Paints the page into the painter's device. pageRectPx is the whole paper in device pixels;
// dpiX/dpiY are the device pixels per inch the page is shown at (for a zoomed preview, the
// zoom times the screen's resolution).
void RenderPage(const TPage& page, QPainter& painter, const QRectF& pageRectPx, double dpiX,
                double dpiY);
// The same with an existing layout of the page (see LayoutPage).
void RenderPlacedItems(const std::vector<TPlacedItem>& placed, const TPage& page, QPainter& painter,
                       const QRectF& pageRectPx, double dpiX, double dpiY);

// A PDF document made page by page in memory: each page is laid out and drawn when it is
// added, so only the page at hand is ever held as drawing. Every page has the paper size
// given at the start (landscape where it is wider than high).
class TPdfDocument {
public:
    TPdfDocument(const QSizeF& paperMm, const QString& title);
    // The same, written into out as the pages are added instead of kept; out must be open
    // for writing and outlive the document.
    TPdfDocument(const QSizeF& paperMm, const QString& title, QIODevice* out);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    void AddPage(const TPage& page);
    // The same with an existing layout of the page.
    void AddPage(const std::vector<TPlacedItem>& placed, const TPage& page);
    int PageCount() const;
    // Ends the document and returns its bytes (nothing when it was written into a device of
    // the caller's); no page may be added after.
    QByteArray Finish();

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// The page as a PDF of its paper size, once for each copy.
QByteArray PagePdf(const TPage& page, int copies = 1);
// Writes PagePdf through the checked write path: the file is replaced only when the whole
// document is written. Throws platform::EFCreateError.
void WritePagePdf(const TPage& page, const QString& path,
                  const platform::TWriteOptions& options = {});

// Several pages of one paper size as one PDF, the whole set once for each copy.
QByteArray PagesPdf(const std::vector<TPage>& pages, int copies = 1);
// Writes PagesPdf through the checked write path. Throws platform::EFCreateError.
void WritePagesPdf(const std::vector<TPage>& pages, const QString& path,
                   const platform::TWriteOptions& options = {});

} // namespace report
