#include "commands/soundcommands.h"

#include "audio/loudness.h"
#include "audio/voicechain.h"
#include "commands/studiocommands.h"
#include "media/audiodecoder.h"
#include "media/filealignment.h"
#include "speech/audiofile.h"
#include "studio/angleoperations.h"
#include "system/systemclock.h"

#include <algorithm>
#include <array>

namespace tellwave::cli {

namespace {

constexpr std::array kPresets = {"off", "natural", "broadcast", "warm"};

Json nodeJson(const AudioNodeDescription& description)
{
    Json node{{"type", description.type}};
    for (const auto& value : description.values) {
        node[value.name] = value.value;
    }
    return node;
}

// The input through the chain at its own rate, one channel; normalised when asked.
void render(const AudioSettings& settings, bool gateAllowed, const std::string& in,
            const std::string& out)
{
    auto clip = readAudioFile(in, 0);
    if (!clip) {
        throw CliError(clip.error());
    }
    AudioClip audio = std::move(clip).value();
    AudioGraph graph(audio.sampleRate, 1);
    const bool gate = settings.denoise && gateAllowed && graph.loadGate();
    VoiceChain chain = buildVoiceChain(graph, settings, gate);
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < audio.samples.size(); at += kBlock) {
        const std::size_t n = std::min(kBlock, audio.samples.size() - at);
        float* data = audio.samples.data() + at;
        const float* source = data;
        chain.process({{&source, 1}, n}, {{&data, 1}, n});
    }
    if (settings.normalize) {
        std::vector<std::vector<float>> channels = {std::move(audio.samples)};
        normaliseLoudness(channels);
        audio.samples = std::move(channels[0]);
    }
    if (!writeWavFile(out, audio)) {
        throw CliError("Couldn’t write " + out + ".");
    }
}

} // namespace

Command alignCommand()
{
    return {"align", "align FILE_A FILE_B", [](const auto& args, CliContext&) -> CommandOutput {
                const Arguments arguments(args, {});
                const auto& files = arguments.positional();
                if (files.size() != 2) {
                    throw CliError("align needs two files: FILE_A FILE_B.");
                }
                for (const auto& file : files) {
                    // Said here: the search itself only knows there was no match.
                    const auto readable = decodeAudioBlocks(
                        file, kAlignmentRate, 1, 1,
                        [](std::span<const float* const>, std::size_t) { return false; });
                    if (!readable) {
                        throw CliError(readable.error());
                    }
                }
                const auto found = alignFilesBySound(files[0], files[1]);
                if (!found) {
                    return Json(nullptr);
                }
                return Json{{"offset", found->offset}, {"confidence", found->confidence}};
            }};
}

Command voiceCommand()
{
    return {
        "voice",
        "voice --preset off|natural|broadcast|warm [--denoise] [--no-gate] [--normalize] "
        "[--in IN.wav --out OUT.wav]",
        [](const auto& args, CliContext&) -> CommandOutput {
            const Arguments arguments(args, {"preset", "in", "out"},
                                      {"denoise", "no-gate", "normalize"});
            arguments.expectAtMostPositional(0);
            const std::string preset = arguments.option("preset").value_or("natural");
            if (std::find(kPresets.begin(), kPresets.end(), preset) == kPresets.end()) {
                throw CliError("A preset is off, natural, broadcast or warm, not " + preset + ".");
            }
            if (arguments.has("in") != arguments.has("out")) {
                throw CliError("--in and --out go together.");
            }
            const AudioSettings settings{preset, arguments.has("denoise"),
                                         arguments.has("normalize")};
            const bool gateAllowed = !arguments.has("no-gate");
            Json nodes = Json::array();
            for (const auto& description : voiceChainDescriptions(settings, gateAllowed)) {
                nodes.push_back(nodeJson(description));
            }
            if (arguments.has("in")) {
                render(settings, gateAllowed, *arguments.option("in"), *arguments.option("out"));
            }
            return Json{{"nodes", std::move(nodes)}};
        }};
}

Json addAngle(const Arguments& arguments)
{
    const auto take = arguments.option("take");
    const auto file = arguments.option("file");
    if (!take || !file) {
        throw CliError("studio add-angle needs --take ID and --file FILE.");
    }
    StudioDatabase::Options options;
    options.folder = studioFolder(arguments);
    StudioStorage storage(std::move(options));
    const auto added = addAngleFromFile(storage, *take, *file, newId());
    if (!added) {
        throw CliError(added.error());
    }
    // The angle as the take stores it.
    Json angle = takeToJson(added.value().take)["angles"].back();
    return Json{{"angle", std::move(angle)}, {"message", added.value().message}};
}

} // namespace tellwave::cli
