// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion's command line.

#include <QSize>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// A command line that cannot be used; the message is one German line.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptions {
    bool Help = false;
    bool Version = false;
    bool Json = false;
    std::optional<std::string> HFmax; // text, read by the whole-number rule
    std::optional<std::string> Age;
    int Level = 3;
    int Gender = 0;
    int Sport = 0;
    std::optional<std::string> Csv;   // path or "-"
    std::optional<std::string> Chart; // picture path
    std::string Format;               // BMP, GIF, JPEG, PNG, EMF, SVG, PDF
    QSize Size{800, 600};
    std::optional<std::string> Report; // PDF path
    std::optional<std::string> Name;
    std::optional<std::string> ReportDir; // one PDF per table row
    int Jobs = 0;                         // pages written at once; 0: one per processor core
    std::optional<std::string> Overview;  // the whole table on one sheet (PDF path)
    bool Landscape = false;               // the overview's pages turned on their side
};

// Reads the arguments (without the program name). Throws EUsageError.
TOptions ParseOptions(const std::vector<std::string>& args);

// The German help text.
const char* HelpText();

} // namespace cli
