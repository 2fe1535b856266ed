#pragma once

#include <cstdint>

// The part of sherpa-onnx 1.13.8's C API that the recogniser calls. The prebuilt library comes
// without headers, so these are our own declarations; the structs follow that version's field
// order exactly (a field added or moved upstream shifts every later one).

extern "C" {

struct SherpaOnnxOnlineTransducerModelConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};

struct SherpaOnnxOnlineParaformerModelConfig {
    const char* encoder;
    const char* decoder;
};

struct SherpaOnnxOnlineZipformer2CtcModelConfig {
    const char* model;
};

struct SherpaOnnxOnlineNemoCtcModelConfig {
    const char* model;
};

struct SherpaOnnxOnlineToneCtcModelConfig {
    const char* model;
};

struct SherpaOnnxOnlineModelConfig {
    SherpaOnnxOnlineTransducerModelConfig transducer;
    SherpaOnnxOnlineParaformerModelConfig paraformer;
    SherpaOnnxOnlineZipformer2CtcModelConfig zipformer2Ctc;
    const char* tokens;
    std::int32_t numThreads;
    const char* provider;
    std::int32_t debug;
    const char* modelType;
    const char* modelingUnit;
    const char* bpeVocab;
    const char* tokensBuf;
    std::int32_t tokensBufSize;
    SherpaOnnxOnlineNemoCtcModelConfig nemoCtc;
    SherpaOnnxOnlineToneCtcModelConfig toneCtc;
};

struct SherpaOnnxFeatureConfig {
    std::int32_t sampleRate;
    std::int32_t featureDim;
};

struct SherpaOnnxOnlineCtcFstDecoderConfig {
    const char* graph;
    std::int32_t maxActive;
};

struct SherpaOnnxHomophoneReplacerConfig {
    const char* dictDir;
    const char* lexicon;
    const char* ruleFsts;
};

struct SherpaOnnxOnlineRecognizerConfig {
    SherpaOnnxFeatureConfig featConfig;
    SherpaOnnxOnlineModelConfig modelConfig;
    const char* decodingMethod;
    std::int32_t maxActivePaths;
    std::int32_t enableEndpoint;
    float rule1MinTrailingSilence;
    float rule2MinTrailingSilence;
    float rule3MinUtteranceLength;
    const char* hotwordsFile;
    float hotwordsScore;
    SherpaOnnxOnlineCtcFstDecoderConfig ctcFstDecoderConfig;
    const char* ruleFsts;
    const char* ruleFars;
    float blankPenalty;
    const char* hotwordsBuf;
    std::int32_t hotwordsBufSize;
    SherpaOnnxHomophoneReplacerConfig hr;
};

struct SherpaOnnxOnlineRecognizer;
struct SherpaOnnxOnlineStream;

const SherpaOnnxOnlineRecognizer*
SherpaOnnxCreateOnlineRecognizer(const SherpaOnnxOnlineRecognizerConfig* config);
void SherpaOnnxDestroyOnlineRecognizer(const SherpaOnnxOnlineRecognizer* recognizer);
const SherpaOnnxOnlineStream* SherpaOnnxCreateOnlineStream(const SherpaOnnxOnlineRecognizer* r);
void SherpaOnnxDestroyOnlineStream(const SherpaOnnxOnlineStream* stream);
void SherpaOnnxOnlineStreamAcceptWaveform(const SherpaOnnxOnlineStream* stream,
                                          std::int32_t sampleRate, const float* samples,
                                          std::int32_t n);
std::int32_t SherpaOnnxIsOnlineStreamReady(const SherpaOnnxOnlineRecognizer* r,
                                           const SherpaOnnxOnlineStream* stream);
void SherpaOnnxDecodeOnlineStream(const SherpaOnnxOnlineRecognizer* r,
                                  const SherpaOnnxOnlineStream* stream);
const char* SherpaOnnxGetOnlineStreamResultAsJson(const SherpaOnnxOnlineRecognizer* r,
                                                  const SherpaOnnxOnlineStream* stream);
void SherpaOnnxDestroyOnlineStreamResultJson(const char* json);
void SherpaOnnxOnlineStreamReset(const SherpaOnnxOnlineRecognizer* r,
                                 const SherpaOnnxOnlineStream* stream);
std::int32_t SherpaOnnxOnlineStreamIsEndpoint(const SherpaOnnxOnlineRecognizer* r,
                                              const SherpaOnnxOnlineStream* stream);
const char* SherpaOnnxGetVersionStr();
}
