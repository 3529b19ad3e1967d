#include "core/catalogue/MachineDetails.h"

#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fields are kept apart by the record separator and list items by the unit
// separator: the list XML cannot hold either character.
constexpr char FieldSeparator = '\x1e';
constexpr char ItemSeparator = '\x1f';
constexpr int FieldCount = 17;

QByteArray clean(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace(FieldSeparator, ' ');
    bytes.replace(ItemSeparator, ' ');
    return bytes;
}

QByteArray joined(const QStringList &items)
{
    QByteArray bytes;
    for (const QString &item : items) {
        if (!bytes.isEmpty())
            bytes += ItemSeparator;
        bytes += clean(item);
    }
    return bytes;
}

QStringList split(QByteArrayView field)
{
    QStringList items;
    if (field.isEmpty())
        return items;
    for (QByteArrayView item : QByteArray::fromRawData(field.data(), field.size()).split(ItemSeparator))
        items.append(QString::fromUtf8(item));
    return items;
}

std::optional<qint64> number(QByteArrayView field, qint64 most)
{
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    if (!ok || value < 0 || value > most)
        return std::nullopt;
    return value;
}

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

QString text(const char *utf8, int maxLength)
{
    return QString::fromUtf8(utf8).left(maxLength);
}

// A count of a few; anything but digits counts as none.
int smallCount(const char *value)
{
    int count = 0;
    for (const char *c = value; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        count = std::min(count * 10 + (*c - '0'), 255);
    }
    return count;
}

// A clock in Hz as people read it: "3.072 MHz", "96 kHz".
QString clockText(const char *value)
{
    bool ok = false;
    const double hz = QByteArrayView(value).toDouble(&ok);
    if (!ok || hz <= 0 || !std::isfinite(hz))
        return {};
    const auto scaled = [](double v, const char *unit) {
        QString number = QString::number(v, 'f', 3);
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
        return number + QLatin1String(unit);
    };
    if (hz >= 1e6)
        return scaled(hz / 1e6, " MHz");
    if (hz >= 1e3)
        return scaled(hz / 1e3, " kHz");
    return scaled(hz, " Hz");
}

QString controlName(const char *type)
{
    static const QHash<QByteArray, QString> names = {
        {"joy", QStringLiteral("joystick")},          {"doublejoy", QStringLiteral("double joystick")},
        {"triplejoy", QStringLiteral("triple joystick")}, {"stick", QStringLiteral("analogue stick")},
        {"paddle", QStringLiteral("paddle")},         {"pedal", QStringLiteral("pedal")},
        {"lightgun", QStringLiteral("light gun")},    {"positional", QStringLiteral("positional control")},
        {"dial", QStringLiteral("dial")},             {"trackball", QStringLiteral("trackball")},
        {"mouse", QStringLiteral("mouse")},           {"keyboard", QStringLiteral("keyboard")},
        {"keypad", QStringLiteral("keypad")},         {"gambling", QStringLiteral("gambling panel")},
        {"hanafuda", QStringLiteral("hanafuda panel")}, {"mahjong", QStringLiteral("mahjong panel")},
        {"only_buttons", QString()}};
    const auto found = names.constFind(QByteArray(type));
    return found != names.constEnd() ? *found : text(type, 32);
}

// Each item once, with how many times it came: "2 × Zilog Z80, 4 MHz".
QStringList counted(const QStringList &items)
{
    QStringList distinct;
    QList<int> counts;
    for (const QString &item : items) {
        const qsizetype at = distinct.indexOf(item);
        if (at >= 0) {
            ++counts[at];
        } else {
            distinct.append(item);
            counts.append(1);
        }
    }
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (counts[i] > 1)
            distinct[i] = QStringLiteral("%1 × %2").arg(counts[i]).arg(distinct[i]);
    }
    return distinct;
}

// A list the details keep, up to a length no real machine reaches.
constexpr qsizetype MaxItems = 64;

} // namespace

QByteArray MachineDetails::encode() const
{
    const QList<QByteArray> fields = {
        clean(emulation), clean(colour), clean(sound), clean(graphics), clean(protection), joined(otherFaults),
        QByteArray::number(players), QByteArray::number(coins), joined(controls), joined(screens), joined(cpus),
        joined(soundChips), QByteArray::number(romCount), QByteArray::number(romBytes), QByteArray::number(diskCount),
        QByteArray::number(sampleCount), QByteArray()};
    static_assert(FieldCount == 17);
    QByteArray bytes = fields.join(FieldSeparator);
    if (bytes.size() > DetailsStore::MaxRecord) {
        // Only a machine with thousands of chips or controls comes near: its
        // counts stay, its lists are cut to what fits.
        MachineDetails shorter = *this;
        for (QStringList *list : {&shorter.otherFaults, &shorter.controls, &shorter.screens, &shorter.cpus,
                                  &shorter.soundChips}) {
            if (list->size() > 16)
                *list = list->mid(0, 16);
        }
        for (QString *text : {&shorter.emulation, &shorter.colour, &shorter.sound, &shorter.graphics,
                              &shorter.protection})
            *text = text->left(64);
        for (QStringList *list : {&shorter.otherFaults, &shorter.controls, &shorter.screens, &shorter.cpus,
                                  &shorter.soundChips}) {
            for (QString &item : *list)
                item = item.left(256);
        }
        return shorter.encode();
    }
    return bytes;
}

