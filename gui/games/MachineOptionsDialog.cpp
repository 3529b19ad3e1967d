/*
 * Builds a form of choice boxes from a machine's setup and the emulator's listed options,
 * preselects what is stored, and writes the selection back on OK. addBox() records each box under
 * its setting key in m_boxes, and shown(), chosen() and box() read that list, so a setting without
 * a box is invisible to them. The reset text and OK both rely on this difference between stored
 * and shown keys. Stored settings are read once, before the boxes are made, and nothing is written
 * until keep() or resetToDefaults() runs.
 */
#include "gui/games/MachineOptionsDialog.h"

#include "core/Session.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The box's first item: nothing set, the emulator's own default.
const QString NotSet = QStringLiteral("\x01");

QString valueText(const QString &value)
{
    if (value == u"window")
        return QStringLiteral("In a window");
    if (value == u"fullscreen")
        return QStringLiteral("Full screen");
    if (value == u"on")
        return QStringLiteral("On");
    if (value == u"off")
        return QStringLiteral("Off");
    return value;
}

// Room left around the dialog for the window's title bar and edges.
constexpr int FrameWidth = 16;
constexpr int FrameHeight = 48;

} // namespace

MachineOptionsDialog::MachineOptionsDialog(Session &session, const QString &machine, int entry, QWidget *parent)
    : QDialog(parent), m_session(session), m_machine(machine)
{
    const bool all = machine == QStringView(MachineOptions::AllMachines);
    setObjectName(all ? QStringLiteral("emulatorOptionsDialog") : QStringLiteral("machineOptionsDialog"));
    setWindowTitle(all ? QStringLiteral("Emulator Options") : QStringLiteral("Machine Options: %1").arg(machine));
    MachineOptions &options = m_session.machineOptions();
    m_settings = options.settings(machine);
    // Stays empty in the all-machines dialog, which has nothing broader to inherit from; its boxes
    // then name the emulator's own setup as their default.
    const LaunchOptions::Settings forAll = all ? LaunchOptions::Settings() : options.settings(QString::fromUtf16(MachineOptions::AllMachines));

    auto *content = new QWidget;
    m_form = new QFormLayout(content);
    QLabel *note = nullptr;
    MachineSetup setup;
    if (!all) {
        const SetupStore::Read read = options.setup(entry);
        // Without a setup the empty one adds no rows, and read.setup still tells the two cases
        // apart for the note below.
        setup = read.setup.value_or(MachineSetup());
        if (!setup.biosSets.isEmpty()) {
            QList<std::pair<QString, QString>> items;
            QString defaultText = setup.defaultBios;
            for (const MachineSetup::Choice &bios : setup.biosSets) {
                items.append({bios.name, bios.text()});
                if (bios.name == setup.defaultBios)
                    defaultText = bios.text();
            }
            addBox(QStringLiteral("bios"), QStringLiteral("BIOS"), items, defaultText);
        }
        if (!setup.ramSizes.isEmpty()) {
            QList<std::pair<QString, QString>> items;
            for (const MachineSetup::Choice &ram : setup.ramSizes)
                items.append({ram.name, ram.name});
            addBox(QStringLiteral("ramsize"), QStringLiteral("RAM"), items, setup.defaultRam);
        }
        for (const MachineSetup::Slot &slot : setup.slotList) {
            // A slot that takes nothing (a fixed cartridge's) has nothing to choose.
            if (slot.options.isEmpty())
                continue;
            // An empty value is a real choice, an empty slot, and is stored as such; it differs
            // from NotSet, which stores nothing.
            QList<std::pair<QString, QString>> items{{QString(), QStringLiteral("(empty)")}};
            for (const MachineSetup::Choice &option : slot.byText())
                items.append({option.name, option.text()});
            // Null when the default is not among the slot's options, and the box then reads
            // "Default (empty)".
            const MachineSetup::Choice *byDefault = slot.option(slot.defaultOption);
            addBox(QString::fromUtf16(LaunchOptions::SlotPrefix) + slot.name, QStringLiteral("Slot %1").arg(slot.name),
                   items, byDefault ? byDefault->text() : QStringLiteral("empty"));
        }
        if (setup.biosSets.isEmpty() && setup.ramSizes.isEmpty() && setup.slotList.isEmpty()) {
            note = new QLabel(!read.problem.isEmpty() ? read.problem
                              : read.setup       ? QStringLiteral("This machine has no BIOS, RAM or slot choices.")
                                                 : QStringLiteral("Update Game List to see this machine's BIOS, RAM "
                                                                  "and slot choices."));
            note->setObjectName(QStringLiteral("noChoicesNote"));
            note->setWordWrap(true);
            m_form->addRow(note);
        }
    }
    const QStringList listed = m_session.emulatorOptions();
    const QStringList chains = options.shaderChains();
    for (const LaunchOptions::EmulatorSetting &setting : LaunchOptions::EmulatorSettings) {
        // Only what the emulator listed at Update Game List is offered.
        if (!listed.contains(QString::fromUtf16(setting.option)))
            continue;
        const QString key = QString::fromUtf16(setting.key);
        QList<std::pair<QString, QString>> items;
        // A null first value marks a setting with no fixed list: its choices are the shader
        // chains, and it is left out when there are none or the emulator does not list its video
        // option.
        if (setting.values[0] == nullptr) {
            if (chains.isEmpty() || !listed.contains(u"video"))
                continue;
            for (const QString &chain : chains)
                items.append({chain, chain});
        } else {
            for (const char16_t *value : setting.values) {
                if (value)
                    items.append({QString::fromUtf16(value), valueText(QString::fromUtf16(value))});
            }
        }
        const QString defaultText = forAll.contains(key)
                                        ? QStringLiteral("as for all machines: %1").arg(valueText(forAll.value(key)))
                                        : QStringLiteral("as the emulator is set up");
        addBox(key, QString::fromUtf16(setting.label), items, defaultText);
    }
    // Said before it is pressed: a choice the dialog cannot show goes too.
    const QString removed = resetText(setup);
    if (!removed.isEmpty()) {
        auto *resetNote = new QLabel(removed);
        resetNote->setObjectName(QStringLiteral("resetNote"));
        resetNote->setWordWrap(true);
        m_form->addRow(resetNote);
    }

    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("optionsScrollArea"));
    m_scroll->setWidgetResizable(true);
    // Sideways scrolling is off, so fitInto() has to make the area wide enough for its content.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_buttons = buttons;
    QPushButton *reset = buttons->addButton(QStringLiteral("Reset to defaults"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setAccessibleName(QStringLiteral("Reset to defaults"));
    reset->setToolTip(removed.isEmpty() ? QStringLiteral("Nothing is set: the defaults apply.") : removed);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        keep();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Takes effect at once and closes as accepted, so Cancel cannot undo it, and changes made in
    // the boxes are dropped.
    connect(reset, &QPushButton::clicked, this, [this] {
        resetToDefaults();
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_scroll);
    layout->addWidget(buttons);
    const QScreen *shownOn = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Comes last because it measures the finished form, the button row and the dialog's own
    // layout.
    fitInto(shownOn ? shownOn->availableGeometry() : QRect(0, 0, 1024, 768));
}

void MachineOptionsDialog::fitInto(const QRect &room)
{
    // As wide as its longest choice, so that every box shows its text and its
    // arrow whole, and as tall as its rows; only a machine with more choices
    // than the screen holds scrolls, and then only up and down.
    const QSize inner = m_scroll->widget()->sizeHint();
    const int frame = 2 * m_scroll->frameWidth();
    const QMargins margins = layout()->contentsMargins();
    // What is left for the scroll area once the title bar, margins, spacing and buttons have had
    // their share. In a room 768 high, with margins of 9, spacing of 6 and buttons 24 high, that
    // is 768 - 48 - 18 - 6 - 24 = 672.
    const int tallest = room.height() - FrameHeight - margins.top() - margins.bottom() - layout()->spacing()
                        - m_buttons->sizeHint().height();
    // With 672 to spare, rows needing 900 get 672 and scroll, while rows needing 300 get 300 and
    // no bar. A room too small even for the buttons gives 0 instead of a negative height.
    const int height = std::max(std::min(inner.height() + frame, tallest), 0);
    const bool scrolls = inner.height() + frame > height;
    // A vertical bar takes its width from the content, so room for it is added; otherwise the
    // boxes could be cut off with no way to scroll to them.
    const int bar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    const int widest = room.width() - FrameWidth - margins.left() - margins.right();
    const int width = std::min(std::max(inner.width() + frame + bar, m_buttons->sizeHint().width()), widest);
    m_scroll->setMinimumSize(std::max(width, 0), height);
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    adjustSize();
}

void MachineOptionsDialog::addBox(const QString &key, const QString &label,
                                  const QList<std::pair<QString, QString>> &items, const QString &defaultText)
{
    auto *box = new QComboBox;
    box->setObjectName(key + QStringLiteral("Box"));
    box->addItem(QStringLiteral("Default (%1)").arg(defaultText), NotSet);
    for (const auto &[value, text] : items)
        box->addItem(text, value);
    // With no stored value the box stays at its first item, Default.
    if (m_settings.contains(key)) {
        const QString stored = m_settings.value(key);
        int at = box->findData(stored);
        if (at < 0) {
            // A stored choice no longer offered shows as what it is, and OK keeps it.
            box->addItem(QStringLiteral("%1 (no longer offered)").arg(stored), stored);
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
    }
    auto *caption = new QLabel(label + u':');
    caption->setBuddy(box);
    box->setAccessibleName(label);
    m_form->addRow(caption, box);
    m_boxes.append({key, box});
}

QComboBox *MachineOptionsDialog::box(const QString &key) const
{
    for (const auto &[k, box] : m_boxes) {
        if (k == key)
            return box;
    }
    return nullptr;
}

QStringList MachineOptionsDialog::shown() const
{
    QStringList keys;
    for (const auto &[key, box] : m_boxes)
        keys << key;
    return keys;
}

// Works from the boxes already made, so the constructor calls it only after the last addBox().
QString MachineOptionsDialog::resetText(const MachineSetup &setup) const
{
    if (m_settings.isEmpty())
        return {};
    QString text = QStringLiteral("Reset to defaults removes: %1.").arg(LaunchOptions::describe(m_settings, &setup));
    // With the shown keys taken out and nothing put in their place, what remains is the stored
    // settings that have no box, such as one for a slot the current setup does not list.
    const LaunchOptions::Settings hidden = LaunchOptions::merged(m_settings, shown(), {});
    if (!hidden.isEmpty())
        text += QStringLiteral(" Not shown here, and kept by OK: %1.").arg(LaunchOptions::describe(hidden, &setup));
    return text;
}

LaunchOptions::Settings MachineOptionsDialog::chosen() const
{
    // A box left at Default adds no key, while a slot set to "(empty)" adds its key with an empty
    // value. A "no longer offered" item counts like any other choice.
    LaunchOptions::Settings settings;
    for (const auto &[key, box] : m_boxes) {
        const QString value = box->currentData().toString();
        if (value != NotSet)
            settings.insert(key, value);
    }
    return settings;
}

void MachineOptionsDialog::keep()
{
    // shown() goes along with chosen() because a key that is shown but not chosen stands at
    // Default and has to be cleared, while a key that is not shown must be left alone.
    m_session.machineOptions().setShownSettings(m_machine, shown(), chosen());
}

void MachineOptionsDialog::resetToDefaults()
{
    // Replaces the whole set with an empty one, including keys no box shows. The boxes are not
    // updated, so calling keep() afterwards would store their choices again.
    m_session.machineOptions().setSettings(m_machine, {});
}
