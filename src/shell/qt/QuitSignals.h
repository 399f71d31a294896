#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP quit through the normal shut-down, from the event
// loop. A signal that was ignored when the program started (nohup) stays
// ignored. Should the event loop not end the program within a grace time (a
// handler that never returns), the signal's own action ends it; while the
// quit is saving, that waits until the saving is done.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    static constexpr unsigned kGraceSeconds = 5;

    // `onQuit` runs in the event loop after each signal.
    explicit QuitSignals(std::function<void()> onQuit, QObject* parent = nullptr);
    // Puts back what the handlers replaced.
    ~QuitSignals() override;

    // The handlers alone, free of Qt: each signal writes a byte to `wakeFd`
    // and starts the grace time. Only one set is installed at a time.
    static bool Install(int wakeFd, unsigned graceSeconds);
    static void Uninstall();

    // Marks the files being saved: the grace time never ends a quit then.
    // A grace time that ran out meanwhile starts again once saving ends.
    static void Saving(bool on);

private:
    int fds[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
};
