#pragma once
#include <QString>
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

// The entry point the library exports.
extern "C" {
using MediaPlayerFactory = MediaPlayer* (*)();
}
inline constexpr const char* kMediaPlayerFactory = "corvane_media_player";
inline constexpr const char* kMediaLibrary = "corvane_media";

// Loads the library from beside the program (or from ../bin, for the tools
// and tests built beside it) and makes a player; nullptr when it is absent.
std::unique_ptr<MediaPlayer> LoadMediaPlayer();
