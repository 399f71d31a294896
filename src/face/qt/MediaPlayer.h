#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// Sounds and speech. They live in a small library of their own that is
// loaded at the first sound or spoken text, so the sound and speech
// libraries (and the networking one they pull in) cost the start nothing.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    // Plays a WAV file from one of eight slots at a volume of 0 to 100. A
    // slot's file is read at its first play and kept; a missing file stays
    // silent.
    virtual void play(int slot, const QString& file, int volume) = 0;
    // Queues a text behind the one being spoken.
    virtual void speak(const QString& text) = 0;
    // Ends speech and sounds for good, speech first (see FaceOutside).
    virtual void shutDown() = 0;
};

// Loads the media library from the first of `folders` that holds one and
// makes a player through its versioned entry point (MediaApi.h). Null, with
// the reason in `why`, when no library loads or the one found is of another
// version.
std::unique_ptr<MediaPlayer> LoadMediaPlayer(const QStringList& folders, QString* why);

// From beside the program (or ../bin, for the tools and tests built beside
// it). A failure is said once on standard error; the calculator goes on
// without sound.
std::unique_ptr<MediaPlayer> LoadMediaPlayer();
