// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/AdviceTexts.h"

namespace report {

// The second paragraph of AdviceParagraphs embeds this shown form through its %1 placeholder, so a
// change here also changes the printed advice text; InstituteUrl is the form that gets opened.
QString InstituteAddress() {
    return QStringLiteral("www.isln.example");
}
QString InstituteUrl() {
    return QStringLiteral("https://www.isln.example/");
}
// This shown form fills the third paragraph's %1 placeholder in AdviceParagraphs.
QString ProductAddress() {
    return QStringLiteral("www.planwerk-ausdauer.example");
}
QString ProductUrl() {
    return QStringLiteral("https://www.planwerk-ausdauer.example/");
}
QString MakerAddress() {
    return QStringLiteral("www.zorvin.example");
}
QString MakerUrl() {
    return QStringLiteral("https://www.zorvin.example/");
}
QString MakerTagline() {
    return QStringLiteral("professionelle Software zur Leistungsdiagnostik");
}

const QStringList& AdviceParagraphs() {
    // The list is built once, on the first call, with the addresses already substituted; every
    // caller gets a reference to this one list, which lives until the program ends.
    static const QStringList paragraphs{
        QStringLiteral("Die Formel zur Berechnung der Belastungsbereiche wurde nach neuesten "
                       "wissenschaftlichen Erkenntnissen entwickelt. Sie kann dennoch nicht eine "
                       "Laktatdiagnostik vollst\u00e4ndig ersetzen."),
        QStringLiteral("F\u00fcr eine genaue Bestimmung Ihrer Trainingsbereiche empfehlen wir eine "
                       "Leistungsdiagnostik (Laktat, Sauerstoffaufnahme u. a.) am Institut "
                       "f\u00fcr Sportmedizin und Leistungsphysiologie (ISLN). Mehr dazu unter "
                       "%1.")
            .arg(InstituteAddress()),
        QStringLiteral("M\u00f6chten Sie Ihr sportliches Ziel mit einem individuellen "
                       "Trainingsplan erreichen? PlanWerk Ausdauer erstellt Trainingspl\u00e4ne "
                       "f\u00fcr Laufen, Rennrad, Mountainbike, Triathlon und Duathlon. Mehr dazu "
                       "unter %1.")
            .arg(ProductAddress()),
    };
    return paragraphs;
}

QString AdviceText() {
    const QStringList& p = AdviceParagraphs();
    // Two newlines between neighbours leave one empty line between paragraphs. The fixed indexes 0
    // to 2 assume the list holds exactly three entries, so adding a paragraph means extending this
    // line too.
    return p[0] + u'\n' + u'\n' + p[1] + u'\n' + u'\n' + p[2];
}

} // namespace report
