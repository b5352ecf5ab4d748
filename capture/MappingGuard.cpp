#include "capture/MappingGuard.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Enough for every piece a page maps of a very long capture and the
// captures open in windows; a mapping past it goes unwatched.
constexpr int Slots = 16384;

struct Watched
{
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0}; // 0: the slot watches nothing
    std::atomic<bool> taken{false};
    std::atomic<bool> damaged{false};
};

std::array<Watched, Slots> watched;
std::atomic<int> slotsInUse{0}; // slots past it were never taken
struct sigaction previous
{
};
std::uintptr_t pageSize = 4096;
std::once_flag installed;

// Only what is safe in a signal handler: atomics, mmap, sigaction, raise.
void onBusError(int signal, siginfo_t* info, void* context)
{
    if (info && info->si_code == BUS_ADRERR) {
        const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        const int used = slotsInUse.load(std::memory_order_acquire);
        for (int i = 0; i < used; ++i) {
            Watched& w = watched[size_t(i)];
            const std::uintptr_t end = w.end.load(std::memory_order_acquire);
            if (address >= end || address < w.begin.load(std::memory_order_relaxed)) continue;
            void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
            if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
                MAP_FAILED)
                break;
            w.damaged.store(true, std::memory_order_relaxed);
            return; // the read is done again, on the zeros
        }
    }
    // Not ours: as before the handler was there.
    ::sigaction(SIGBUS, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // A fault happens again on return; a signal sent is raised again.
    if (!info || info->si_code <= 0) ::raise(signal);
}

void install()
{
    pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    struct sigaction action
    {
    };
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previous);
}

} // namespace

MappingGuard::MappingGuard(const void* base, size_t length)
{
    std::call_once(installed, install);
    for (int i = 0; i < Slots; ++i) {
        Watched& w = watched[size_t(i)];
        if (w.taken.exchange(true, std::memory_order_acq_rel)) continue;
        w.damaged.store(false, std::memory_order_relaxed);
        w.begin.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_relaxed);
        w.end.store(reinterpret_cast<std::uintptr_t>(base) + length, std::memory_order_release);
        int used = slotsInUse.load(std::memory_order_relaxed);
        while (used < i + 1 &&
               !slotsInUse.compare_exchange_weak(used, i + 1, std::memory_order_acq_rel)) {
        }
        slot = i;
        return;
    }
}

MappingGuard::~MappingGuard()
{
    if (slot < 0) return;
    Watched& w = watched[size_t(slot)];
    w.end.store(0, std::memory_order_release);
    w.begin.store(0, std::memory_order_relaxed);
    w.taken.store(false, std::memory_order_release);
}

MappingGuard::MappingGuard(MappingGuard&& other) noexcept : slot(other.slot)
{
    other.slot = -1;
}

MappingGuard& MappingGuard::operator=(MappingGuard&& other) noexcept
{
    if (this != &other) {
        this->~MappingGuard();
        slot = other.slot;
        other.slot = -1;
    }
    return *this;
}

bool MappingGuard::damaged() const
{
    return slot >= 0 && watched[size_t(slot)].damaged.load(std::memory_order_relaxed);
}
