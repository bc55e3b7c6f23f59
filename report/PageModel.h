// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-page banded report in millimetres: bands, the items on them, and the geometry that
// turns them into device pixels. Nothing here draws; the renderer (PageRenderer.h) does.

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

// A font of the pages' one typeface.
TFontSpec PageFont(double pointSize, bool bold = false);

// The items every page is made of; what a builder does not name keeps its default.
// A label that grows to the right to fit its one line of text.
TReportItem LabelItem(const QString& name, const QRectF& box, const TFontSpec& font,
                      const QColor& color, const QString& text);
// A text in a fixed box, its lines aligned across it.
TReportItem BoxTextItem(const QString& name, const QRectF& box, const TFontSpec& font,
                        const QColor& color, const QString& text, TAlign align = TAlign::Left);
// Text wrapped at word boundaries in a fixed box.
TReportItem MemoItem(const QString& name, const QRectF& box, const TFontSpec& font,
                     const QColor& color, const QString& text);
TReportItem PictureItem(const QString& name, const QRectF& box, TPictureMode mode,
                        const QImage& picture);
// A rule along the top edge of the box.
TReportItem RuleItem(const QString& name, const QRectF& box, const QColor& color,
                     double widthPt = 0.75);
TReportItem FillItem(const QString& name, const QRectF& box, const QColor& color);

// The size of an item's picture or drawing in pixels.
QSize PictureSize(const TReportItem& item);

// The font an item uses, with Liberation Sans standing in where Arial is missing.
QFont ItemFont(const TFontSpec& fontSpec);

// One line of text as it lands on the paper.
struct TTextLine {
    QString ItemName;
    QString Text;
    QPointF BaselineMm; // page coordinates of the line's start on its baseline
    QRectF RectMm;      // the line's cell: left, top, advance width, line height
};

// An item laid out on the paper (page coordinates, mm).
struct TPlacedItem {
    const TReportItem* Item = nullptr;
    TFontSpec Font;               // the font its text is drawn in (an item's own, or shrunk)
    QRectF BoxMm;                 // the item's box after auto-sizing
    QRectF ClipMm;                // where its ink may go
    QRectF PictureMm;             // for pictures: where the picture is drawn
    std::vector<TTextLine> Lines; // for text items
};

// Where an item's box sits on the paper, before auto-sizing.
QRectF ItemPageRect(const TPage& page, const TBand& band, const TReportItem& item);
// Lays out the whole page: every item in drawing order, text broken into lines.
std::vector<TPlacedItem> LayoutPage(const TPage& page);

// Width in mm of one line of text in the font (advance width, at LayoutDpi).
double TextWidthMm(const QString& text, const TFontSpec& font);
// Line spacing of the font in mm (ascent + descent + leading, no extra spacing).
double LineHeightMm(const TFontSpec& font);
// Ascent of the font in mm.
double AscentMm(const TFontSpec& font);
// Fits one line of text into widthMm: the font shrinks in half points down to minPointSize,
// then the text is cut at a character boundary and ends in an ellipsis ("…").
void FitOneLine(QString& text, TFontSpec& font, double widthMm, double minPointSize);
// Breaks text into lines no wider than widthMm, only at spaces and at soft hyphens (U+00AD,
// shown as "-" where the line breaks and left out elsewhere); a word longer than the width
// without such a break stands on a line of its own. Source line breaks ('\n') are kept, empty
// lines included.
QStringList WrapText(const QString& text, const TFontSpec& font, double widthMm);

// FitOneLine for a text that keeps its item's font: the text, size and width it ends with.
struct TFittedText {
    QString Text;
    double PointSize = 0;
    double WidthMm = 0; // of Text at PointSize
};
TFittedText FitText(const QString& text, const TFontSpec& font, double widthMm,
                    double minPointSize);

// Matches of a text search (case-insensitive) on the laid-out page, in reading order.
struct TTextMatch {
    QString ItemName;
    QRectF RectMm;
};
std::vector<TTextMatch> FindText(const std::vector<TPlacedItem>& placed, const QString& needle);

} // namespace report
