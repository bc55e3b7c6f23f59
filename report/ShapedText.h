// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lines of text shaped once and kept. Shaping a line is the dearest part of measuring and
// drawing it, and pages repeat the same texts on every row; a table of names measures each
// name to fit it and then draws it. On a device of the layout resolution (a PDF) the line
// that was measured is the one that is drawn.

#include "report/PageModel.h"

#include <QTextLayout>
#include <cmath>
#include <memory>

class QPaintDevice;

namespace report {

// The device that stands for the layout resolution when measuring text.
QPaintDevice& LayoutDevice();

// The whole pixel size the toolkit gives a font of this point size at the layout resolution.
inline int LayoutPixelSize(double pointSize) {
    return qRound(std::floor(pointSize * LayoutDpi / PointsPerInch * 100 + 0.5) / 100);
}

// One line of text in the item's font, shaped for the device with the glyphs' design
// widths, no wrapping; pixelSize 0 takes the font's point size at the device's resolution,
// any other the font at that whole pixel size. Kept per thread, glyphs included, as a shaped
// line is not to be drawn on two threads at once; the store keeps what was asked for lately
// and is emptied before the application takes its fonts away. An empty text gives a line
// without glyphs.
std::shared_ptr<const QTextLayout> ShapedLine(const QString& text, const TFontSpec& font,
                                              int pixelSize, QPaintDevice& device);

// The line as it is measured: at the layout resolution, in the font's point size.
inline std::shared_ptr<const QTextLayout> LayoutLine(const QString& text, const TFontSpec& font) {
    return ShapedLine(text, font, 0, LayoutDevice());
}

} // namespace report
