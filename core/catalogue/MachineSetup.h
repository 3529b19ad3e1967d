#pragma once

#include "core/catalogue/CatalogueStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What a machine can be set up with, as the emulator's list XML gives it: its
// BIOS sets, RAM sizes, slots with what each takes, and the media devices a
// player's own files go into. Only a machine's options dialog and its start
// need these, so they are kept beside the stored catalogue in a file of their
// own and read for one machine when asked.
struct MachineSetup {
    struct Choice {
        QString name;        // what the emulator is given ("unibios40", "16K", "specdrum")
        QString description; // what a person reads ("SpecDrum"), when the list gives it
        QString device;      // a slot option's device ("spectrum_specdrum")
        bool operator==(const Choice &) const = default;
        // "Universe BIOS (Hack, Ver. 4.0) (unibios40)", "SpecDrum
        // (spectrum_specdrum)"; the name alone without a description.
        QString text() const;
    };
    struct Slot {
        QString name; // "exp", "iec8"
        QList<Choice> options;
        QString defaultOption; // empty: the slot is left empty by default
        bool operator==(const Slot &) const = default;
        // The options in the order a person looks for them: by text, without
        // regard to case.
        QList<Choice> byText() const;
        const Choice *option(const QString &name) const;
    };
    struct Device {
        QString type;  // "quickload", "floppydisk"
        QString brief; // the option that mounts a file: "quik" -> -quik <file>
        QStringList interfaces;
        QStringList extensions; // lower case, without the dot
        bool operator==(const Device &) const = default;
    };

    QList<Choice> biosSets;
    QString defaultBios; // the one marked, else the first
    QList<Choice> ramSizes;
    QString defaultRam;
    QList<Slot> slotList;
    QList<Device> devices;

    bool operator==(const MachineSetup &) const = default;
    bool isEmpty() const { return biosSets.isEmpty() && ramSizes.isEmpty() && slotList.isEmpty() && devices.isEmpty(); }
    const Slot *slot(const QString &name) const;
    static bool has(const QList<Choice> &choices, const QString &name);
    // The devices that take a file with this extension (any case, no dot).
    QList<Device> devicesFor(const QString &extension) const;
    // Every extension the devices take, each once, in order.
    QStringList extensions() const;

    // One record as it is stored; decode() refuses anything encode() would
    // not give.
    QByteArray encode() const;
    static std::optional<MachineSetup> decode(QByteArrayView bytes);

    // A name that can be handed to the emulator as a word of its own, and
    // never be taken for an option: letters, digits and _ . : + -, not
    // beginning with a dash.
    static bool isWord(QByteArrayView name);
};

// Gathers one machine's setup from the elements of its list XML entry at
// depths 3 and 4 (biosset, ramoption, slot/slotoption, device/instance/
// extension), as expat gives their attributes. Writes the record as it goes:
// the refresh builds no texts for machines nobody looks at.
class MachineSetupCollector
{
public:
    void start();
    void element(int depth, const char *name, const char **attributes);
    // The machine's entry has ended: its record, empty when it has nothing.
    QByteArray finish();
    // Puts each slot option's device description (by device name) into a
    // record, still cut at a whole line. The list names the devices after
    // the machines that take them, so this is done once the list is read.
    static void describeDevices(QByteArray &record, const QHash<QByteArray, QString> &descriptions);

private:
    void addLine(const QByteArray &line);
    void flushDevice();

    QByteArray m_record;
    // The device being read, written once its brief name is known.
    QByteArray m_deviceType;
    QByteArray m_interfaces;
    QByteArray m_brief;
    QByteArray m_extensions;
    int m_extensionCount = 0;
    bool m_inDevice = false;
    bool m_inSlot = false;
    int m_lines = 0;
};

namespace SetupStore {

// The longest record kept; a machine with more options is cut at a whole line.
constexpr qsizetype MaxRecord = 1024 * 1024;

QString pathFor(const QString &program);

// Stores a refresh's records, in catalogue order, with the emulator's screen
// shader chains (bgfx). Atomic; returns the reason on failure.
QString save(const QString &program, CatalogueStore::ProgramStamp stamp, const std::vector<QByteArray> &records,
             const QStringList &shaderChains);

struct Read {
    std::optional<MachineSetup> setup;
    QStringList shaderChains;
    QString problem; // why there is none, when there should be
};
// Machine number `machine` (from 0) of a catalogue of `count` machines made
// from this program (its stamp). No file, or one of another catalogue, gives
// none and no problem; a damaged one says so.
Read load(const QString &program, CatalogueStore::ProgramStamp stamp, int count, int machine);

// The machines (numbers from 0) with a media device that takes files with
// this extension. Reads the whole file: for a worker thread.
QList<int> machinesTaking(const QString &program, CatalogueStore::ProgramStamp stamp, int count,
                          const QString &extension);

} // namespace SetupStore
