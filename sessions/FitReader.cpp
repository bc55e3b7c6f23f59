// SPDX-License-Identifier: GPL-3.0-or-later
#include "sessions/FitReader.h"

#include "sessions/FitProfile.h"

#include <array>
#include <cmath>
#include <cstring>

namespace sessions {

namespace {

using namespace fit;

// Where a field the program reads sits in a data message, found once per definition.
struct TPlanField {
    std::uint16_t Offset;
    std::uint8_t Size; // the base type's size; larger fields (arrays) give their first value
    std::uint8_t BaseType;
    std::uint8_t Slot;
};

struct TDefinition {
    bool Defined = false;
    bool BigEndian = false;
    std::uint16_t Mesg = 0;
    std::uint32_t Size = 0; // bytes of a data message after its header
    std::uint8_t FieldCount = 0;
    std::array<TPlanField, SlotCount> Plan{};
};

std::uint64_t Raw(const std::uint8_t* p, unsigned size, bool bigEndian) {
    std::uint64_t v = 0;
    if (bigEndian) {
        for (unsigned i = 0; i < size; ++i)
            v = (v << 8) | p[i];
    } else {
        for (unsigned i = size; i-- > 0;)
            v = (v << 8) | p[i];
    }
    return v;
}

// The value of one field, or NaN when it holds its base type's invalid value.
double Value(const std::uint8_t* p, const TPlanField& f, bool bigEndian) {
    const std::uint64_t raw = Raw(p, f.Size, bigEndian);
    const TBaseTypeInfo info = BaseTypeInfo(f.BaseType);
    if (raw == info.Invalid)
        return std::nan("");
    if (info.Float) {
        if (f.Size == 4) {
            std::uint32_t bits = static_cast<std::uint32_t>(raw);
            float x;
            std::memcpy(&x, &bits, 4);
            return std::isfinite(x) ? double(x) : std::nan("");
        }
        double x;
        std::memcpy(&x, &raw, 8);
        return std::isfinite(x) ? x : std::nan("");
    }
    if (info.Signed) {
        const unsigned shift = 64 - 8 * f.Size;
        return double(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    return double(raw);
}

class TFitReader {
public:
    TFitReader(TInput& in, const std::string& name, TSessionSink& sink)
        : FIn(in), FName(name), FSink(sink) {}

    void Run() {
        ReadFile();
        // Chained files: another whole FIT file may follow the first one's CRC.
        while (!FIn.AtEnd()) {
            if (!FIn.Need(12) || !LooksLikeFit(FIn.Data(), FIn.Available()))
                Fail("nach dem Ende der FIT-Daten folgen " + std::to_string(FIn.Available()) +
                     (FIn.Available() >= 12 ? " oder mehr" : "") +
                     " Bytes, die keine FIT-Datei sind");
            ReadFile();
        }
    }

private:
    [[noreturn]] void Fail(const std::string& reason) {
        throw ESessionError(FileMessage(FName, "ist keine gültige FIT-Datei (" + reason + ")"));
    }
    [[noreturn]] void Truncated() {
        Fail("sie endet nach " + std::to_string(FIn.Consumed() + FIn.Available()) +
             " Bytes mitten in den Daten" +
             (FDataSize > 0
                  ? ", ihr Dateikopf kündigt " + std::to_string(FDataSize) + " Bytes Daten an"
                  : std::string()));
    }

    // Consumes n available bytes into the running CRC.
    void Take(std::size_t n) {
        FCrc = Crc(FCrc, FIn.Data(), n);
        FIn.Skip(n);
    }

    void ReadFile() {
        if (!FIn.Need(1))
            Truncated();
        const unsigned headerSize = FIn.Data()[0];
        if (headerSize != 12 && headerSize != 14)
            Fail("Dateikopf mit " + std::to_string(headerSize) + " statt 12 oder 14 Bytes");
        if (!FIn.Need(headerSize))
            Truncated();
        const std::uint8_t* h = FIn.Data();
        if (std::memcmp(h + 8, ".FIT", 4) != 0)
            Fail("die Kennung \".FIT\" im Dateikopf fehlt");
        const std::uint32_t dataSize = static_cast<std::uint32_t>(Raw(h + 4, 4, false));
        FDataSize = dataSize;
        if (headerSize == 14) {
            const std::uint16_t stored = static_cast<std::uint16_t>(Raw(h + 12, 2, false));
            if (stored != 0 && stored != Crc(0, h, 12))
                Fail("Prüfsumme des Dateikopfs falsch");
        }
        FCrc = 0;
        Take(headerSize);
        for (auto& d : FDefs)
            d.Defined = false;
        FLastTimestamp = -1;

        std::uint64_t left = dataSize;
        while (left > 0) {
            const std::uint64_t used = ReadMessage(left);
            left -= used;
        }
        if (!FIn.Need(2))
            Fail(FIn.Available() == 0 ? "die Prüfsumme am Ende fehlt"
                                      : "sie endet mitten in der Prüfsumme");
        const std::uint16_t stored = static_cast<std::uint16_t>(Raw(FIn.Data(), 2, false));
        if (stored != FCrc)
            Fail("Prüfsumme falsch");
        FIn.Skip(2);
    }

    // Reads one message of at most left bytes; returns its size.
    std::uint64_t ReadMessage(std::uint64_t left) {
        if (!FIn.Need(1))
            Truncated();
        const std::uint8_t header = FIn.Data()[0];
        if (header & 0x80) {
            // Compressed timestamp: local type in bits 5-6, seconds in bits 0-4 as an offset
            // from the last full timestamp.
            const unsigned local = (header >> 5) & 0x03;
            const unsigned offset = header & 0x1F;
            if (FLastTimestamp < 0)
                Fail("ein Zeitstempel relativ zu einem vorherigen, doch es gab keinen");
            std::int64_t t = (FLastTimestamp & ~std::int64_t{0x1F}) + offset;
            if (offset < (FLastTimestamp & 0x1F))
                t += 0x20;
            FLastTimestamp = t;
            return ReadData(local, left, t);
        }
        if (header & 0x40)
            return ReadDefinition(header, left);
        return ReadData(header & 0x0F, left, -1);
    }

    std::uint64_t ReadDefinition(std::uint8_t header, std::uint64_t left) {
        const bool developer = header & 0x20;
        if (!FIn.Need(6))
            Truncated();
        const std::uint8_t* p = FIn.Data();
        const std::uint8_t arch = p[2];
        if (arch > 1)
            Fail("unbekannte Byte-Reihenfolge " + std::to_string(arch) + " in einer Definition");
        const bool big = arch == 1;
        const std::size_t fields = p[5];
        std::size_t size = 6 + 3 * fields;
        if (!FIn.Need(size + (developer ? 1 : 0)))
            Truncated();
        std::size_t devFields = 0;
        if (developer) {
            devFields = FIn.Data()[size];
            size += 1 + 3 * devFields;
            if (!FIn.Need(size))
                Truncated();
        }
        if (size > left)
            Fail("eine Definition reicht über das angegebene Ende der Daten hinaus");
        p = FIn.Data();
        TDefinition& d = FDefs[header & 0x0F];
        d = TDefinition{};
        d.Defined = true;
        d.BigEndian = big;
        d.Mesg = static_cast<std::uint16_t>(Raw(p + 3, 2, big));
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < fields; ++i) {
            const std::uint8_t num = p[6 + 3 * i], fsize = p[7 + 3 * i], type = p[8 + 3 * i];
            const std::uint8_t slot = SlotOf(d.Mesg, num);
            const TBaseTypeInfo info = BaseTypeInfo(type);
            // A field whose size does not fit its type is read as bytes, that is not at all.
            if (slot != SlotNone && info.Size > 0 && fsize >= info.Size && fsize % info.Size == 0)
                d.Plan[d.FieldCount++] = {static_cast<std::uint16_t>(offset), info.Size, type,
                                          slot};
            offset += fsize;
        }
        // Developer fields are skipped by their declared sizes.
        for (std::size_t i = 0; i < devFields; ++i)
            offset += p[6 + 3 * fields + 1 + 3 * i + 1];
        d.Size = offset;
        Take(size);
        return size;
    }

    std::uint64_t ReadData(unsigned local, std::uint64_t left, std::int64_t compressedTime) {
        const TDefinition& d = FDefs[local];
        if (!d.Defined)
            Fail("eine Datennachricht kommt vor ihrer Definition (lokaler Typ " +
                 std::to_string(local) + ")");
        const std::size_t size = 1 + std::size_t{d.Size};
        if (size > left)
            Fail("eine Nachricht reicht über das angegebene Ende der Daten hinaus");
        if (!FIn.Need(size))
            Truncated();
        const std::uint8_t* p = FIn.Data() + 1;
        std::array<double, SlotCount> v;
        v.fill(std::nan(""));
        for (std::uint8_t i = 0; i < d.FieldCount; ++i) {
            const TPlanField& f = d.Plan[i];
            v[f.Slot] = Value(p + f.Offset, f, d.BigEndian);
        }
        if (!std::isnan(v[SlotTimestamp]))
            FLastTimestamp = static_cast<std::int64_t>(v[SlotTimestamp]);
        else if (compressedTime >= 0)
            v[SlotTimestamp] = double(compressedTime);
        Dispatch(d.Mesg, v);
        Take(size);
        return size;
    }

    void Dispatch(std::uint16_t mesg, const std::array<double, SlotCount>& v) {
        const auto timeMs = [&] {
            return (static_cast<std::int64_t>(v[SlotTimestamp]) + EpochOffsetSeconds) * 1000;
        };
        switch (mesg) {
        case MesgRecord: {
            if (std::isnan(v[SlotTimestamp]))
                return; // a record without time cannot be placed
            TSample s;
            s.TimeMs = timeMs();
            if (!std::isnan(v[SlotHeartRate]))
                s.HeartRate = static_cast<int>(v[SlotHeartRate]);
            s.DistanceM = v[SlotDistance] / 100;
            s.SpeedMps =
                (std::isnan(v[SlotEnhancedSpeed]) ? v[SlotSpeed] : v[SlotEnhancedSpeed]) / 1000;
            FSink.Sample(s);
            return;
        }
        case MesgEvent: {
            if (v[SlotEvent] != EventTimer || std::isnan(v[SlotTimestamp]))
                return;
            const double type = v[SlotEventType];
            if (type == EventTypeStart)
                FSink.Timer(timeMs(), true);
            else if (type == EventTypeStop || type == EventTypeStopAll ||
                     type == EventTypeStopDisable || type == EventTypeStopDisableAll)
                FSink.Timer(timeMs(), false);
            return;
        }
        case MesgSession:
            if (!std::isnan(v[SlotSport]))
                FSink.Sport(static_cast<int>(v[SlotSport]));
            return;
        default:
            return;
        }
    }

    TInput& FIn;
    const std::string& FName;
    TSessionSink& FSink;
    std::array<TDefinition, 16> FDefs{};
    std::uint16_t FCrc = 0;
    std::int64_t FLastTimestamp = -1;
    std::uint32_t FDataSize = 0;
};

} // namespace

bool LooksLikeFit(const std::uint8_t* bytes, std::size_t n) {
    return n >= 12 && std::memcmp(bytes + 8, ".FIT", 4) == 0;
}

void ReadFit(TInput& in, const std::string& name, TSessionSink& sink) {
    TFitReader(in, name, sink).Run();
}

} // namespace sessions
