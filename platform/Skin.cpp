// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Skin.h"
#include "platform/Files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QVariant>
#include <QWidget>

// The embedded skin sits in a resource of this static library; make sure it is linked in.
static void InitSkinResource() {
    Q_INIT_RESOURCE(skin);
}

namespace platform {

namespace {
constexpr const char* SectionProperty = "skinSection";
const QString InternalName = QStringLiteral("WLM (internal)");
const QString InternalSheetPath = QStringLiteral(":/skin/wlm-internal.qss");

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

void SetSkinSection(QWidget* control, const char* section) {
    control->setProperty(SectionProperty, QString::fromLatin1(section));
    // Polished by the sheet before it inherits anything, a control would keep the
    // application's font for good; it takes its window's (or row's) font first.
    if (!control->isWindow() && control->parentWidget() && control->font().resolveMask() == 0)
        control->setFont(control->parentWidget()->font());
    // A property change is only seen by the sheet after the style is applied again. A control
    // not polished yet is polished when first shown; polished now, the sheet would remember
    // the font it has at this moment and put it back over any font set later.
    if (control->testAttribute(Qt::WA_WState_Polished) && control->style()) {
        control->style()->unpolish(control);
        control->style()->polish(control);
    }
}

TsSkinProvider::TsSkinProvider(QWidget* form) : QObject(form) {
    setObjectName(QStringLiteral("sSkinProvider1"));
    SetSkinSection(form, "FORM");
}

TsSkinManager::TsSkinManager(QObject* owner) : QObject(owner), FSkinName(InternalName) {
    InitSkinResource();
    // Only a folder that comes with the program may replace its look: one at a fixed place
    // such as the root of the file system belongs to no program, and whoever puts it there
    // changes the look for every user of the machine. Without an application object there is
    // no program folder to ask for.
    if (QCoreApplication::instance())
        FSkinDirectory = ProgramDir() + QStringLiteral("Skins");
}

void TsSkinManager::SetSkinName(const QString& name) {
    FSkinName = name;
    if (FActive)
        Apply();
}

void TsSkinManager::SetSkinDirectory(const QString& dir) {
    FSkinDirectory = dir;
    if (FActive)
        Apply();
}

void TsSkinManager::SetActive(bool active) {
    FActive = active;
    Apply();
}

QString TsSkinManager::SkinSheet() const {
    if (!FSkinDirectory.isEmpty() && !FSkinName.isEmpty()) {
        const QString options =
            QDir(FSkinDirectory).filePath(FSkinName + QStringLiteral("/Options.dat"));
        if (QFile::exists(options))
            return ReadText(options);
    }
    if (FSkinName == InternalName)
        return ReadText(InternalSheetPath);
    return {};
}

void TsSkinManager::Apply() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QString sheet;
    if (FActive) {
        sheet = SkinSheet();
        FActive = !sheet.isEmpty();
    }
    app->setStyleSheet(sheet);
}

} // namespace platform
