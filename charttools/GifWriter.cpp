// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/GifWriter.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gif_lib.h>
#include <optional>
#include <unordered_map>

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
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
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

// Colours that fill areas of their own (bar faces, plain backgrounds): those of pixels that
// sit in a 3 x 3 block of one colour, over enough rows, most blocks first. A smooth gradient
// holds each colour for only a few rows, fewer than this asks for at any picture height.
std::vector<QRgb> FlatColours(const QImage& image, std::size_t limit) {
    constexpr int MinBlocks = 100; // a patch of 12 x 12 pixels
    const int minRows = std::max(3, image.height() / 200);
    struct TArea {
        int Blocks = 0;
        int Rows = 0;
        int LastRow = -1;
    };
    std::unordered_map<QRgb, TArea> areas;
    TArea* lastArea = nullptr; // stays valid: the map's elements never move
    QRgb lastColour = 0;
    const int width = image.width(), height = image.height();
    for (int y = 0; y + 2 < height; ++y) {
        const QRgb* rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = reinterpret_cast<const QRgb*>(image.constScanLine(y + r));
        for (int x = 0; x + 2 < width; ++x) {
            const QRgb c = rows[0][x];
            bool flat = true;
            for (int r = 0; r < 3 && flat; ++r)
                flat = rows[r][x] == c && rows[r][x + 1] == c && rows[r][x + 2] == c;
            if (!flat)
                continue;
            // Flat pixels come in runs of one colour: look each run up once.
            if (!lastArea || c != lastColour) {
                lastArea = &areas[c | 0xFF000000];
                lastColour = c;
            }
            TArea& area = *lastArea;
            ++area.Blocks;
            if (area.LastRow != y) {
                ++area.Rows;
                area.LastRow = y;
            }
        }
    }
    std::vector<std::pair<int, QRgb>> ranked;
    for (const auto& [colour, area] : areas)
        if (area.Blocks >= MinBlocks && area.Rows >= minRows)
            ranked.emplace_back(area.Blocks, colour);
    std::sort(ranked.begin(), ranked.end(), std::greater<>());
    std::vector<QRgb> colours;
    for (std::size_t i = 0; i < ranked.size() && i < limit; ++i)
        colours.push_back(ranked[i].second);
    return colours;
}

// The flat colours at most take this share of the palette; the rest follows the gradients.
constexpr std::size_t MaxFlatColours = 32;

// The distinct colours of a picture and how often each occurs, in an open-addressing table
// that grows as it fills; afterwards each colour's slot holds its palette entry.
class TColourTable {
public:
    // Room for the few thousand colours of a chart's smoothed edges and gradients at once.
    TColourTable() { Resize(1 << 15); }

