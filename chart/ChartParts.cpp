// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartParts.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace chart::parts {

namespace {

// Turns a transparency percentage into alpha by clamping 100 minus it to 0 ... 100: 30 gives alpha
// 0.7, 150 gives 0 (invisible), and -20 gives 1 (opaque).
QColor WithTransparency(QColor colour, int transparencyPercent) {
    colour.setAlphaF(float(std::clamp(100 - transparencyPercent, 0, 100) / 100.0));
    return colour;
}

QFont MakeFont(const TChartSettings& settings, int pixels, bool bold = false) {
    QFont font(settings.FontFamily);
    // A size of zero or less is raised to one pixel, so that a setting of 0 still yields a usable
    // font.
    font.setPixelSize(std::max(pixels, 1));
    font.setBold(bold);
    return font;
}

// Goes through the kept text layouts when they are given and falls back to the painter's own
// drawText when they are null or Draw returns false. Clipping is always turned off. A visible
// shadow is drawn first, offset by one pixel right and down, so the text in its own colour covers
// it; the transparent default draws no shadow.
void DrawText(QPainter& painter, TChartTextLayouts* texts, const QFont& font, const QColor& colour,
              const QRectF& rect, int flags, const QString& text,
              const QColor& shadow = Qt::transparent) {
    painter.setFont(font);
    const auto draw = [&](const QRectF& at) {
        if (!texts || !texts->Draw(painter, at, flags | Qt::TextDontClip, text))
            painter.drawText(at, flags | Qt::TextDontClip, text);
    };
    if (shadow.alpha() > 0) {
        painter.setPen(shadow);
        draw(rect.translated(1, 1));
    }
    painter.setPen(colour);
    draw(rect);
}

// The corners are projected in the order given, so the polygon's edges follow that order.
QPolygonF Quad(const TProjection& view, const std::array<TVec3, 4>& corners) {
    QPolygonF polygon;
    for (const TVec3& c : corners)
        polygon << view.Project(c);
    return polygon;
}

void FillQuad(QPainter& painter, const QPolygonF& quad, const QBrush& brush, const QPen& pen) {
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPolygon(quad);
}

double Dot(const TVec3& a, const TVec3& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
TVec3 Minus(const TVec3& a, const TVec3& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

// The front of a bar: white in the middle, the bar's colour towards the edges. The gradient
// is a unit circle drawn through the painter's transform, not the brush's: every device
// (SVG and PDF readers, the metafile) then shows the same ellipse.
void PaintFrontFace(QPainter& painter, const QPointF& centre, const QPolygonF& quad,
                    const QColor& colour) {
    // The face is mapped into unit coordinates around the centre, and the painter scales back by
    // the half sizes, so a radius-1 gradient spans the face's bounding box. For a 40 by 10 box
    // centred at (100, 50), rx is 20 and ry is 5, and the corner (120, 55) maps to (1, 1). Half
    // sizes of at least 0.5 keep a flat face from dividing by zero.
    const QRectF box = quad.boundingRect();
    const double rx = std::max(box.width() / 2, 0.5), ry = std::max(box.height() / 2, 0.5);
    const QTransform toUnit =
        QTransform::fromScale(1 / rx, 1 / ry).translate(-centre.x(), -centre.y());
    QRadialGradient glow(QPointF(0, 0), 1);
    glow.setColorAt(0, Qt::white);
    glow.setColorAt(1, colour);
    painter.save();
    painter.translate(centre);
    painter.scale(rx, ry);
    FillQuad(painter, toUnit.map(quad), glow, Qt::NoPen);
    painter.restore();
}

struct TBarBox {
    double X0, X1, Y0, Y1, Z0, Z1;
    QColor Colour;
    int Index;
};

// The bar covers the stretch from its smaller to its larger value on the horizontal axis. X and Y
// are clamped to four box sizes beyond each side, and a bar narrower than 2 pixels is widened
// about its middle: start and end both at x 300 give 299 ... 301. Its height is the bar's Y plus
// or minus BarHalfHeight, and its depth comes from the layout.
TBarBox BarBox(const TChartLayout& layout, const TChartSettings& s, const TGanttBar& bar,
               int index) {
    const double w = layout.View.Width;
    // A bar whose end lies before its start still covers the stretch between the two.
    double x0 = layout.ValueToX(std::min(bar.Start, bar.End));
    double x1 = layout.ValueToX(std::max(bar.Start, bar.End));
    // Far outside the page the numbers only strain the painter.
    x0 = std::clamp(x0, -4 * w, 5 * w);
    x1 = std::clamp(x1, -4 * w, 5 * w);
    constexpr double MinWidth = 2; // a bar without length stays visible as a thin slab
    if (x1 - x0 < MinWidth) {
        const double mid = (x0 + x1) / 2;
        x0 = mid - MinWidth / 2;
        x1 = mid + MinWidth / 2;
    }
    const double h = layout.View.Height;
    const double y = std::clamp(layout.ValueToY(bar.Y), -4 * h, 5 * h);
    return {x0,
            x1,
            y - s.BarHalfHeight,
            y + s.BarHalfHeight,
            layout.BarFrontZ,
            layout.BarBackZ,
            bar.Colour,
            index};
}

// A face is drawn only when the viewer lies on its outer side, that is, when its normal has a
// positive dot product with the vector from one of its corners to the eye. Side, top, bottom and
// back faces get the bar's colour darkened by their factor. The face at Z0, which looks towards
// the viewer because Z runs away from them, gets the gradient.
void PaintBar(QPainter& painter, const TChartLayout& layout, const TBarBox& b) {
    const TProjection& v = layout.View;
    const TVec3 eye = v.Eye();
    struct TFace {
        std::array<TVec3, 4> Corners;
        TVec3 Normal;
        int Darker; // QColor::darker factor; 0 for the front face
    };
    const std::array<TFace, 6> faces{{
        {{{{b.X0, b.Y0, b.Z1}, {b.X1, b.Y0, b.Z1}, {b.X1, b.Y1, b.Z1}, {b.X0, b.Y1, b.Z1}}},
         {0, 0, 1},
         190},
        {{{{b.X0, b.Y0, b.Z0}, {b.X1, b.Y0, b.Z0}, {b.X1, b.Y0, b.Z1}, {b.X0, b.Y0, b.Z1}}},
         {0, -1, 0},
         180},
        {{{{b.X0, b.Y0, b.Z0}, {b.X0, b.Y1, b.Z0}, {b.X0, b.Y1, b.Z1}, {b.X0, b.Y0, b.Z1}}},
         {-1, 0, 0},
         150},
        {{{{b.X1, b.Y0, b.Z0}, {b.X1, b.Y1, b.Z0}, {b.X1, b.Y1, b.Z1}, {b.X1, b.Y0, b.Z1}}},
         {1, 0, 0},
         150},
        {{{{b.X0, b.Y1, b.Z0}, {b.X1, b.Y1, b.Z0}, {b.X1, b.Y1, b.Z1}, {b.X0, b.Y1, b.Z1}}},
         {0, 1, 0},
         125},
        {{{{b.X0, b.Y0, b.Z0}, {b.X1, b.Y0, b.Z0}, {b.X1, b.Y1, b.Z0}, {b.X0, b.Y1, b.Z0}}},
         {0, 0, -1},
         0},
    }};
    for (const TFace& face : faces) {
        if (Dot(face.Normal, Minus(eye, face.Corners[0])) <= 0)
            continue; // turned away from the viewer
        const QPolygonF quad = Quad(v, face.Corners);
        if (face.Darker > 0) {
            // A hairline in the face's own colour closes the seams between the faces.
            const QColor shade = b.Colour.darker(face.Darker);
            FillQuad(painter, quad, shade, QPen(shade, 0.5));
            continue;
        }
        // The glow is centred on the projected middle of the front face.
        PaintFrontFace(painter, v.Project((b.X0 + b.X1) / 2, (b.Y0 + b.Y1) / 2, b.Z0), quad,
                       b.Colour);
    }
}

// Bars with a start, end or Y that is not finite are left out but keep their index. The rest are
// sorted by the squared distance from their centre to the eye, farthest first, and stable_sort
// keeps bar order when distances are equal.
void PaintBars(QPainter& painter, const TChartLayout& layout, const TChartSettings& s,
               const std::vector<TGanttBar>& bars) {
    std::vector<TBarBox> boxes;
    for (int i = 0; i < int(bars.size()); ++i) {
        const TGanttBar& bar = bars[std::size_t(i)];
        if (std::isfinite(bar.Start) && std::isfinite(bar.End) && std::isfinite(bar.Y))
            boxes.push_back(BarBox(layout, s, bar, i));
    }
    // Far bars first, so nearer ones cover them.
    const TVec3 eye = layout.View.Eye();
    auto distance = [&eye](const TBarBox& b) {
        const TVec3 d = Minus(TVec3{(b.X0 + b.X1) / 2, (b.Y0 + b.Y1) / 2, (b.Z0 + b.Z1) / 2}, eye);
        return Dot(d, d);
    };
    std::stable_sort(boxes.begin(), boxes.end(),
                     [&](const TBarBox& a, const TBarBox& b) { return distance(a) > distance(b); });
    // The shaded faces set their own hairline pen, while the front glow is filled without one.
    painter.setPen(Qt::NoPen);
    for (const TBarBox& box : boxes)
        PaintBar(painter, layout, box);
}

// Range texts on narrow bars shrink no further than this.
constexpr int MinMarkPixels = 9;

// Marks are paired with bars by index, up to the shorter of the two lists. Empty texts and bars
// with non-finite values are skipped, as PaintBars skips them. The room is the projected width of
// the bar's front minus 4 pixels. A text that fits, or that has no space after its first
// character, is drawn on one line centred on the front.
void PaintMarks(QPainter& painter, const TChartLayout& layout, const TChartSettings& s,
                const TGanttSeries& series, const QStringList& marks, TChartTextLayouts* texts) {
    const QFont font = MakeFont(s, s.MarkPixels);
    const QFontMetricsF metrics(font);
    for (int i = 0; i < series.Count() && i < marks.size(); ++i) {
        const QString& text = marks[i];
        const TGanttBar& bar = series.Bar(i);
        if (text.isEmpty() || !std::isfinite(bar.Start) || !std::isfinite(bar.End) ||
            !std::isfinite(bar.Y))
            continue;
        const TBarBox box = BarBox(layout, s, bar, i);
        const double midY = (box.Y0 + box.Y1) / 2;
        const QPointF at = layout.View.Project((box.X0 + box.X1) / 2, midY, box.Z0);
        // A kept layout knows its width; measuring it again would shape the text again.
        const double kept = texts ? texts->Advance(font, painter, text) : -1;
        const double w = kept >= 0 ? kept : metrics.horizontalAdvance(text), h = metrics.height();
        // The front of the bar as it lands on the picture: a narrow zone's range would run
        // over its neighbours, so it goes on two lines ("132-142" above "s/min") and, where
        // even that is too wide, in a smaller font.
        const double room = std::abs(layout.View.Project(box.X1, midY, box.Z0).x() -
                                     layout.View.Project(box.X0, midY, box.Z0).x()) -
                            4;
        const qsizetype space = text.lastIndexOf(u' ');
        if (w <= room || space <= 0) {
            DrawText(painter, texts, font, s.MarkColour,
                     QRectF(at.x() - w / 2, at.y() - h / 2, w, h), Qt::AlignCenter, text);
            continue;
        }
        // The text is split at its last space.
        const QString lines[2] = {text.left(space), text.mid(space + 1)};
        QFont small = font;
        // The font shrinks one pixel at a time until both lines fit, but never below
        // MinMarkPixels: from 12 it tries 12, 11 and 10 and then stops at 9. At a setting of 9 or
        // less the loop does not run and the font stays as set.
        for (int pixels = s.MarkPixels; pixels > MinMarkPixels; --pixels) {
            const QFontMetricsF m(small);
            if (std::max(m.horizontalAdvance(lines[0]), m.horizontalAdvance(lines[1])) <= room)
                break;
            small = MakeFont(s, pixels - 1);
        }
        const QFontMetricsF m(small);
        // The first line's top lies one line height above the front's middle and the second line
        // starts at it, so the pair is centred vertically on the bar.
        for (int line = 0; line < 2; ++line) {
            const double lw = m.horizontalAdvance(lines[line]);
            DrawText(
                painter, texts, small, s.MarkColour,
                QRectF(at.x() - lw / 2, at.y() - m.height() + line * m.height(), lw, m.height()),
                Qt::AlignCenter, lines[line]);
        }
    }
}

// Draws the background in its transparency, then the title, then as many entries as there are both
// entries and bars, each a swatch in the bar's colour with the bar's label.
void PaintLegend(QPainter& painter, const TChartLayout& layout, const TChartSettings& s,
                 const std::vector<TGanttBar>& bars, TChartTextLayouts* texts) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(WithTransparency(s.LegendBack, s.LegendTransparency));
    painter.drawRect(layout.Legend);
    DrawText(painter, texts, MakeFont(s, s.LegendTitlePixels), s.LegendTitleColour,
             layout.LegendTitle, Qt::AlignHCenter | Qt::AlignVCenter, s.LegendTitle, s.TextShadow);
    const QFont font = MakeFont(s, s.LegendPixels);
    for (std::size_t i = 0; i < layout.LegendEntries.size() && i < bars.size(); ++i) {
        const TLegendEntry& entry = layout.LegendEntries[i];
        // DrawText leaves the text colour as pen, so the pen is cleared again before each swatch.
        painter.setPen(Qt::NoPen);
        painter.setBrush(bars[i].Colour);
        painter.drawRect(entry.Symbol);
        DrawText(painter, texts, font, s.LegendTextColour, entry.Text,
                 Qt::AlignLeft | Qt::AlignVCenter, bars[i].Label, s.TextShadow);
    }
}

} // namespace

// A vertical gradient over the whole size, with the middle colour at half the height.
void PaintBackground(QPainter& painter, const QSize& size, const TChartSettings& s) {
    QLinearGradient back(0, 0, 0, size.height());
    back.setColorAt(0, s.BackTop);
    back.setColorAt(0.5, s.BackMiddle);
    back.setColorAt(1, s.BackBottom);
    painter.fillRect(QRectF(0, 0, size.width(), size.height()), back);
}

// The back wall at depth d is always drawn. The left wall and the floor are drawn only when the
// depth is positive, since without depth they collapse onto the box's edges. They are drawn after
// the back wall and cover it.
void PaintWalls(QPainter& painter, const TChartLayout& layout, const TChartSettings& s) {
    const TProjection& v = layout.View;
    const double w = v.Width, h = v.Height, d = v.Depth;
    const QPen border(s.WallBorder, 1);

    FillQuad(painter, Quad(v, {{{0, 0, d}, {w, 0, d}, {w, h, d}, {0, h, d}}}),
             WithTransparency(s.BackWall, s.BackWallTransparency), border);
    if (d > 0)
        FillQuad(painter, Quad(v, {{{0, 0, 0}, {0, 0, d}, {0, h, d}, {0, h, 0}}}),
                 WithTransparency(s.LeftWall, s.LeftWallTransparency), border);

    // The floor's colours run along the heart-rate axis, from its left edge to its right.
    const QPolygonF floor = Quad(v, {{{0, 0, 0}, {w, 0, 0}, {w, 0, d}, {0, 0, d}}});
    // The gradient runs between the projected left and right edges at half depth, so the colours
    // follow the horizontal axis under any rotation.
    QLinearGradient floorFill(v.Project(0, 0, d / 2), v.Project(w, 0, d / 2));
    floorFill.setColorAt(0, s.FloorLeft);
    floorFill.setColorAt(0.5, s.FloorMiddle);
    floorFill.setColorAt(1, s.FloorRight);
    if (d > 0)
        FillQuad(painter, floor, floorFill, border);
}

// Ticks whose X lies outside 0 ... Width, for example after a pan, are skipped. Each grid line
// runs across the floor from front to back and then up the back wall.
void PaintGrid(QPainter& painter, const TChartLayout& layout, const TChartSettings& s) {
    const TProjection& v = layout.View;
    painter.setPen(QPen(s.AxisGrid, 1));
    for (const TAxisTick& tick : layout.Ticks) {
        const double x = layout.ValueToX(tick.Value);
        if (x < 0 || x > v.Width)
            continue;
        painter.drawLine(v.Project(x, 0, 0), v.Project(x, 0, v.Depth));
        painter.drawLine(v.Project(x, 0, v.Depth), v.Project(x, v.Height, v.Depth));
    }
}

// The axis line follows the front edge of the floor. Each label sits in a 400-pixel-wide box
// centred on its tick and starts 2 pixels below the tick's end. Ticks outside the box are skipped,
// as in PaintGrid.
void PaintAxis(QPainter& painter, const TChartLayout& layout, const TChartSettings& s,
               TChartTextLayouts* texts) {
    const TProjection& v = layout.View;
    painter.setPen(QPen(s.AxisLine, 1));
    painter.drawLine(v.Project(0, 0, 0), v.Project(v.Width, 0, 0));
    const QFont font = MakeFont(s, s.AxisLabelPixels);
    const double labelHeight = QFontMetricsF(font).height();
    for (const TAxisTick& tick : layout.Ticks) {
        const double x = layout.ValueToX(tick.Value);
        if (x < 0 || x > v.Width)
            continue;
        // Outer ticks only: straight down from the front edge of the floor.
        const QPointF at = v.Project(x, 0, 0);
        const QPointF end = at + QPointF(0, layout.AxisTickLength);
        // Set for every tick because DrawText leaves the label colour as pen.
        painter.setPen(QPen(s.AxisTicks, 1));
        painter.drawLine(at, end);
        DrawText(painter, texts, font, s.AxisLabelColour,
                 QRectF(at.x() - 200, end.y() + 2, 400, labelHeight),
                 Qt::AlignHCenter | Qt::AlignTop, tick.Label, s.TextShadow);
    }
}

// Calls the series' mark-text handler once for each bar, in bar order, so the list's indices match
// the bars.
QStringList AskMarkTexts(TGanttSeries& series) {
    QStringList marks;
    marks.reserve(series.Count());
    for (int i = 0; i < series.Count(); ++i)
        marks.push_back(series.MarkText(i));
    return marks;
}

// The parts are drawn in covering order: grid and axis, then bars, then their marks, then the
// title, and the legend last. withAxis is false when the picture underneath already holds grid and
// axis.
void PaintFront(QPainter& painter, const TChartLayout& layout, const TChartModel& model,
                const QStringList& marks, bool withAxis, TChartTextLayouts* texts) {
    const TChartSettings& s = model.Settings;
    const std::vector<TGanttBar>& bars = model.Series.Bars();
    if (withAxis) {
        PaintGrid(painter, layout, s);
        PaintAxis(painter, layout, s, texts);
    }
    PaintBars(painter, layout, s, bars);
    PaintMarks(painter, layout, s, model.Series, marks, texts);
    DrawText(painter, texts, MakeFont(s, s.TitlePixels, s.TitleBold), s.TitleColour, layout.Title,
             Qt::AlignHCenter | Qt::AlignTop, s.Title, s.TextShadow);
    PaintLegend(painter, layout, s, bars, texts);
}

} // namespace chart::parts
