#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class ArchiveIndex;

// Finds a machine's pictures in an extras folder. Each kind ("snap",
// "titles", "flyers" ...) is looked for as a file <kind>/<name>.png (or
// .jpg), then as a member <name>.png of <kind>.zip or <kind>.7z. A clone with
// no picture of its own shows its parent's. Each archive's index is read
// at its first use and kept while the archive's file stays the same.
class PictureFinder
{
public:
    // The kinds, in the order they are offered.
    static const QStringList &kinds();
    // Largest picture read; a larger one counts as none.
    static constexpr qint64 Limit = qint64(1) << 26;

    explicit PictureFinder(QString folder = {});
    ~PictureFinder();

    const QString &folder() const { return m_folder; }
    void setFolder(const QString &folder);

    struct Found {
        QByteArray bytes;  // the picture's file, not yet decoded; empty: none
        QString source;    // where it came from, for messages
        QString problem;   // why a pack that should have held it could not be read
    };
    // The machine's picture of this kind, else its parent's (parent may be empty).
    Found find(const QString &kind, const QString &name, const QString &parent);
    // Whether a picture of this kind is there for the machine or its parent,
    // without reading it.
    bool has(const QString &kind, const QString &name, const QString &parent);

private:
    Found findOwn(const QString &kind, const QString &name, bool read);
    ArchiveIndex *pack(const QString &kind, QString *problem);

    QString m_folder;
    // Each kind's pack, opened once: null when there is none or it is damaged.
    QHash<QString, std::shared_ptr<ArchiveIndex>> m_packs;
    QHash<QString, QString> m_packProblems;
};
