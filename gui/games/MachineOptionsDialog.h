#pragma once

#include "core/emulator/LaunchOptions.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QScrollArea;
class Session;

// What a player sets for one machine (its BIOS, RAM, each slot, and the
// emulator's own settings) or, with MachineOptions::AllMachines, the
// emulator's settings for every machine. Each choice starts at "Default",
// which names what the machine or emulator does when nothing is set. OK keeps
// the choices shown and leaves every other stored one alone; "Reset to
// defaults" removes them all, and the dialog says beforehand what that is.
class MachineOptionsDialog final : public QDialog
{
    Q_OBJECT
public:
    // entry: the machine's list entry (0 for all machines).
    MachineOptionsDialog(Session &session, const QString &machine, int entry, QWidget *parent = nullptr);

    // What the choices shown now would keep.
    LaunchOptions::Settings chosen() const;
    // The keys of the settings shown.
    QStringList shown() const;
    // The choice box of a setting key ("bios", "slot:exp", "screen"), or null.
    QComboBox *box(const QString &key) const;

    void keep();
    void resetToDefaults();
    // Sizes the dialog to its choices within room, a screen's free area.
    void fitInto(const QRect &room);

private:
    void addBox(const QString &key, const QString &label, const QList<std::pair<QString, QString>> &items,
                const QString &defaultText);
    QString resetText(const MachineSetup &setup) const;

    Session &m_session;
    QString m_machine;
    LaunchOptions::Settings m_settings;
    QFormLayout *m_form;
    QScrollArea *m_scroll;
    QDialogButtonBox *m_buttons;
    QList<std::pair<QString, QComboBox *>> m_boxes;
};
