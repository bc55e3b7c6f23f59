// SPDX-License-Identifier: GPL-3.0-or-later
#include "charttools/PictureFormat.h"

namespace charttools {

namespace {

// Each format's row stands at the format's own number.
constexpr bool RowsInOrder() {
    // The loop runs at compile time through the static_assert below, so a table whose rows are out
    // of order stops the build rather than misleading PictureFormatInfo.
    for (std::size_t i = 0; i < KPictureFormats.size(); ++i)
        if (static_cast<std::size_t>(KPictureFormats[i].Format) != i)
            return false;
    return true;
}
static_assert(RowsInOrder());
// Pdf is the enum's last value, so this check plus RowsInOrder gives every enum value exactly one
// row.
static_assert(static_cast<std::size_t>(TPictureFormat::Pdf) + 1 == KPictureFormats.size());

} // namespace

const TPictureFormatInfo& PictureFormatInfo(TPictureFormat format) {
    // Indexing by the enum's number is valid only because of the two static_asserts above.
    return KPictureFormats[static_cast<std::size_t>(format)];
}

std::optional<TPictureFormat> PictureFormatNamed(std::string_view name) {
    // Exact, case-sensitive comparison over the rows in table order.
    for (const TPictureFormatInfo& info : KPictureFormats)
        if (info.Name == name)
            return info.Format;
    return std::nullopt;
}

std::string PictureFormatNames(std::string_view separator, std::string_view last) {
    std::string names;
    for (std::size_t i = 0; i < KPictureFormats.size(); ++i) {
        if (i > 0)
            names += i + 1 == KPictureFormats.size() ? last : separator;
        names += KPictureFormats[i].Name;
    }
    return names;
}

} // namespace charttools
