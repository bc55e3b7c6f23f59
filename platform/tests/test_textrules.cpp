// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Errors.h"
#include "platform/TextRules.h"

#include <QTest>
#include <limits>
#include <string>

using namespace platform;

// Checks the integer parser and the error box stop rule without any window.
class TestTextRules : public QObject {
    Q_OBJECT
private slots:
    // Only leading spaces are allowed. A sign may come before the prefixes $, x, X, 0x and 0X, and
    // hex digits may be in either case. Hex covers all 32 bits as a bit pattern, so $FFFFFFFF
    // gives -1 and $80000000 gives the smallest int.
    void StrToInt_Accepts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "190" << 190;
        QTest::newRow("leading blank") << " 99" << 99;
        QTest::newRow("many leading blanks") << "   7" << 7;
        QTest::newRow("plus") << "+99" << 99;
        QTest::newRow("minus") << "-99" << -99;
        QTest::newRow("blank then minus") << " -5" << -5;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("dollar hex") << "$BE" << 190;
        QTest::newRow("lower hex") << "$be" << 190;
        QTest::newRow("x hex") << "xBE" << 190;
        QTest::newRow("X hex") << "X10" << 16;
        QTest::newRow("0x hex") << "0x1f" << 31;
        QTest::newRow("0X hex") << "0X1F" << 31;
        // The sign applies to the hex value: $10 is 16, so the result is -16.
        QTest::newRow("minus hex") << "-$10" << -16;
        QTest::newRow("hex all bits") << "$FFFFFFFF" << -1;
        QTest::newRow("hex min") << "$80000000" << std::numeric_limits<int>::min();
        QTest::newRow("max") << "2147483647" << std::numeric_limits<int>::max();
        QTest::newRow("min") << "-2147483648" << std::numeric_limits<int>::min();
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("minus zero") << "-0" << 0;
    }
    void StrToInt_Accepts() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(StrToInt(text), value);
    }

    // Trailing or inner blanks are rejected, and so are tabs, a blank after the sign, a second
    // sign and a prefix with no digits. Hex digits without a prefix, points, commas and values
    // outside int fail too, as do hex beyond 32 bits and digits outside ASCII.
    void StrToInt_Rejects_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank only") << " ";
        QTest::newRow("trailing blank") << "99 ";
        QTest::newRow("inner blank") << "1 9";
        QTest::newRow("blank after sign") << "- 5";
        QTest::newRow("sign only") << "-";
        QTest::newRow("two signs") << "+-5";
        QTest::newRow("letters") << "abc";
        QTest::newRow("dollar only") << "$";
        QTest::newRow("0x only") << "0x";
        QTest::newRow("hex digit in decimal") << "1A";
        QTest::newRow("decimal point") << "1.5";
        QTest::newRow("comma") << "1,5";
        QTest::newRow("tab") << "\t5";
        QTest::newRow("above max") << "2147483648";
        QTest::newRow("below min") << "-2147483649";
        QTest::newRow("huge") << "99999999999999999999999";
        QTest::newRow("hex beyond 32 bits") << "$100000000";
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0661");
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\uFF11");
    }
    // Every rejected text fails both ways. The optional form comes back empty, and the throwing
    // form raises EConvertError. Its message quotes the text and has no full stop; only the error
    // box adds one.
    void StrToInt_Rejects() {
        QFETCH(QString, text);
        QVERIFY(!TryStrToInt(text).has_value());
        try {
            StrToInt(text);
            QFAIL("no exception");
        } catch (const EConvertError& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("'%1' ist kein g\u00fcltiger Integerwert").arg(text));
        }
    }

    // The byte reader for tables must give what the character reader gives, for every shape
    // the rule knows and for text outside ASCII (foreign digits, broken UTF-8, NUL).
    void Utf8ToInt_MatchesTryStrToInt() {
        // Every blank, sign, prefix, digits and tail are combined: 4 times 4 times 8 times 16
        // times 9 gives 18432 strings. Valid and invalid shapes are mixed.
        const char* const blanks[] = {"", " ", "   ", "\t"};
        const char* const signs[] = {"", "+", "-", "+-"};
        const char* const radixes[] = {"", "$", "x", "X", "0x", "0X", "0", "$0x"};
        const char* const digits[] = {
            "",           "0",          "7",          "190",
            "2147483647", "2147483648", "4294967295", "80000000",
            "FFFFFFFF",   "100000000",  "7fffffff",   "1A",
            "be",         "1 9",        "1.5",        "000000000000000000001"};
        // Kept as std::string, because a NUL inside a C string literal would end the text there.
        const std::string tails[] = {
            "",         " ", "\xC3\xA4", "\xFF", std::string(1, '\0'), "\xD9\xA1", "\xEF\xBC\x91",
            "\xC0\xB1", "g"};
        for (const char* b : blanks)
            for (const char* s : signs)
                for (const char* r : radixes)
                    for (const char* d : digits)
                        for (const std::string& t : tails) {
                            const std::string text = std::string(b) + s + r + d + t;
                            const auto bytes = TryUtf8ToInt(text);
                            // The length is passed explicitly, so bytes after an embedded NUL
                            // still reach the QString.
                            const auto chars = TryStrToInt(QString::fromUtf8(
                                text.data(), static_cast<qsizetype>(text.size())));
                            // Optionals compare equal only when both are empty or both hold the
                            // same value, so this catches a mismatch in either acceptance or
                            // value.
                            if (bytes != chars)
                                QFAIL(qPrintable(QStringLiteral("differs for '%1'")
                                                     .arg(QString::fromUtf8(text))));
                        }
        // Foreign digits alone, and before ASCII ones.
        for (const char* text : {"\xD9\xA1", "\xEF\xBC\x91",
                                 "\xD9\xA1"
                                 "5",
                                 "\xC2\xA0"
                                 "5"}) {
            QVERIFY(!TryUtf8ToInt(text).has_value());
            QVERIFY(!TryStrToInt(QString::fromUtf8(text)).has_value());
        }
        // A leading blank, a sign and the $ prefix together, read through the byte reader.
        QCOMPARE(TryUtf8ToInt(" -$10"), std::optional<std::int32_t>(-16));
    }

    // A stop follows letters, digits, umlauts, question marks, colons and slashes. It is not added
    // after a full stop, an exclamation mark, a closing bracket, a quote, a comma or a minus. An
    // empty text stays empty.
    void ErrorBoxText_FullStopByCharacterCode_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("digit") << "Fehler 5"
                               << "Fehler 5.";
        QTest::newRow("question") << "Wie?"
                                  << "Wie?.";
        QTest::newRow("colon") << "a:"
                               << "a:.";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("umlaut") << QString::fromUtf8("gr\u00fc\u00df")
                                << QString::fromUtf8("gr\u00fc\u00df.");
        QTest::newRow("full stop") << "Ende."
                                   << "Ende.";
        QTest::newRow("bang") << "Halt!"
                              << "Halt!";
        QTest::newRow("paren") << "(x)"
                               << "(x)";
        QTest::newRow("quote") << "'x'"
                               << "'x'";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("minus") << "a-"
                               << "a-";
        QTest::newRow("empty") << ""
                               << "";
        // The text that StrToInt throws for "abc" gets exactly one stop, matching what the error
        // box test shows.
        QTest::newRow("convert error")
            << QStringLiteral("'abc' ist kein g\u00fcltiger Integerwert")
            << QStringLiteral("'abc' ist kein g\u00fcltiger Integerwert.");
    }
    void ErrorBoxText_FullStopByCharacterCode() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }
};

// Creates only a core application, which is enough because these rules use no widgets.
QTEST_GUILESS_MAIN(TestTextRules)
#include "test_textrules.moc"
