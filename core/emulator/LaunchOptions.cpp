/*
 * Checks stored launch settings and turns them into command-line words, and into phrases for the
 * player. The EmulatorSettings table drives it: isValid, resolve and describe find the emulator's
 * own settings there, while BIOS, RAM and slots are handled by key. isValid judges only the form
 * of a value; resolve later compares it with what this emulator and machine offer, so a valid
 * setting can still be dropped. shaderChains supplies the names that resolve accepts for a shader,
 * and fileProblem tests a media file on disk.
 */
#include "core/emulator/LaunchOptions.h"

#include "core/emulator/EmulatorConfig.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace LaunchOptions {

namespace {

// Returns a pointer into the constant table, so it stays valid for the whole run; null means the
// key is not an emulator setting.
const EmulatorSetting *emulatorSetting(const QString &key)
{
    for (const EmulatorSetting &setting : EmulatorSettings) {
        if (key == QStringView(setting.key))
            return &setting;
    }
    return nullptr;
}

bool takes(const EmulatorSetting &setting, const QString &value)
{
    // A null first value marks a setting with no fixed list. toLatin1 loses characters outside
    // Latin-1, so the text must come back unchanged, or a different name would have been checked
    // than the one passed on.
    if (!setting.values[0]) // a shader chain: a name of the emulator's
        return MachineSetup::isWord(value.toLatin1()) && QString::fromLatin1(value.toLatin1()) == value;
    for (const char16_t *v : setting.values) {
        if (v && value == QStringView(v))
            return true;
    }
    return false;
}

// The words one emulator setting passes.
QStringList emulatorWords(const QString &key, const QString &value)
{
    const bool on = value == u"on";
    if (key == u"screen")
        return {value == u"window" ? QStringLiteral("-window") : QStringLiteral("-nowindow")};
    // The chain belongs to the bgfx renderer, so the renderer is chosen along with it.
    if (key == u"shader")
        return {QStringLiteral("-video"), QStringLiteral("bgfx"), QStringLiteral("-bgfx_screen_chains"), value};
    // "off" is the one value the table allows for sound, so value is not looked at.
    if (key == u"sound")
        return {QStringLiteral("-sound"), QStringLiteral("none")};
    // For cheat, "on" gives "-cheat" and "off" gives "-nocheat".
    return {(on ? QStringLiteral("-") : QStringLiteral("-no")) + key};
}

QString emulatorPhrase(const QString &key, const QString &value)
{
    if (key == u"screen")
        return value == u"window" ? QStringLiteral("in a window") : QStringLiteral("full screen");
    if (key == u"shader")
        return QStringLiteral("shader %1").arg(value);
    if (key == u"sound")
        return QStringLiteral("sound off");
    // The key must be in the table, as setting is used without a null test; resolve and describe
    // pass only the table's own keys.
    const EmulatorSetting *setting = emulatorSetting(key);
    return QStringLiteral("%1 %2").arg(QString::fromUtf16(setting->label).toLower(), value);
}

QString choiceText(const QList<MachineSetup::Choice> &choices, const QString &name)
{
    for (const MachineSetup::Choice &choice : choices) {
        if (choice.name == name && !choice.description.isEmpty())
            return choice.description;
    }
    return name;
}

} // namespace

bool isEmulatorKey(const QString &key)
{
    return emulatorSetting(key) != nullptr;
}

bool isValid(const QString &key, const QString &value)
{
    if (const EmulatorSetting *setting = emulatorSetting(key))
        return takes(*setting, value);
    const auto word = [](const QString &text) {
        return MachineSetup::isWord(text.toLatin1()) && QString::fromLatin1(text.toLatin1()) == text;
    };
    if (key == u"bios" || key == u"ramsize")
        return word(value);
    // mid(5) cuts off "slot:", so it must change with SlotPrefix. "slot:exp" with an empty value
    // is valid and means an emptied slot, while an empty bios or ramsize has to pass the word
    // test.
    if (key.startsWith(QStringView(SlotPrefix)))
        return word(key.mid(5)) && (value.isEmpty() || word(value));
    return false;
}

