// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageRenderer.h"

#include "platform/Files.h"
#include "report/ShapedText.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QtMath>

namespace report {

namespace {

// Text drawn at a whole pixel size stretched by the same small factor, item after item: the
// painter keeps that stretch for the whole run instead of setting it up for every line. On
// paper each setting up is a graphics state with its matrix, pen and dash written out, and a
// table has hundreds of cells of one size.
class TTextRun {
public:
    explicit TTextRun(QPainter& painter) : FPainter(painter) {}
    ~TTextRun() { End(); }
    TTextRun(const TTextRun&) = delete;
    TTextRun& operator=(const TTextRun&) = delete;

    // The painter stretched by scaleX, scaleY from the device's own coordinates.
    void Begin(double scaleX, double scaleY) {
        if (FOpen && FScaleX == scaleX && FScaleY == scaleY)
            return;
        End();
        FPainter.save();
        FPainter.scale(scaleX, scaleY);
        FOpen = true;
        FScaleX = scaleX;
        FScaleY = scaleY;
    }
    // Back to the device's own coordinates.
    void End() {
        if (FOpen)
            FPainter.restore();
        FOpen = false;
        FScaleX = FScaleY = 1;
    }
    // A point or a rectangle of the device in the painter's present coordinates.
    QPointF Map(const QPointF& p) const { return {p.x() / FScaleX, p.y() / FScaleY}; }
    QRectF Map(const QRectF& r) const {
        return {r.x() / FScaleX, r.y() / FScaleY, r.width() / FScaleX, r.height() / FScaleY};
    }

private:
    QPainter& FPainter;
    bool FOpen = false;
    double FScaleX = 1, FScaleY = 1;
};

void PaintText(const TPlacedItem& p, QPainter& painter, const TDeviceMap& map, TTextRun& run) {
    if (p.Lines.empty())
        return;
    // Fonts come in whole pixel sizes, so a point size lands between two of them. Draw at
    // the nearest whole size and stretch by the small remainder: the lines then keep their
    // point size and the widths they were laid out with, on screen as on paper.
    const double wantedX = p.Font.PointSize * map.DpiX / PointsPerInch;
    const double wanted = p.Font.PointSize * map.DpiY / PointsPerInch;
    const int pixels = std::max(1, qRound(wanted));
    const double scaleX = wantedX / pixels;
    const double scaleY = wanted / pixels;
    const bool exact = qFuzzyCompare(scaleX, 1.0) && qFuzzyCompare(scaleY, 1.0);
    // At the layout resolution (a PDF) that whole size is the one the lines were measured
    // in (the toolkit rounds a point size to it the same way), so each is drawn from the
    // very line that was measured.
    const bool asLaidOut = map.DpiX == LayoutDpi && map.DpiY == LayoutDpi &&
                           LayoutPixelSize(p.Font.PointSize) == pixels;
    if (exact)
        run.End();
    else
        run.Begin(scaleX, scaleY);

    // Text that lies wholly inside its box needs no clip; on paper every clip is a graphics
    // state of its own, and a table has thousands of cells.
    bool inside = true;
    for (const TTextLine& line : p.Lines)
        inside = inside && p.ClipMm.contains(line.RectMm);
    if (!inside) {
        painter.save();
        painter.setClipRect(run.Map(map.Rect(p.ClipMm)), Qt::IntersectClip);
    }
    painter.setPen(p.Item->Color);
    for (const TTextLine& line : p.Lines) {
        if (line.Text.isEmpty())
            continue;
        const std::shared_ptr<const QTextLayout> layout =
            asLaidOut ? LayoutLine(line.Text, p.Font)
                      : ShapedLine(line.Text, p.Font, pixels, *painter.device());
        const double ascent = layout->lineAt(0).ascent();
        const QPointF baseline = run.Map(map.Point(line.BaselineMm));
        layout->draw(&painter, QPointF(baseline.x(), baseline.y() - ascent));
    }
    if (!inside)
        painter.restore();
}

void PaintPicture(const TPlacedItem& p, QPainter& painter, const TDeviceMap& map) {
    const TReportItem& item = *p.Item;
    const QSize size = PictureSize(item);
    if (size.isEmpty() || p.PictureMm.isEmpty())
        return;
    const QRectF target = map.Rect(p.PictureMm);
    painter.save();
    if (item.Drawing) {
        // The drawing's own pixels scaled onto its place; its fonts go in pixels too, so
        // they scale with it.
        painter.setClipRect(target, Qt::IntersectClip);
        painter.translate(target.topLeft());
        painter.scale(target.width() / size.width(), target.height() / size.height());
        item.Drawing(painter, size);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // A PDF keeps the picture as it is (deflated) instead of as a JPEG, which rings
        // around the chart's texts and edges.
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        painter.drawImage(target, item.Picture);
    }
    painter.restore();
}

void PaintLine(const TPlacedItem& p, QPainter& painter, const TDeviceMap& map, double dpiY) {
    // A rule along the top edge of the box, never thinner than one device pixel.
    const double thickness = std::max(1.0, p.Item->LineWidthPt / PointsPerInch * dpiY);
    QRectF rule = map.Rect(p.BoxMm);
    rule.setHeight(thickness);
    painter.fillRect(rule, p.Item->Color);
}

} // namespace

void RenderPlacedItems(const std::vector<TPlacedItem>& placed, const TPage& page, QPainter& painter,
                       const QRectF& pageRectPx, double dpiX, double dpiY) {
    TDeviceMap map{pageRectPx.topLeft(), dpiX, dpiY};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setClipRect(map.Rect(QRectF(QPointF(0, 0), page.PaperMm)), Qt::IntersectClip);
    TTextRun run(painter);
    for (const TPlacedItem& p : placed) {
        const bool text = p.Item->Kind == TItemKind::Label || p.Item->Kind == TItemKind::Memo ||
                          p.Item->Kind == TItemKind::Date;
        if (!text)
            run.End();
        switch (p.Item->Kind) {
        case TItemKind::Label:
        case TItemKind::Memo:
        case TItemKind::Date:
            PaintText(p, painter, map, run);
            break;
        case TItemKind::Picture:
            PaintPicture(p, painter, map);
            break;
        case TItemKind::Line:
            PaintLine(p, painter, map, dpiY);
            break;
        case TItemKind::Fill:
            painter.fillRect(map.Rect(p.BoxMm), p.Item->Color);
            break;
        }
    }
    run.End();
    painter.restore();
}

void RenderPage(const TPage& page, QPainter& painter, const QRectF& pageRectPx, double dpiX,
                double dpiY) {
    RenderPlacedItems(LayoutPage(page), page, painter, pageRectPx, dpiX, dpiY);
}

namespace {

QPageLayout PaperLayout(const QSizeF& paperMm) {
    // Paper wider than high is a standard size turned on its side: say so, or the PDF
    // reader is given the portrait sheet.
    const bool landscape = paperMm.width() > paperMm.height();
    const QSizeF upright = landscape ? paperMm.transposed() : paperMm;
    const QPageSize size(upright, QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

struct TPdfDocument::TState {
    QBuffer Buffer;
    std::unique_ptr<QPdfWriter> Writer;
    std::unique_ptr<QPainter> Painter;
    QRectF PaperPx;
    double Dpi = LayoutDpi;
    int Pages = 0;
};

TPdfDocument::TPdfDocument(const QSizeF& paperMm, const QString& title)
    : TPdfDocument(paperMm, title, nullptr) {}

TPdfDocument::TPdfDocument(const QSizeF& paperMm, const QString& title, QIODevice* out)
    : F(std::make_unique<TState>()) {
    if (!out) {
        F->Buffer.open(QIODevice::WriteOnly);
        out = &F->Buffer;
    }
    F->Writer = std::make_unique<QPdfWriter>(out);
    F->Writer->setPageLayout(PaperLayout(paperMm));
    F->Writer->setResolution(static_cast<int>(LayoutDpi));
    F->Writer->setTitle(title);
    F->Writer->setCreator(QStringLiteral("Vazazadizuzevevadurez"));
    F->Dpi = F->Writer->resolution();
    F->PaperPx =
        QRectF(0, 0, paperMm.width() * F->Dpi / MmPerInch, paperMm.height() * F->Dpi / MmPerInch);
}

TPdfDocument::~TPdfDocument() {
    if (F && F->Painter)
        F->Painter->end();
}

void TPdfDocument::AddPage(const TPage& page) {
    AddPage(LayoutPage(page), page);
}

void TPdfDocument::AddPage(const std::vector<TPlacedItem>& placed, const TPage& page) {
    // The painter starts with the first page; every later one begins a new sheet.
    if (!F->Painter)
        F->Painter = std::make_unique<QPainter>(F->Writer.get());
    else
        F->Writer->newPage();
    RenderPlacedItems(placed, page, *F->Painter, F->PaperPx, F->Dpi, F->Dpi);
    ++F->Pages;
}

int TPdfDocument::PageCount() const {
    return F->Pages;
}

QByteArray TPdfDocument::Finish() {
    if (!F->Painter)
        F->Painter = std::make_unique<QPainter>(F->Writer.get()); // an empty sheet
    F->Painter->end();
    F->Painter.reset();
    F->Writer.reset();
    return F->Buffer.buffer();
}

QByteArray PagePdf(const TPage& page, int copies) {
    TPdfDocument document(page.PaperMm, page.DocumentName);
    // One layout for every copy.
    const std::vector<TPlacedItem> placed = LayoutPage(page);
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        document.AddPage(placed, page);
    return document.Finish();
}

void WritePagePdf(const TPage& page, const QString& path, const platform::TWriteOptions& options) {
    platform::WriteWholeFile(path, PagePdf(page), options);
}

QByteArray PagesPdf(const std::vector<TPage>& pages, int copies) {
    if (pages.size() <= 1)
        return PagePdf(pages.empty() ? TPage() : pages.front(), copies);
    TPdfDocument document(pages.front().PaperMm, pages.front().DocumentName);
    std::vector<std::vector<TPlacedItem>> placed;
    for (const TPage& page : pages)
        placed.push_back(LayoutPage(page));
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (std::size_t i = 0; i < pages.size(); ++i)
            document.AddPage(placed[i], pages[i]);
    return document.Finish();
}

void WritePagesPdf(const std::vector<TPage>& pages, const QString& path,
                   const platform::TWriteOptions& options) {
    platform::WriteWholeFile(path, PagesPdf(pages), options);
}

} // namespace report
