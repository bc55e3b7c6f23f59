// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own pictures: its icon and the athlete dialog's person, drawn as vectors so
// they stay crisp on any screen.

#include <QIcon>
#include <QImage>

class QPainter;

namespace forms {

// The icon at size x size pixels, on a transparent background. At 32 pixels it holds at most
// 256 colours.
QImage IconImage(int size);
// Paints the icon on a 32 x 32 grid in the painter's coordinates; scale the painter for other
// sizes. Every icon file, bitmap or vector, is painted by it.
void PaintIcon(QPainter& painter);
// The program icon; each size is drawn only when a desktop asks for it.
QIcon AppIcon();
// The 32 x 32 person picture, drawn for the given device pixel ratio.
QImage PersonPicture(qreal devicePixelRatio = 1.0);

} // namespace forms
