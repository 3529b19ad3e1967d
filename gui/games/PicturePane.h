#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class Session;
class ViewMemory;

// The Picture tab: the chosen machine's picture, of the first kind it has
// (its snapshot, then title, flyer, ... as the extras folder holds them), or
// of the kind a person picked, which stays picked for the next machines that
// have it. The kind selector is offered when there is a choice. Without a
// picture the placeholder shows; without a chosen machine, a line says so.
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

signals:
    // A picture that could not be read, in a line.
    void problem(const QString &line);

private:
    // The kinds the chosen machine has, in the kinds' order.
    QStringList offeredKinds(const QString &snapshot);
    // Decodes a picture file, bounded; false when it cannot be shown.
    bool showFile(const QString &path);
    bool showExtras(const QString &kind);
    void showPlaceholder();

    Session &m_session;
    ViewMemory &m_memory;
    QComboBox *m_kind;
    QLabel *m_picture;
    QLineEdit *m_snapshotPath;
    bool m_showing = true;
    // The kind a person picked; empty while none.
    QString m_preferred;
};