std::optional<MachineDetails> MachineDetails::decode(QByteArrayView bytes)
{
    if (bytes.size() > DetailsStore::MaxRecord)
        return std::nullopt;
    const QList<QByteArray> fields = QByteArray::fromRawData(bytes.data(), bytes.size()).split(FieldSeparator);
    if (fields.size() != FieldCount || !fields.last().isEmpty())
        return std::nullopt;
    MachineDetails details;
    details.emulation = QString::fromUtf8(fields[0]);
    details.colour = QString::fromUtf8(fields[1]);
    details.sound = QString::fromUtf8(fields[2]);
    details.graphics = QString::fromUtf8(fields[3]);
    details.protection = QString::fromUtf8(fields[4]);
    details.otherFaults = split(fields[5]);
    const auto players = number(fields[6], 255);
    const auto coins = number(fields[7], 255);
    details.controls = split(fields[8]);
    details.screens = split(fields[9]);
    details.cpus = split(fields[10]);
    details.soundChips = split(fields[11]);
    const auto roms = number(fields[12], 1 << 24);
    const auto romBytes = number(fields[13], qint64(1) << 50);
    const auto disks = number(fields[14], 1 << 24);
    const auto samples = number(fields[15], 1 << 24);
    if (!players || !coins || !roms || !romBytes || !disks || !samples)
        return std::nullopt;
    details.players = int(*players);
    details.coins = int(*coins);
    details.romCount = int(*roms);
    details.romBytes = *romBytes;
    details.diskCount = int(*disks);
    details.sampleCount = int(*samples);
    return details;
}

void MachineDetailsCollector::start()
{
    m_details = MachineDetails();
    m_cpus.clear();
    m_soundChips.clear();
    m_buttons = 0;
}

// Player one's controls; the others' are almost always the same.
void MachineDetailsCollector::control(const char **attributes)
{
    QString type;
    QString ways;
    int controlButtons = 0;
    bool firstPlayer = true;
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], "type"))
            type = controlName(a[1]);
        else if (is(a[0], "ways"))
            ways = text(a[1], 16);
        else if (is(a[0], "player"))
            firstPlayer = is(a[1], "1");
        else if (is(a[0], "buttons"))
            controlButtons = smallCount(a[1]);
    }
    if (!firstPlayer)
        return;
    m_buttons = std::max(m_buttons, controlButtons);
    if (type.isEmpty() || m_details.controls.size() >= MaxItems)
        return;
    bool numeric = !ways.isEmpty();
    for (QChar c : std::as_const(ways))
        numeric = numeric && c.isDigit();
    if (numeric)
        type += QStringLiteral(" (%1-way)").arg(ways);
    else if (!ways.isEmpty())
        type += QStringLiteral(" (%1)").arg(ways);
    if (!m_details.controls.contains(type))
        m_details.controls.append(type);
}

void MachineDetailsCollector::feature(const char **attributes)
{
    QString type;
    QString status;
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], "type"))
            type = text(a[1], 32);
        else if (is(a[0], "status") || (is(a[0], "overall") && status.isEmpty()))
            status = text(a[1], 32);
    }
    if (status.isEmpty())
        return;
    if (type == u"palette")
        m_details.colour = status;
    else if (type == u"sound")
        m_details.sound = status;
    else if (type == u"graphics")
        m_details.graphics = status;
    else if (type == u"protection")
        m_details.protection = status;
    else if (m_details.otherFaults.size() < MaxItems)
        m_details.otherFaults.append(type + u' ' + status);
}

void MachineDetailsCollector::chip(const char **attributes)
{
    QString name;
    QString clock;
    bool cpu = false;
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], "name"))
            name = text(a[1], 128);
        else if (is(a[0], "type"))
            cpu = is(a[1], "cpu");
        else if (is(a[0], "clock"))
            clock = clockText(a[1]);
    }
    QStringList &list = cpu ? m_cpus : m_soundChips;
    if (!name.isEmpty() && list.size() < MaxItems * 4)
        list.append(clock.isEmpty() ? name : name + QStringLiteral(", ") + clock);
}

void MachineDetailsCollector::display(const char **attributes)
{
    QString type;
    QString width;
    QString height;
    QString refresh;
    QString orientation;
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], "type"))
            type = text(a[1], 16);
        else if (is(a[0], "width"))
            width = text(a[1], 8);
        else if (is(a[0], "height"))
            height = text(a[1], 8);
        else if (is(a[0], "rotate"))
            orientation = is(a[1], "90") || is(a[1], "270") ? QStringLiteral("vertical") : QStringLiteral("horizontal");
        else if (is(a[0], "refresh")) {
            bool ok = false;
            const double hz = QByteArrayView(a[1]).toDouble(&ok);
            if (ok && hz > 0 && std::isfinite(hz) && hz < 1e6)
                refresh = QString::number(hz, 'f', 2) + QStringLiteral(" Hz");
        }
    }
    QStringList parts;
    for (const QString &part : {type, orientation})
        if (!part.isEmpty())
            parts << part;
    if (!width.isEmpty() && !height.isEmpty())
        parts << width + QStringLiteral(" × ") + height;
    if (!refresh.isEmpty())
        parts << refresh;
    if (!parts.isEmpty() && m_details.screens.size() < MaxItems)
        m_details.screens.append(parts.join(QStringLiteral(", ")));
}

QByteArray MachineDetailsCollector::finish()
{
    if (m_buttons > 0 && m_details.controls.size() < MaxItems)
        m_details.controls.append(m_buttons == 1 ? QStringLiteral("1 button") : QStringLiteral("%1 buttons").arg(m_buttons));
    m_details.cpus = counted(m_cpus).mid(0, MaxItems);
    m_details.soundChips = counted(m_soundChips).mid(0, MaxItems);
    return m_details.encode();
}
