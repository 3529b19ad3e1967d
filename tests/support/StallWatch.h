#pragma once

#include <QTimer>

#include <algorithm>
#include <ctime>

// The longest stretch the window's thread spent busy between two ticks of
// its event loop, in that thread's own CPU time: work done there shows, a
// machine busy with other programs does not.
class StallWatch
{
public:
    StallWatch()
    {
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = threadCpuMs();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_last = threadCpuMs();
        m_tick.start();
    }
    qint64 worstMs() const { return m_worst; }

    static qint64 threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

private:
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};
