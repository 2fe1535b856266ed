#pragma once

#include "shell/featuremodule.h"

namespace tellwave {

class VoicePackService;

/// Hearing the speaker: the engines the developer panel can offer and each window's voice pack.
class SpeechModule final : public IFeatureModule {
public:
    [[nodiscard]] std::string_view moduleName() const override { return "speech"; }
    void setupWindow(WindowContext& window) override;
};

/// The window's one voice pack service, made when a screen first asks, so that a download
/// started on one screen goes on, and is seen, on the others.
[[nodiscard]] VoicePackService& windowVoicePack(WindowContext& window);

} // namespace tellwave
