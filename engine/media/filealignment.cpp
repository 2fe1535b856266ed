#include "media/filealignment.h"

#include "media/audiodecoder.h"

namespace tellwave {

namespace {

// The file's envelope at `rate`, and how many samples it had; nothing when it can't be read.
std::optional<std::pair<std::vector<double>, std::int64_t>>
envelopeOf(const std::filesystem::path& path, double rate)
{
    EnvelopeBuilder builder(kAlignmentRate, rate);
    const auto decoded = decodeAudioBlocks(
        path, kAlignmentRate, 1, 16384, [&](std::span<const float* const> planes, std::size_t n) {
            builder.add({planes[0], n});
            return true;
        });
    if (!decoded) {
        return std::nullopt;
    }
    const std::int64_t samples = builder.samples();
    return std::make_pair(builder.finish(), samples);
}

} // namespace

std::optional<SoundAlignment> alignFilesBySound(const std::filesystem::path& a,
                                                const std::filesystem::path& b)
{
    const auto fineA = envelopeOf(a, kFineEnvelopeRate);
    const auto fineB = fineA ? envelopeOf(b, kFineEnvelopeRate) : std::nullopt;
    if (!fineB) {
        return std::nullopt;
    }
    const double da = static_cast<double>(fineA->second) / kAlignmentRate;
    const double db = static_cast<double>(fineB->second) / kAlignmentRate;
    if (da < 1 || db < 1) {
        return std::nullopt;
    }
    const double h = coarseEnvelopeRate(da, db);
    const auto coarseA = envelopeOf(a, h);
    const auto coarseB = coarseA ? envelopeOf(b, h) : std::nullopt;
    if (!coarseB) {
        return std::nullopt;
    }
    return alignEnvelopes(coarseA->first, coarseB->first, h, fineA->first, fineB->first);
}

} // namespace tellwave
