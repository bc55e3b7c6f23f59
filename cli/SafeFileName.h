// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <string>

namespace cli {

// The file names given so far in one folder, ignoring letter case.
class TUsedNames {
public:
    // Takes base, or the first of "base (2)", "base (3)", ... that is free; in constant time
    // on average, however often base came before.
    QString Take(const QString& base);

private:
    QSet<QString> FNames;      // case-folded
    QHash<QString, int> FNext; // case-folded base: the number to try next
};

// A file name for an athlete's file in a folder of the squad's files, made from the name,
// safe on every system and unique among used (ignoring letter case); extension as ".pdf".
QString SafeFileName(const std::string& name, TUsedNames& used, const QString& extension);

} // namespace cli
