#include "face/qt/media/SpeechQueue.h"

#include <QTextToSpeech>

namespace {
constexpr size_t kMaxWaiting = 64;
}

SpeechQueue::SpeechQueue(QObject* parent) : QObject(parent) {
    const QStringList engines = QTextToSpeech::availableEngines();
    if (engines.isEmpty()) return;
    tts_ = engines.contains("flite") ? new QTextToSpeech("flite", this) : new QTextToSpeech(this);
    connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking) return;
        busy_ = false;
        if (state == QTextToSpeech::Error) queue_.clear();
        next();
    });
}

SpeechQueue::~SpeechQueue() { silence(); }

void SpeechQueue::silence() {
    queue_.clear();
    if (!tts_) return;
    // No stop(): the engine's stop frees its audio output from the caller's
    // thread while its own synthesis thread may be freeing it too. The text
    // being spoken is short and ends by itself (or with the process).
    disconnect(tts_, nullptr, this, nullptr);
}

void SpeechQueue::speak(const QString& text) {
    if (!tts_ || tts_->state() == QTextToSpeech::Error) return;
    // An engine that never finishes must not make the queue grow for ever.
    if (queue_.size() >= kMaxWaiting) queue_.pop_front();
    queue_.push_back(text);
    next();
}

void SpeechQueue::next() {
    if (busy_ || queue_.empty() || !tts_) return;
    if (tts_->state() != QTextToSpeech::Ready) return;
    busy_ = true;
    const QString text = queue_.front();
    queue_.pop_front();
    tts_->say(text);
}
