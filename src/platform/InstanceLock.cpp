#include "platform/InstanceLock.h"

#include "platform/PathWalk.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace k7q::InstanceLock {

namespace PW = PathWalk;

namespace {

constexpr char kPrefix[] = "corvane-";
constexpr std::size_t kPrefixSize = sizeof kPrefix - 1;
constexpr int kRandomBytes = 16;
// Both states are written over each other: they have one length.
constexpr char kRunning[] = "running";
constexpr char kLeaving[] = "leaving";
static_assert(sizeof kRunning == sizeof kLeaving);

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// A file of /proc whole; empty where it cannot be read.
std::string ProcText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    ::close(fd);
    return text;
}

// A folder of the user's own in which nobody else can make or replace a
// file, reached through the user's own links only (root's on the way), made
// where `make` is set; -1 where there is none such.
int OwnFolder(const std::string& path, bool make) {
    if (path.empty() || path[0] != '/') return -1;
    PW::Fd folder;
    std::string shown, reason;
    const PW::Status walked =
        make ? PW::MakeFolder(path, 0700, folder, shown, reason) : PW::OpenFolder(path, folder, shown, reason);
    struct stat st {};
    if (walked != PW::Status::Ok || ::fstat(folder.fd, &st) != 0 || !S_ISDIR(st.st_mode) || !PW::IsOwn(st.st_uid) ||
        (st.st_mode & 022) != 0)
        return -1;
    return folder.release();
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    return home;
}

std::string CacheFolder() {
    const std::string xdg = Env("XDG_CACHE_HOME");
    return !xdg.empty() && xdg[0] == '/' ? xdg : HomeFolder() + "/.cache";
}

bool OfThisUser(pid_t pid) {
    for (const std::string& line : Lines(ProcText("/proc/" + std::to_string(pid) + "/status"))) {
        // Real, effective, saved and file-system user.
        const std::vector<std::string> ids = Fields(line);
        if (ids.size() >= 3 && ids[0] == "Uid:") return std::strtoul(ids[2].c_str(), nullptr, 10) == ::geteuid();
    }
    return false;
}

// The inodes of the sockets listening under a calculator's name.
std::set<unsigned long> CalculatorSockets() {
    std::set<unsigned long> inodes;
    // "Num RefCount Protocol Flags Type St Inode Path": an abstract name
    // shows with "@" first; the flag 00010000 marks a listening socket.
    for (const std::string& line : Lines(ProcText("/proc/net/unix"))) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 8 || f[7].size() < 2 || f[7][0] != '@' || !WellFormed(std::string_view(f[7]).substr(1))) continue;
        if ((std::strtoul(f[3].c_str(), nullptr, 16) & 0x10000) != 0) inodes.insert(std::strtoul(f[6].c_str(), nullptr, 10));
    }
    return inodes;
}

// Whether process `pid` has the thing `target` describes open and listens
// on a calculator's socket: what a calculator holding the folder does, and
// a script that locks the folder (a backup, a sync) does not.
bool CalculatorWithOpen(pid_t pid, const struct stat& target) {
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fdDir.c_str());
    if (!dir) return false;
    std::set<unsigned long> sockets;
    bool opened = false;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;
        if (PW::SameFile(st, target)) opened = true;
        if (S_ISSOCK(st.st_mode)) sockets.insert(st.st_ino);
    }
    ::closedir(dir);
    if (!opened || sockets.empty()) return false;
    for (const unsigned long ino : CalculatorSockets())
        if (sockets.count(ino)) return true;
    return false;
}

// The name of the files outside the data folder that hold its owner's
// socket name: named from what the folder is, not how it is spelled.
std::string OutsideName(const struct stat& folder) {
    char name[64];
    std::snprintf(name, sizeof name, "corvane-%llx-%llx.lock", static_cast<unsigned long long>(folder.st_dev),
                  static_cast<unsigned long long>(folder.st_ino));
    return name;
}

} // namespace

