#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <exception>
#include <new>
#include <pthread.h>

#include "platform/SavedFile.h"
#include "shell/qt/App.h"
#include "shell/qt/SingleInstance.h"

namespace {
// The last-chance handler: a failure no handler caught is shown, and the
// program goes on running.
class CorvaneApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::exception& ex) {
            QMessageBox::warning(nullptr, QString(), QString("Run-time failure\r\r") + ex.what());
        } catch (...) {
            QMessageBox::warning(nullptr, QString(), QString("Run-time failure\r\r"));
        }
        return true;
    }
};

// Until the window is up, a thread that cannot be made (a low address-space
// limit) would leave Qt waiting for ever on the work it gave that thread:
// the start ends with a message instead. Later, a quit signal still ends the
// program (QuitSignals).
std::atomic<bool> starting{true};
QtMessageHandler qtHandler = nullptr;
constexpr const char* kNoThread = "no thread could be made; the memory limit (ulimit -v) may be too low.";

[[noreturn]] void CannotStart(const char* why) {
    std::fprintf(stderr, "The calculator could not start: %s\n", why);
    std::fflush(stderr);
    std::_Exit(1);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (starting && text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        CannotStart(kNoThread);
    if (qtHandler) qtHandler(type, context, text);
    else std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

bool ThreadsCanStart() {
    pthread_t t;
    if (::pthread_create(&t, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0) return false;
    ::pthread_join(t, nullptr);
    return true;
}

int Run(int argc, char** argv);

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        if (starting) CannotStart("there is not enough memory.");
        std::fprintf(stderr, "The calculator ran out of memory.\n");
        std::_Exit(1);
    }
}

namespace {

int Run(int argc, char** argv) {
    // A file-size limit ends nothing: the record, a save or a copy that
    // would pass it fails and is reported.
    k7q::SavedFile::FailWritesPastTheSizeLimit();
    qtHandler = qInstallMessageHandler(OnQtMessage);
    if (!ThreadsCanStart()) CannotStart(kNoThread);
    // One process owns the saved files: a second start hands over to the
    // running one before it connects to the display.
    SingleInstance instance(App::DataFolder());
    if (!instance.owner()) {
        if (instance.refusal().isEmpty()) return 0;
        std::fprintf(stderr, "%s\n", qPrintable(instance.refusal()));
        return 1;
    }
    if (!instance.unreachable().isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(instance.unreachable()));
    if (!instance.guarded())
        std::fprintf(stderr, "No lock on the data folder \"%s\" could be taken: another calculator may run on it.\n",
                     qPrintable(App::DataFolder()));
    CorvaneApplication qa(argc, argv);
    int status = 0;
    {
        App app;
        app.InstallSignalHandlers();
        instance.listen([&app] { app.ComeForward(); });
        // A start made while this one saves on its way out waits for it.
        app.quitBegins = [&instance](bool on) { instance.leaving(on); };
        app.Event_Open();
        starting = false;
        if (!app.Quitting()) status = qa.exec();
        instance.release();
    }  // everything of ours is saved and torn down here, speech and sounds first
    // The sound-server and speech libraries keep threads and singletons of
    // their own whose teardown at exit is not safe: they end with the process.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace
