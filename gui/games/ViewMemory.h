#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariant>

#include <memory>

class QSettings;

// How the Games window was left, written to view.ini a moment after it
// changes: holding an arrow key down must not write the file for every row
// it passes. The panes share one, so the file is written once for all.
class ViewMemory final : public QObject
{
public:
    explicit ViewMemory(QObject *parent);
    ~ViewMemory() override;

    // view.ini as it is on disk (null: none that can be read).
    static std::unique_ptr<QSettings> read();
    // What was remembered but not written yet, else what view.ini says.
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void remember(const QString &key, const QVariant &value);
    // Writes what is waiting now.
    void save();
    // Forgets what is waiting (the window has just read its state).
    void discard() { m_unsaved.clear(); }

private:
    QHash<QString, QVariant> m_unsaved;
    QTimer m_timer;
};
