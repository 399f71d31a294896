#include "platform/InstanceLock.h"

#include "platform/FileReasons.h"
#include "platform/PathWalk.h"
#include "platform/SavedFile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/sysmacros.h>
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
// Every record's length: room for any name, state and pid_t.
constexpr std::size_t kRecordSize = 128;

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
    const PW::Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return {};
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(file.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    return text;
}

// A folder of the user's own in which nobody else can make or replace a
// file, reached through the user's own links only (root's on the way), made
// where `make` is set; none where there is none such, and `whyNot` says why
// (`what` names the folder).
PW::Fd OwnFolder(const std::string& path, bool make, const std::string& what, std::string& whyNot) {
    if (path.empty() || path[0] != '/') {
        whyNot = path.empty() ? "no " + what + " is set" : "the " + what + " \"" + path + "\" is not an absolute path";
        return PW::Fd();
    }
    const std::string named = "the " + what + " \"" + path + "\"";
    PW::Fd folder;
    std::string shown;
    FileProblem why;
    const PW::Status walked =
        make ? PW::MakeFolder(path, 0700, folder, shown, why) : PW::OpenFolder(path, folder, shown, why);
    struct stat st {};
    if (walked != PW::Status::Ok) whyNot = named + ": " + FileReasons::Brief(why);
    else if (::fstat(folder.fd, &st) != 0) whyNot = named + ": " + std::strerror(errno);
    else if (!PW::IsOwn(st.st_uid)) whyNot = named + " belongs to " + FileReasons::UserName(st.st_uid);
    else if ((st.st_mode & 022) != 0) whyNot = named + " can be written by other users";
    else return folder;
    return PW::Fd();
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    std::string name;
    return PW::UserEntry(::geteuid(), name, home) ? home : "";
}

std::string CacheFolder() {
    const std::string xdg = Env("XDG_CACHE_HOME");
    return !xdg.empty() && xdg[0] == '/' ? xdg : HomeFolder() + "/.cache";
}

// The effective user of process `pid`; -1 where it cannot be told (ended).
long UserOf(pid_t pid) {
    for (const std::string& line : Lines(ProcText("/proc/" + std::to_string(pid) + "/status"))) {
        // Real, effective, saved and file-system user.
        const std::vector<std::string> ids = Fields(line);
        if (ids.size() >= 3 && ids[0] == "Uid:") return long(std::strtoul(ids[2].c_str(), nullptr, 10));
    }
    return -1;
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

// A line of /proc/locks, or the lock part of one in /proc/<pid>/fdinfo:
// "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF", the device's major and
// minor number in hex. A waiter's line has "->" where the kind stands.
struct LockLine {
    pid_t pid = 0;
    dev_t dev = 0;
    unsigned long long ino = 0;
};

bool ParseLock(const std::string& line, LockLine& lock) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() < 6 || f[1] != "FLOCK") return false;
    char* end = nullptr;
    const char* p = f[5].c_str();
    const unsigned long major = std::strtoul(p, &end, 16);
    if (*end != ':') return false;
    const unsigned long minor = std::strtoul(end + 1, &end, 16);
    if (*end != ':') return false;
    lock.ino = std::strtoull(end + 1, &end, 10);
    if (*end != '\0') return false;
    lock.dev = makedev(major, minor);
    lock.pid = pid_t(std::strtol(f[4].c_str(), nullptr, 10));
    return true;
}

// The device the kernel names a lock on `fd`'s file by: its file system's
// own, which stat may not give (a btrfs subvolume reports another). From
// the mount `fd` is on; st_dev where that cannot be read.
dev_t LockDevice(int fd, const struct stat& st) {
    std::string mount;
    for (const std::string& line : Lines(ProcText("/proc/self/fdinfo/" + std::to_string(fd)))) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() == 2 && f[0] == "mnt_id:") mount = f[1];
    }
    if (mount.empty()) return st.st_dev;
    // "36 35 98:0 /mnt1 /mnt2 ...": the mount's id, its parent's, major:minor.
    for (const std::string& line : Lines(ProcText("/proc/self/mountinfo"))) {
        const std::vector<std::string> f = Fields(line);
        unsigned major = 0, minor = 0;
        if (f.size() >= 3 && f[0] == mount && std::sscanf(f[2].c_str(), "%u:%u", &major, &minor) == 2)
            return makedev(major, minor);
    }
    return st.st_dev;
}

