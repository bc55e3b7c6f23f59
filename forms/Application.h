// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up of the desktop program: the application's title, icon, German texts and fonts,
// and its four windows created in their fixed order.

class QApplication;
class TFParameter;
class TFStammdaten;
class TFSplash;

namespace forms {

// Title "Vazazadizuzevevadurez", icon, the toolkit's German texts, Tahoma.
void PrepareApplication(QApplication& app);

// Creates FMain, the main window. The other windows are made the first time they are
// needed, so that nothing but the main window stands between start and its first paint.
void CreateForms();

// The age dialog, the athlete dialog and the splash: made on the first call (FParameter,
// FStammdaten, FSplash are null until then), belonging to the main window, hidden until
// shown, each made once and kept until the main window goes.
TFParameter* ParameterWindow();
TFStammdaten* StammdatenWindow();
TFSplash* SplashWindow();

// Destroys the four windows (FMain takes the others with it).
void DestroyForms();

// The program after its command line: prepares the application, shows the main window, runs
// until it closes and destroys the windows; returns the exit status. The start-up benchmark
// runs exactly this.
int RunProgram(QApplication& app);

} // namespace forms
