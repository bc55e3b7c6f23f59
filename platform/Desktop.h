// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program takes from the desktop it runs on: the toolkit's German texts and the
// fonts its windows are drawn with.

#include <QFont>
#include <QStringList>

class QCoreApplication;
class QWidget;

namespace platform {

// Loads the toolkit's German translations (standard buttons and dialogs) into the
// application. Returns whether they were found.
bool InstallGermanTranslations(QCoreApplication& app);

// Where a Tahoma font file may be found when the font configuration does not list one.
QStringList TahomaFontFiles();

// Makes Tahoma available to the program when the system does not list it, from the first
// of TahomaFontFiles() that exists. Returns whether Tahoma can be used afterwards.
bool RegisterTahoma();

// A font by family and character height in pixels (at 96 pixels per inch).
QFont PixelFont(const QString& family, int pixels, bool bold = false);
// Gives every control of window that has no font of its own the font of its nearest parent.
// Under the skin's style sheet a dialog's font does not reach the controls made inside it;
// call this once the window's controls are all made.
void SpreadWindowFont(QWidget* window);

// Moves a window so that its frame is centred on the primary screen.
void CentreOnScreen(QWidget* window);

// For a window that is being hidden while it is active: activates the window it belongs to,
// as the system does for owned windows.
void HandActivationToOwner(QWidget* window);

} // namespace platform