    // Counts every pixel; runs of one colour (rows of a gradient, plain faces) are looked up
    // once.
    void CountPixels(const QImage& image) {
        const int width = image.width(), height = image.height();
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width;) {
                const QRgb c = line[x];
                int end = x + 1;
                while (end < width && line[end] == c)
                    ++end;
                FCounts[Find(c & 0x00FFFFFF)] += std::uint32_t(end - x);
                x = end;
            }
        }
    }
    // The slot of a colour (RGB, no alpha), added with a count of 0 when new.
    std::size_t Find(std::uint32_t key) {
        std::size_t slot = Hash(key);
        while (FKeys[slot] != key) {
            if (FKeys[slot] == Empty) {
                if (2 * (FUsed + 1) > FKeys.size()) {
                    Resize(FKeys.size() * 4);
                    return Find(key);
                }
                FKeys[slot] = key;
                ++FUsed;
                return slot;
            }
            slot = (slot + 1) & FMask;
        }
        return slot;
    }
    std::size_t Slots() const { return FKeys.size(); }
    std::size_t Colours() const { return FUsed; }
    bool Used(std::size_t slot) const { return FKeys[slot] != Empty; }
    std::uint32_t Key(std::size_t slot) const { return FKeys[slot]; }
    std::uint32_t Count(std::size_t slot) const { return FCounts[slot]; }
    std::uint8_t& Index(std::size_t slot) { return FIndices[slot]; }
    // The slot of a colour that was counted, or none.
    std::optional<std::size_t> Lookup(std::uint32_t key) const {
        std::size_t slot = Hash(key);
        while (FKeys[slot] != key) {
            if (FKeys[slot] == Empty)
                return std::nullopt;
            slot = (slot + 1) & FMask;
        }
        return slot;
    }
    // Gives a colour its palette entry for good: it leaves the colours still to place.
    void Settle(std::size_t slot, std::uint8_t index) {
        FIndices[slot] = index;
        FCounts[slot] = 0;
    }
    // The palette entry given to a colour that was counted.
    std::uint8_t IndexOf(std::uint32_t key) const {
        std::size_t slot = Hash(key);
        while (FKeys[slot] != key)
            slot = (slot + 1) & FMask;
        return FIndices[slot];
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF; // alpha is masked off, never a key
    std::size_t Hash(std::uint32_t key) const {
        return std::size_t((key * 2654435761u) ^ (key >> 15)) & FMask;
    }
    void Resize(std::size_t size) {
        std::vector<std::uint32_t> keys(size, Empty), counts(size, 0);
        std::swap(keys, FKeys);
        std::swap(counts, FCounts);
        FIndices.assign(size, 0);
        FMask = size - 1;
        FUsed = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != Empty)
                FCounts[Find(keys[i])] = counts[i];
    }
    std::vector<std::uint32_t> FKeys, FCounts;
    std::vector<std::uint8_t> FIndices;
    std::size_t FMask = 0, FUsed = 0;
};

// One distinct colour of the picture with its weight, and where it is kept in the table.
// Small, so that the list of a chart's colours stays in the cache.
struct TColourCount {
    std::array<std::uint8_t, 3> Rgb;
    std::uint32_t Count;
    std::uint32_t Slot;
};

// The weight, sums and bounds of some of the colours, per channel.
struct TStats {
    double N = 0;
    std::array<double, 3> Sum{}, Squares{};
    std::array<int, 3> Low{255, 255, 255}, High{0, 0, 0}; // may reach wider than the colours
};

TStats StatsOf(const std::vector<TColourCount>& colours, std::size_t begin, std::size_t end) {
    TStats stats;
    for (std::size_t i = begin; i < end; ++i) {
        const double w = colours[i].Count;
        stats.N += w;
        for (int c = 0; c < 3; ++c) {
            stats.Sum[c] += w * colours[i].Rgb[c];
            stats.Squares[c] += w * double(colours[i].Rgb[c]) * colours[i].Rgb[c];
            stats.Low[c] = std::min(stats.Low[c], int(colours[i].Rgb[c]));
            stats.High[c] = std::max(stats.High[c], int(colours[i].Rgb[c]));
        }
    }
    return stats;
}

// A box of the median cut: a stretch of the colour list, its mean and its squared error.
struct TBox {
    TBox(std::size_t begin, std::size_t end, const TStats& stats)
        : Begin(begin), End(end), Stats(stats) {}
    std::size_t Begin, End;
    TStats Stats;
    std::array<double, 3> Mean{};
    double Error = 0; // sum over its colours of count * squared distance to the mean
    std::size_t Split = 0;
    double SplitGain = 0; // how much the error falls when it splits
    TStats Lower, Upper;  // of the halves of the best cut, so they need no pass of their own
};

