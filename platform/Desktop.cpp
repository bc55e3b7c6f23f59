#include "Desktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

bool InstallGermanTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QStringList TahomaFontFiles() {
    // The wine font package ships Tahoma in a folder the font configuration does not scan.
    return {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/wine/tahoma.ttf"),
            QStringLiteral("/usr/lib/wine/fonts/tahoma.ttf")};
}

bool RegisterTahoma() {
    const QString family = QStringLiteral("Tahoma");
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return true;
    for (const QString& file : TahomaFontFiles()) {
        if (!QFile::exists(file))
            continue;
        if (QFontDatabase::addApplicationFont(file) < 0)
            continue;
        // The bold face lives beside the regular one under a name of its own.
        QString bold = file;
        bold.replace(QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf"));
        if (QFile::exists(bold))
            QFontDatabase::addApplicationFont(bold);
        return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
    }
    return false;
}

} // namespace platform
