#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class MachineFolders;

// What the extras folder holds about machines and software in text: the
// history (history.xml, else history.dat), the emulator notes (mameinfo.dat),
// move lists (command.dat), set-up notes (gameinit.dat) and the categories
// (catver.ini), and the machine folders of its .ini files (see
// MachineFolders). Each file is found in the folder or its "dats" folder,
// whatever the letter case, and read by a worker once the folder is set: the
// texts files are indexed (see TextPack), catver.ini read whole. Until the
// worker is done nothing is known; textsRead() says when it is. (Pictures
// are found by the Games window's own worker.)
class ExtrasLibrary final : public QObject
{
    Q_OBJECT
public:
    // catver.ini larger than this is not read: it makes a menu, and a real
    // one is a few MB.
    static constexpr qint64 CategoryLimit = qint64(32) << 20;

    explicit ExtrasLibrary(QObject *parent = nullptr);
    ~ExtrasLibrary() override;

    const QString &folder() const { return m_folder; }
    // Sets the folder and starts reading its texts (none for an empty one).
    void setFolder(const QString &folder);
    // The texts of the folder set are read (true at once for no folder).
    bool textsReady() const;

    struct Section {
        QString title; // "History", "History of the parent, Puck Man (Japan set 1)"
        QString text;
    };
    // A machine's texts, read from the files now: its history, emulator
    // notes, its driver's notes (by its source file, "namco/pacman.cpp"),
    // move list and set-up notes. A text the machine lacks is its parent's,
    // when the parent has one, and its title says so.
    QList<Section> machineTexts(const QString &name, const QString &parent, const QString &parentTitle,
                                const QString &sourceFile);
    // The same, read and decoded by a worker, for a text may be long: done
    // gets them on context's thread, unless context is gone or another
    // folder was set meanwhile.
    void readMachineTexts(const QString &name, const QString &parent, const QString &parentTitle,
                          const QString &sourceFile, QObject *context,
                          std::function<void(const QList<Section> &sections)> done);
    // The history of a software of a list; a clone's lacking one is its parent's.
    Section softwareHistory(const QString &list, const QString &name, const QString &parent = {},
                            const QString &parentTitle = {});
    // The files read and their version lines, one line each ("history.xml:
    // version 2.50 (2023-01-01)"); paths are those under the folder.
    QStringList filesRead() const;

    // The machine's category from catver.ini, empty when none.
    QString category(const QString &name) const;
    // Each machine's category from catver.ini, by short name.
    QHash<QString, QString> categoryByName() const;
    // Every category catver.ini names, sorted.
    QStringList categories() const;

    // The machine folders of the folder's .ini files and of its "folders"
    // folder; none until the texts are read.
    std::shared_ptr<const MachineFolders> folders() const;

signals:
    // The texts of the folder set are read (whatever could be).
    void textsRead();
    // What could not be read, in a sentence or more; each problem is told
    // once for the folder set.
    void problemFound(const QString &text);

private:
    struct Texts;
    static std::shared_ptr<const Texts> read(const QString &folder, const std::atomic<quint64> &reading,
                                             quint64 wanted);
    static QList<Section> machineTextsOf(const Texts *texts, const QString &name, const QString &parent,
                                         const QString &parentTitle, const QString &sourceFile, QStringList *problems);
    static QStringList readEntries(const Texts *texts, int kind, const QString &key, const char *section,
                                   QStringList *problems);

    QString m_folder;
    std::shared_ptr<const Texts> m_texts;
    void tell(const QStringList &problems);

    QSet<QString> m_told;
    QThreadPool m_readers;
    QThreadPool m_textReaders; // one machine's texts at a time, beside a folder's reading
    // Counts the folders set; what a worker read for an older one is dropped.
    std::atomic<quint64> m_reading{0};
};
