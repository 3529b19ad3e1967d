#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// What today's emulator tells of a machine, as a refresh reads it from the
// emulator's list XML and stores it. Loaded back, it is served by MachineTable.
struct MachineInfo {
    enum class Status : quint8 { Unknown, Good, Imperfect, Preliminary };
    // Kept in the stored list by number: a new value goes at the end.
    enum class RomCheck : quint8 { Unchecked, Good, Incomplete, Missing, BestAvailable };

    QString name; // the machine's full name (up to 16 characters)
    QString description;
    QString year;
    QString manufacturer;
    QString cloneOf;
    QString romOf;
    QString sourceFile;
    QString sampleOf;
    Status status = Status::Unknown;
    RomCheck romCheck = RomCheck::Unchecked;
    bool isBios = false;
    bool isMechanical = false;
    bool needsFiles = false; // has ROMs or disks to load
    bool noScreen = false;   // shows nothing on a screen: a fruit or mechanical machine, a calculator
    bool lcdScreen = false;  // its screens are all LCD segments or drawn ones: a handheld or LCD game
    quint8 coins = 0; // coin slots (up to 255); none for consoles and computers
};

// Today's emulator's machines as they are stored: one block of texts, each
// ending in its own NUL, and fixed records that point into it, read in place
// from the stored file's bytes. Nothing is copied or allocated per machine, so
// 40,000 machines cost what their bytes cost. Copies share the bytes; the ROM
// marks, which a check changes, are each copy's own.
class MachineTable
{
public:
    using Status = MachineInfo::Status;
    using RomCheck = MachineInfo::RomCheck;

    MachineTable() = default;

    // Machines 0 to count() - 1, in catalogue order.
    int count() const { return m_count; }

    QStringView name(int machine) const { return text(machine, 0); }
    QStringView description(int machine) const { return text(machine, 1); }
    QStringView year(int machine) const { return text(machine, 2); }
    QStringView manufacturer(int machine) const { return text(machine, 3); }
    QStringView cloneOf(int machine) const { return text(machine, 4); }
    QStringView romOf(int machine) const { return text(machine, 5); }
    QStringView sourceFile(int machine) const { return text(machine, 6); }
    QStringView sampleOf(int machine) const { return text(machine, 7); }

    Status status(int machine) const { return static_cast<Status>(record(machine)[StatusByte]); }
    bool isBios(int machine) const { return record(machine)[FlagsByte] & BiosFlag; }
    bool isMechanical(int machine) const { return record(machine)[FlagsByte] & MechanicalFlag; }
    bool needsFiles(int machine) const { return record(machine)[FlagsByte] & NeedsFilesFlag; }
    // Catalogues stored before screens were noted count every machine as having one.
    bool hasScreen(int machine) const { return !(record(machine)[FlagsByte] & NoScreenFlag); }
    bool hasLcdScreen(int machine) const { return record(machine)[FlagsByte] & LcdScreenFlag; }
    int coins(int machine) const { return record(machine)[CoinsByte]; }
    RomCheck romCheck(int machine) const;
    void setRomCheck(int machine, RomCheck mark);

    // Everything about one machine, as texts of its own.
    MachineInfo info(int machine) const;

    // The layout of a record in the stored file: eight text numbers (name,
    // description, year, maker, clone of, ROMs of, source file, samples of),
    // then the driver status, the ROM mark, the flags and the coin slots
    // (a spare byte, always 0, before the store's format 4).
    static constexpr int TextsPerRecord = 8;
    static constexpr int RecordBytes = TextsPerRecord * 4 + 4;
    static constexpr int StatusByte = 32;
    static constexpr int RomCheckByte = 33;
    static constexpr int FlagsByte = 34;
    static constexpr int CoinsByte = 35;
    static constexpr quint8 BiosFlag = 1;
    static constexpr quint8 MechanicalFlag = 2;
    static constexpr quint8 NeedsFilesFlag = 4;
    static constexpr quint8 NoScreenFlag = 8;
    static constexpr quint8 LcdScreenFlag = 16; // a list stored before it knew this has none

    // The most a catalogue holds, as a refresh reads it, the store writes it
    // and a load accepts it: machines, and characters of each text in record
    // order. The clone, ROM and sample references are machine names. With
    // these a full catalogue stays well under the 1 GiB a load reads.
    static constexpr int MaxMachines = 200000;
    static constexpr int MaxName = 16;
    static constexpr int MaxDescription = 1024;
    static constexpr int MaxYear = 16;
    static constexpr int MaxManufacturer = 256;
    static constexpr int MaxSourceFile = 256;
    static constexpr int MaxText[TextsPerRecord] = {MaxName, MaxDescription, MaxYear, MaxManufacturer,
                                                    MaxName, MaxName, MaxSourceFile, MaxName};
    static constexpr int MaxTextAny = MaxDescription;
    // A name the emulator can be given as it is: short, lower case and plain,
    // as every machine's name in today's emulator is.
    static bool isPlainName(QStringView name);

    // Checks every text and record, then serves them in place from the bytes,
    // which owner keeps alive. texts is the NUL-ended UTF-16 block (little
    // endian), offsets the first character of each text within it, records the
    // fixed records. Returns the reason when something is out of place.
    static QString adopt(std::shared_ptr<const void> owner, QByteArrayView offsets, QByteArrayView records,
                         QByteArrayView texts, MachineTable *table);

private:
    QStringView text(int machine, int field) const;
    const uchar *record(int machine) const { return m_records + qsizetype(machine) * RecordBytes; }

    std::shared_ptr<const void> m_owner;
    const uchar *m_offsets = nullptr;
    const uchar *m_records = nullptr;
    const char16_t *m_texts = nullptr;
    quint32 m_textCount = 0;
    quint32 m_charCount = 0;
    int m_count = 0;
    std::vector<RomCheck> m_marks; // empty until a mark changes
};
