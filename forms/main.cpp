// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: training zones by heart rate.

#include "Main.h"
#include "Application.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    forms::PrepareApplication(app);
    forms::CreateForms();
    FMain->show();
    const int result = QApplication::exec();
    forms::DestroyForms();
    return result;
}
