// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifWriter.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <gif_lib.h>
#include <limits>

namespace charttools {

namespace {

constexpr int MaxColours = 256;

// Collects up to 256 distinct colours; gives up (returns false) at the 257th.
bool ExactPalette(const QImage& image, TIndexedImage& out) {
    // Small open-addressing table: 1024 slots keep it sparse for 256 entries.
    constexpr std::uint32_t Empty = 0xFFFFFFFF; // alpha bits are masked off, never a key
    std::array<std::uint32_t, 1024> keys;
    std::array<std::uint8_t, 1024> values{};
    keys.fill(Empty);
    out.Indices.resize(std::size_t(image.width()) * std::size_t(image.height()));
    std::size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t key = line[x] & 0x00FFFFFF;
            std::uint32_t slot = (key * 2654435761u) >> 22;
            while (keys[slot] != Empty && keys[slot] != key)
                slot = (slot + 1) & 1023;
            if (keys[slot] == Empty) {
                if (int(out.Palette.size()) == MaxColours)
                    return false;
                keys[slot] = key;
                values[slot] = std::uint8_t(out.Palette.size());
                out.Palette.push_back(qRgb(qRed(key), qGreen(key), qBlue(key)));
            }
            out.Indices[at++] = values[slot];
        }
    }
    out.Exact = true;
    return true;
}

// Colours are first gathered in 5-bit-per-channel cells, keeping each cell's true mean.
constexpr int CellBits = 5;
constexpr int CellCount = 1 << (3 * CellBits);

int CellOf(QRgb c) {
    constexpr int shift = 8 - CellBits;
    return ((qRed(c) >> shift) << (2 * CellBits)) | ((qGreen(c) >> shift) << CellBits) |
           (qBlue(c) >> shift);
}

struct TCell {
    std::uint64_t Count = 0;
    std::uint64_t R = 0, G = 0, B = 0;
    int Channel(int c) const {
        const std::uint64_t sum = c == 0 ? R : c == 1 ? G : B;
        return int(sum / Count);
    }
};

struct TBox {
    std::vector<int> Cells; // indices of non-empty cells
    std::uint64_t Count = 0;
    int Lo[3] = {255, 255, 255};
    int Hi[3] = {0, 0, 0};

    void Measure(const std::vector<TCell>& cells) {
        Count = 0;
        for (int c = 0; c < 3; ++c) {
            Lo[c] = 255;
            Hi[c] = 0;
        }
        for (const int i : Cells) {
            Count += cells[std::size_t(i)].Count;
            for (int c = 0; c < 3; ++c) {
                Lo[c] = std::min(Lo[c], cells[std::size_t(i)].Channel(c));
                Hi[c] = std::max(Hi[c], cells[std::size_t(i)].Channel(c));
            }
        }
    }
    int LongestChannel() const {
        int best = 0;
        for (int c = 1; c < 3; ++c)
            if (Hi[c] - Lo[c] > Hi[best] - Lo[best])
                best = c;
        return best;
    }
    // Half the palette goes where most pixels are, the other half to the widest spreads,
    // so that small areas of a distinct colour (a legend symbol, a thin line) keep theirs.
    double Score(bool byPopulation) const {
        if (Cells.size() < 2)
            return -1;
        const int c = LongestChannel();
        return double(Hi[c] - Lo[c]) * (byPopulation ? double(Count) : 1.0);
    }
};

