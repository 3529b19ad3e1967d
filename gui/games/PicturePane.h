#pragma once

#include "gui/games/PictureLoader.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QComboBox;
class PictureView;
class QLineEdit;
class Session;
class ViewMemory;

// The Picture tab: the chosen machine's picture, of the first kind it has
// (its snapshot, then title, flyer, ... as the extras folder holds them), or
// of the kind a person picked, which stays picked for the next machines that
// have it. The kind selector is offered when there is a choice. Without a
// picture the placeholder shows; without a chosen machine, a line says so.
// Pictures are found and decoded by a worker: moving through the list never
// waits on a file.
class PicturePane final : public QWidget
{
    Q_OBJECT
public:
    PicturePane(Session &session, ViewMemory &memory, QWidget *parent);

    // "Show Snap Shots": unticked, the picture is hidden and nothing is read;
    // the picture shown last stays until the next choice.
    void setShowing(bool showing);
    // Looks for the chosen machine's picture again.
    void refresh();
    // A picture asked for has not come yet.
    bool waiting() const { return m_asked != 0 && m_asked != m_answered; }

signals:
    // A picture that could not be read, in a line.
    void problem(const QString &line);

private:
    void pictureLoaded(const PictureLoader::Result &result);
    void showPlaceholder();

    Session &m_session;
    ViewMemory &m_memory;
    QComboBox *m_kind;
    PictureView *m_picture;
    QLineEdit *m_snapshotPath;
    PictureLoader *m_loader;
    // The request for the machine chosen now; older answers are dropped.
    quint64 m_asked = 0;
    quint64 m_answered = 0;
    QTimer m_pending;
    QPixmap m_placeholder;
    bool m_showing = true;
    // The kind a person picked; empty while none.
    QString m_preferred;
};
