// The extras folder's text readers (history.xml, history.dat, mameinfo.dat,
// catver.ini) on arbitrary bytes: they never crash, and what they keep is
// within their limits; text made for display keeps its bounds.
#include "core/extras/DisplayText.h"
#include "core/extras/MachineTexts.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString problem;
    const auto history = MachineTexts::fromHistoryXml(bytes, &problem);
    if (history.has_value() == !problem.isEmpty())
        std::abort();
    if (history && history->count() > MachineTexts::MaxNames)
        std::abort();
    for (const char *section : {"$bio", "$mame"}) {
        const MachineTexts dat = MachineTexts::fromDat(bytes, section);
        if (dat.count() > MachineTexts::MaxNames || dat.text(QStringLiteral("a")).size() > MachineTexts::MaxText + 1)
            std::abort();
    }
    const Categories::Read categories = Categories::parse(bytes);
    if (categories.junkLines < 0 || categories.leftOut < 0)
        std::abort();
    // Small bounds, so that short inputs reach them.
    const QString shown = DisplayText::plain(QString::fromUtf8(bytes), 64, 512);
    if (shown.size() > 512 + 64 + 200)
        std::abort();
    for (const QStringView line : QStringView(shown).split(u'\n')) {
        if (line.size() > 64 + 100)
            std::abort();
    }
    return 0;
}
