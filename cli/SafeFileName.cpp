// SPDX-License-Identifier: GPL-3.0-or-later
// File names made from athletes' names, for the folders of a squad's pages and workouts.

#include "cli/SafeFileName.h"

#include <QStringList>
#include <algorithm>

namespace cli {

namespace {

// Marks that turn the direction of the text around: in a file name they make "gpj.exe"
// look like "exe.jpg", so they are left out.
bool IsDirectionControl(char16_t ch) {
    return (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069) || ch == 0x200E ||
           ch == 0x200F || ch == 0x061C || ch == 0x2028 || ch == 0x2029;
}

// Names that Windows keeps for its devices, whatever extension follows and in any letter
// case: the stem before the first dot decides.
bool IsReservedDeviceName(const QString& name) {
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QStringList reserved = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (reserved.contains(stem))
        return true;
    if (stem.size() != 4 || !(stem.startsWith(u"COM") || stem.startsWith(u"LPT")))
        return false;
    const char16_t digit = stem[3].unicode();
    // Windows takes the superscript digits one, two and three for ports as well.
    return (digit >= u'1' && digit <= u'9') || digit == 0x00B9 || digit == 0x00B2 ||
           digit == 0x00B3;
}

// Characters no file name should hold on any system.
bool IsForbiddenInFileName(QChar ch) {
    const char16_t c = ch.unicode();
    return c < 0x20 || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' ||
           c == u'"' || c == u'<' || c == u'>' || c == u'|' || (c >= 0x7F && c <= 0x9F);
}

// The most of a name that can reach a file name (120 bytes of UTF-8), with room for what
// is skipped and for composing: a name of any length costs no more than this.
constexpr qsizetype KNameHead = 600;

} // namespace

// A file name from an athlete's name: no path separators or characters that other systems
// forbid, no direction controls, no device name, not hidden, no leading "-" (which tools read
// as an option), not empty, at most 120 bytes, composed (NFC) so that names that look alike
// are alike; unique among the names of this run, ignoring letter case so that the folder can
// be copied to any system. Linear in the name's length.
QString TUsedNames::Take(const QString& base) {
    const QString folded = base.toCaseFolded();
    if (!FNames.contains(folded)) {
        FNames.insert(folded);
        return base;
    }
    // Numbers tried once for a base are never tried again: a squad of one name costs a
    // look-up per row, not one per earlier row. A number is skipped only where that name
    // was taken by a row of its own, so the tries over a whole run are at most the rows.
    int& next = FNext[folded];
    for (next = std::max(next, 2);; ++next) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(next);
        const QString candidateFolded = candidate.toCaseFolded();
        if (!FNames.contains(candidateFolded)) {
            FNames.insert(candidateFolded);
            ++next;
            return candidate;
        }
    }
}

QString SafeFileName(const std::string& name, TUsedNames& used, const QString& extension) {
    // What the file name can show starts at the first character that is kept.
    std::size_t from = 0;
    while (from < name.size() && (name[from] == '.' || name[from] == ' '))
        ++from;
    const std::size_t take = std::min(name.size() - from, static_cast<std::size_t>(KNameHead) * 4);
    QString head = QString::fromUtf8(name.data() + from, static_cast<qsizetype>(take));
    if (head.size() > KNameHead)
        head.truncate(head[KNameHead - 1].isHighSurrogate() ? KNameHead - 1 : KNameHead);
    head = head.normalized(QString::NormalizationForm_C);

    QString base;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const QChar ch = head[i];
        if (IsDirectionControl(ch.unicode()))
            continue;
        // Whole characters only, never half of a surrogate pair.
        const bool pair =
            ch.isHighSurrogate() && i + 1 < head.size() && head[i + 1].isLowSurrogate();
        const qsizetype size = pair ? 4 : ch.unicode() < 0x80 ? 1 : ch.unicode() < 0x800 ? 2 : 3;
        if (bytes + size > 120)
            break;
        bytes += size;
        if (pair) {
            base += ch;
            base += head[++i];
        } else if (ch.isSurrogate()) {
            base += QChar(0xFFFD);
        } else {
            base += IsForbiddenInFileName(ch) ? QChar(u'_') : ch;
        }
    }
    base = base.trimmed();
    while (base.startsWith(u'.'))
        base.remove(0, 1);
    while (base.endsWith(u'.') || base.endsWith(u' '))
        base.chop(1);
    if (base.startsWith(u'-'))
        base[0] = u'_';
    if (base.isEmpty())
        base = QStringLiteral("Sportler");
    if (IsReservedDeviceName(base)) {
        const qsizetype dot = base.indexOf(u'.');
        base.insert(dot < 0 ? base.size() : dot, u'_');
    }
    return used.Take(base) + extension;
}

} // namespace cli
