#include "core/files/MappedFile.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// Plain atomics in a fixed table: the signal handler may neither lock nor
// allocate. A range of 0..0 matches no address.
struct Watch {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> damaged{false};
};

constexpr int WatchCount = 64;
Watch watches[WatchCount];
struct sigaction previous {};
std::uintptr_t pageSize = 4096;

void onBusError(int signal, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Watch &watch : watches) {
        const std::uintptr_t start = watch.start.load(std::memory_order_acquire);
        const std::uintptr_t end = watch.end.load(std::memory_order_acquire);
        if (address < start || address >= end)
            continue;
        // The file ends before this page now: the rest of the mapping is
        // read as zeros. mmap is a plain system call, safe here in practice.
        const std::uintptr_t page = address & ~(pageSize - 1);
        if (::mmap(reinterpret_cast<void *>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                   -1, 0)
            != MAP_FAILED) {
            watch.damaged.store(true, std::memory_order_release);
            return; // the faulting read is tried again, and finds zeros
        }
    }
    // Not one of ours: whatever handled it before does, else the default
    // action ends the program as it would have without us.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
}

void install()
{
    pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previous);
}

} // namespace

int MappingGuard::watch(const char *data, qsizetype size)
{
    static std::once_flag installed;
    std::call_once(installed, install);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = start + (std::uintptr_t(size) + pageSize - 1) / pageSize * pageSize;
    for (int i = 0; i < WatchCount; ++i) {
        bool expected = false;
        if (!watches[i].used.compare_exchange_strong(expected, true))
            continue;
        watches[i].damaged.store(false);
        watches[i].end.store(end, std::memory_order_release);
        watches[i].start.store(start, std::memory_order_release);
        return i;
    }
    return -1;
}

MappedFile::~MappedFile()
{
    if (m_guard >= 0 && m_guard < WatchCount) {
        Watch &watch = watches[m_guard];
        watch.start.store(0, std::memory_order_release);
        watch.end.store(0, std::memory_order_release);
        watch.used.store(false, std::memory_order_release);
    }
    if (m_mapped > 0)
        ::munmap(const_cast<char *>(m_data), size_t(m_mapped));
}

bool MappedFile::damaged() const
{
    return m_guard >= 0 && m_guard < WatchCount && watches[m_guard].damaged.load(std::memory_order_acquire);
}

} // namespace SafeFile
