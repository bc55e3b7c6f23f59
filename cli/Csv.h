// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A streaming reader and writer for separated-values tables (RFC 4180 quoting), enough for
// athlete tables from spreadsheets: ";" or ",", UTF-8 with or without byte-order mark.

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// The table cannot be used (any further): empty, no header, missing columns, a line too long
// to be a table's. German message.
class ETableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The longest record a table may hold: far beyond any athlete's row, and small enough that
// an input without line ends (a device, a binary file) is refused before it fills memory.
constexpr std::size_t MaxRecordBytes = 1 << 20;

class TCsvReader {
public:
    // Reads from an open stream; the caller keeps ownership.
    explicit TCsvReader(std::FILE* in);

    // Reads the header record and detects the separator from it (";" wins when present, as
    // German spreadsheets write it). Returns false for an empty input. Records longer than
    // MaxRecordBytes throw ETableError "Zeile N ist zu lang." here and in ReadRecord.
    bool ReadHeader(std::vector<std::string>& fields);

    // Reads the next record into fields. Returns false at the end of the input. Lines end in
    // LF, CRLF or a lone CR, in any mix. Blank lines are skipped. LineNumber() is the line on which
    // the record started (the header is 1).
    bool ReadRecord(std::vector<std::string>& fields);

    int LineNumber() const { return FRecordLine; }
    char Separator() const { return FSeparator; }
    // True when the last record ended inside an open quote (end of input reached).
    bool UnterminatedQuote() const { return FUnterminated; }

private:
    int Get();
    void Unget(int c);
    bool ReadFields(std::vector<std::string>& fields);
    // Whether c ends a line here (a CR followed by LF does not: the LF does).
    bool IsLineEnd(int c);
    [[noreturn]] void TooLong() const;
    // After a line-ending CR, takes the LF of a CRLF pair.
    void SkipLineFeedAfter(int c);

    std::FILE* FIn;
    char FSeparator = ';';
    int FLine = 1;
    int FRecordLine = 0;
    int FPushed = -2;
    bool FUnterminated = false;
};

// Appends one field to out, quoted when it holds the separator, a quote or a line break.
void AppendCsvField(std::string& out, const std::string& field, char separator);
// Appends a whole record and a line end.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator);

} // namespace cli
