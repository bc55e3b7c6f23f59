// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The advice text shown by the splash and printed on the recommendation, the web addresses
// it names, and the maker's address and tagline. One source for window and page.

#include <QString>
#include <QStringList>

namespace report {

// The three paragraphs, in order: caution, institute, training-plan product.
const QStringList& AdviceParagraphs();
// The memo text: the paragraphs separated by empty lines (five source lines).
QString AdviceText();

// Addresses as shown to the user, and the URLs opened for them.
QString InstituteAddress();
QString InstituteUrl();
QString ProductAddress();
QString ProductUrl();
QString MakerAddress();
QString MakerUrl();
// "professionelle Software zur Leistungsdiagnostik"
QString MakerTagline();

} // namespace report
