// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The building blocks every page is made of: its font and one maker per kind of item.

#include "report/PageModel.h"

namespace report {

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

} // namespace report
