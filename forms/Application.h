// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up of the desktop program: the application's title, icon, German texts and fonts,
// and its four windows created in their fixed order.

class QApplication;

namespace forms {

// Title "Vazazadizuzevevadurez", icon, the toolkit's German texts, Tahoma.
void PrepareApplication(QApplication& app);

// Creates FMain, FParameter, FStammdaten and FSplash, in this order. FMain becomes the main
// window; the others belong to it and stay hidden until used.
void CreateForms();

// Destroys the four windows (FMain takes the others with it).
void DestroyForms();

} // namespace forms
