// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What screen readers learn about our own controls: links are links that can be pressed,
// the trackbar says what its position means, and any widget may name its role.

#include <QAccessible>

class QWidget;

namespace platform {

// Installs the accessibility factory for the program's own controls; call once at start.
void InstallAccessibility();

// Gives widget the role screen readers announce for it (e.g. QAccessible::Chart).
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace platform
