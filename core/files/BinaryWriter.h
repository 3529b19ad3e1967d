#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

// The little-endian writer of Quarnel's own binary files in the cache folder
// (the stored catalogue, its details, the software lists): numbers, UTF-16
// texts behind their length or ending in a NUL, and raw bytes.
class BinaryWriter
{
public:
    void u32(quint32 value)
    {
        const quint32 le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&le), 4);
    }
    void i64(qint64 value)
    {
        const qint64 le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&le), 8);
    }
    void byte(quint8 value) { m_bytes.append(static_cast<char>(value)); }
    // UTF-16 as texts are held in memory, behind their length.
    void text(const QString &value)
    {
        u32(static_cast<quint32>(value.size()));
        utf16(value);
    }
    // UTF-16 ending in a NUL, as texts are read in place.
    void chars(const QString &value)
    {
        utf16(value);
        m_bytes.append("\0\0", 2);
    }
    void raw(const char *data, qsizetype size) { m_bytes.append(data, size); }
    void reserve(qsizetype size) { m_bytes.reserve(size); }
    QByteArray &bytes() { return m_bytes; }

private:
    void utf16(const QString &value)
    {
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            m_bytes.append(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
        } else {
            for (QChar c : value) {
                const quint16 le = qToLittleEndian(c.unicode());
                m_bytes.append(reinterpret_cast<const char *>(&le), 2);
            }
        }
    }

    QByteArray m_bytes;
};
