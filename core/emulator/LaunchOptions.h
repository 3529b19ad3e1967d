#pragma once

#include "core/catalogue/MachineSetup.h"

#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

// What a player has set for a machine, or for all machines, turned into the
// emulator's words. Settings are kept by key:
//   bios, ramsize             a BIOS set's or RAM size's name
//   slot:<slot>               a slot option's name; empty leaves the slot empty
//   screen                    window | fullscreen
//   keepaspect, filter, cheat on | off
//   shader                    a bgfx screen chain's name
//   sound                     off
//   skip_gameinfo, autosave   on
// A key not set leaves the emulator's own default.
namespace LaunchOptions {

using Settings = QMap<QString, QString>;

inline constexpr char16_t SlotPrefix[] = u"slot:";

// The settings of the emulator itself (not of a machine's hardware), in the
// order the dialog shows them and the command line carries them.
struct EmulatorSetting {
    const char16_t *key;
    const char16_t *label;    // what the dialog says
    const char16_t *option;   // the emulator option it needs listed
    const char16_t *values[3]; // the values it takes ({} ends; shader: any chain)
};
inline constexpr EmulatorSetting EmulatorSettings[] = {
    {u"screen", u"Screen", u"window", {u"window", u"fullscreen", nullptr}},
    {u"keepaspect", u"Keep the aspect", u"keepaspect", {u"on", u"off", nullptr}},
    {u"filter", u"Bilinear filtering", u"filter", {u"on", u"off", nullptr}},
    {u"shader", u"Screen shader (bgfx)", u"bgfx_screen_chains", {nullptr, nullptr, nullptr}},
    {u"sound", u"Sound", u"sound", {u"off", nullptr, nullptr}},
    {u"cheat", u"Cheats", u"cheat", {u"on", u"off", nullptr}},
    {u"skip_gameinfo", u"Skip the information screens", u"skip_gameinfo", {u"on", nullptr, nullptr}},
    {u"autosave", u"Save and restore the state on exit", u"autosave", {u"on", nullptr, nullptr}},
};

bool isEmulatorKey(const QString &key);
// A key and value that could be stored: a known key, a value of its kind.
bool isValid(const QString &key, const QString &value);

struct Resolved {
    QStringList machine;  // BIOS, RAM and slots: the words after the machine's name, unquoted
    QStringList emulator; // the emulator's own settings: the words after today's switches
    QStringList dropped;  // what was set but left out, a phrase each
};
// The machine's own settings over those for all machines (BIOS, RAM and slots
// are only ever a machine's own). A setting the emulator (its options, this
// machine's setup, its shader chains) does not list is left out and named in
// dropped; without a setup (a list stored before setups were) a machine's
// hardware settings cannot be checked and are left out too.
Resolved resolve(const Settings &machine, const Settings &all, const MachineSetup *setup,
                 const QStringList &emulatorOptions, const QStringList &shaderChains);

// What a dialog that showed the settings of the keys `shown` keeps when
// `chosen` is what it chose: a shown key takes its chosen value, or goes when
// none was chosen; every other stored setting stays as it was, as the dialog
// could not show it (a BIOS whose machine setup cannot be read, a shader or
// slot the emulator no longer offers). With nothing chosen, what it left alone.
Settings merged(const Settings &stored, const QStringList &shown, const Settings &chosen);

// "BIOS Universe BIOS (Hack, Ver. 4.0), RAM 16K, slot exp: kempjoy, in a
// window": what is set, for the Details tab; empty when nothing is.
QString describe(const Settings &machine, const MachineSetup *setup);

// The words that mount a player's file: "-quik" and the file's absolute path.
QStringList mediaArguments(const QString &brief, const QString &file);
// Why a player's file cannot be started: it is missing, a folder, a FIFO or a
// device; empty when it is a file that can be read.
QString fileProblem(const QString &file);

// The screen shader chains in the emulator's bgfx folders (-showconfig's
// bgfx_path): the names of <folder>/chains/*.json, sorted.
QStringList shaderChains(QByteArrayView showConfig, const QString &emulatorFolder);

} // namespace LaunchOptions