// Fills in a box's mean and error, and finds its best cut: along the channel of the widest
// spread, every cut between two values is weighed from running sums over a histogram of
// that channel, and the one that lowers the error most (a variance cut, not a plain median)
// is kept. The box's colours are then ordered so that the cut splits them. Its Stats must be
// filled in.
void Measure(std::vector<TColourCount>& colours, TBox& box) {
    const double n = box.Stats.N;
    const std::array<double, 3>&sum = box.Stats.Sum, &squares = box.Stats.Squares;
    const std::array<int, 3>&low = box.Stats.Low, &high = box.Stats.High;
    std::array<double, 3> spread{};
    box.Error = 0;
    for (int c = 0; c < 3; ++c) {
        box.Mean[c] = sum[c] / n;
        spread[c] = squares[c] - sum[c] * sum[c] / n;
        box.Error += spread[c];
    }
    box.SplitGain = 0;
    if (box.End - box.Begin < 2)
        return;
    const int axis = int(std::max_element(spread.begin(), spread.end()) - spread.begin());
    struct TLevel { // plain, so that the array below starts uncleared
        double N;
        std::array<double, 3> Sum, Squares;
    };
    // Only the values the box holds along the axis are cleared and weighed.
    std::array<TLevel, 256> levels;
    std::fill(levels.begin() + low[axis], levels.begin() + high[axis] + 1, TLevel{});
    for (std::size_t i = box.Begin; i < box.End; ++i) {
        TLevel& level = levels[std::size_t(colours[i].Rgb[axis])];
        const double w = colours[i].Count;
        level.N += w;
        for (int c = 0; c < 3; ++c) {
            level.Sum[c] += w * colours[i].Rgb[c];
            level.Squares[c] += w * double(colours[i].Rgb[c]) * colours[i].Rgb[c];
        }
    }
    double ln = 0;
    std::array<double, 3> ls{}, lq{};
    int cut = -1; // the first value of the upper half
    for (int v = low[axis]; v < high[axis]; ++v) {
        if (levels[std::size_t(v)].N == 0)
            continue;
        ln += levels[std::size_t(v)].N;
        for (int c = 0; c < 3; ++c) {
            ls[c] += levels[std::size_t(v)].Sum[c];
            lq[c] += levels[std::size_t(v)].Squares[c];
        }
        const double rn = n - ln;
        if (rn <= 0)
            break;
        double error = 0;
        for (int c = 0; c < 3; ++c) {
            const double rs = sum[c] - ls[c], rq = squares[c] - lq[c];
            error += lq[c] - ls[c] * ls[c] / ln + rq - rs * rs / rn;
        }
        if (box.Error - error > box.SplitGain) {
            box.SplitGain = box.Error - error;
            cut = v + 1;
            box.Lower.N = ln;
            box.Lower.Sum = ls;
            box.Lower.Squares = lq;
        }
    }
    if (cut < 0)
        return;
    box.Lower.Low = box.Upper.Low = low;
    box.Lower.High = box.Upper.High = high;
    box.Lower.High[axis] = cut - 1;
    box.Upper.Low[axis] = cut;
    box.Upper.N = n - box.Lower.N;
    for (int c = 0; c < 3; ++c) {
        box.Upper.Sum[c] = sum[c] - box.Lower.Sum[c];
        box.Upper.Squares[c] = squares[c] - box.Lower.Squares[c];
    }
    const auto middle = std::partition(
        colours.begin() + std::ptrdiff_t(box.Begin), colours.begin() + std::ptrdiff_t(box.End),
        [axis, cut](const TColourCount& c) { return c.Rgb[axis] < cut; });
    box.Split = std::size_t(middle - colours.begin());
}

int Distance(const std::array<std::uint8_t, 3>& a, const std::array<int, 3>& b) {
    const int dr = a[0] - b[0], dg = a[1] - b[1], db = a[2] - b[2];
    return dr * dr + dg * dg + db * db;
}

