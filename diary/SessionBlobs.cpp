// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/SessionBlobs.h"

#include "diary/DiaryError.h"

namespace diary {

namespace {

void PutVarint(QByteArray& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

std::uint64_t GetVarint(const QByteArray& in, qsizetype& at) {
    std::uint64_t v = 0;
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
        const auto b = std::uint8_t(in[at++]);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    throw EDiaryError(QStringLiteral("Ein gespeichertes Training ist beschädigt (Histogramm "
                                     "oder Kurve unvollständig)."));
}

} // namespace

QByteArray
EncodeHistogram(const std::array<std::int64_t, sessions::MaxValidHeartRate + 1>& rateMs) {
    // Pairs of heart rate and milliseconds, for the rates that hold time.
    QByteArray out;
    out.reserve(64); // never null: an empty list is stored as empty bytes, not NULL
    for (std::size_t rate = 0; rate < rateMs.size(); ++rate)
        if (rateMs[rate] > 0) {
            out.append(char(rate));
            PutVarint(out, std::uint64_t(rateMs[rate]));
        }
    return out;
}

QByteArray EncodeHistogram(const sessions::TZoneTime& t) {
    return EncodeHistogram(t.RateMs);
}

void DecodeHistogram(const QByteArray& bytes,
                     std::array<std::int64_t, sessions::MaxValidHeartRate + 1>& rateMs) {
    rateMs.fill(0);
    qsizetype at = 0;
    while (at < bytes.size()) {
        const auto rate = std::size_t(std::uint8_t(bytes[at++]));
        const std::uint64_t ms = GetVarint(bytes, at);
        if (rate >= rateMs.size())
            throw EDiaryError(QStringLiteral("Ein gespeichertes Training ist beschädigt "
                                             "(Herzfrequenz außerhalb des Histogramms)."));
        rateMs[rate] = std::int64_t(ms);
    }
}

void DecodeHistogram(const QByteArray& bytes, sessions::TZoneTime& t) {
    DecodeHistogram(bytes, t.RateMs);
}

namespace {
// Signed numbers as varints: zigzag, so that small negative ones stay short.
void PutSigned(QByteArray& out, std::int64_t v) {
    PutVarint(out, (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63));
}
std::int64_t GetSigned(const QByteArray& in, qsizetype& at) {
    const std::uint64_t u = GetVarint(in, at);
    return std::int64_t(u >> 1) ^ -std::int64_t(u & 1);
}
int Byte(const QByteArray& in, qsizetype& at) {
    if (at >= in.size())
        throw EDiaryError(QStringLiteral("Ein gespeichertes Training ist beschädigt "
                                         "(Kurve unvollständig)."));
    return std::uint8_t(in[at++]);
}
} // namespace

QByteArray EncodeCurve(const std::vector<sessions::TCurvePoint>& curve) {
    // Time steps from point to point, then mean, lowest and highest rate as a byte each (0:
    // a break) and the weight of the mean.
    QByteArray out;
    out.reserve(64); // never null: an empty list is stored as empty bytes, not NULL
    std::int64_t last = 0;
    const auto rate = [](int r) { return char(r < 0 || r > 255 ? 0 : r); };
    for (const sessions::TCurvePoint& p : curve) {
        PutSigned(out, p.TimeMs - last);
        last = p.TimeMs;
        out.append(rate(p.HeartRate));
        out.append(rate(p.Low));
        out.append(rate(p.High));
        PutSigned(out, p.WeightMs);
    }
    return out;
}

std::vector<sessions::TCurvePoint> DecodeCurve(const QByteArray& bytes, int format) {
    std::vector<sessions::TCurvePoint> curve;
    std::int64_t t = 0;
    qsizetype at = 0;
    const auto rate = [](int r) { return r == 0 ? sessions::NoHeartRate : r; };
    while (at < bytes.size()) {
        sessions::TCurvePoint p{};
        if (format == 1) {
            t += std::int64_t(GetVarint(bytes, at));
            p.TimeMs = t;
            p.HeartRate = p.Low = p.High = rate(Byte(bytes, at));
        } else {
            t += GetSigned(bytes, at);
            p.TimeMs = t;
            p.HeartRate = rate(Byte(bytes, at));
            p.Low = rate(Byte(bytes, at));
            p.High = rate(Byte(bytes, at));
            p.WeightMs = GetSigned(bytes, at);
        }
        curve.push_back(p);
    }
    return curve;
}

double MeanRate(const std::array<std::int64_t, sessions::MaxValidHeartRate + 1>& rateMs) {
    // The sum of rate times time over the time, as the analysis sums it.
    std::int64_t sum = 0, ms = 0;
    for (std::size_t r = 0; r < rateMs.size(); ++r) {
        sum += std::int64_t(r) * rateMs[r];
        ms += rateMs[r];
    }
    return ms > 0 ? double(sum) / double(ms) : 0;
}

QByteArray EncodeLegs(const std::vector<sessions::TLegTime>& legs) {
    QByteArray out;
    out.reserve(64); // never null: an empty list is stored as empty bytes, not NULL
    for (const sessions::TLegTime& l : legs) {
        PutSigned(out, l.Sport);
        PutSigned(out, l.SubSport);
        PutSigned(out, l.StartMs);
        PutSigned(out, l.MovingMs);
        PutSigned(out, l.MaxHeartRate);
        PutSigned(out, l.BandMs[sessions::BandNoHeartRate]);
        const QByteArray h = EncodeHistogram(l.RateMs);
        PutVarint(out, std::uint64_t(h.size()));
        out.append(h);
    }
    return out;
}

std::vector<sessions::TLegTime> DecodeLegs(const QByteArray& bytes) {
    std::vector<sessions::TLegTime> legs;
    qsizetype at = 0;
    while (at < bytes.size()) {
        sessions::TLegTime l;
        l.Sport = int(GetSigned(bytes, at));
        l.SubSport = int(GetSigned(bytes, at));
        l.StartMs = GetSigned(bytes, at);
        l.MovingMs = GetSigned(bytes, at);
        l.MaxHeartRate = int(GetSigned(bytes, at));
        l.BandMs[sessions::BandNoHeartRate] = GetSigned(bytes, at);
        const auto n = qsizetype(GetVarint(bytes, at));
        if (n < 0 || at + n > bytes.size())
            throw EDiaryError(QStringLiteral("Ein gespeichertes Training ist beschädigt "
                                             "(Abschnitte unvollständig)."));
        DecodeHistogram(bytes.mid(at, n), l.RateMs);
        at += n;
        l.AverageHeartRate = MeanRate(l.RateMs);
        legs.push_back(l);
    }
    return legs;
}

} // namespace diary
