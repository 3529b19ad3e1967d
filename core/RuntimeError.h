#pragma once

#include <QString>

#include <exception>

// A failure as the user sees it: a numbered run-time error with its description.
class RuntimeError : public std::exception
{
public:
    enum Number {
        InvalidProcedureCall = 5,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        InternalError = 51,
        FileNotFound = 53,
        InputPastEndOfFile = 62,
        DeviceUnavailable = 68,
        PermissionDenied = 70,
        PathFileAccessError = 75,
        PathNotFound = 76,
    };

    explicit RuntimeError(int number, QString detail = {});

    int number() const { return m_number; }
    // The standard description, followed by ": detail" when there is one.
    QString description() const;
    // The whole box text: "Run-time error 'N':", a blank line, the description.
    QString message() const;
    const char *what() const noexcept override { return "RuntimeError"; }

    static QString standardDescription(int number);

private:
    int m_number;
    QString m_detail;
};
