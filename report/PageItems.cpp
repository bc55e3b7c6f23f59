// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/PageItems.h"

namespace report {

// The family is left at TFontSpec's default, so every page font shares one typeface and only size
// and weight vary.
TFontSpec PageFont(double pointSize, bool bold) {
    TFontSpec font;
    font.PointSize = pointSize;
    font.Bold = bold;
    return font;
}

namespace {

// This is the common start for the makers below. It sets only name, kind and box, so everything
// else keeps TReportItem's defaults, such as AutoSize true and Align Left.
TReportItem Item(const QString& name, TItemKind kind, const QRectF& box) {
    TReportItem item;
    item.Name = name;
    item.Kind = kind;
    item.Box = box;
    return item;
}

} // namespace

TReportItem LabelItem(const QString& name, const QRectF& box, const TFontSpec& font,
                      const QColor& color, const QString& text) {
    TReportItem item = Item(name, TItemKind::Label, box);
    item.Font = font;
    item.Color = color;
    item.Text = text;
    return item;
}

TReportItem BoxTextItem(const QString& name, const QRectF& box, const TFontSpec& font,
                        const QColor& color, const QString& text, TAlign align) {
    // Clearing AutoSize keeps the given box width. LayoutPage applies Align only to items that are
    // not auto-sized one-liners, so without this the alignment would be ignored.
    TReportItem item = LabelItem(name, box, font, color, text);
    item.AutoSize = false;
    item.Align = align;
    return item;
}

TReportItem MemoItem(const QString& name, const QRectF& box, const TFontSpec& font,
                     const QColor& color, const QString& text) {
    TReportItem item = LabelItem(name, box, font, color, text);
    // LabelItem made a Label, so the kind is switched here. With AutoSize off, the box keeps its
    // width and LayoutPage breaks the text to it.
    item.Kind = TItemKind::Memo;
    item.AutoSize = false;
    item.WordWrap = true;
    return item;
}

TReportItem PictureItem(const QString& name, const QRectF& box, TPictureMode mode,
                        const QImage& picture) {
    TReportItem item = Item(name, TItemKind::Picture, box);
    item.PictureMode = mode;
    item.Picture = picture;
    return item;
}

TReportItem RuleItem(const QString& name, const QRectF& box, const QColor& color, double widthPt) {
    // The width is in points. The renderer turns it into device pixels, never thinner than one,
    // and paints it from the box's top edge, so the box's height does not set the thickness.
    TReportItem item = Item(name, TItemKind::Line, box);
    item.Color = color;
    item.LineWidthPt = widthPt;
    return item;
}

TReportItem FillItem(const QString& name, const QRectF& box, const QColor& color) {
    // A fill uses only box and colour; LayoutPage leaves it where it is placed.
    TReportItem item = Item(name, TItemKind::Fill, box);
    item.Color = color;
    return item;
}

} // namespace report
