#pragma once
#include <QObject>
#include <QString>
#include <deque>

class QTextToSpeech;

// Speaks texts one after the other: a new text waits until the one being
// spoken has finished. Without a speech engine everything is dropped quietly.
class SpeechQueue : public QObject {
    Q_OBJECT
public:
    explicit SpeechQueue(QObject* parent = nullptr);
    ~SpeechQueue() override;
    void speak(const QString& text);
    // Drops the waiting texts; nothing after the one being spoken is spoken.
    void silence();

private:
    void next();
    QTextToSpeech* tts_ = nullptr;
    std::deque<QString> queue_;
    bool busy_ = false;
};
