// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "Art.h"
#include "Main.h"
#include "Parameter.h"
#include "Splash.h"
#include "Stammdaten.h"

#include "Accessibility.h"
#include "Desktop.h"
#include "ErrorBox.h"
#include "Version.h"

#include <QApplication>

namespace forms {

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
    new TFMain();
}

TFParameter* ParameterWindow() {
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
    delete FMain;
}

} // namespace forms
