/*
 * Turns an error number and optional detail into text in three layers: message() wraps
 * description(), which adds the detail to the number's standard text.
 */
#include "core/RuntimeError.h"

RuntimeError::RuntimeError(int number, QString detail) : m_number(number), m_detail(std::move(detail)) {}

QString RuntimeError::standardDescription(int number)
{
    switch (number) {
    case InvalidProcedureCall: return QStringLiteral("Invalid procedure call or argument");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case FileNotFound: return QStringLiteral("File not found");
    case InputPastEndOfFile: return QStringLiteral("Input past end of file");
    case DeviceUnavailable: return QStringLiteral("Device unavailable");
    case PermissionDenied: return QStringLiteral("Permission denied");
    case PathFileAccessError: return QStringLiteral("Path/File access error");
    case PathNotFound: return QStringLiteral("Path not found");
    // InternalError and numbers without a case of their own both end here.
    default: return QStringLiteral("Internal error");
    }
}

QString RuntimeError::description() const
{
    const QString standard = standardDescription(m_number);
    return m_detail.isEmpty() ? standard : standard + QStringLiteral(": ") + m_detail;
}

QString RuntimeError::message() const
{
    // The description goes in last, so a "%1" inside a detail stays as typed. Number 53 with
    // detail "a.txt" ends in "File not found: a.txt".
    return QStringLiteral("Run-time error '%1':\n\n%2").arg(m_number).arg(description());
}
