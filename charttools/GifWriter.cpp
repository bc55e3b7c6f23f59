// SPDX-License-Identifier: GPL-3.0-or-later
#include "GifWriter.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <functional>
#include <gif_lib.h>
#include <libimagequant.h>
#include <memory>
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
    for (int y = 0; y + 2 < image.height(); ++y) {
        const QRgb* rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = reinterpret_cast<const QRgb*>(image.constScanLine(y + r));
        for (int x = 0; x + 2 < image.width(); ++x) {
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

// Owns one libimagequant object and frees it with the function given.
template <typename T, void (*Free)(T*)> struct TLiqDeleter {
    void operator()(T* p) const {
        if (p)
            Free(p);
    }
};
using TLiqAttr = std::unique_ptr<liq_attr, TLiqDeleter<liq_attr, liq_attr_destroy>>;
using TLiqImage = std::unique_ptr<liq_image, TLiqDeleter<liq_image, liq_image_destroy>>;
using TLiqResult = std::unique_ptr<liq_result, TLiqDeleter<liq_result, liq_result_destroy>>;

// The flat colours at most take this share of the palette; the rest follows the gradients.
constexpr std::size_t MaxFlatColours = 32;

// A palette from libimagequant with the flat colours fixed in it, and every pixel mapped with
// its dithering; a pixel whose colour is in the palette then takes exactly that entry, so
// flat areas carry no dither noise.
bool QuantisedPalette(const QImage& image, const std::vector<QRgb>& keep, TIndexedImage& out) {
    // libimagequant reads red, green, blue, alpha bytes in that order.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    TLiqAttr attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), MaxColours) != LIQ_OK ||
        liq_set_speed(attr.get(), 3) != LIQ_OK)
        return false;
    std::vector<void*> rows(std::size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        rows[std::size_t(y)] = const_cast<uchar*>(rgba.constScanLine(y));
    TLiqImage liqImage(
        liq_image_create_rgba_rows(attr.get(), rows.data(), rgba.width(), rgba.height(), 0));
    if (!liqImage)
        return false;
    std::vector<QRgb> fixed = keep;
    for (const QRgb c : FlatColours(image, MaxFlatColours))
        if (std::find(fixed.begin(), fixed.end(), c) == fixed.end())
            fixed.push_back(c);
    for (const QRgb c : fixed)
        liq_image_add_fixed_color(
            liqImage.get(), liq_color{uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c)), 255});
    liq_result* quantised = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &quantised) != LIQ_OK)
        return false;
    TLiqResult result(quantised);
    liq_set_dithering_level(result.get(), 1.0f);
    out.Indices.resize(std::size_t(image.width()) * std::size_t(image.height()));
    if (liq_write_remapped_image(result.get(), liqImage.get(), out.Indices.data(),
                                 out.Indices.size()) != LIQ_OK)
        return false;
    const liq_palette* palette = liq_get_palette(result.get());
    std::unordered_map<QRgb, std::uint8_t> exact;
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        out.Palette.push_back(qRgb(c.r, c.g, c.b));
        exact.emplace(qRgb(c.r, c.g, c.b), std::uint8_t(i));
    }
    std::size_t at = 0;
    QRgb lastColour = 0;
    int lastIndex = -1; // the palette entry of lastColour, -1 for none
    bool known = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++at) {
            const QRgb c = line[x] | 0xFF000000;
            if (!known || c != lastColour) {
                const auto found = exact.find(c);
                lastIndex = found != exact.end() ? found->second : -1;
                lastColour = c;
                known = true;
            }
            if (lastIndex >= 0)
                out.Indices[at] = std::uint8_t(lastIndex);
        }
    }
    out.Exact = false;
    return true;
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
    if (!ExactPalette(image, out)) {
        out.Palette.clear();
        std::vector<QRgb> opaque;
        for (const QRgb c : keep)
            if (opaque.size() < MaxColours / 2)
                opaque.push_back(c | 0xFF000000);
        if (!QuantisedPalette(image, opaque, out)) {
            out.Palette.clear();
            out.Indices.clear();
        }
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
