#pragma once

#include <QObject>
#include <QString>

class QWidget;
class Session;

// Starts a machine with a player's own file: a file dialog filtered by the
// extensions its media devices take, the device chosen by the file's
// extension (asked when two take it), a clear message for a file that is
// missing, a folder or a FIFO, and nothing started then.
class FileStarter final : public QObject
{
    Q_OBJECT
public:
    FileStarter(Session &session, QWidget *window);

    // The chosen machine has media devices a file can go into.
    bool canStart() const;
    // "Start with File...": asks for a file and starts the chosen machine with it.
    void startChosen();
    // Starts list entry `entry` with this file.
    void start(int entry, const QString &file);

private:
    Session &m_session;
    QWidget *m_window;
};
