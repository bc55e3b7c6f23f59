// SPDX-License-Identifier: GPL-3.0-or-later
// The table reader: whatever fields a table holds, and whichever line ends (LF, CRLF, lone
// CR, in any mix) end its records, writing them and reading them back gives every row
// exactly once with the same fields and the line it starts on; and raw bytes never make the
// reader skip backwards or return a row twice.

#include "cli/AthleteTable.h"
#include "cli/Csv.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Splits the input into rows of fields: byte 0 ends a field, byte 1 ends a row.
TRows Decode(const std::uint8_t* data, std::size_t size, std::size_t columns) {
    TRows rows;
    std::vector<std::string> row;
    std::string field;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0 || data[i] == 1) {
            row.push_back(field);
            field.clear();
            if (data[i] == 1 || row.size() == columns) {
                row.resize(columns);
                rows.push_back(row);
                row.clear();
            }
        } else {
            field += static_cast<char>(data[i]);
        }
    }
    return rows;
}

// The lines a piece of text ends: every LF, every lone CR; a CRLF pair counts once.
int LineEnds(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        n += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    return n;
}

// Ends the record just appended to text with LF, CRLF or CR as the byte chooses.
void EndRecord(std::string& text, std::uint8_t choice) {
    text.pop_back(); // the writer's own LF
    static const char* const ends[] = {"\n", "\r\n", "\r"};
    text += ends[choice % 3];
}

void RoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return;
    const char sep = data[0] & 1 ? ';' : ',';
    const std::size_t columns = 2 + data[0] % 5;
    const TRows rows = Decode(data, size, columns);
    std::vector<std::string> header;
    for (std::size_t c = 0; c < columns; ++c)
        header.push_back("c" + std::to_string(c));
    std::string text;
    cli::AppendCsvRecord(text, header, sep);
    EndRecord(text, data[size - 1]);
    std::vector<int> lines; // the line each row starts on
    for (std::size_t i = 0; i < rows.size(); ++i) {
        lines.push_back(1 + LineEnds(text));
        cli::AppendCsvRecord(text, rows[i], sep);
        EndRecord(text, data[(i * 31 + 7) % size] >> 2);
    }

    std::FILE* in = fmemopen(text.data(), text.size(), "rb");
    cli::TCsvReader reader(in);
    std::vector<std::string> fields;
    if (!reader.ReadHeader(fields) || fields != header || reader.Separator() != sep)
        std::abort();
    std::size_t n = 0;
    while (reader.ReadRecord(fields)) {
        if (n >= rows.size() || fields != rows[n] || reader.LineNumber() != lines[n])
            std::abort();
        ++n;
    }
    if (n != rows.size())
        std::abort();
    std::fclose(in);
}

void RawTable(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::FILE* in = fmemopen(text.data(), text.size(), "rb");
    try {
        cli::TAthleteTable table(in);
        cli::TAthlete a;
        std::string error;
        int lastLine = 1;
        while (table.Next(a, error)) {
            if (table.LineNumber() <= lastLine)
                std::abort();
            lastLine = table.LineNumber();
        }
    } catch (const cli::ETableError&) {
    }
    std::fclose(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RoundTrip(data, size);
    RawTable(data, size);
    return 0;
}
