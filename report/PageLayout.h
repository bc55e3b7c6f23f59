// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page laid out: every item placed on the paper in millimetres, its text broken into
// the lines it is drawn in, and the search through those lines.

#include "report/PageModel.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace report {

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

// Matches of a text search (case-insensitive) on the laid-out page, in reading order.
struct TTextMatch {
    QString ItemName;
    QRectF RectMm;
};
std::vector<TTextMatch> FindText(const std::vector<TPlacedItem>& placed, const QString& needle);

} // namespace report
