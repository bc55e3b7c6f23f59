// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

template <typename T> class QSet;

namespace cli {

// A file name for an athlete's file in a folder of the squad's files, made from the name,
// safe on every system and unique among used (ignoring letter case); extension as ".pdf".
QString SafeFileName(const std::string& name, QSet<QString>& used, const QString& extension);

} // namespace cli
