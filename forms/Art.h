#pragma once
// The program's own pictures: its icon and the athlete dialog's person, drawn from vector
// sources so they stay crisp on any screen.

#include <QIcon>
#include <QImage>

namespace forms {

// The icon at size x size pixels, on a transparent background. At 32 pixels it holds at most
// 256 colours.
QImage IconImage(int size);
// The program icon with every size a desktop asks for.
QIcon AppIcon();
// The 32 x 32 person picture, drawn for the given device pixel ratio.
QImage PersonPicture(qreal devicePixelRatio = 1.0);

} // namespace forms
