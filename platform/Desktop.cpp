// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Desktop.h"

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
#include <QWindow>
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

namespace {

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

void CentreFrame(QWidget* window, const QMargins& frameMargins) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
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

// Centres a window's frame again once the window manager has told its size: until the window
// is first mapped, the frame can only be guessed, and a title bar of another height than the
// guess leaves the window off centre. The frame's size and place come with no event of their
// own and may lag behind a move, so the window system is asked every few milliseconds until
// the frame has stood centred for a moment (or has been moved thrice, or time is up).
class TFrameWatch : public QObject {
public:
    explicit TFrameWatch(QWidget* window) : QObject(window), FWindow(window) {
        connect(&FTimer, &QTimer::timeout, this, &TFrameWatch::Check);
        FTimer.start(20);
    }

private:
    void Check() {
        QWindow* handle = FWindow->windowHandle();
        if (++FChecks > 150 || !handle) {
            deleteLater(); // a window system that never tells its frame keeps the guess
            return;
        }
        if (!handle->isExposed())
            return;
        const QMargins margins = handle->frameMargins();
        if (margins.isNull() || margins.left() < 0 || margins.top() < 0 || margins.right() < 0 ||
            margins.bottom() < 0)
            return;
        QScreen* screen = handle->screen();
        if (!screen)
            return;
        QRect wanted(QPoint(0, 0), handle->frameGeometry().size());
        wanted.moveCenter(screen->availableGeometry().center());
        const QPoint off = handle->frameGeometry().topLeft() - wanted.topLeft();
        if (std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1) {
            if (++FSteady >= 5)
                deleteLater();
            return;
        }
        FSteady = 0;
        if (FMoves++ >= 3) {
            deleteLater();
            return;
        }
        CentreFrame(FWindow, margins);
    }

    QWidget* FWindow;
    QTimer FTimer;
    int FChecks = 0;
    int FSteady = 0;
    int FMoves = 0;
};

} // namespace

void CentreOnScreen(QWidget* window) {
    // Before the window is first mapped its frame is unknown; leave room for a usual one and
    // centre again when the real one is known.
    QMargins frameMargins = FrameMargins(window);
    if (frameMargins.isNull() && !(window->windowFlags() & Qt::FramelessWindowHint)) {
        frameMargins = QMargins(4, 30, 4, 4);
        new TFrameWatch(window);
    }
    CentreFrame(window, frameMargins);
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
        QWidget* activeNow = QApplication::activeWindow();
        if (activeNow == nullptr || activeNow == hidden || !activeNow->isVisible())
            owner->activateWindow();
    });
}

} // namespace platform