Resolved resolve(const Settings &machine, const Settings &all, const MachineSetup *setup,
                 const QStringList &emulatorOptions, const QStringList &shaderChains)
{
    Resolved out;
    // A key that is not set adds nothing, not even to dropped. Without a setup, listed is false as
    // well, so a BIOS or RAM size that is set ends up in dropped.
    const auto hardware = [&](const QString &key, const QString &option, const QString &phrase, bool listed) {
        if (!machine.contains(key))
            return;
        if (setup && listed && emulatorOptions.contains(option))
            out.machine << u'-' + option << machine.value(key);
        else
            out.dropped << phrase;
    };
    const QString bios = machine.value(QStringLiteral("bios"));
    hardware(QStringLiteral("bios"), QStringLiteral("bios"), QStringLiteral("BIOS %1").arg(bios),
             setup && MachineSetup::has(setup->biosSets, bios));
    const QString ram = machine.value(QStringLiteral("ramsize"));
    hardware(QStringLiteral("ramsize"), QStringLiteral("ramsize"), QStringLiteral("RAM %1").arg(ram),
             setup && MachineSetup::has(setup->ramSizes, ram));
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        if (!it.key().startsWith(QStringView(SlotPrefix)))
            continue;
        // An emptied slot passes its option followed by an empty argument, so the words stay in
        // pairs. Without a setup slot is null and the setting is dropped.
        const QString name = it.key().mid(5);
        const MachineSetup::Slot *slot = setup ? setup->slot(name) : nullptr;
        // A slot is an option of the machine's own, not in the usage list.
        if (slot && (it.value().isEmpty() || MachineSetup::has(slot->options, it.value())))
            out.machine << u'-' + name << it.value();
        else
            out.dropped << QStringLiteral("slot %1: %2").arg(name, it.value().isEmpty() ? QStringLiteral("empty") : it.value());
    }
    for (const EmulatorSetting &setting : EmulatorSettings) {
        const QString key = QString::fromUtf16(setting.key);
        // The machine's own value wins even when it is then refused: it goes to dropped, and the
        // value for all machines does not step in. Only table keys are looked up in all, so a BIOS
        // or slot stored there has no effect.
        const bool own = machine.contains(key);
        if (!own && !all.contains(key))
            continue;
        const QString value = own ? machine.value(key) : all.value(key);
        bool listed = emulatorOptions.contains(QString::fromUtf16(setting.option)) && takes(setting, value);
        // emulatorWords also passes -video for a shader, so that option must be listed too, and
        // the chain must be one that was found.
        if (key == u"shader")
            listed = listed && emulatorOptions.contains(u"video") && shaderChains.contains(value);
        if (listed)
            out.emulator += emulatorWords(key, value);
        else
            out.dropped << emulatorPhrase(key, value);
    }
    return out;
}

Settings merged(const Settings &stored, const QStringList &shown, const Settings &chosen)
{
    // With bios and sound stored, only sound shown and nothing chosen, sound goes and bios stays.
    // A chosen key that is not in shown is ignored.
    Settings kept = stored;
    for (const QString &key : shown) {
        if (chosen.contains(key))
            kept.insert(key, chosen.value(key));
        else
            kept.remove(key);
    }
    return kept;
}

QString describe(const Settings &machine, const MachineSetup *setup)
{
    // Tells what is stored, without checking that the emulator would take it; setup serves only to
    // show a BIOS by its description. The order is BIOS, RAM, slots sorted by key, then the
    // table's order.
    QStringList parts;
    if (machine.contains(QStringLiteral("bios")))
        parts << QStringLiteral("BIOS %1").arg(setup ? choiceText(setup->biosSets, machine.value(QStringLiteral("bios")))
                                                     : machine.value(QStringLiteral("bios")));
    if (machine.contains(QStringLiteral("ramsize")))
        parts << QStringLiteral("RAM %1").arg(machine.value(QStringLiteral("ramsize")));
    for (auto it = machine.cbegin(); it != machine.cend(); ++it) {
        if (it.key().startsWith(QStringView(SlotPrefix)))
            parts << QStringLiteral("%1 %2").arg(it.key().mid(5), it.value().isEmpty() ? QStringLiteral("empty") : it.value());
    }
    for (const EmulatorSetting &setting : EmulatorSettings) {
        const QString key = QString::fromUtf16(setting.key);
        if (machine.contains(key))
            parts << emulatorPhrase(key, machine.value(key));
    }
    return parts.join(QStringLiteral(", "));
}

QStringList mediaArguments(const QString &brief, const QString &file)
{
    // Absolute, so that a file named "-something" is never read as an option.
    return {u'-' + brief, QFileInfo(file).absoluteFilePath()};
}

QString fileProblem(const QString &file)
{
    // stat follows links, so a link is judged by its target and a broken one counts as missing. It
    // does not open the file, so a FIFO cannot block here.
    struct stat info {};
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &info) != 0)
        return QStringLiteral("The file %1 does not exist.").arg(file);
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is a folder, not a file. Choose a file in it.").arg(file);
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("%1 is a FIFO (a named pipe), not a file: the emulator would wait on it for ever.").arg(file);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is a device or other special file, not a file.").arg(file);
    // Asked last, so that a folder or device gets its own message first. access checks the real
    // user's rights.
    if (::access(QFile::encodeName(file).constData(), R_OK) != 0)
        return QStringLiteral("The file %1 cannot be read: you have no permission to read it.").arg(file);
    return {};
}

QStringList shaderChains(QByteArrayView showConfig, const QString &emulatorFolder)
{
    QStringList chains;
    const QString path = EmulatorConfig::value(showConfig, "bgfx_path");
    // A chain found in two folders is listed once, at its first place. Names are sorted within
    // each folder, and the folders keep the order of bgfx_path.
    for (const QString &folder : EmulatorConfig::folders(path, emulatorFolder)) {
        const QDir dir(folder + QStringLiteral("/chains"));
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            // Only the last suffix goes: "a.b.json" gives "a.b".
            const QString name = file.completeBaseName();
            if (!chains.contains(name) && MachineSetup::isWord(name.toLatin1()))
                chains << name;
        }
    }
    return chains;
}

} // namespace LaunchOptions
