// The reader of the stored ROM needs on arbitrary bytes, behind the file's own
// header half the time: it never crashes or reads past the end, and every
// machine it accepts is found again by its name; its names read alone are its machines'.
#include "core/audit/RomNeeds.h"

#include <QtEndian>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray file;
    if (size > 0 && data[0] & 1) {
        // A whole header with the count taken from the input's next bytes.
        file.append("QNROM\x01\r\n", 8);
        const quint32 version = qToLittleEndian(quint32(2));
        file.append(reinterpret_cast<const char *>(&version), 4);
        file.append(16, '\0');
        file.append(input.sliced(1).first(std::min<qsizetype>(4, input.size() - 1)));
        file.append(input.sliced(std::min<qsizetype>(5, input.size())));
    } else {
        file = input.toByteArray();
    }
    const RomNeedsStore::Read read = RomNeedsStore::parse(file, std::nullopt);
    // Reading the names alone accepts and refuses the same.
    QString problem;
    const std::optional<RomNeeds::Names> names = RomNeedsStore::parseNames(file, std::nullopt, &problem);
    if (names.has_value() != read.needs.has_value())
        __builtin_trap();
    if (read.needs) {
        for (int index = 0; index < read.needs->count(); ++index) {
            // Reading its files later cannot fail, nor read past the end.
            const MachineNeeds *machine = read.needs->find(read.needs->outline(index).name);
            if (!machine || int(machine->roms.size() + machine->disks.size()) != machine->fileCount)
                __builtin_trap();
        }
        // Each name read alone is a machine's (a name that is no UTF-8 reads
        // as another text in both).
        for (const std::string_view name : *names) {
            if (read.needs->indexOf(QString::fromUtf8(name.data(), qsizetype(name.size()))) < 0)
                __builtin_trap();
        }
    } else if (read.problem.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
