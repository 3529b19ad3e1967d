#pragma once

#include "core/extras/MachineTexts.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the extras folder holds about machines in text: the history and
// emulator notes, and the categories. Each text file is read once, at its
// first use. (Pictures are found by the Games window's own worker.)
class ExtrasLibrary
{
public:
    // Text files larger than these are not read: catver.ini makes a menu,
    // and a real one is a few MB.
    static constexpr qint64 TextLimit = qint64(256) << 20;
    static constexpr qint64 CategoryLimit = qint64(32) << 20;

    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder);

    // The machine's history: history.xml (or history.dat), in the folder or
    // its "dats" folder. Empty when there is none.
    QString history(const QString &name);
    // The machine's entry in mameinfo.dat.
    QString emulatorNotes(const QString &name);
    // The machine's category from catver.ini, empty when none.
    QString category(const QString &name);
    // Every category catver.ini names, sorted.
    QStringList categories();

    // What could not be read, one line each, since the last call.
    QStringList takeProblems();

private:
    // The first of these files that exists in the folder or in its dats folder.
    QString textFile(const QStringList &names) const;
    QByteArray readText(const QString &path, qint64 limit = TextLimit);
    // Says what a text file's bounds left out, if anything.
    void noteLeftOut(const QString &path, const MachineTexts &texts);
    void loadHistory();
    void loadNotes();
    void loadCategories();

    QString m_folder;
    std::optional<MachineTexts> m_history;
    std::optional<MachineTexts> m_notes;
    std::optional<Categories::Read> m_categories;
    QStringList m_problems;
};
