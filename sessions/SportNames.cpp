// SPDX-License-Identifier: GPL-3.0-or-later
// German names of the sports and their refinements as FIT numbers them.
#include "sessions/Session.h"

#include <utility>

namespace sessions {

namespace {

using TName = std::pair<int, const char*>;

// Pairs each FIT sport number with its German name. Find scans the table linearly, so the order
// only keeps it readable. A number without an entry, such as 50, is not an error: SportName turns
// it into "Sportart 50".
constexpr TName kSports[] = {
    {0, "Allgemein"},
    {1, "Laufen"},
    {2, "Radfahren"},
    {3, "Wechsel"},
    {4, "Fitnessgerät"},
    {5, "Schwimmen"},
    {6, "Basketball"},
    {7, "Fußball"},
    {8, "Tennis"},
    {9, "American Football"},
    {10, "Training"},
    {11, "Gehen"},
    {12, "Skilanglauf"},
    {13, "Ski alpin"},
    {14, "Snowboarden"},
    {15, "Rudern"},
    {16, "Bergsteigen"},
    {17, "Wandern"},
    {18, "Multisport"},
    {19, "Paddeln"},
    {20, "Fliegen"},
    {21, "E-Bike"},
    {22, "Motorradfahren"},
    {23, "Bootfahren"},
    {24, "Autofahren"},
    {25, "Golf"},
    {26, "Drachenfliegen"},
    {27, "Reiten"},
    {28, "Jagen"},
    {29, "Angeln"},
    {30, "Inlineskaten"},
    {31, "Klettern"},
    {32, "Segeln"},
    {33, "Eislaufen"},
    {34, "Fallschirmspringen"},
    {35, "Schneeschuhwandern"},
    {36, "Schneemobil"},
    {37, "Stand-up-Paddling"},
    {38, "Surfen"},
    {39, "Wakeboarden"},
    {40, "Wasserski"},
    {41, "Kajak"},
    {42, "Rafting"},
    {43, "Windsurfen"},
    {44, "Kitesurfen"},
    {45, "Taktik"},
    {46, "Absetzen (Fallschirm)"},
    {47, "Boxen"},
    {48, "Treppensteigen"},
    {49, "Baseball"},
    {53, "Tauchen"},
    {56, "Schießen"},
    {58, "Wintersport"},
    {59, "Grinding"},
    {62, "HIIT"},
    {63, "Videospiele"},
    {64, "Rückschlagsport"},
    {65, "Rollstuhl (Gehtempo)"},
    {66, "Rollstuhl (Lauftempo)"},
    {67, "Meditation"},
    {68, "Parasport"},
    {69, "Discgolf"},
    {70, "Mannschaftssport"},
    {71, "Cricket"},
    {72, "Rugby"},
    {73, "Hockey"},
    {74, "Lacrosse"},
    {75, "Volleyball"},
    {76, "Tubing"},
    {77, "Wakesurfen"},
    {78, "Wassersport"},
    {79, "Bogenschießen"},
    {80, "Mixed Martial Arts"},
    {81, "Motorsport"},
    {82, "Schnorcheln"},
    {83, "Tanzen"},
    {84, "Seilspringen"},
    {85, "Apnoe im Becken"},
    {86, "Mobilität"},
    {87, "Geocaching"},
    {88, "Kanu"},
};

// Sub-sport numbers with their German names, looked up the same way as kSports. 0 and 254 are not
// listed because SubSportName returns an empty string before it searches. Two numbers share the
// word "Straße", so in SportLabel only the sport name in front of it tells them apart.
constexpr TName kSubSports[] = {
    {1, "Laufband"},
    {2, "Straße"},
    {3, "Trail"},
    {4, "Bahn"},
    {5, "Spinning"},
    {6, "Indoor"},
    {7, "Straße"},
    {8, "Mountainbike"},
    {9, "Downhill"},
    {10, "Liegerad"},
    {11, "Cyclocross"},
    {12, "Handbike"},
    {13, "Bahnradsport"},
    {14, "Rudergerät"},
    {15, "Crosstrainer"},
    {16, "Stepper"},
    {17, "Schwimmbad"},
    {18, "Freiwasser"},
    {19, "Beweglichkeit"},
    {20, "Krafttraining"},
    {21, "Aufwärmen"},
    {22, "Wettkampf"},
    {23, "Übung"},
    {24, "Herausforderung"},
    {25, "Indoor-Ski"},
    {26, "Ausdauertraining"},
    {27, "Indoor-Gehen"},
    {28, "E-Bike-Fitness"},
    {29, "BMX"},
    {30, "Spazieren"},
    {31, "Walking"},
    {32, "Wechsel Rad–Lauf"},
    {33, "Wechsel Lauf–Rad"},
    {34, "Wechsel Schwimmen–Rad"},
    {35, "Quad"},
    {36, "Motocross"},
    {37, "Gelände"},
    {38, "Skigebiet"},
    {39, "Drohne"},
    {40, "Wingsuit"},
    {41, "Wildwasser"},
    {42, "Skating"},
    {43, "Yoga"},
    {44, "Pilates"},
    {45, "Indoor-Laufen"},
    {46, "Gravel"},
    {47, "E-Mountainbike"},
    {48, "Pendeln"},
    {49, "gemischter Untergrund"},
    {50, "Navigation"},
    {51, "Ortung"},
    {52, "Karte"},
    {53, "Tauchen mit einem Gas"},
    {54, "Tauchen mit mehreren Gasen"},
    {55, "Tauchen mit Tiefenmesser"},
    {56, "Apnoetauchen"},
    {57, "Apnoejagd"},
    {58, "virtuell"},
    {59, "Hindernislauf"},
    {62, "Atemübung"},
    {63, "Kreislauftauchgerät"},
    {65, "Regatta"},
    {66, "Expedition"},
    {67, "Ultra"},
    {68, "Kletterhalle"},
    {69, "Bouldern"},
    {70, "HIIT"},
    {71, "Indoor-Grinding"},
    {72, "Jagd mit Hunden"},
    {73, "AMRAP"},
    {74, "EMOM"},
    {75, "Tabata"},
    {77, "E-Sport"},
    {78, "Triathlon"},
    {79, "Duathlon"},
    {80, "Koppeltraining"},
    {81, "Swimrun"},
    {82, "Abenteuerrennen"},
    {83, "Trucker-Workout"},
    {84, "Pickleball"},
    {85, "Padel"},
    {86, "Rollstuhl indoor (Gehtempo)"},
    {87, "Rollstuhl indoor (Lauftempo)"},
    {88, "Handbike indoor"},
    {90, "Feld"},
    {91, "Eis"},
    {92, "Ultimate"},
    {93, "Plattform"},
    {94, "Squash"},
    {95, "Badminton"},
    {96, "Racquetball"},
    {97, "Tischtennis"},
    {98, "Overland"},
    {99, "Elektromotor"},
    {110, "Kappenflug"},
    {111, "Gleitschirm"},
    {112, "Motorschirm"},
    {113, "Druckkabine"},
    {114, "Fliegen mit Navigation"},
    {115, "Fliegen mit Zeitmessung"},
    {116, "Höhenmesser"},
    {117, "Wetter"},
    {118, "Sichtflug"},
    {119, "Instrumentenflug"},
    {121, "Streckentauchen"},
    {123, "Enduro"},
    {124, "Rucking"},
    {125, "Rallye"},
    {126, "Triathlon im Becken"},
    {127, "E-Bike Enduro"},
    {147, "Station"},
};

// The template takes the array by reference, so both tables work without passing a length. The
// first entry with the number wins. A number in neither table, including a negative one, gives
// nullptr and leaves the wording to the caller.
template <std::size_t N> const char* Find(const TName (&table)[N], int number) {
    for (const TName& n : table)
        if (n.first == number)
            return n.second;
    return nullptr;
}

} // namespace

// Never returns an empty string. A TLeg's default sport of -1 comes out as "Sportart -1".
std::string SportName(int sport) {
    if (const char* name = Find(kSports, sport))
        return name;
    return "Sportart " + std::to_string(sport);
}

// Negative values, 0 and 254 all give an empty string, which tells SportLabel to leave off the
// parentheses. Any other unknown number is named rather than dropped, for example 200 gives
// "Unterart 200".
std::string SubSportName(int subSport) {
    if (subSport < 0 || subSport == 0 || subSport == 254)
        return {};
    if (const char* name = Find(kSubSports, subSport))
        return name;
    return "Unterart " + std::to_string(subSport);
}

// For sport 5 and subSport 17 this gives "Schwimmen (Schwimmbad)". With subSport 0 it gives just
// "Schwimmen", and with subSport 200 it gives "Schwimmen (Unterart 200)".
std::string SportLabel(int sport, int subSport) {
    const std::string sub = SubSportName(subSport);
    return sub.empty() ? SportName(sport) : SportName(sport) + " (" + sub + ")";
}

} // namespace sessions
