// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-number text conversion and the error box's text rule.

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// Reads a whole number: optional leading blanks, an optional "+" or "-", then decimal
// digits to the end, or hexadecimal digits after "$", "x", "X", "0x" or "0X". Decimal values
// must fit a signed 32-bit integer; hexadecimal ones may use all 32 bits (two's complement).
// Returns nothing when the text breaks the rule.
std::optional<std::int32_t> TryStrToInt(QStringView text);

// The same rule on UTF-8 bytes, with the same results. Plain ASCII text is read as it is;
// anything else goes through TryStrToInt (no character outside ASCII is accepted anyway).
std::optional<std::int32_t> TryUtf8ToInt(std::string_view utf8);

// As TryStrToInt, but throws EConvertError "'<text>' ist kein gültiger Integerwert".
std::int32_t StrToInt(const QString& text);

// Plain decimal form: "-" for negatives, no grouping.
QString IntToStr(std::int64_t value);

// The text the error box shows for an exception message: a full stop is appended when the
// message is not empty and its last character comes after "." in character-code order.
QString ErrorBoxText(const QString& message);

} // namespace platform
