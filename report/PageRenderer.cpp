// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageRenderer.h"

#include "Files.h"
#include "Spooler.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextLayout>
#include <QtMath>

namespace report {

namespace {

void PaintText(const TPlacedItem& p, QPainter& painter, const TDeviceMap& map) {
    if (p.Lines.empty())
        return;
    // Fonts come in whole pixel sizes, so at low resolutions a point size lands between two
    // of them. Draw at the nearest whole size and stretch by the small remainder: the lines
    // then keep the widths they were laid out with, on screen as on paper.
    const double wantedX = p.Font.PointSize * map.DpiX / PointsPerInch;
    const double wanted = p.Font.PointSize * map.DpiY / PointsPerInch;
    const int pixels = std::max(1, qRound(wanted));
    QFont font = ItemFont(p.Font);
    font.setPixelSize(pixels);
    const double scaleX = wantedX / pixels;
    const double scaleY = wanted / pixels;
    const bool exact = qFuzzyCompare(scaleX, 1.0) && qFuzzyCompare(scaleY, 1.0);

    painter.save();
    painter.setClipRect(map.Rect(p.ClipMm), Qt::IntersectClip);
    painter.setPen(p.Item->Color);
    QTextOption option;
    option.setUseDesignMetrics(true); // advances as measured by the layout, on every device
    option.setWrapMode(QTextOption::NoWrap);
    for (const TTextLine& line : p.Lines) {
        if (line.Text.isEmpty())
            continue;
        QTextLayout layout(line.Text, font, painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        textLine.setLineWidth(1e9);
        layout.endLayout();
        const QPointF baseline = map.Point(line.BaselineMm);
        if (exact) {
            layout.draw(&painter, QPointF(baseline.x(), baseline.y() - textLine.ascent()));
        } else {
            painter.save();
            painter.translate(baseline);
            painter.scale(scaleX, scaleY);
            layout.draw(&painter, QPointF(0, -textLine.ascent()));
            painter.restore();
        }
    }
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
    for (const TPlacedItem& p : placed) {
        switch (p.Item->Kind) {
        case TItemKind::Label:
        case TItemKind::Memo:
        case TItemKind::Date:
            PaintText(p, painter, map);
            break;
        case TItemKind::Picture:
            PaintPicture(p, painter, map);
            break;
        case TItemKind::Line:
            PaintLine(p, painter, map, dpiY);
            break;
        }
    }
    painter.restore();
}

void RenderPage(const TPage& page, QPainter& painter, const QRectF& pageRectPx, double dpiX,
                double dpiY) {
    RenderPlacedItems(LayoutPage(page), page, painter, pageRectPx, dpiX, dpiY);
}

namespace {

QPageLayout PaperLayout(const TPage& page) {
    const QPageSize size(page.PaperMm, QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyOrientationMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

} // namespace

QByteArray PagePdf(const TPage& page, int copies) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(PaperLayout(page));
        writer.setResolution(static_cast<int>(LayoutDpi));
        writer.setTitle(page.DocumentName);
        writer.setCreator(QStringLiteral("Vazazadizuzevevadurez"));
        QPainter painter(&writer);
        const double dpi = writer.resolution();
        const QRectF paperPx(0, 0, page.PaperMm.width() * dpi / MmPerInch,
                             page.PaperMm.height() * dpi / MmPerInch);
        // One layout for every copy.
        const std::vector<TPlacedItem> placed = LayoutPage(page);
        for (int copy = 0; copy < copies; ++copy) {
            if (copy > 0)
                writer.newPage();
            RenderPlacedItems(placed, page, painter, paperPx, dpi, dpi);
        }
        painter.end();
    }
    return buffer.buffer();
}

void WritePagePdf(const TPage& page, const QString& path, const platform::TWriteOptions& options) {
    platform::WriteWholeFile(path, PagePdf(page), options);
}

void PrintPage(const TPage& page, QPrinter& printer) {
    printer.setDocName(page.DocumentName);
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 1)
        return; // the range holds no page of this one-page document
    const int copies = std::max(1, printer.copyCount());
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Printing into a file: the copies are pages of our own, and the file is written
        // like every other file of ours.
        platform::WriteWholeFile(printer.outputFileName(), PagePdf(page, copies));
        return;
    }
    // The spooler gets the page as PDF, so that we learn whether it took the job.
    platform::SubmitPdfJob(
        {printer.printerName(), page.DocumentName, copies, printer.colorMode() == QPrinter::Color},
        PagePdf(page));
}

} // namespace report
