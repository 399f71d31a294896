#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

// One process per data folder owns the saved files. The first start takes a
// lock in the runtime folder and listens on a local socket beside it; a later
// start finds the lock taken, asks the running one to come forward and ends.
// A lock left by a process that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Needs no application object: a second start ends before it makes one.
    explicit SingleInstance(const QString& dataFolder);
    ~SingleInstance() override;

    // False when another process owns the folder; it has been asked to come
    // forward (or could not be reached).
    bool owner() const { return owns; }
    // Calls `onRequest` whenever a later start asks this one to come forward
    // (needs the application object).
    void listen(std::function<void()> onRequest);

    // Stops listening and gives the folder up (also done at destruction;
    // call it while the application object still exists).
    void release();

    // The lock and socket names for a data folder, in the runtime folder.
    static QString BaseName(const QString& dataFolder);

private:
    enum class Answer { Answered, Refused, Unreachable };
    Answer askOwner();
    std::unique_ptr<QLockFile> lock;
    QString socketPath;
    int listenFd = -1;
    bool owns = true;
    QSocketNotifier* notifier = nullptr;
    std::function<void()> request;
};
