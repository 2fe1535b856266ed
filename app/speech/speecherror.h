#pragma once

#include <QMetaType>
#include <QString>

namespace tellwave {

/// `MicPermissionError`: the microphone was refused (`message` is the reason, "mic").
/// `EngineError`: the engine failed (`message` in the user's words).
enum class SpeechErrorKind { MicPermissionError, EngineError };

struct SpeechError {
    SpeechErrorKind kind = SpeechErrorKind::EngineError;
    QString message;

    bool operator==(const SpeechError&) const = default;
};

} // namespace tellwave

Q_DECLARE_METATYPE(tellwave::SpeechError)
