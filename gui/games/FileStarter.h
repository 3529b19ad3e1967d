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
    // A file dropped on the Games window: the systems whose devices take its
    // extension are looked up on a worker, then offered (the chosen one
    // first) and the one picked starts with it.
    void offer(const QString &file);

signals:
    // The systems for a dropped file were found and offered (for tests).
    void offered();

private:
    void offerSystems(const QString &file, const QList<int> &machines);

    Session &m_session;
    QWidget *m_window;
    quint64 m_offer = 0; // the latest drop; an older one's answer is dropped
};
