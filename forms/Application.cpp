// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Application.h"

#include "forms/Art.h"
#include "forms/Main.h"
#include "forms/Parameter.h"
#include "forms/Splash.h"
#include "forms/Stammdaten.h"

#include "platform/Accessibility.h"
#include "platform/Desktop.h"
#include "platform/ErrorBox.h"
#include "platform/Version.h"

#include <QApplication>

namespace forms {

// Sets properties that apply to the whole process; running it before any window exists lets every
// window use this title, icon, translation and font from its first paint.
void PrepareApplication(QApplication& app) {
    platform::SetApplicationTitle(QStringLiteral("Vazazadizuzevevadurez"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(platform::ProgramVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("vazazadizuzevevadurez"));
    QApplication::setWindowIcon(AppIcon());
    platform::InstallGermanTranslations(app);
    platform::RegisterTahoma();
    platform::InstallAccessibility();
}

void CreateForms() {
    // The pointer from new is not stored here; RunProgram and the window getters rely on FMain
    // pointing to this window once the constructor returns.
    new TFMain();
}

TFParameter* ParameterWindow() {
    // Only the first call creates the window, with FMain as its parent; later calls return the
    // same FParameter.
    if (!FParameter)
        new TFParameter(FMain);
    return FParameter;
}

TFStammdaten* StammdatenWindow() {
    if (!FStammdaten)
        new TFStammdaten(FMain);
    return FStammdaten;
}

TFSplash* SplashWindow() {
    if (!FSplash)
        new TFSplash(FMain);
    return FSplash;
}

void DestroyForms() {
    // The other windows have FMain as their parent, so Qt deletes them along with it.
    delete FMain;
}

int RunProgram(QApplication& app) {
    PrepareApplication(app);
    // The preparation has to come first so the icon, translations and fonts are in place before
    // the main window is built.
    CreateForms();
    FMain->show();
    const int result = QApplication::exec();
    // The windows are destroyed before returning, while the QApplication still exists.
    DestroyForms();
    return result;
}

} // namespace forms
