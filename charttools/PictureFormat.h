// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's picture formats, in one table: the name as the user types it, the file
// endings, the encoder, and which program offers it. The desktop program writes the bitmaps
// and the metafile itself; SVG and PDF go through Qt's generators, which only the companion
// loads (see VectorExport.h). Plain C++, so that the command line's parser can read it
// without the drawing libraries.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace charttools {

enum class TPictureFormat { Bmp, Gif, Jpeg, Png, Emf, Svg, Pdf };

enum class TPictureEncoder {
    QtImage,  // Qt's image writer, with the format's name and quality below
    OwnGif,   // our GIF writer, which keeps the bars' colours exact
    OwnEmf,   // our metafile writer
    QtVector, // Qt's SVG or PDF generator
};

struct TPictureFormatInfo {
    TPictureFormat Format;
    std::string_view Name;       // as the user types it, exact and case-sensitive
    std::string_view Extensions; // file endings in lower case, separated by '|'
    TPictureEncoder Encoder;
    const char* QtFormat; // for QtImage: the format's name to Qt's image writer
    int Quality;          // for QtImage: the writer's quality setting
    bool Desktop;         // written by the desktop program's own library
};

inline constexpr std::array<TPictureFormatInfo, 7> KPictureFormats{{
    // 24 bits per pixel, what a true-colour screen shows.
    {TPictureFormat::Bmp, "BMP", "bmp", TPictureEncoder::QtImage, "bmp", -1, true},
    {TPictureFormat::Gif, "GIF", "gif", TPictureEncoder::OwnGif, nullptr, 0, true},
    {TPictureFormat::Jpeg, "JPEG", "jpg|jpeg", TPictureEncoder::QtImage, "jpeg", 90, true},
    // Quicker zlib settings: a quarter larger file for a third less time.
    {TPictureFormat::Png, "PNG", "png", TPictureEncoder::QtImage, "png", 70, true},
    {TPictureFormat::Emf, "EMF", "emf", TPictureEncoder::OwnEmf, nullptr, 0, true},
    {TPictureFormat::Svg, "SVG", "svg", TPictureEncoder::QtVector, nullptr, 0, false},
    {TPictureFormat::Pdf, "PDF", "pdf", TPictureEncoder::QtVector, nullptr, 0, false},
}};

// The table's row of a format.
const TPictureFormatInfo& PictureFormatInfo(TPictureFormat format);

// The format with exactly this name; none for any other text (lower case, blanks, "JPG").
std::optional<TPictureFormat> PictureFormatNamed(std::string_view name);

// Every format's name in the table's order, joined by `separator`, the last two by `last`:
// "BMP|GIF|...|PDF", "BMP, GIF, ... oder PDF".
std::string PictureFormatNames(std::string_view separator, std::string_view last);

} // namespace charttools