// Whether process `pid` holds `lock` (on `target`) itself, through a
// descriptor of its own open on that very file, and listens on a
// calculator's socket: what a calculator holding the folder does, and a
// script that locks the folder (a backup, a sync) does not. A process that
// merely has the folder open holds nothing, whatever pid it was given.
bool CalculatorHolding(pid_t pid, const struct stat& target, const LockLine& lock) {
    const std::string proc = "/proc/" + std::to_string(pid);
    DIR* dir = ::opendir((proc + "/fd").c_str());
    if (!dir) return false;
    std::set<unsigned long> sockets;
    bool holds = false;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;
        if (S_ISSOCK(st.st_mode)) sockets.insert(st.st_ino);
        if (holds || !PW::SameFile(st, target)) continue;
        // The locks this descriptor's open file holds, a "lock:" line each.
        for (const std::string& line : Lines(ProcText(proc + "/fdinfo/" + e->d_name))) {
            LockLine held;
            if (line.compare(0, 5, "lock:") == 0 && ParseLock(line.substr(5), held) && held.dev == lock.dev &&
                held.ino == lock.ino)
                holds = true;
        }
    }
    ::closedir(dir);
    if (!holds || sockets.empty()) return false;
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
    std::string text = name + "\n" + (leaving ? kLeaving : kRunning) + "\n" + std::to_string(pid) + "\n";
    // Blanks on a line of their own make up the length.
    if (text.size() < kRecordSize) text += std::string(kRecordSize - text.size() - 1, ' ') + "\n";
    return text;
}

Record ReadRecord(int fd) {
    char buf[256];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    if (n <= 0) return {};
    // Three whole lines; what follows is blanks, or what an older text left.
    const std::string text(buf, std::size_t(n));
    std::string line[3];
    for (std::size_t i = 0, at = 0; i < 3; ++i) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return {};
        line[i] = text.substr(at, end - at);
        at = end + 1;
    }
    const std::string &name = line[0], &state = line[1], &number = line[2];
    if (!WellFormed(name) || (state != kRunning && state != kLeaving) || number.empty() ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return Record{name, state == kLeaving, std::strtol(number.c_str(), nullptr, 10)};
}

int WriteRecord(int fd, const std::string& text, bool overOwn) {
    if (std::size_t done = 0; !SavedFile::WriteAll(fd, text.data(), text.size(), done, 0)) {
        const int err = errno;
        // Cutting never needs room, so it works on a full disk.
        if (!overOwn) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
        }
        return err;
    }
    // A reader takes the record whether or not this cut is made.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > off_t(text.size())) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(text.size()));
    }
    return 0;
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

PW::Fd OpenLockFile(int folderFd, const char* name, bool create, bool* shared, std::string* whyNot) {
    PW::Fd file;
    struct stat st {};
    FileProblem why;
    if (shared) *shared = false;
    PW::Status opened =
        PW::OpenFile(folderFd, std::string(), name, O_RDWR | O_NONBLOCK | (create ? O_CREAT : 0), 0600, file, st, why);
    if (opened == PW::Status::Refused && why.kind == FileProblem::Kind::HardLinked && shared) {
        // The user's own file with a second name: read, never written.
        opened = PW::OpenFile(folderFd, std::string(), name, O_RDONLY | O_NONBLOCK, 0, file, st, why);
        if (opened == PW::Status::Ok && PW::IsOwn(st.st_uid)) {
            *shared = true;
            return file;
        }
        if (opened == PW::Status::Ok) {
            opened = PW::Status::Refused;
            why = FileProblem{FileProblem::Kind::ForeignFile, name, st.st_uid};
        }
    }
    if (opened == PW::Status::Ok && (st.st_mode & 07777) != 0600 && ::fchmod(file.fd, 0600) != 0)
        why = FileProblem{FileProblem::Kind::System, name, 0, errno};
    else if (opened == PW::Status::Ok) {
        if (shared) *shared = (st.st_mode & 077) != 0;
        return file;
    }
    if (whyNot) *whyNot = FileReasons::Brief(why);
    return PW::Fd();
}

