#pragma once

#include "speech/speecherror.h"
#include "speech/speechtypes.h"
#include "speech/windowmicrophone.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QAudioDevice;

namespace tellwave {

class RecognizerClient;
class AudioCapture;

/// How a `SpeechEngine` listens.
struct SpeechEngineOptions {
    /// "sherpa" needs an installed voice pack; "system" needs `scriptText` for its language model.
    EngineKind kind = EngineKind::Sherpa;
    /// The script being read (plain body text); the system engine builds its language model
    /// from it. Ignored by the sherpa engine.
    QString scriptText;
    /// A folder holding encoder.onnx, decoder.onnx, joiner.onnx and tokens.txt to use instead
    /// of the installed pack (tests, tellwave-cli). Empty: the voice pack cache.
    QString packDir;
    /// The capture device's id; empty for the system's default input.
    QByteArray deviceId;
    /// The window's shared microphone, heard instead of a capture of the engine's own (and then
    /// `deviceId` is not used).
    WindowMicrophone* microphone = nullptr;
};

/// The prompter's client of the recogniser thread: captures the microphone at 16 kHz mono float
/// (the device's own rate when it refuses), hands blocks of rate / 10 samples to the shared
/// recogniser thread and reports words, levels and the loss of the microphone.
///
/// `start` is asynchronous: `started` follows once capture runs, or `error` with a
/// `MicPermissionError` or `EngineError` (nothing is then left open). `stop` never fails. While
/// running, `error` carries engine errors (an `EngineError`) and the engine keeps running.
class SpeechEngine final : public QObject {
    Q_OBJECT

public:
    explicit SpeechEngine(SpeechEngineOptions options, QObject* parent = nullptr);
    ~SpeechEngine() override;

    void start();
    void stop();

    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] const SpeechEngineOptions& options() const { return m_options; }

    /// The monotonic clock time (QElapsedTimer's, in milliseconds) at which the first captured
    /// sample of this start was taken; none until the first block.
    [[nodiscard]] std::optional<qint64> audioZero() const { return m_audioZero; }

signals:
    void started();
    /// New words of the current utterance, each with its start time in seconds since this
    /// start; `audioSeconds` is how much audio had been fed when they were recognised.
    /// `confident` has one entry per word, or is empty when the engine gives no evidence.
    void words(const QStringList& words, const QList<double>& times, double audioSeconds,
               const QList<bool>& confident);
    /// The RMS of one captured block (about 100 ms).
    void level(double rms);
    /// The microphone disappeared, stopped or went silent.
    void lost();
    void error(const tellwave::SpeechError& error);

private:
    void onRecognizerReady();
    void onBlock(std::vector<float> samples, int sampleRate);
    [[nodiscard]] bool openCapture(QString* message);
    void closeCapture();
    void fail(const SpeechError& error);

    SpeechEngineOptions m_options;
    bool m_running = false;
    bool m_starting = false;
    std::optional<qint64> m_audioZero;
    std::shared_ptr<RecognizerClient> m_recognizer;
    std::unique_ptr<AudioCapture> m_capture;
    QPointer<WindowMicrophone> m_shared;
    int m_sharedListener = 0;
    QMetaObject::Connection m_wordsConnection;
    QMetaObject::Connection m_errorConnection;
};

} // namespace tellwave
