#pragma once

#include "core/catalogue/CatalogueStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What the Details tab tells of a machine beyond its row in the list, as the
// emulator's list XML gives it: how well it is emulated, how it is played,
// its screens and chips, and the files it needs. The list itself never needs
// these, so they are kept beside the stored catalogue, in a file of their
// own, and read one machine at a time when the machine is shown.
struct MachineDetails {
    // The driver's overall emulation ("good", "imperfect", "preliminary"),
    // and each part the emulator marks as not right ("imperfect",
    // "unemulated"); empty means nothing is marked.
    QString emulation;
    QString colour;
    QString sound;
    QString graphics;
    QString protection;
    QStringList otherFaults; // "timing imperfect", "network unemulated"

    int players = 0;
    int coins = 0;
    QStringList controls;   // "joystick (8-way)", "6 buttons"
    QStringList screens;    // "raster, horizontal, 384 × 224, 59.64 Hz"
    QStringList cpus;       // "Motorola MC68000, 10 MHz"
    QStringList soundChips; // "YM2151 OPM, 3.58 MHz"

    int romCount = 0;     // ROM files with a dump, the parent's and BIOS's included
    qint64 romBytes = 0;
    int diskCount = 0;
    int sampleCount = 0;

    bool operator==(const MachineDetails &) const = default;

    // One record as it is stored; decode() takes back what encode() gave and
    // refuses anything else.
    QByteArray encode() const;
    static std::optional<MachineDetails> decode(QByteArrayView bytes);
};

// Gathers one machine's details from the elements of its list XML entry, as
// expat gives their attributes (name, value, ..., null). The reader counts
// the files, players and coins itself into details().
class MachineDetailsCollector
{
public:
    // A new machine begins.
    void start();
    void control(const char **attributes); // <input><control>
    void feature(const char **attributes); // <feature>
    void chip(const char **attributes);    // <chip>
    void display(const char **attributes); // <display>
    MachineDetails &details() { return m_details; }
    // The machine's entry has ended: its record (MachineDetails::encode()).
    QByteArray finish();

private:
    MachineDetails m_details;
    QStringList m_cpus;
    QStringList m_soundChips;
    int m_buttons = 0;
};

namespace DetailsStore {

// The longest record kept; a machine with more to tell is cut.
constexpr qsizetype MaxRecord = 64 * 1024;

// The details file of this emulator program's catalogue.
QString pathFor(const QString &program);

// Stores the records of a refresh, in catalogue order, for the catalogue
// made from this program (its stamp). Atomic; returns the reason on failure.
QString save(const QString &program, CatalogueStore::ProgramStamp stamp, const std::vector<QByteArray> &records);

struct Read {
    std::optional<MachineDetails> details;
    QString problem; // why there are none, when there should be
};
// Machine number `machine` of a catalogue of `count` machines made from this
// program (its stamp): a file from another catalogue, or damaged, gives none.
// No file gives none and no problem: a catalogue stored before details were.
Read load(const QString &program, CatalogueStore::ProgramStamp stamp, int count, int machine);

} // namespace DetailsStore