std::string RecordText(const std::string& name, bool leaving, long pid) {
    return name + "\n" + (leaving ? kLeaving : kRunning) + "\n" + std::to_string(pid) + "\n";
}

Record ReadRecord(int fd) {
    char buf[256];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0) return {};
    const std::vector<std::string> lines = Lines(std::string(buf, std::size_t(n)));
    Record r;
    if (lines.size() >= 2 && WellFormed(lines[0])) {
        r.name = lines[0];
        r.leaving = lines[1] == kLeaving;
        if (lines.size() >= 3) r.pid = std::strtol(lines[2].c_str(), nullptr, 10);
    }
    return r;
}

void WriteRecord(int fd, const std::string& text) {
    struct stat st {};
    if (fd < 0 || (::fstat(fd, &st) == 0 && st.st_size != off_t(text.size()) && ::ftruncate(fd, 0) != 0)) return;
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
}

std::string RandomName() {
    unsigned char bytes[kRandomBytes];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        got += std::size_t(n);
    }
    std::string name = kPrefix;
    static const char hex[] = "0123456789abcdef";
    for (const unsigned char b : bytes) {
        name += hex[b >> 4];
        name += hex[b & 15];
    }
    return name;
}

bool WellFormed(std::string_view name) {
    if (name.size() != kPrefixSize + 2 * kRandomBytes || name.substr(0, kPrefixSize) != kPrefix) return false;
    for (const char c : name.substr(kPrefixSize))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int OpenLockFile(int folderFd, const char* name, bool create) {
    PW::Fd file;
    struct stat st {};
    std::string reason;
    if (PW::OpenFile(folderFd, std::string(), name, O_RDWR | O_NONBLOCK | (create ? O_CREAT : 0), 0600, file, st,
                     reason) != PW::Status::Ok ||
        ((st.st_mode & 07777) != 0600 && ::fchmod(file.fd, 0600) != 0))
        return -1;
    return file.release();
}

void OpenOutsideLocks(const struct stat& data, bool create, int fds[2]) {
    const std::string name = OutsideName(data);
    // The runtime folder is the system's to make; the cache folder is made
    // only where the folder it goes in is the user's own.
    const int folders[2] = {OwnFolder(Env("XDG_RUNTIME_DIR"), false), OwnFolder(CacheFolder(), create)};
    for (int i = 0; i < 2; ++i) {
        fds[i] = -1;
        if (folders[i] < 0) continue;
        fds[i] = OpenLockFile(folders[i], name.c_str(), create);
        ::close(folders[i]);
    }
}

void CloseTwins(int* fds, int n) {
    for (int i = 0; i < n; ++i) {
        struct stat a {};
        if (fds[i] < 0 || ::fstat(fds[i], &a) != 0) continue;
        for (int j = i + 1; j < n; ++j) {
            struct stat b {};
            if (fds[j] >= 0 && ::fstat(fds[j], &b) == 0 && PW::SameFile(a, b)) {
                ::close(fds[j]);
                fds[j] = -1;
            }
        }
    }
}

Holder FolderHolder(int fd) {
    struct stat folder {};
    if (::fstat(fd, &folder) != 0) return Holder::Unknown;
    bool seen = false;
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has
    // "->" where the kind stands. A holder in another pid namespace is not
    // listed at all.
    for (const std::string& line : Lines(ProcText("/proc/locks"))) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 6 || f[1] != "FLOCK") continue;
        const std::size_t colon = f[5].rfind(':');
        if (colon == std::string::npos || std::strtoull(f[5].c_str() + colon + 1, nullptr, 10) != folder.st_ino) continue;
        seen = true;
        const pid_t pid = pid_t(std::strtol(f[4].c_str(), nullptr, 10));
        if (pid > 0 && OfThisUser(pid) && CalculatorWithOpen(pid, folder)) return Holder::Calculator;
    }
    return seen ? Holder::Other : Holder::Unknown;
}

} // namespace k7q::InstanceLock
