#pragma once

#include "core/software/SoftwareList.h"

#include <QObject>
#include <QProcess>

#include <memory>
#include <vector>

class QTimer;
class SoftwareListReader;

// Asks the emulator for a system's software lists (-listsoftware <system>)
// when its hash folder cannot be read, reading the answer as it comes.
class ListSoftwareJob final : public QObject
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 60000;

    ListSoftwareJob(const QString &program, const QString &system, QObject *parent = nullptr);
    ~ListSoftwareJob() override;

    void start();
    // The lists read (when the job ended well), and why it did not.
    std::vector<SoftwareList> &lists() { return m_lists; }
    const QString &problem() const { return m_problem; }

signals:
    void finished();

private:
    void end(const QString &problem);

    QString m_program;
    QString m_system;
    QProcess *m_process = nullptr;
    QTimer *m_timeout;
    std::unique_ptr<SoftwareListReader> m_reader;
    std::vector<SoftwareList> m_lists;
    QByteArray m_errors;
    qint64 m_bytes = 0;
    QString m_problem;
    bool m_done = false;
};