PW::Fd ReplaceLockFile(int folderFd, const char* name) {
    FileProblem why;
    const std::string random = RandomName();
    if (random.empty() || PW::MayWriteIn(folderFd, std::string(), why) != PW::Status::Ok) return PW::Fd();
    const std::string temp = std::string(name) + "." + random;
    PW::Fd fresh{
        ::openat(folderFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)};
    if (fresh.fd < 0) return PW::Fd();
    // Locked before it takes the name: nobody finds it free.
    if (::fchmod(fresh.fd, 0600) != 0 || ::flock(fresh.fd, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat(folderFd, temp.c_str(), folderFd, name) != 0) {
        ::unlinkat(folderFd, temp.c_str(), 0);
        return PW::Fd();
    }
    return fresh;
}

bool NoLongerNamed(int folderFd, const char* name, int fd) {
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 &&
           (::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !PW::SameFile(open, named));
}

void OpenOutsideLocks(const struct stat& data, bool create, PW::Fd fds[2], std::string whyNot[2]) {
    const std::string name = OutsideName(data);
    std::string why[2];
    // The runtime folder is the system's to make; the cache folder is made
    // only where the folder it goes in is the user's own.
    static constexpr const char* kWhat[2] = {"runtime folder", "cache folder"};
    const PW::Fd folders[2] = {OwnFolder(Env("XDG_RUNTIME_DIR"), false, kWhat[0], why[0]),
                               OwnFolder(CacheFolder(), create, kWhat[1], why[1])};
    for (int i = 0; i < 2; ++i) {
        std::string failed;
        fds[i] = folders[i].fd < 0 ? PW::Fd() : OpenLockFile(folders[i].fd, name.c_str(), create, nullptr, &failed);
        if (!failed.empty()) why[i] = std::string("the ") + kWhat[i] + "'s \"" + name + "\": " + failed;
        if (whyNot) whyNot[i] = fds[i].fd < 0 ? why[i] : std::string();
    }
}

void CloseTwins(PW::Fd* fds, int n) {
    for (int i = 0; i < n; ++i) {
        struct stat a {};
        if (fds[i].fd < 0 || ::fstat(fds[i].fd, &a) != 0) continue;
        for (int j = i + 1; j < n; ++j) {
            struct stat b {};
            if (fds[j].fd >= 0 && ::fstat(fds[j].fd, &b) == 0 && PW::SameFile(a, b)) fds[j] = PW::Fd();
        }
    }
}

Holder LockHolder(int fd) {
    struct stat target {};
    if (::fstat(fd, &target) != 0) return Holder::Unknown;
    const dev_t device = LockDevice(fd, target);
    bool seen = false, strangers = true;
    // A holder in another pid namespace is not listed at all.
    for (const std::string& line : Lines(ProcText("/proc/locks"))) {
        LockLine lock;
        if (!ParseLock(line, lock) || lock.ino != target.st_ino || (lock.dev != device && lock.dev != target.st_dev))
            continue;
        seen = true;
        const long uid = lock.pid > 0 ? UserOf(lock.pid) : -1;
        if (uid == long(::geteuid()) && CalculatorHolding(lock.pid, target, lock)) return Holder::Calculator;
        if (uid < 0 || PW::IsOwn(uid_t(uid))) strangers = false;
    }
    return !seen ? Holder::Unknown : strangers ? Holder::Stranger : Holder::Other;
}

} // namespace k7q::InstanceLock
