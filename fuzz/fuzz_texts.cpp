// The extras folder's text readers (history.xml, history.dat, mameinfo.dat,
// catver.ini) on arbitrary bytes: they never crash, and what they keep is
// within their limits.
#include "core/extras/MachineTexts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString problem;
    const auto history = MachineTexts::fromHistoryXml(bytes, &problem);
    if (history.has_value() == !problem.isEmpty())
        std::abort();
    if (history && history->count() > MachineTexts::MaxEntries)
        std::abort();
    for (const char *section : {"$bio", "$mame"}) {
        const MachineTexts dat = MachineTexts::fromDat(bytes, section);
        if (dat.count() > MachineTexts::MaxEntries || dat.text(QStringLiteral("a")).size() > MachineTexts::MaxText + 1)
            std::abort();
    }
    const Categories::Read categories = Categories::parse(bytes);
    if (categories.junkLines < 0)
        std::abort();
    return 0;
}
