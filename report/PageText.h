// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text on the page: its font, measured at the layout resolution, fitted to one line or
// broken into lines at word boundaries.

#include "report/PageModel.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace report {

// The font an item uses, with Liberation Sans standing in where Arial is missing.
QFont ItemFont(const TFontSpec& fontSpec);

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

} // namespace report
