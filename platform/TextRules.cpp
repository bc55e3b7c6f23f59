// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TextRules.h"

#include "platform/Errors.h"

namespace platform {

namespace {

// The rule over any code unit type: both entry points share it, so they cannot drift apart.
template <class TUnit> std::optional<std::int32_t> ParseWhole(const TUnit* text, std::size_t n) {
    // Only the space character counts as a leading blank; a tab or any other whitespace reaches
    // the digit loop and makes the parse fail.
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // A single "$", "x" or "X" after the sign starts hexadecimal, while "0x" needs two units,
    // hence the i + 1 < n check; a lone "0" stays decimal.
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, only blanks, a lone sign or a bare prefix with no digits all give nothing.
    if (i >= n)
        return std::nullopt;

    // Accumulate the magnitude with room to spare, and stop as soon as it can no longer fit.
    std::uint64_t value = 0;
    // A negative decimal may reach 2147483648, so "-2147483648" yields INT32_MIN. Checking after
    // every digit keeps value below 16 * limit + 16, so the 64-bit accumulator never wraps.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const unsigned ch = text[i];
        unsigned digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (hex && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (hex && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + digit;
        if (value > limit)
            return std::nullopt;
    }
    // Hexadecimal digits give the 32-bit pattern; the sign then negates it.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Negating in unsigned arithmetic wraps without undefined behaviour: "-$1" gives 0xFFFFFFFF,
    // that is -1, and "$FFFFFFFF" gives -1 as well.
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

} // namespace

std::optional<std::int32_t> TryStrToInt(QStringView text) {
    return ParseWhole(text.utf16(), static_cast<std::size_t>(text.size()));
}

std::optional<std::int32_t> TryUtf8ToInt(std::string_view utf8) {
    // Any byte at 0x80 or above sends the whole text through QString decoding; otherwise the bytes
    // are read directly.
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t k = 0; k < utf8.size(); ++k)
        if (bytes[k] >= 0x80)
            return TryStrToInt(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return ParseWhole(bytes, utf8.size());
}

std::int32_t StrToInt(const QString& text) {
    if (const auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' ist kein g\u00fcltiger Integerwert").arg(text));
}

QString IntToStr(std::int64_t value) {
    return QString::number(value);
}

QString ErrorBoxText(const QString& message) {
    // QChar compares by code, and "." is 0x2E. "Fehler" becomes "Fehler.", and "Nr 5" gains one
    // too, since digits come after it. "Fehler!", "Fehler." and a trailing ")" or space stay as
    // they are.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString ExceptionMessage(const std::exception& e) {
    // An EAppError's own Message wins; any other exception's what() is decoded as UTF-8.
    if (const auto* app = dynamic_cast<const EAppError*>(&e))
        return app->Message();
    return QString::fromUtf8(e.what());
}

} // namespace platform
