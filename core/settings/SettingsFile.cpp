/*
 * Turns five folder paths into two lines of quoted, comma-separated text and back, and reads or
 * replaces the file through SafeFile. On reading, the bytes are decoded and a ValueReader hands
 * out one value after another, moving past each value and its separator. A file that ends early
 * still gives the values found, with the reason in `problem`. Quotes inside a path are not
 * escaped, so quotedValue has to be asked before a write.
 */
#include "core/settings/SettingsFile.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

namespace SettingsFile {

namespace {

QString quoted(const QString &value)
{
    return u'"' + value + u'"';
}

bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Reads comma-separated values the way sequential text input does: leading
// spaces skipped, a quoted value runs to the next quote, an unquoted one to the
// next comma or line end, and commas and line ends both end a value.
class ValueReader
{
public:
    explicit ValueReader(QString text) : m_text(std::move(text)) {}

    // Returns false only at the end of the text; an empty value still counts as one. "a,,b" gives
    // "a", "" and "b", while a comma at the very end adds no further value.
    bool next(QString *value)
    {
        if (m_pos >= m_text.size())
            return false;
        while (m_pos < m_text.size() && m_text.at(m_pos) == u' ')
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'"') {
            const qsizetype close = m_text.indexOf(u'"', m_pos + 1);
            // Without a closing quote the value takes all the remaining text, line ends included.
            const qsizetype end = close < 0 ? m_text.size() : close;
            *value = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = close < 0 ? end : close + 1;
            // Anything between the closing quote and the separator is dropped.
            while (m_pos < m_text.size() && m_text.at(m_pos) != u',' && !isLineEnd(m_text.at(m_pos)))
                ++m_pos;
        } else {
            const qsizetype start = m_pos;
            // Spaces before the separator stay part of an unquoted value; only leading ones were
            // skipped.
            while (m_pos < m_text.size() && m_text.at(m_pos) != u',' && !isLineEnd(m_text.at(m_pos)))
                ++m_pos;
            *value = m_text.mid(start, m_pos - start);
        }
        skipSeparator();
        return true;
    }

private:
    void skipSeparator()
    {
        if (m_pos >= m_text.size())
            return;
        if (m_text.at(m_pos) == u',') {
            ++m_pos;
            return;
        }
        // CR and LF together are one separator. If only the CR were passed, the LF would be read
        // as an empty value and push the fifth path out of its place.
        if (m_text.at(m_pos) == u'\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'\n')
            ++m_pos;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray format(const Folders &paths)
{
    const QString text = quoted(paths.emulator) + u',' + quoted(paths.roms) + u','
                         + quoted(paths.samples) + u',' + quoted(paths.snapshots)
                         + QStringLiteral("\r\n") + quoted(paths.icons) + QStringLiteral("\r\n");
    return text.toLocal8Bit();
}

ReadResult parse(QByteArrayView bytes)
{
    ReadResult result;
    ValueReader reader(Platform::decodeText(bytes));
    QString value;
    // The count is tested first, so text after the fifth value is ignored and the index stays
    // below Count. valuesRead is both the next index and the number read: after three values it is
    // 3, and paths 3 and 4 stay empty.
    while (result.valuesRead < Folders::Count && reader.next(&value))
        result.paths[result.valuesRead++] = value;
    if (!result.complete())
        result.problem = QStringLiteral("the file ends after %1 of the 5 directories").arg(result.valuesRead);
    return result;
}

ReadResult read(const QString &path)
{
    const SafeFile::Read file = SafeFile::readRegular(path, SafeFile::SettingsLimit);
    if (!file.ok()) {
        ReadResult result;
        result.problem = QStringLiteral("it cannot be read (%1)").arg(file.problem);
        return result;
    }
    return parse(file.bytes);
}

QString write(const QString &path, const Folders &paths)
{
    // Mode 0600 lets only the file's owner read and write it.
    return SafeFile::replace(path, format(paths), 0600);
}

int quotedValue(const Folders &paths)
{
    for (int i = 0; i < Folders::Count; ++i) {
        if (paths[i].contains(u'"'))
            return i;
    }
    return -1;
}

} // namespace SettingsFile
