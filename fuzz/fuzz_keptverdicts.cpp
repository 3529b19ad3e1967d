// The reader of the kept audit verdicts on arbitrary bytes behind its magic
// and its two prints: it never crashes or reads past the end, and whatever it
// accepts is written back and read again with as many verdicts.
#include "core/audit/KeptVerdicts.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray fingerprint(20, 'f');
    const QByteArray setupPrint(20, 's');
    QByteArray file("QNVER\x01\r\n", 8);
    const quint32 version = qToLittleEndian(quint32(4));
    file.append(reinterpret_cast<const char *>(&version), 4);
    file.append(fingerprint);
    file.append(setupPrint);
    file.append(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto verdicts = KeptVerdicts::parse(file, fingerprint);
    if (verdicts) {
        const auto again = KeptVerdicts::parse(KeptVerdicts::serialize(fingerprint, setupPrint, *verdicts), setupPrint,
                                               KeptVerdicts::Match::SetupPrint);
        if (!again || again->size() != verdicts->size())
            __builtin_trap();
    }
    return 0;
}
