// The extras folder's text readers (history.xml; history.dat, mameinfo.dat,
// command.dat and gameinit.dat; catver.ini) on arbitrary bytes: they never
// crash, what they index stays within their bounds and within the bytes
// read, each entry found decodes, the index survives its trip through the
// cache, and text made for display keeps its bounds.
#include "core/extras/Categories.h"
#include "core/extras/DisplayText.h"
#include "core/extras/MachineTexts.h"

#include <cstdlib>

namespace {

void check(const MachineTexts &texts, QByteArrayView bytes)
{
    if (texts.count() > MachineTexts::MaxNames || texts.entries() > MachineTexts::MaxEntries)
        std::abort();
    for (const char *name : {"a", "pacman", "nes/smb", "pacman.cpp"}) {
        for (const MachineTexts::Spot &spot : texts.find(QString::fromLatin1(name))) {
            if (spot.offset < 0 || spot.length <= 0 || spot.offset + spot.length > bytes.size())
                std::abort();
            const QString text = texts.decode(bytes.sliced(spot.offset, spot.length));
            if (text.size() > MachineTexts::MaxText)
                std::abort();
            DisplayText::moveList(text);
        }
    }
    const std::optional<MachineTexts> again = MachineTexts::deserialize(texts.serialize());
    if (!again || again->count() != texts.count() || again->entries() != texts.entries()
        || again->version() != texts.version())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString problem;
    const auto history = MachineTexts::fromHistoryXml(bytes, &problem);
    if (history.has_value() == !problem.isEmpty())
        std::abort();
    if (history)
        check(*history, bytes);
    check(MachineTexts::fromDat(bytes), bytes);
    // The same bytes as a kept index: refused or whole, never past its end.
    if (const auto kept = MachineTexts::deserialize(bytes)) {
        if (kept->count() > MachineTexts::MaxNames || kept->entries() > MachineTexts::MaxEntries)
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
