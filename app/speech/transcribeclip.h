#pragma once

#include "speech/speechengine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tellwave {

/// The words of a recorded clip (`error` empty), or why they could not be heard.
using ClipWords = std::function<void(const QStringList& words, const QString& error)>;

/// `transcribeClip`: runs mono `samples` at `sampleRate` through the shared recogniser thread in
/// blocks of rate / 10 samples, with 1.5 s of silence after them so that a clip ending mid-word
/// still gives that word, and calls `done` once a "ping" behind the last block is answered.
/// Starts and ends with "reset". `done` is not called if `context` is destroyed first.
void transcribeClip(QList<float> samples, int sampleRate, const SpeechEngineOptions& options,
                    QObject* context, ClipWords done);

} // namespace tellwave
