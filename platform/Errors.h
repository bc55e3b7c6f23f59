// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The failures the toolkit layer raises. Messages are UTF-8; the error box shows them.

#include <QString>
#include <stdexcept>

namespace platform {

// Base of every failure the program reports in its error box.
class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// A text that is not a whole number.
class EConvertError : public EAppError {
public:
    using EAppError::EAppError;
};

// A file that cannot be created.
class EFCreateError : public EAppError {
public:
    using EAppError::EAppError;
};

// A file that cannot be opened or read.
class EFOpenError : public EAppError {
public:
    using EAppError::EAppError;
};

// The message of any exception as the error box shows it (before the full stop rule).
QString ExceptionMessage(const std::exception& e);

} // namespace platform
