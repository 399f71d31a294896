/*
 * Carries SIGTERM, SIGINT and SIGHUP into the Qt event loop through a socket pair. The handler
 * writes one byte to one end, and a QSocketNotifier on the other end drains it and runs the quit
 * callback. The first signal also arms alarm() for the grace time; if SIGALRM then fires while no
 * saving is marked, the signal's default action is restored and raised. All state sits in
 * file-level globals, so only one set is installed at a time, and Saving and Uninstall do nothing
 * before Install.
 */
#include "shell/qt/QuitSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = sizeof kQuitSignals / sizeof kQuitSignals[0];

int wakeFd = -1;
unsigned grace = QuitSignals::kGraceSeconds;
volatile sig_atomic_t pending = 0;  // the first quit signal, while the grace time runs
volatile sig_atomic_t saving = 0;
bool installed = false;
// Whether signal k was not ignored at install time; only those get the handler now and their old
// action back at Uninstall.
bool handled[kCount] = {};
struct sigaction previous[kCount];
struct sigaction previousAlarm;

void OnQuitSignal(int sig) {
    // write() may change errno, and the interrupted code could be reading it.
    const int saved = errno;
    // Only the first signal arms the alarm, so repeated signals wake the loop again without
    // pushing the deadline back.
    if (!pending) {
        pending = sig;
        ::alarm(grace);
    }
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &c, 1);  // full: a wake-up is already waiting
    errno = saved;
}

// The event loop did not end the program in time: the signal's own action
// does, unless the quit is saving the files (it ends once they are saved).
void OnGraceOver(int) {
    if (saving) return;
    // With no recorded signal, SIGTERM's default action is used instead.
    const int sig = pending ? int(pending) : SIGTERM;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    ::_exit(128 + sig);
}

} // namespace

bool QuitSignals::Install(int fd, unsigned graceSeconds) {
    if (installed) return false;
    installed = true;
    wakeFd = fd;
    grace = graceSeconds;
    pending = 0;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    // Restarts system calls the signals interrupt in the rest of the program.
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = OnGraceOver;
    ::sigaction(SIGALRM, &sa, &previousAlarm);
    sa.sa_handler = OnQuitSignal;
    for (int k = 0; k < kCount; ++k) {
        ::sigaction(kQuitSignals[k], nullptr, &previous[k]);
        // A signal ignored at start, as under nohup, keeps being ignored.
        handled[k] = previous[k].sa_handler != SIG_IGN;
        if (handled[k]) ::sigaction(kQuitSignals[k], &sa, nullptr);
    }
    return true;
}

void QuitSignals::Saving(bool on) {
    if (!installed) return;
    saving = on;
    // Marking a save cancels the pending alarm; ending it re-arms the full grace time when a quit
    // is still pending.
    if (on) ::alarm(0);
    else if (pending) ::alarm(grace);
}

void QuitSignals::Uninstall() {
    if (!installed) return;
    for (int k = 0; k < kCount; ++k)
        if (handled[k]) ::sigaction(kQuitSignals[k], &previous[k], nullptr);
    ::alarm(0);
    ::sigaction(SIGALRM, &previousAlarm, nullptr);
    pending = 0;
    saving = 0;
    wakeFd = -1;
    installed = false;
}

QuitSignals::QuitSignals(std::function<void()> onQuit, QObject* parent) : QObject(parent) {
    // Non-blocking ends let the handler's write fail rather than block on a full buffer, and let
    // the drain loop stop at EAGAIN.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    // When another set is installed already, no notifier is made, so the destructor skips
    // Uninstall.
    if (!Install(fds[1], kGraceSeconds)) return;
    notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, onQuit = std::move(onQuit)] {
        char buf[64];
        // Draining every byte turns several queued signals into one onQuit call.
        while (::read(fds[0], buf, sizeof buf) > 0) {
        }
        onQuit();
    });
}

QuitSignals::~QuitSignals() {
    if (notifier) Uninstall();
    delete notifier;
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
}
