#include "speech/speechmodule.h"

#include "shell/devpanelmodel.h"
#include "shell/windowcontext.h"
#include "speech/decoders.h"
#include "speech/voicepackservice.h"

namespace tellwave {

namespace {

struct SpeechWindowServices {
    explicit SpeechWindowServices(WindowContext& /*window*/) {}

    VoicePackService voicePack;
};

} // namespace

void SpeechModule::setupWindow(WindowContext& window)
{
    window.dev()->setWebSpeechAvailable(systemEngineAvailable());
}

VoicePackService& windowVoicePack(WindowContext& window)
{
    return window.slot<SpeechWindowServices>().voicePack;
}

} // namespace tellwave
