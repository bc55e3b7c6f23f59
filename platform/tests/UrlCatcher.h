// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test helper: receives the addresses the desktop is asked to open (install it with
// QDesktopServices::setUrlHandler(scheme, &catcher, "Open")).

#include <QList>
#include <QObject>
#include <QUrl>

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls << url; }
};
