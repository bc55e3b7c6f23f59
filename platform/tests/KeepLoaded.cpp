// SPDX-License-Identifier: GPL-3.0-or-later
// A preloaded library for the sanitizer runs: libraries are never unloaded. Qt unloads its
// platform plugins (and the libraries they brought, such as the Wayland client) before the
// leak checker looks at the process; what those libraries allocated would then be reported
// from an unknown module that no suppression can name. Kept loaded, every leak is reported
// with its library and judged as any other.

extern "C" int dlclose(void*) {
    return 0;
}
