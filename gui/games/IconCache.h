#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSet>
#include <QTimer>

class Session;

// The game list's icons: each machine's icon from the icon folder, with a
// star over it for a favourite. A row drawn asks for its icon and gets what
// is known at once (a blank of the same size until the file is read); the
// files are read a moment later, together, outside the list's drawing, and
// iconsChanged() tells the list to draw those rows again.
class IconCache final : public QObject
{
    Q_OBJECT
public:
    static constexpr int IconSize = 16;

    IconCache(Session &session, QObject *parent);

    // Null while there is no icon folder and no favourite: no room is kept.
    QIcon icon(const QString &name) const;
    // Drops what is known of one machine (its favourite mark changed).
    void forget(const QString &name);
    void clear();

signals:
    void iconsChanged();

private:
    void readWanted();

    Session &m_session;
    mutable QString m_folder;
    mutable bool m_folderExists = false;
    mutable QHash<QString, QIcon> m_icons;
    mutable QSet<QString> m_wanted;
    mutable QTimer m_read;
};
