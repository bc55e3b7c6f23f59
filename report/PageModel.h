// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-page banded report in millimetres: bands, the items on them, and the geometry that
// turns them into device pixels. Nothing here draws; the renderer (PageRenderer.h) does.
// The items pages are built of are made in PageItems.h, text is measured and fitted in
// PageText.h, and PageLayout.h places everything on the paper.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;

namespace report {

inline constexpr double MmPerInch = 25.4;
inline constexpr double PointsPerInch = 72.0;
// Pictures shown at their natural size count 96 pixels to the inch.
inline constexpr double NaturalPictureDpi = 96.0;
// Text is laid out (line breaks, label widths) once at this resolution, so every device
// shows the same lines whatever its own font hinting does.
inline constexpr double LayoutDpi = 1200.0;

// Millimetres on the paper to pixels of one device.
struct TDeviceMap {
    QPointF Origin; // the paper's top-left corner in device pixels
    double DpiX = LayoutDpi;
    double DpiY = LayoutDpi;

    double X(double mm) const { return Origin.x() + mm * DpiX / MmPerInch; }
    double Y(double mm) const { return Origin.y() + mm * DpiY / MmPerInch; }
    double Width(double mm) const { return mm * DpiX / MmPerInch; }
    double Height(double mm) const { return mm * DpiY / MmPerInch; }
    QPointF Point(const QPointF& mm) const { return {X(mm.x()), Y(mm.y())}; }
    QRectF Rect(const QRectF& mm) const {
        return {X(mm.left()), Y(mm.top()), Width(mm.width()), Height(mm.height())};
    }
};

// The largest rectangle with the picture's aspect ratio that fits the box, centred in it.
// An empty picture size gives an empty rectangle at the box's centre.
QRectF FitPictureRect(const QRectF& box, const QSizeF& pictureSize);
// A picture's size in millimetres at NaturalPictureDpi.
QSizeF NaturalPictureSizeMm(const QSize& pixels);

enum class TItemKind { Label, Memo, Picture, Line, Date, Fill };
enum class TPictureMode { Stretch, Natural };
// Where the lines of a fixed-box text item sit across its box.
enum class TAlign { Left, Center, Right };

struct TFontSpec {
    QString Family = QStringLiteral("Arial");
    double PointSize = 10;
    bool Bold = false;
};

// One item of a band, placed as in the layout: left from the left page margin, top from the
// top of its band, sizes in millimetres.
struct TReportItem {
    QString Name;
    TItemKind Kind = TItemKind::Label;
    QRectF Box;
    TFontSpec Font;
    QColor Color = Qt::black;
    QString Text;          // caption, memo lines (separated by '\n'), or the date text
    bool AutoSize = true;  // labels and the date grow to the right to fit one line of text
    bool WordWrap = false; // memos and fixed-box labels wrap at word boundaries
    // A growing label too wide for the printable area shrinks down to this size, then is cut
    // short with an ellipsis at the area's right edge; 0 lets it run on to the paper's edge.
    double MinPointSize = 0;
    QImage Picture;
    // Instead of Picture, a drawing painted as vectors into (0, 0) ... DrawingSize, scaled
    // to the picture's place: sharp at any zoom on paper and in a PDF.
    std::function<void(QPainter&, const QSize&)> Drawing;
    QSize DrawingSize;
    TPictureMode PictureMode = TPictureMode::Stretch;
    double LineWidthPt = 0.75;
    TAlign Align = TAlign::Left; // fixed boxes only; auto-sized labels start at their left
};

struct TBand {
    QString Name;
    double Top = 0; // from the paper's top edge, mm
    double Height = 0;
    std::vector<TReportItem> Items; // in drawing order
};

struct TPage {
    QSizeF PaperMm{210.0, 297.0};
    QMarginsF MarginsMm{6.35, 6.35, 6.35, 6.35};
    QString DocumentName = QStringLiteral("Report");
    std::vector<TBand> Bands;

    const TReportItem* FindItem(const QString& name) const;
    TReportItem* FindItem(const QString& name);
    // The band holding the named item, or nullptr.
    const TBand* BandOf(const QString& name) const;
};

// The colours of our pages' text: black, and grey for the maker's lines and for rules.
inline constexpr QColor PageBlack(0x00, 0x00, 0x00);
inline constexpr QColor PageGrey(0x80, 0x80, 0x80);

// The size of an item's picture or drawing in pixels.
QSize PictureSize(const TReportItem& item);

} // namespace report
