/*
 * Gathers view settings in memory and writes them together once a second passes without a change,
 * or at destruction.
 */
#include "gui/games/ViewMemory.h"

#include "core/settings/ViewState.h"

ViewMemory::ViewMemory(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ViewMemory::save);
}

ViewMemory::~ViewMemory()
{
    save();
}

std::unique_ptr<QSettings> ViewMemory::read()
{
    return ViewState::open();
}

QVariant ViewMemory::value(const QString &key, const QVariant &fallback) const
{
    // A waiting value wins, because the file still holds the old one for that key.
    const auto pending = m_unsaved.constFind(key);
    if (pending != m_unsaved.cend())
        return *pending;
    const std::unique_ptr<QSettings> state = ViewState::open();
    return state ? state->value(key, fallback) : fallback;
}

void ViewMemory::remember(const QString &key, const QVariant &value)
{
    m_unsaved.insert(key, value);
    // Starting a running timer restarts it, so a burst of changes leads to one write, a second
    // after the last.
    m_timer.start();
}

void ViewMemory::save()
{
    m_timer.stop();
    if (m_unsaved.isEmpty())
        return;
    const std::unique_ptr<QSettings> state = ViewState::openForWriting();
    for (auto it = m_unsaved.cbegin(); state && it != m_unsaved.cend(); ++it)
        state->setValue(it.key(), it.value());
    m_unsaved.clear();
}
