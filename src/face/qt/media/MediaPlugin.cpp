// The sound and speech half of the face, built as a library of its own and
// loaded on first use through its versioned C entry point (face/qt/MediaApi.h).
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

#include "face/qt/MediaApi.h"
#include "face/qt/media/SpeechQueue.h"

namespace {

class QtMediaPlayer {
public:
    ~QtMediaPlayer() { shutDown(); }

    void play(int slot, const QString& file, int volume) {
        if (done_ || slot < 0 || slot >= kSlots) return;
        auto& effect = sounds_[slot];
        if (!loaded_[slot]) {
            loaded_[slot] = true;
            if (QFileInfo::exists(file)) {
                effect = std::make_unique<QSoundEffect>();
                effect->setSource(QUrl::fromLocalFile(file));
            }
        }
        if (!effect) return;
        effect->setVolume(volume / 100.0);
        effect->play();
    }

    void speak(const QString& text) {
        if (done_) return;
        if (!speech_) speech_ = std::make_unique<SpeechQueue>();
        speech_->speak(text);
    }

    void shutDown() {
        if (done_) return;
        done_ = true;
        // The speech engine synthesises and plays from a thread of its own;
        // stopping or deleting it from here races with that thread over the
        // audio output and crashes in the sound server's hands. Nothing more
        // is queued, and the engine is left to end with the process.
        if (speech_) {
            speech_->silence();
            [[maybe_unused]] SpeechQueue* left = speech_.release();
        }
        for (auto& effect : sounds_)
            if (effect) effect->stop();
    }

private:
    static constexpr int kSlots = 8;
    std::unique_ptr<QSoundEffect> sounds_[kSlots];
    bool loaded_[kSlots] = {};
    std::unique_ptr<SpeechQueue> speech_;
    bool done_ = false;
};

// Nothing thrown crosses the C boundary: a sound that fails stays silent.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (...) {
    }
}

void* Open() {
    try {
        return new QtMediaPlayer;
    } catch (...) {
        return nullptr;
    }
}
void Play(void* p, int slot, const char* file, int volume) {
    Guarded([&] { static_cast<QtMediaPlayer*>(p)->play(slot, QString::fromUtf8(file), volume); });
}
void Speak(void* p, const char* text) {
    Guarded([&] { static_cast<QtMediaPlayer*>(p)->speak(QString::fromUtf8(text)); });
}
void ShutDown(void* p) {
    Guarded([&] { delete static_cast<QtMediaPlayer*>(p); });
}

constexpr CorvaneMediaApi kApi{kMediaApiVersion, sizeof(CorvaneMediaApi), Open, Play, Speak, ShutDown};

} // namespace

extern "C" Q_DECL_EXPORT const CorvaneMediaApi* corvane_media_api(unsigned version) {
    return version == kMediaApiVersion ? &kApi : nullptr;
}
