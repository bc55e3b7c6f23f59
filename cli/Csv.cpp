// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Csv.h"

namespace cli {

// Only stores the stream. ReadHeader is meant to run first so that the separator is chosen from
// the header before ReadRecord splits any row.
TCsvReader::TCsvReader(std::FILE* in) : FIn(in) {}

// One pushed-back character takes precedence over the stream. The value -2 means nothing is held,
// so a pushed-back EOF is returned again on the next call.
int TCsvReader::Get() {
    if (FPushed != -2) {
        const int c = FPushed;
        FPushed = -2;
        return c;
    }
    // The reader is the stream's only user, so it reads without taking the stream's lock.
    return getc_unlocked(FIn);
}

// Holds a single character, and a second Unget before a Get would overwrite it. Every caller
// therefore gets and ungets in strict pairs.
void TCsvReader::Unget(int c) {
    FPushed = c;
}

// FRecordLine must already be set, because the message names that line.
void TCsvReader::TooLong() const {
    throw ETableError("Zeile " + std::to_string(FRecordLine) + " ist zu lang.");
}

bool TCsvReader::ReadHeader(std::vector<std::string>& fields) {
    // The header is one record; read it raw (quotes may hold line breaks) to choose the
    // separator before splitting it.
    std::string raw;
    bool quoted = false;
    // A quote flips the state wherever it stands, so a doubled quote flips it twice and leaves it
    // unchanged. Only an unquoted CR or LF ends the header.
    for (int ch = Get(); ch != EOF; ch = Get()) {
        if (ch == '"')
            quoted = !quoted;
        if (!quoted && (ch == '\n' || ch == '\r')) {
            SkipLineFeedAfter(ch);
            break;
        }
        // A break inside quotes is kept in raw and counted, so the records after it get the right
        // line numbers.
        if (IsLineEnd(ch))
            ++FLine;
        raw += static_cast<char>(ch);
        if (raw.size() > MaxRecordBytes) {
            FRecordLine = 1;
            TooLong();
        }
    }
    // Counts the header's own line end.
    ++FLine;
    // The byte-order mark the header mentions is dropped so it does not stick to the first column
    // name.
    if (raw.rfind("\xEF\xBB\xBF", 0) == 0)
        raw.erase(0, 3);
    // An input whose first line is empty counts as empty too, because the loop stops at once and
    // raw stays empty.
    if (raw.empty())
        return false;

    // Any unquoted semicolon picks ';', else ','. For example, Name;HFmax gives ';', while "a;b",c
    // gives ','.
    bool semicolon = false;
    quoted = false;
    for (char ch : raw) {
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted && ch == ';')
            semicolon = true;
    }
    FSeparator = semicolon ? ';' : ',';

    fields.clear();
    std::string cur;
    quoted = false;
    // A doubled quote inside quotes becomes one quote. Unlike ReadFields, a quote in the middle of
    // a header field also opens quoting.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char ch = raw[i];
        if (quoted) {
            if (ch != '"')
                cur += ch;
            else if (i + 1 < raw.size() && raw[i + 1] == '"')
                cur += raw[++i];
            else
                quoted = false;
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == FSeparator) {
            fields.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last field has no separator after it, so it is pushed here. A trailing separator
    // therefore yields an empty last column.
    fields.push_back(std::move(cur));
    FRecordLine = 1;
    return true;
}

bool TCsvReader::IsLineEnd(int c) {
    // A line feed, a carriage return with its line feed, or a lone carriage return (as old
    // spreadsheet programs write) each end one line.
    if (c == '\n')
        return true;
    if (c != '\r')
        return false;
    const int d = Get();
    Unget(d);
    return d != '\n';
}

void TCsvReader::SkipLineFeedAfter(int c) {
    if (c != '\r')
        return;
    const int d = Get();
    if (d != '\n')
        Unget(d);
}

bool TCsvReader::ReadRecord(std::vector<std::string>& fields) {
    for (;;) {
        const int c = Get();
        if (c == EOF)
            return false;
        // A line end at the start of a record is a blank line, which is skipped but still counted.
        if (c == '\n' || c == '\r') { // blank line
            SkipLineFeedAfter(c);
            ++FLine;
            continue;
        }
        Unget(c);
        // Set after the blank lines are skipped, so LineNumber names the line where the record's
        // text begins.
        FRecordLine = FLine;
        return ReadFields(fields);
    }
}

bool TCsvReader::ReadFields(std::vector<std::string>& fields) {
    fields.clear();
    FUnterminated = false;
    std::string cur;
    bool quoted = false;
    bool wasQuoted = false;
    std::size_t bytes = 0;
    for (;;) {
        int c = Get();
        // Every character counts toward the limit, line breaks inside quotes included, so one
        // quote left open cannot swallow a huge input.
        if (++bytes > MaxRecordBytes)
            TooLong();
        if (quoted) {
            // End of input inside quotes still yields the record, and UnterminatedQuote lets the
            // caller decide what to do with it.
            if (c == EOF) {
                FUnterminated = true;
                fields.push_back(std::move(cur));
                return true;
            }
            // A doubled quote is a literal quote. Any other character after a quote closes the
            // quoting and is read again unquoted, so "a""b" gives a"b.
            if (c == '"') {
                const int d = Get();
                if (d == '"') {
                    cur += '"';
                } else {
                    quoted = false;
                    Unget(d);
                }
            } else {
                // Line breaks inside quotes are kept as they are, and still counted.
                if (IsLineEnd(c))
                    ++FLine;
                cur += static_cast<char>(c);
            }
            continue;
        }
        // ReadRecord never starts this at end of input, so an EOF here ends a last line that has
        // no line end.
        if (c == EOF || c == '\n' || c == '\r') {
            SkipLineFeedAfter(c);
            if (c != EOF)
                ++FLine;
            fields.push_back(std::move(cur));
            return true;
        }
        if (c == FSeparator) {
            fields.push_back(std::move(cur));
            cur.clear();
            wasQuoted = false;
            continue;
        }
        // A quote opens quoting only at the very start of a field and only once per field.
        // Elsewhere it is plain text, so a"b stays a"b and "a"b gives ab.
        if (c == '"' && cur.empty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            continue;
        }
        cur += static_cast<char>(c);
    }
}

// With ';' as separator, a;b becomes "a;b" and say "hi" becomes "say ""hi""".
void AppendCsvField(std::string& out, const std::string& field, char separator) {
    // Copy plain text as it is and quote from the first character that needs it; most fields
    // are read once.
    std::size_t i = 0;
    for (; i < field.size(); ++i) {
        const char ch = field[i];
        if (ch == separator || ch == '"' || ch == '\n' || ch == '\r')
            break;
    }
    if (i == field.size()) {
        out += field;
        return;
    }
    out += '"';
    out.append(field, 0, i);
    for (; i < field.size(); ++i) {
        if (field[i] == '"')
            out += '"';
        out += field[i];
    }
    out += '"';
}

// Separators go only between fields, so an empty vector writes a bare line end.
void AppendCsvRecord(std::string& out, const std::vector<std::string>& fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += separator;
        AppendCsvField(out, fields[i], separator);
    }
    out += '\n';
}

} // namespace cli
