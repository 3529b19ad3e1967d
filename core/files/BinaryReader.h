#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtEndian>

// The bounded reader of what BinaryWriter writes: little-endian numbers and
// UTF-16 texts behind their length. It never reads past the end: once
// anything is missing, ok is false and every later read gives nothing.
struct BinaryReader {
    QByteArrayView bytes;
    qsizetype at = 0;
    bool ok = true;

    bool has(qint64 n)
    {
        ok = ok && n >= 0 && bytes.size() - at >= n;
        return ok;
    }
    quint8 byte() { return has(1) ? quint8(bytes[at++]) : 0; }
    quint32 u32()
    {
        if (!has(4))
            return 0;
        at += 4;
        return qFromLittleEndian<quint32>(bytes.data() + at - 4);
    }
    qint64 i64()
    {
        if (!has(8))
            return 0;
        at += 8;
        return qFromLittleEndian<qint64>(bytes.data() + at - 8);
    }
    // At most maxChars characters; a longer one is damage.
    QString text(quint32 maxChars)
    {
        const quint32 n = u32();
        if (n > maxChars || !has(qint64(n) * 2))
            return (ok = false, QString());
        QString value(qsizetype(n), Qt::Uninitialized);
        // In one pass into the new string's own storage: indexing would ask
        // each time whether it is shared.
        qFromLittleEndian<quint16>(bytes.data() + at, qsizetype(n), value.data());
        at += qsizetype(n) * 2;
        return value;
    }
};
