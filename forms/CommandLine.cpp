// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/CommandLine.h"

#include "platform/Version.h"

#include <QCommandLineParser>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace forms {

QString HelpText() {
    return QStringLiteral(
        "Aufruf: vazazadizuzevevadurez [OPTIONEN]\n"
        "\n"
        "Berechnet die drei Trainingsbereiche (Herzfrequenz in Schl\u00e4gen pro Minute) aus der\n"
        "maximalen Herzfrequenz (HFmax) oder dem Alter, dem Leistungszustand, dem Geschlecht\n"
        "und der Sportart, zeigt sie als farbige Balken und druckt eine Empfehlung f\u00fcr einen\n"
        "Sportler.\n"
        "\n"
        "  -h, --help          diese Hilfe\n"
        "  --version           Version\n"
        "\n"
        "Dazu kommen die Optionen, die jedes Qt-Programm versteht, etwa -platform NAME,\n"
        "-style NAME oder -reverse.\n");
}

std::optional<int> AnswerCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform xcb); read them as such so that they
    // are not taken apart into letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // Anything else belongs to Qt or is ignored, as it always was; parse() reports it, and
    // that report is not ours to give.
    parser.parse(arguments);

    QByteArray answer;
    if (parser.isSet(help))
        answer = HelpText().toUtf8();
    else if (parser.isSet(version))
        answer = QByteArray("vazazadizuzevevadurez ") + platform::ProgramVersion + '\n';
    else
        return std::nullopt;
    std::fwrite(answer.constData(), 1, std::size_t(answer.size()), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vazazadizuzevevadurez: Schreibfehler auf der Standardausgabe: %s\n",
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace forms
