#include "PageRenderer.h"

#include "Files.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QtMath>

namespace report {

namespace {

// The item's font at the given resolution, whatever the painter's device takes a point for.
QFont DeviceFont(const TFontSpec& spec, const QPainter& painter, double dpiY) {
    QFont font = ItemFont(spec);
    const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    font.setPointSizeF(spec.PointSize * dpiY / (deviceDpi > 0 ? deviceDpi : 96));
    return font;
}

void PaintText(const TPlacedItem& p, QPainter& painter, const TDeviceMap& map, double dpiY) {
    if (p.Lines.empty())
        return;
    painter.save();
    painter.setClipRect(map.Rect(p.ClipMm), Qt::IntersectClip);
    painter.setFont(DeviceFont(p.Item->Font, painter, dpiY));
    painter.setPen(p.Item->Color);
    for (const TTextLine& line : p.Lines)
        painter.drawText(map.Point(line.BaselineMm), line.Text);
    painter.restore();
}

void PaintPicture(const TPlacedItem& p, QPainter& painter, const TDeviceMap& map) {
    const QImage& picture = p.Item->Picture;
    if (picture.isNull() || p.PictureMm.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(map.Rect(p.PictureMm), picture);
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
            PaintText(p, painter, map, dpiY);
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

void WritePagePdf(const TPage& page, const QString& path) {
    auto file = platform::CreateFileForWriting(path);
    {
        QPdfWriter writer(file.get());
        writer.setPageLayout(PaperLayout(page));
        writer.setResolution(static_cast<int>(LayoutDpi));
        writer.setTitle(page.DocumentName);
        writer.setCreator(QStringLiteral("Vazazadizuzevevadurez"));
        QPainter painter(&writer);
        const double dpi = writer.resolution();
        const QRectF paperPx(0, 0, page.PaperMm.width() * dpi / MmPerInch,
                             page.PaperMm.height() * dpi / MmPerInch);
        RenderPage(page, painter, paperPx, dpi, dpi);
        painter.end();
    }
    platform::CommitFile(*file);
}

bool PrintPage(const TPage& page, QPrinter& printer) {
    printer.setDocName(page.DocumentName);
    printer.setFullPage(true);
    printer.setPageLayout(PaperLayout(page));
    // Where the printer does not make copies itself (e.g. printing to a PDF file), the
    // copies are pages of our own.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 1)
        return true; // the range holds no page of this one-page document
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF paperPx = printer.paperRect(QPrinter::DevicePixel);
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            printer.newPage();
        RenderPage(page, painter, QRectF(QPointF(0, 0), paperPx.size()), printer.logicalDpiX(),
                   printer.logicalDpiY());
    }
    return painter.end();
}

} // namespace report
