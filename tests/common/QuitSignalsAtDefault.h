#pragma once
// The quit signals as a test that raises them needs them, however the suite
// was started: `nohup`, or a script's background job, starts it with SIGINT
// or SIGHUP ignored, and the program rightly keeps an ignored signal
// ignored. While it lives, each signal has its default action and is
// unblocked in this thread; then what was found is put back.
//
// As a fixture's member it outlives the fixture's TearDown, so the program's
// own handlers are gone before the dispositions are given back.
#include <csignal>
#include <pthread.h>

namespace k7q::testing {

class QuitSignalsAtDefault {
public:
    QuitSignalsAtDefault() {
        sigset_t set;
        sigemptyset(&set);
        struct sigaction dfl {};
        sigemptyset(&dfl.sa_mask);
        dfl.sa_handler = SIG_DFL;
        for (int k = 0; k < kCount; ++k) {
            ::sigaction(kSignals[k], &dfl, &found[k]);
            sigaddset(&set, kSignals[k]);
        }
        ::pthread_sigmask(SIG_UNBLOCK, &set, &foundMask);
    }
    ~QuitSignalsAtDefault() {
        for (int k = 0; k < kCount; ++k) ::sigaction(kSignals[k], &found[k], nullptr);
        ::pthread_sigmask(SIG_SETMASK, &foundMask, nullptr);
    }
    QuitSignalsAtDefault(const QuitSignalsAtDefault&) = delete;
    QuitSignalsAtDefault& operator=(const QuitSignalsAtDefault&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];
    struct sigaction found[kCount] {};
    sigset_t foundMask{};
};

} // namespace k7q::testing