// A palette of the fixed colours plus boxes of a variance-based median cut over the picture's
// distinct colours (weighted by how often each occurs), then every pixel mapped to the
// nearer of its box's mean and the fixed colours. `table` holds the picture's colours as
// counted; it is left with every colour's palette entry. No dithering: the chart's gradients
// are smooth enough that the nearest colour is closer to the picture than scattered dots.
void QuantisedPalette(const QImage& image, const std::vector<QRgb>& keep, TColourTable& table,
                      TIndexedImage& out) {
    std::vector<std::array<int, 3>> fixed;
    auto addFixed = [&fixed](QRgb c) {
        const std::array<int, 3> rgb{qRed(c), qGreen(c), qBlue(c)};
        if (std::find(fixed.begin(), fixed.end(), rgb) == fixed.end())
            fixed.push_back(rgb);
    };
    for (const QRgb c : keep)
        addFixed(c);
    for (const QRgb c : FlatColours(image, MaxFlatColours))
        addFixed(c);
    for (std::size_t f = 0; f < fixed.size(); ++f)
        if (const auto slot = table.Lookup(
                std::uint32_t(qRgb(fixed[f][0], fixed[f][1], fixed[f][2])) & 0x00FFFFFF))
            table.Settle(*slot, std::uint8_t(f));
    std::vector<TColourCount> colours;
    colours.reserve(table.Colours());
    for (std::size_t slot = 0; slot < table.Slots(); ++slot) {
        if (!table.Used(slot) || table.Count(slot) == 0)
            continue;
        const std::uint32_t key = table.Key(slot);
        colours.push_back(
            {{std::uint8_t(qRed(key)), std::uint8_t(qGreen(key)), std::uint8_t(qBlue(key))},
             table.Count(slot),
             std::uint32_t(slot)});
    }
    const std::size_t budget = MaxColours - fixed.size();
    std::vector<TBox> boxes;
    if (!colours.empty()) {
        boxes.emplace_back(0, colours.size(), StatsOf(colours, 0, colours.size()));
        Measure(colours, boxes.back());
    }
    while (boxes.size() < budget) {
        const auto best =
            std::max_element(boxes.begin(), boxes.end(), [](const TBox& a, const TBox& b) {
                return a.SplitGain < b.SplitGain;
            });
        if (best == boxes.end() || best->SplitGain <= 0)
            break;
        TBox upper(best->Split, best->End, best->Upper);
        best->End = best->Split;
        best->Stats = best->Lower;
        Measure(colours, *best);
        Measure(colours, upper);
        boxes.push_back(upper);
    }
    for (const std::array<int, 3>& c : fixed)
        out.Palette.push_back(qRgb(c[0], c[1], c[2]));
    for (const TBox& box : boxes) {
        const std::array<int, 3> mean{int(std::lround(box.Mean[0])), int(std::lround(box.Mean[1])),
                                      int(std::lround(box.Mean[2]))};
        const std::uint8_t index = std::uint8_t(out.Palette.size());
        out.Palette.push_back(qRgb(mean[0], mean[1], mean[2]));
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            std::uint8_t chosen = index;
            int nearest = Distance(colours[i].Rgb, mean);
            for (std::size_t f = 0; f < fixed.size() && nearest > 0; ++f) {
                const int d = Distance(colours[i].Rgb, fixed[f]);
                if (d < nearest) {
                    nearest = d;
                    chosen = std::uint8_t(f);
                }
            }
            table.Index(colours[i].Slot) = chosen;
        }
    }
    const int width = image.width(), height = image.height();
    out.Indices.resize(std::size_t(width) * std::size_t(height));
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb last = line[0];
        std::uint8_t index = table.IndexOf(last & 0x00FFFFFF);
        for (int x = 0; x < width; ++x, ++at) {
            if (line[x] != last) {
                last = line[x];
                index = table.IndexOf(last & 0x00FFFFFF);
            }
            out.Indices[at] = index;
        }
    }
    out.Exact = false;
}

int WriteToDevice(GifFileType* gif, const GifByteType* data, int length) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    return int(device->write(reinterpret_cast<const char*>(data), length));
}

} // namespace

TIndexedImage ReduceColours(const QImage& source, const std::vector<QRgb>& keep) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    TIndexedImage out;
    out.Width = image.width();
    out.Height = image.height();
    // Counted first, so that a picture of many colours is not read twice for nothing.
    TColourTable table;
    table.CountPixels(image);
    if (table.Colours() > std::size_t(MaxColours) || !ExactPalette(image, out)) {
        out.Palette.clear();
        std::vector<QRgb> opaque;
        for (const QRgb c : keep)
            if (opaque.size() < MaxColours / 2)
                opaque.push_back(c | 0xFF000000);
        QuantisedPalette(image, opaque, table, out);
    }
    return out;
}

bool WriteGif(const QImage& image, QIODevice& device, const std::vector<QRgb>& keep) {
    const TIndexedImage indexed = ReduceColours(image, keep);
    if (indexed.Width <= 0 || indexed.Height <= 0 || indexed.Width > 0xFFFF ||
        indexed.Height > 0xFFFF || indexed.Palette.empty())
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
