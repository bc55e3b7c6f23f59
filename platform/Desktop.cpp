// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <functional>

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

QFont PixelFont(const QString& family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SpreadWindowFont(QWidget* window) {
    const std::function<void(QWidget*)> spread = [&](QWidget* parent) {
        for (QObject* object : parent->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow())
                continue;
            if (child->font().resolveMask() == 0)
                child->setFont(parent->font());
            spread(child);
        }
    };
    spread(window);
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Before the window is first mapped its frame is unknown; leave room for a usual one.
    QMargins frameMargins(window->geometry().left() - window->frameGeometry().left(),
                          window->geometry().top() - window->frameGeometry().top(),
                          window->frameGeometry().right() - window->geometry().right(),
                          window->frameGeometry().bottom() - window->geometry().bottom());
    if (frameMargins.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint))
        frameMargins = QMargins(4, 30, 4, 4);
    // A window larger than the screen (a large scale factor on a small screen) yields to it,
    // minimum size included, so that all of it and its title bar can be reached.
    const QSize room = available.size().shrunkBy(frameMargins);
    if (window->minimumWidth() > room.width() || window->minimumHeight() > room.height())
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    QRect frame(QPoint(0, 0), window->size().grownBy(frameMargins));
    frame.moveCenter(available.center());
    frame.moveTopLeft(
        QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
    window->move(frame.topLeft());
}

void HandActivationToOwner(QWidget* window) {
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QWidget* active = QApplication::activeWindow();
    if (!owner || (active != nullptr && active != window))
        return;
    // Once the window is really gone (a modal one no longer blocks its owner), and only if
    // nothing else took the activation meanwhile.
    QTimer::singleShot(0, owner, [owner, hidden = QPointer<QWidget>(window)] {
        if (!owner->isVisible() || (hidden && hidden->isVisible()))
            return; // shown again meanwhile
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != owner)
            return; // another dialog has come up meanwhile
        QWidget* active = QApplication::activeWindow();
        if (active == nullptr || active == hidden || !active->isVisible())
            owner->activateWindow();
    });
}

} // namespace platform
