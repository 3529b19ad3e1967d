#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The machine folders of the extras folder's .ini files (catver.ini,
// series.ini, languages.ini, nplayers.ini, bestgames.ini ...): each file is
// a folder, each of its sections a folder inside it. A section lists
// machines either by name, one a line ("[Pac-Man]" then "pacman"), or as
// "name=value" lines ("[Category]" then "pacman=Maze / Digging"), whose
// values are its folders, "Genre / Sub-genre" two levels deep. catver's
// " * Mature *" mark is kept apart: the file gets a folder "Mature" of the
// machines so marked. A folder holds the machines of the folders inside it.
class MachineFolders
{
public:
    // Bounds per file, so that a file of junk costs no more than a real one:
    // a real catver.ini names about 50,000 machines in about 1,000 folders.
    static constexpr int MaxFolders = 10000;
    static constexpr int MaxNames = 1 << 18;
    static constexpr qint64 MaxFileSize = qint64(32) << 20;
    // .ini files read from one extras folder.
    static constexpr int MaxFiles = 100;

    struct Folder {
        QString name;
        int parent = -1; // -1: a file's own folder
        QList<int> children;
        std::vector<int> machines; // ids of machineName(), sorted, the children's too
    };

    // Adds a file's folders under its name ("catver.ini"). Returns what is
    // wrong with it, one line, empty when nothing is; a file of no usable
    // section adds nothing.
    QString add(const QString &fileName, QByteArrayView bytes);
    // Reads every .ini file (whatever the letter case) of the folder and of its
    // "folders" folder; what could not be read is added to problems, one line
    // each, the files named as under the folder. The first file of a name wins.
    static MachineFolders readFolder(const QString &folder, QStringList *problems);

    bool isEmpty() const { return m_files.isEmpty(); }
    int count() const { return int(m_folders.size()); }
    const Folder &folder(int id) const { return m_folders[size_t(id)]; }
    // The files' folders, in the order read.
    const QList<int> &files() const { return m_files; }
    const QString &machineName(int id) const { return m_names[id]; }

    // The folder at this path of names from the file's down, -1 when none.
    int find(const QStringList &path) const;
    QStringList path(int id) const;
    // The short names of the folder's machines.
    QSet<QString> members(int id) const;
    // Machines any file marks mature, and whether there are any.
    QSet<QString> mature() const;
    bool hasMature() const { return !m_mature.empty(); }
    // bestgames.ini's rating of a machine: the leading number of its
    // section ("90 to 100 (Best)" gives 90); -1 when it has none.
    int rating(const QString &name) const { return m_ratings.value(name, -1); }
    const QHash<QString, int> &ratings() const { return m_ratings; }

private:
    int child(int parent, const QString &name);
    int machineId(const QString &name);
    // The folders inside, and theirs, in the order of their names.
    void sortByName(int id);
    // Each folder then holds the machines of those inside it, once each.
    void gather(int id);

    std::vector<Folder> m_folders;
    QHash<std::pair<int, QString>, int> m_byName;
    QList<int> m_files;
    QStringList m_names;
    QHash<QString, int> m_ids;
    std::vector<int> m_mature;
    QHash<QString, int> m_ratings;
};
