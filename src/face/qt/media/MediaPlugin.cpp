// The sound and speech half of the face, built as a library of its own and
// loaded on first use (face/qt/MediaPlayer.h).
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>
#include <memory>

#include "face/qt/MediaPlayer.h"
#include "face/qt/media/SpeechQueue.h"

namespace {

class QtMediaPlayer : public MediaPlayer {
public:
    ~QtMediaPlayer() override { shutDown(); }

    void play(int slot, const QString& file, int volume) override {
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

    void speak(const QString& text) override {
        if (done_) return;
        if (!speech_) speech_ = std::make_unique<SpeechQueue>();
        speech_->speak(text);
    }

    void shutDown() override {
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

} // namespace

extern "C" Q_DECL_EXPORT MediaPlayer* corvane_media_player() { return new QtMediaPlayer; }
