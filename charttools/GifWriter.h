// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GIF encoding for the chart export: exact colours or a median-cut palette that keeps the
// flat colours exact, and giflib's LZW encoder.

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

// Exact colours when the image has at most 256 of them; otherwise a quantised palette that
// holds the colours of the image's flat areas exactly, every other colour mapped to its
// nearest entry. The colours in `keep` (e.g. the bars' own) get palette entries of their own
// too. Alpha is ignored. An empty palette for an empty image.
TIndexedImage ReduceColours(const QImage& image, const std::vector<QRgb>& keep = {});

// Writes the image as a GIF, the colours in `keep` exact; false when the device refuses the
// data or the picture cannot be a GIF.
bool WriteGif(const QImage& image, QIODevice& device, const std::vector<QRgb>& keep = {});

} // namespace charttools