void MedianCutPalette(const QImage& image, TIndexedImage& out) {
    std::vector<TCell> cells(CellCount);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            TCell& cell = cells[std::size_t(CellOf(line[x]))];
            ++cell.Count;
            cell.R += std::uint64_t(qRed(line[x]));
            cell.G += std::uint64_t(qGreen(line[x]));
            cell.B += std::uint64_t(qBlue(line[x]));
        }
    }
    std::vector<TBox> boxes(1);
    for (int i = 0; i < CellCount; ++i)
        if (cells[std::size_t(i)].Count > 0)
            boxes[0].Cells.push_back(i);
    boxes[0].Measure(cells);

    while (int(boxes.size()) < MaxColours) {
        const bool byPopulation = int(boxes.size()) < MaxColours / 2;
        const auto widest =
            std::max_element(boxes.begin(), boxes.end(), [&](const TBox& a, const TBox& b) {
                return a.Score(byPopulation) < b.Score(byPopulation);
            });
        if (widest->Score(byPopulation) < 0)
            break; // every box holds one cell
        const int channel = widest->LongestChannel();
        std::vector<int> sorted = std::move(widest->Cells);
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            return cells[std::size_t(a)].Channel(channel) < cells[std::size_t(b)].Channel(channel);
        });
        // Split where half of the box's pixels lie on each side, keeping both sides non-empty.
        const std::uint64_t total = widest->Count;
        std::uint64_t running = 0;
        std::size_t split = 1;
        for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
            running += cells[std::size_t(sorted[i])].Count;
            split = i + 1;
            if (running * 2 >= total)
                break;
        }
        TBox upper;
        upper.Cells.assign(sorted.begin() + std::ptrdiff_t(split), sorted.end());
        sorted.resize(split);
        widest->Cells = std::move(sorted);
        widest->Measure(cells);
        upper.Measure(cells);
        boxes.push_back(std::move(upper));
    }

    for (const TBox& box : boxes) {
        std::uint64_t n = 0, r = 0, g = 0, b = 0;
        for (const int i : box.Cells) {
            const TCell& cell = cells[std::size_t(i)];
            n += cell.Count;
            r += cell.R;
            g += cell.G;
            b += cell.B;
        }
        out.Palette.push_back(qRgb(int(r / n), int(g / n), int(b / n)));
    }

    // Pixels go to the palette colour nearest the cell they fall in, worked out once per
    // cell. Floyd-Steinberg dithering spreads each pixel's error to its neighbours, so that
    // the background's smooth gradients do not turn into bands.
    std::vector<std::int16_t> cellIndex(CellCount, -1);
    constexpr int half = 1 << (7 - CellBits);
    auto nearest = [&](int r, int g, int b) {
        const int cellNumber = CellOf(qRgb(r, g, b));
        std::int16_t& known = cellIndex[std::size_t(cellNumber)];
        if (known >= 0)
            return std::uint8_t(known);
        const TCell& cell = cells[std::size_t(cellNumber)];
        constexpr int shift = 8 - CellBits;
        const int cr =
            cell.Count > 0 ? cell.Channel(0) : ((cellNumber >> (2 * CellBits)) << shift) + half;
        const int cg = cell.Count > 0
                           ? cell.Channel(1)
                           : (((cellNumber >> CellBits) & ((1 << CellBits) - 1)) << shift) + half;
        const int cb = cell.Count > 0 ? cell.Channel(2)
                                      : ((cellNumber & ((1 << CellBits) - 1)) << shift) + half;
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int p = 0; p < int(out.Palette.size()); ++p) {
            const QRgb c = out.Palette[std::size_t(p)];
            const int dr = qRed(c) - cr, dg = qGreen(c) - cg, db = qBlue(c) - cb;
            const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = p;
            }
        }
        known = std::int16_t(best);
        return std::uint8_t(best);
    };

    const int w = image.width();
    out.Indices.resize(std::size_t(w) * std::size_t(image.height()));
    // Errors in sixteenths for this row and the next, one pixel of room at either end.
    std::vector<int> errThis(std::size_t(w + 2) * 3, 0), errNext(std::size_t(w + 2) * 3, 0);
    std::size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::fill(errNext.begin(), errNext.end(), 0);
        for (int x = 0; x < w; ++x) {
            int* e = &errThis[std::size_t(x + 1) * 3];
            const int want[3] = {std::clamp(qRed(line[x]) + e[0] / 16, 0, 255),
                                 std::clamp(qGreen(line[x]) + e[1] / 16, 0, 255),
                                 std::clamp(qBlue(line[x]) + e[2] / 16, 0, 255)};
            const std::uint8_t index = nearest(want[0], want[1], want[2]);
            out.Indices[at++] = index;
            const QRgb got = out.Palette[index];
            const int error[3] = {want[0] - qRed(got), want[1] - qGreen(got), want[2] - qBlue(got)};
            for (int c = 0; c < 3; ++c) {
                errThis[std::size_t(x + 2) * 3 + std::size_t(c)] += error[c] * 7;
                errNext[std::size_t(x) * 3 + std::size_t(c)] += error[c] * 3;
                errNext[std::size_t(x + 1) * 3 + std::size_t(c)] += error[c] * 5;
                errNext[std::size_t(x + 2) * 3 + std::size_t(c)] += error[c];
            }
        }
        std::swap(errThis, errNext);
    }
    out.Exact = false;
}

int WriteToDevice(GifFileType* gif, const GifByteType* data, int length) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(data), length));
}

} // namespace

TIndexedImage ReduceColours(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TIndexedImage out;
    out.Width = image.width();
    out.Height = image.height();
    if (!ExactPalette(image, out)) {
        out.Palette.clear();
        MedianCutPalette(image, out);
    }
    return out;
}

bool WriteGif(const QImage& image, QIODevice& device) {
    const TIndexedImage indexed = ReduceColours(image);
    if (indexed.Width <= 0 || indexed.Height <= 0 || indexed.Width > 0xFFFF ||
        indexed.Height > 0xFFFF)
        return false;
    // A GIF colour table has a power-of-two size, at least 2.
    int tableSize = 2;
    while (tableSize < int(indexed.Palette.size()))
        tableSize *= 2;
    std::vector<GifColorType> colours(std::size_t(tableSize), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < indexed.Palette.size(); ++i)
        colours[i] = GifColorType{GifByteType(qRed(indexed.Palette[i])),
                                  GifByteType(qGreen(indexed.Palette[i])),
                                  GifByteType(qBlue(indexed.Palette[i]))};
    ColorMapObject* map = GifMakeMapObject(tableSize, colours.data());
    if (!map)
        return false;
    int error = 0;
    GifFileType* gif = EGifOpen(&device, WriteToDevice, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return false;
    }
    bool ok = EGifPutScreenDesc(gif, indexed.Width, indexed.Height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, indexed.Width, indexed.Height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(std::size_t(indexed.Width));
    for (int y = 0; ok && y < indexed.Height; ++y) {
        std::copy_n(indexed.Indices.begin() + std::ptrdiff_t(y) * indexed.Width, indexed.Width,
                    line.begin());
        ok = EGifPutLine(gif, line.data(), indexed.Width) == GIF_OK;
    }
    // Closing writes the trailer and frees the encoder whatever happened before.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

} // namespace charttools
