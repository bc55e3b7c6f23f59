// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GIF encoding for the chart export: a palette of our own and giflib's LZW encoder.

#include <QImage>
#include <QRgb>
#include <cstdint>
#include <vector>

class QIODevice;

namespace charttools {

// An image reduced to at most 256 colours.
struct TIndexedImage {
    int Width = 0;
    int Height = 0;
    std::vector<QRgb> Palette;         // opaque colours, at most 256
    std::vector<std::uint8_t> Indices; // Width * Height palette indices, row by row
    bool Exact = false;                // every pixel kept its colour
};

// Exact colours when the image has at most 256 of them; otherwise a median-cut palette with
// each pixel mapped to its nearest palette colour. Alpha is ignored.
TIndexedImage ReduceColours(const QImage& image);

// Writes the image as a GIF; false when the device refuses the data.
bool WriteGif(const QImage& image, QIODevice& device);

} // namespace charttools
