#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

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
} // namespace

int main(int argc, char** argv) {
    // One process owns the saved files: a second start hands over to the
    // running one before it connects to the display.
    SingleInstance instance(App::DataFolder());
    if (!instance.owner()) {
        if (instance.refusal().isEmpty()) return 0;
        std::fprintf(stderr, "%s\n", qPrintable(instance.refusal()));
        return 1;
    }
    CorvaneApplication qa(argc, argv);
    int status = 0;
    {
        App app;
        app.InstallSignalHandlers();
        instance.listen([&app] { app.ComeForward(); });
        app.Event_Open();
        if (!app.Quitting()) status = qa.exec();
        instance.release();
    }  // everything of ours is saved and torn down here, speech and sounds first
    // The sound-server and speech libraries keep threads and singletons of
    // their own whose teardown at exit is not safe: they end with the process.
    std::fflush(nullptr);
    std::_Exit(status);
}
