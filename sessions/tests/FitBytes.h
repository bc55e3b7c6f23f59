// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small FIT files put together byte by byte, for the broken-file cases: each case starts
// from a whole file and breaks one thing.

#include "sessions/FitProfile.h"

#include <QByteArray>
#include <cstdint>

namespace fitbytes {

inline void Put(QByteArray& b, std::uint64_t v, int size, bool big = false) {
    for (int i = 0; i < size; ++i)
        b.append(char(big ? v >> (8 * (size - 1 - i)) : v >> (8 * i)));
}

// A definition of a record (local type 0): timestamp, heart rate.
inline QByteArray RecordDefinition(bool big = false) {
    QByteArray b;
    b.append(char(0x40));
    b.append(char(0));
    b.append(char(big ? 1 : 0));
    Put(b, 20, 2, big);
    b.append(char(2));
    b.append(QByteArray::fromHex("fd0486030102"));
    return b;
}

inline QByteArray Record(std::uint32_t fitTime, int hr, bool big = false) {
    QByteArray b;
    b.append(char(0));
    Put(b, fitTime, 4, big);
    b.append(char(hr));
    return b;
}

// Header (size 12 or 14, with its CRC), data and the file CRC.
inline QByteArray Wrap(const QByteArray& data, int headerSize = 14) {
    QByteArray b;
    b.append(char(headerSize));
    b.append(char(0x20));
    Put(b, 2132, 2);
    Put(b, std::uint64_t(data.size()), 4);
    b.append(".FIT");
    if (headerSize == 14)
        Put(b, sessions::fit::Crc(0, reinterpret_cast<const std::uint8_t*>(b.data()), 12), 2);
    b.append(data);
    Put(b,
        sessions::fit::Crc(0, reinterpret_cast<const std::uint8_t*>(b.data()),
                           std::size_t(b.size())),
        2);
    return b;
}

// Ten records, 1 s apart, heart rate 140.
inline QByteArray SmallRun() {
    QByteArray data = RecordDefinition();
    for (int i = 0; i < 10; ++i)
        data.append(Record(1094000000u + std::uint32_t(i), 140));
    return Wrap(data);
}

} // namespace fitbytes
