#include "AthleteTable.h"
#include "Commands.h"
#include "Errors.h"
#include "TextRules.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <memory>

namespace cli {

void Complain(const std::string& message) {
    std::fputs(("pulszonen: " + message + "\n").c_str(), stderr);
}

namespace {

bool Flush() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Complain(std::string("Schreibfehler auf der Standardausgabe: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void Write(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
}

} // namespace

int RunZones(const TOptions& o) {
    TAthlete a;
    try {
        if (o.Age) {
            a.Age = platform::StrToInt(QString::fromStdString(*o.Age));
            a.HFmax = zones::EstimateHFmax(*a.Age);
        } else if (o.HFmax) {
            a.HFmax = platform::StrToInt(QString::fromStdString(*o.HFmax));
        }
    } catch (const platform::EConvertError& e) {
        Complain(platform::ErrorBoxText(e.Message()).toStdString());
        return ExitUsage;
    }
    a.Level = o.Level;
    a.Gender = o.Gender;
    a.Sport = o.Sport;
    a.Zones = zones::ComputeZones(a.HFmax, a.Level, a.Gender, a.Sport);

    if (o.Json) {
        Write(AthleteJson(a, false) + "\n");
    } else {
        if (a.Age)
            Write("HFmax: " + std::to_string(a.HFmax) + "\n");
        for (int z = 0; z < zones::ZoneCount; ++z)
            Write(std::string(zones::ZoneTable()[static_cast<std::size_t>(z)].Label) + ": " +
                  zones::ZoneRangeText(a.Zones.Low(z), a.Zones.High(z)) + "\n");
    }
    return Flush() ? ExitOk : ExitFailed;
}

int RunTable(const TOptions& o) {
    std::FILE* in = stdin;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, &std::fclose);
    if (*o.Csv != "-") {
        owned.reset(std::fopen(o.Csv->c_str(), "rb"));
        if (!owned) {
            Complain("Datei " + *o.Csv + " kann nicht geöffnet werden. " + std::strerror(errno));
            return ExitFailed;
        }
        in = owned.get();
    }
    static char inBuffer[1 << 16];
    std::setvbuf(in, inBuffer, _IOFBF, sizeof inBuffer);

    try {
        TAthleteTable table(in);
        const char sep = table.Separator();
        std::string out;
        if (o.Json) {
            out = "[";
        } else {
            AppendCsvRecord(out,
                            {"name", "hfmax", "level", "gender", "zone1_low", "zone1_high",
                             "zone2_low", "zone2_high", "zone3_low", "zone3_high"},
                            sep);
        }
        bool bad = false, first = true;
        TAthlete a;
        std::string error;
        std::vector<std::string> row;
        while (table.Next(a, error)) {
            if (!error.empty()) {
                Complain(error);
                bad = true;
                continue;
            }
            if (o.Json) {
                out += first ? "\n" : ",\n";
                out += AthleteJson(a, true);
            } else {
                row = {a.Name,
                       std::to_string(a.HFmax),
                       std::to_string(a.Level),
                       GenderCode(a.Gender),
                       std::to_string(a.Zones.Zone1Low),
                       std::to_string(a.Zones.Zone1High),
                       std::to_string(a.Zones.Zone2Low),
                       std::to_string(a.Zones.Zone2High),
                       std::to_string(a.Zones.Zone3Low),
                       std::to_string(a.Zones.Zone3High)};
                AppendCsvRecord(out, row, sep);
            }
            first = false;
            if (out.size() > (1 << 15)) {
                Write(out);
                out.clear();
            }
        }
        if (std::ferror(in)) {
            Complain("Lesefehler in " + *o.Csv + ": " + std::strerror(errno));
            bad = true;
        }
        if (o.Json)
            out += first ? "]\n" : "\n]\n";
        Write(out);
        if (!Flush())
            return ExitFailed;
        return bad ? ExitFailed : ExitOk;
    } catch (const ETableError& e) {
        Complain(e.what());
        return ExitFailed;
    }
}

} // namespace cli
