#pragma once
// What the program takes from the desktop it runs on: the toolkit's German texts and the
// fonts its windows are drawn with.

#include <QStringList>

class QCoreApplication;

namespace platform {

// Loads the toolkit's German translations (standard buttons and dialogs) into the
// application. Returns whether they were found.
bool InstallGermanTranslations(QCoreApplication& app);

// Where a Tahoma font file may be found when the font configuration does not list one.
QStringList TahomaFontFiles();

// Makes Tahoma available to the program when the system does not list it, from the first
// of TahomaFontFiles() that exists. Returns whether Tahoma can be used afterwards.
bool RegisterTahoma();

} // namespace platform
