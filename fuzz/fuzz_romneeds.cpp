// The reader of the stored ROM needs on arbitrary bytes, behind the file's own
// header half the time: it never crashes or reads past the end, and every
// machine it accepts is found again by its name.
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
    if (read.needs) {
        for (int index = 0; index < read.needs->count(); ++index) {
            // Reading its files later cannot fail, nor read past the end.
            const MachineNeeds *machine = read.needs->find(read.needs->outline(index).name);
            if (!machine || int(machine->roms.size() + machine->disks.size()) != machine->fileCount)
                __builtin_trap();
        }
    } else if (read.problem.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
