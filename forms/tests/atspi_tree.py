#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the program's main window over the real accessibility bus, as a screen reader does:
prints the tree (role, name, value, description) and checks that the inputs are named and
the chart reads out the zones. Exit 0 when all checks hold."""
import sys
import time

import pyatspi

APP = "Vazazadizuzevevadurez"


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return app
    return None


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def walk(node, depth, lines, nodes):
    if node is None or depth > 30:
        return
    # What is hidden (the one-entry sport list) is not read out.
    if depth > 0 and not node.getState().contains(pyatspi.STATE_SHOWING):
        return
    role = node.getRoleName()
    value = value_of(node)
    text = f"{'  ' * depth}{role}: {node.name!r}"
    if value is not None:
        text += f" = {value:g}"
    if node.description:
        text += f" — {node.description}"
    if role not in ("filler", "panel") or node.name or node.description:
        lines.append(text)
    nodes.append(node)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, lines, nodes)


def main():
    deadline = time.time() + 30
    app = None
    while app is None and time.time() < deadline:
        app = find_app()
        if app is None:
            time.sleep(0.3)
    if app is None:
        print("the program did not appear on the accessibility bus")
        return 1
    frame = None
    while time.time() < deadline:
        frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
        frame = next((f for f in frames if f is not None and "Quillmaren" in f.name), None)
        if frame is not None:
            break
        time.sleep(0.3)
    if frame is None:
        print("no main window on the bus")
        return 1
    lines, nodes = [], []
    walk(frame, 0, lines, nodes)
    print("\n".join(lines))

    def has(role, name, description_start=None):
        for n in nodes:
            if n.getRoleName() == role and n.name == name:
                if description_start is None or n.description.startswith(description_start):
                    return True
        return False

    checks = [
        ("HFmax edit named", has("text", "Maximale Herzfrequenz (HFmax)")),
        ("trackbar named", has("slider", "aktueller Leistungszustand")),
        ("chart reads the zones",
         has("chart", "Empfohlene Trainingsintensität",
             "Fettstoffwechseltraining GA 1: 132-142 s/min.")),
        ("link is a link", any(n.getRoleName() == "link" for n in nodes)),
    ]
    for what, ok in checks:
        print(("ok: " if ok else "FAILED: ") + what)
    return 0 if all(ok for _, ok in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
