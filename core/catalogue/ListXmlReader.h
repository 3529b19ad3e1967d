#pragma once

#include "core/audit/RomNeeds.h"
#include "core/catalogue/GameTable.h"
#include "core/catalogue/MachineDetails.h"
#include "core/catalogue/MachineSetup.h"
#include "core/software/SoftwareList.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// Reads the emulator's list XML (-listxml) as a stream: feed it the bytes as
// they arrive, in chunks of any size; it keeps only what the game list needs
// of each runnable machine. Devices and machines marked not runnable are
// dropped. Both the <machine> and the older <game> element are read.
class ListXmlReader
{
public:
    // Longest description kept; a longer one is cut (nothing real comes near).
    // Each text is kept up to what the store keeps of it.
    static constexpr int MaxDescription = MachineTable::MaxDescription;
    static constexpr int MaxName = MachineTable::MaxName;
    // More machines than this, or one entry (a tag with its attributes, the
    // document type) longer than this, stop the reading: the emulator is not
    // giving a list, and what it gives must not fill the memory.
    static constexpr int MaxMachines = MachineTable::MaxMachines;
    static constexpr qint64 MaxEntryBytes = qint64(1) << 20;

    ListXmlReader();
    ~ListXmlReader();
    ListXmlReader(const ListXmlReader &) = delete;
    ListXmlReader &operator=(const ListXmlReader &) = delete;

    // False once the XML is found malformed; error() then says where and why.
    bool feed(const char *data, qsizetype size);
    // The end of the stream: false when the document is malformed or incomplete.
    bool finish();

    int machineCount() const { return static_cast<int>(m_machines.size()); }
    // Entries left out because their name is not one the emulator can be
    // given as it is (MachineTable::isPlainName).
    int skippedCount() const { return m_skipped; }
    // The root element's build attribute ("0.251 (unknown)"), when given.
    const QString &build() const { return m_build; }
    const QString &error() const { return m_error; }

    std::vector<MachineInfo> takeMachines() { return std::move(m_machines); }
    // Each kept machine's details (MachineDetails::encode()), in catalogue order.
    std::vector<QByteArray> takeDetails() { return std::move(m_details); }
    // The software lists and media slots of each kept machine that names a
    // software list, in catalogue order.
    std::vector<SystemSoftware> takeSoftware() { return std::move(m_software); }
    // What every machine and device of the list needs (RomNeedsCollector),
    // devices and machines left out of the catalogue included.
    RomNeedsCollector &romNeeds();
    // Each kept machine's setup (MachineSetup::encode()), in catalogue order,
    // its slot options described by their devices' entries. After finish().
    std::vector<QByteArray> takeSetups();

private:
    struct Parser;
    friend struct Parser;

    void fail(const QString &what);
    void failEntryTooLong();

    std::unique_ptr<Parser> m_parser;
    std::vector<MachineInfo> m_machines;
    std::vector<QByteArray> m_details;
    std::vector<SystemSoftware> m_software;
    std::vector<QByteArray> m_setups;
    QHash<QByteArray, QString> m_deviceDescriptions; // of the entries left out, by name
    QString m_build;
    QString m_error;
    int m_skipped = 0;
};
