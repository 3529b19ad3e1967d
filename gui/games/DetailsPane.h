#pragma once

#include "core/extras/ExtrasLibrary.h"

#include <QTextBrowser>

class Session;

// The Details tab: what is known of the chosen machine (its row, the
// driver's state, the hardware, its family, its ROM check, category,
// history and notes), or that nothing is chosen. It is written when shown:
// moving through the list reads no details while another tab is up.
class DetailsPane final : public QTextBrowser
{
    Q_OBJECT
public:
    DetailsPane(Session &session, QWidget *parent);

    // Writes what changed since it was last shown.
    void writeIfStale();

signals:
    // A family member's link was followed: that machine is to be chosen.
    void machineRequested(int entry);
    // Something could not be read, in a line.
    void problem(const QString &line);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void write();
    // The texts of the extras folder about the machine, with the files read;
    // until a worker has read them, a line that says so.
    QString texts(int entry);
    QString textsHtml(const QList<ExtrasLibrary::Section> &sections) const;

    Session &m_session;
    bool m_stale = true;
    // The extras texts of one machine, read by the library's worker: a long
    // history is read and decoded off the window's thread.
    struct Texts {
        int entry = 0;      // 0: none asked for
        bool read = false;  // html holds them
        QString html;
    } m_texts;
};
