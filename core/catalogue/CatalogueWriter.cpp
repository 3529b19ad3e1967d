// Writing the stored catalogue: the layout its reader serves in place.
#include "core/catalogue/CatalogueStore.h"

#include "core/catalogue/CatalogueFormat.h"
#include "core/catalogue/GameFilter.h"
#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"

#include <QHash>

#include <algorithm>

namespace CatalogueStore {

using namespace Format;

QByteArray serialize(const Catalogue &catalogue)
{
    // Years, makers and source files repeat thousands of times: each distinct
    // text is stored once, and every record that has it points at it.
    QHash<QString, quint32> index;
    // Each text within what a load accepts; the longer ones have no real use.
    QList<QString> texts;
    qsizetype charCount = 0;
    auto id = [&](const QString &value) {
        auto found = index.constFind(value);
        if (found != index.constEnd())
            return *found;
        const auto next = static_cast<quint32>(texts.size());
        index.insert(value, next);
        texts.append(value);
        charCount += value.size() + 1;
        return next;
    };
    id(QString());

    const size_t count = std::min<size_t>(catalogue.machines.size(), MachineTable::MaxMachines);
    std::vector<quint32> refs;
    refs.reserve(count * TextsPerRecord);
    for (size_t i = 0; i < count; ++i) {
        const MachineInfo &m = catalogue.machines[i];
        int field = 0;
        for (const QString *text : {&m.name, &m.description, &m.year, &m.manufacturer, &m.cloneOf, &m.romOf,
                                    &m.sourceFile, &m.sampleOf})
            refs.push_back(id(text->left(MachineTable::MaxText[field++])));
    }
    QStringList options;
    for (const QString &option : catalogue.options) {
        if (options.size() == MaxOptions)
            break;
        if (option.size() <= MaxOption)
            options.append(option);
    }

    BinaryWriter out;
    out.raw(Magic, sizeof Magic);
    out.u32(FormatVersion);
    out.text(catalogue.program.left(MaxProgram));
    out.i64(catalogue.stamp.size);
    out.i64(catalogue.stamp.modified);
    out.text(catalogue.version.left(MaxVersion));
    out.u32(static_cast<quint32>(options.size()));
    for (const QString &option : options)
        out.text(option);
    for (const QString *path : {&catalogue.paths.romPath, &catalogue.paths.samplePath,
                                &catalogue.paths.snapshotDirectory, &catalogue.paths.snapName})
        out.text(path->size() <= MaxPath ? *path : QString());

    // The title order is served in place when it starts on a 4-byte boundary:
    // a spare empty text at the end (4 + 2 bytes) moves it there when not,
    // where a load allows one more text (not when every text is distinct).
    const qsizetype orderAt = out.bytes().size() + 12 + 4 * texts.size() + qsizetype(count) * RecordBytes
                              + 2 * charCount + 4;
    if (orderAt % 4 != 0 && size_t(texts.size()) < count * TextsPerRecord + 1) {
        texts.append(QString());
        charCount += 1;
    }
    out.u32(static_cast<quint32>(texts.size()));
    out.u32(static_cast<quint32>(charCount));
    out.u32(static_cast<quint32>(count));
    quint32 offset = 0;
    for (const QString &text : texts) {
        out.u32(offset);
        offset += quint32(text.size()) + 1;
    }
    for (size_t i = 0; i < count; ++i) {
        const MachineInfo &m = catalogue.machines[i];
        for (int k = 0; k < TextsPerRecord; ++k)
            out.u32(refs[i * TextsPerRecord + static_cast<size_t>(k)]);
        out.byte(static_cast<quint8>(m.status));
        out.byte(static_cast<quint8>(m.romCheck));
        out.byte(static_cast<quint8>((m.isBios ? MachineTable::BiosFlag : 0)
                                     | (m.isMechanical ? MachineTable::MechanicalFlag : 0)
                                     | (m.needsFiles ? MachineTable::NeedsFilesFlag : 0)
                                     | (m.noScreen ? MachineTable::NoScreenFlag : 0)
                                     | (m.lcdScreen ? MachineTable::LcdScreenFlag : 0)));
        out.byte(m.coins);
    }
    for (const QString &text : texts)
        out.chars(text);
    // Sorting 40,000 titles is the dearest part of showing the list: done
    // once here, on the texts as they are stored.
    std::vector<QStringView> titles;
    titles.reserve(count);
    for (size_t i = 0; i < count; ++i)
        titles.push_back(QStringView(catalogue.machines[i].description).left(MachineTable::MaxText[1]));
    const std::vector<int> order = GameFilter::titleOrder(titles);
    out.u32(static_cast<quint32>(order.size()));
    for (const int entry : order)
        out.u32(static_cast<quint32>(entry));
    return std::move(out.bytes());
}

QString save(const Catalogue &catalogue)
{
    return save(catalogue.program, serialize(catalogue));
}

QString save(const QString &program, QByteArrayView bytes)
{
    QString problem;
    if (!ensureCacheDir(&problem))
        return problem;
    return SafeFile::replace(pathFor(program), bytes, 0600);
}

} // namespace CatalogueStore
