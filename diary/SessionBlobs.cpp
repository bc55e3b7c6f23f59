// SPDX-License-Identifier: GPL-3.0-or-later
#include "diary/SessionBlobs.h"

#include "diary/DiaryError.h"

#include <algorithm>
#include <cstring>

namespace diary {

namespace {

// Bytes written through a pointer into room made for the most they can take, then cut to
// what was written: appending to a QByteArray byte by byte was a tenth of judging a
// recording. Never null: an empty list is stored as empty bytes, not NULL.
class TWriter {
public:
    // A number takes at most ten bytes.
    static constexpr qsizetype MaxNumber = 10;

    explicit TWriter(qsizetype most) : FOut(std::max<qsizetype>(most, 1), Qt::Uninitialized) {
        FAt = FOut.data();
    }
    void Byte(int b) { *FAt++ = char(b); }
    void Varint(std::uint64_t v) {
        while (v >= 0x80) {
            *FAt++ = char((v & 0x7F) | 0x80);
            v >>= 7;
        }
        *FAt++ = char(v);
    }
    // Signed numbers as varints: zigzag, so that small negative ones stay short.
    void Signed(std::int64_t v) { Varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
    void Bytes(const QByteArray& b) {
        std::memcpy(FAt, b.constData(), std::size_t(b.size()));
        FAt += b.size();
    }
    QByteArray Done() {
        FOut.truncate(FAt - FOut.constData());
        if (FOut.capacity() > 2 * FOut.size() + 64)
            FOut.squeeze(); // kept while the import waits to store it
        return std::move(FOut);
    }

private:
    QByteArray FOut;
    char* FAt;
};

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
    TWriter out(qsizetype(rateMs.size()) * (1 + TWriter::MaxNumber));
    for (std::size_t rate = 0; rate < rateMs.size(); ++rate)
        if (rateMs[rate] > 0) {
            out.Byte(int(rate));
            out.Varint(std::uint64_t(rateMs[rate]));
        }
    return out.Done();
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
    TWriter out(qsizetype(curve.size()) * (3 + 2 * TWriter::MaxNumber));
    std::int64_t last = 0;
    const auto rate = [](int r) { return r < 0 || r > 255 ? 0 : r; };
    for (const sessions::TCurvePoint& p : curve) {
        out.Signed(p.TimeMs - last);
        last = p.TimeMs;
        out.Byte(rate(p.HeartRate));
        out.Byte(rate(p.Low));
        out.Byte(rate(p.High));
        out.Signed(p.WeightMs);
    }
    return out.Done();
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
    std::vector<QByteArray> histograms;
    qsizetype most = 0;
    for (const sessions::TLegTime& l : legs) {
        histograms.push_back(EncodeHistogram(l.RateMs));
        most += 7 * TWriter::MaxNumber + histograms.back().size();
    }
    TWriter out(most);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const sessions::TLegTime& l = legs[i];
        out.Signed(l.Sport);
        out.Signed(l.SubSport);
        out.Signed(l.StartMs);
        out.Signed(l.MovingMs);
        out.Signed(l.MaxHeartRate);
        out.Signed(l.BandMs[sessions::BandNoHeartRate]);
        out.Varint(std::uint64_t(histograms[i].size()));
        out.Bytes(histograms[i]);
    }
    return out.Done();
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
