#pragma once
#include <csignal>
#include <sys/resource.h>

namespace k7q::testing {

// Files may grow to `bytes` at most while it lives: a write beyond fails
// as on a full disk (a file-size limit stops even root), and only when the
// buffered data reaches the file. `set`: the limit could be set.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return;
        rlimit lim = old;
        lim.rlim_cur = bytes;
        set = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        if (set) ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set = false;

private:
    rlimit old{};
    void (*oldHandler)(int) = SIG_DFL;
};

} // namespace k7q::testing
