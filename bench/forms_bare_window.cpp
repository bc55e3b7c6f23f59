// SPDX-License-Identifier: GPL-3.0-or-later
// Floors for the start-up benchmark: a bare window of the main window's size, empty or (with
// "--text") showing one line of text, which brings up the font system every window with text
// needs. At its first paint it prints the monotonic clock in nanoseconds and quits.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <time.h>

namespace {
class TBareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!FPainted) {
            FPainted = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    }

private:
    bool FPainted = false;
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TBareWindow window;
    window.resize(792, 573);
    if (argc > 1 && QByteArray(argv[1]) == "--text")
        (new QLabel(QStringLiteral("Maximale Herzfrequenz (HFmax)"), &window))->move(20, 20);
    window.show();
    return QApplication::exec();
}
