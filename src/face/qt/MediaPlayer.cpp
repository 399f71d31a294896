/*
 * Finds the media library on disk, checks that its C table matches the version and size this
 * program was built with, and wraps the player it makes in a MediaPlayer. LibraryPlayer forwards
 * play and speak through the table until shutDown(), which frees the library's player. The
 * no-argument loader searches beside the program and then ../bin, and reports a failure on
 * standard error once per process.
 */
#include "face/qt/MediaPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <cstdio>

#include "face/qt/MediaApi.h"

namespace {

// The program's side of the C boundary.
class LibraryPlayer : public MediaPlayer {
public:
    // The table is held by value, so later calls go through this copy.
    LibraryPlayer(const CorvaneMediaApi& api, void* player) : api_(api), player_(player) {}
    ~LibraryPlayer() override { shutDown(); }
    void play(int slot, const QString& file, int volume) override {
        if (!done_) api_.play(player_, slot, file.toUtf8().constData(), volume);
    }
    void speak(const QString& text) override {
        if (!done_) api_.speak(player_, text.toUtf8().constData());
    }
    void shutDown() override {
        // The library frees its player here, so done_ keeps play and speak from touching player_
        // afterwards.
        if (done_) return;
        done_ = true;
        api_.shutDown(player_);
    }

private:
    const CorvaneMediaApi api_;
    void* player_;
    bool done_ = false;
};

} // namespace

std::unique_ptr<MediaPlayer> LoadMediaPlayer(const QStringList& folders, QString* why) {
    QString reason = "no media library was found beside the program";
    // The first folder holding the file decides: a load, version or player failure breaks out
    // rather than trying the next folder.
    for (const QString& dir : folders) {
        const QString file = QDir(dir).filePath(QString("lib%1.so").arg(kMediaLibrary));
        if (!QFileInfo::exists(file)) continue;
        // Never unloaded: the sound and speech libraries end with the process.
        QLibrary lib(file);
        if (!lib.load()) {
            reason = QString("\"%1\" could not be loaded: %2").arg(file, lib.errorString());
            break;
        }
        const auto entry = reinterpret_cast<CorvaneMediaEntry>(lib.resolve(kMediaEntry));
        const CorvaneMediaApi* api = entry ? entry(kMediaApiVersion) : nullptr;
        // Version and size must both match, so a table with a different layout is refused even if
        // its entry point accepts the version.
        if (!api || api->version != kMediaApiVersion || api->size != sizeof(CorvaneMediaApi)) {
            reason = QString("\"%1\" is of another version than the program").arg(file);
            break;
        }
        void* player = api->open();
        if (!player) {
            reason = QString("\"%1\" could not make a player").arg(file);
            break;
        }
        return std::make_unique<LibraryPlayer>(*api, player);
    }
    // `why` is written only on failure.
    if (why) *why = reason;
    return nullptr;
}

std::unique_ptr<MediaPlayer> LoadMediaPlayer() {
    const QDir here(QCoreApplication::applicationDirPath());
    QString why;
    auto player = LoadMediaPlayer({here.path(), QDir::cleanPath(here.filePath("../bin"))}, &why);
    // Static, so several failed loads print a single line.
    static std::atomic<bool> said{false};
    if (!player && !said.exchange(true))
        std::fprintf(stderr, "Sounds and speech are off: %s.\n", qPrintable(why));
    return player;
}
