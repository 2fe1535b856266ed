#include "speech/decoders.h"
#include "speech/internal/privatefolder.h"
#include "speech/internal/sherpaonnxapi.h"
#include "speech/speechtypes.h"
#include "system/inputfile.h"

#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace tellwave {

namespace {

namespace fs = std::filesystem;

constexpr std::array modelFiles = {"encoder.onnx", "decoder.onnx", "joiner.onnx", "tokens.txt"};

class SherpaDecoder final : public ISpeechDecoder {
public:
    explicit SherpaDecoder(const fs::path& folder)
    {
        const std::string encoder = (folder / "encoder.onnx").string();
        const std::string decoder = (folder / "decoder.onnx").string();
        const std::string joiner = (folder / "joiner.onnx").string();
        const std::string tokens = (folder / "tokens.txt").string();

        SherpaOnnxOnlineRecognizerConfig config{};
        config.featConfig = {16000, 80};
        config.modelConfig.transducer = {encoder.c_str(), decoder.c_str(), joiner.c_str()};
        config.modelConfig.paraformer = {"", ""};
        config.modelConfig.zipformer2Ctc = {""};
        config.modelConfig.tokens = tokens.c_str();
        config.modelConfig.numThreads = 1;
        config.modelConfig.provider = "cpu";
        config.modelConfig.debug = 0;
        config.modelConfig.modelType = "";
        config.modelConfig.modelingUnit = "cjkchar";
        config.modelConfig.bpeVocab = "";
        config.modelConfig.tokensBuf = "";
        config.modelConfig.tokensBufSize = 0;
        config.modelConfig.nemoCtc = {""};
        config.modelConfig.toneCtc = {""};
        config.decodingMethod = "greedy_search";
        config.maxActivePaths = 4;
        config.enableEndpoint = 1;
        config.rule1MinTrailingSilence = 2.4F;
        config.rule2MinTrailingSilence = 0.8F;
        config.rule3MinUtteranceLength = 20.0F;
        config.hotwordsFile = "";
        config.hotwordsScore = 1.5F;
        config.ctcFstDecoderConfig = {"", 3000};
        config.ruleFsts = "";
        config.ruleFars = "";
        config.blankPenalty = 0.0F;
        config.hotwordsBuf = "";
        config.hotwordsBufSize = 0;
        config.hr = {"", "", ""};

        m_recognizer = SherpaOnnxCreateOnlineRecognizer(&config);
        if (!m_recognizer) {
            throw std::runtime_error(speechmessages::engineFailedToStart);
        }
        m_stream = SherpaOnnxCreateOnlineStream(m_recognizer);
        if (!m_stream) {
            SherpaOnnxDestroyOnlineRecognizer(m_recognizer);
            throw std::runtime_error(speechmessages::engineFailedToStart);
        }
    }

    ~SherpaDecoder() override
    {
        SherpaOnnxDestroyOnlineStream(m_stream);
        SherpaOnnxDestroyOnlineRecognizer(m_recognizer);
    }

    SherpaDecoder(const SherpaDecoder&) = delete;
    SherpaDecoder& operator=(const SherpaDecoder&) = delete;

    void accept(int sampleRate, std::span<const float> samples) override
    {
        SherpaOnnxOnlineStreamAcceptWaveform(m_stream, sampleRate, samples.data(),
                                             static_cast<std::int32_t>(samples.size()));
        while (SherpaOnnxIsOnlineStreamReady(m_recognizer, m_stream) != 0) {
            SherpaOnnxDecodeOnlineStream(m_recognizer, m_stream);
        }
    }

    RecognizerResult result() override
    {
        const char* json = SherpaOnnxGetOnlineStreamResultAsJson(m_recognizer, m_stream);
        RecognizerResult out;
        if (!json) {
            return out;
        }
        const auto parsed = nlohmann::json::parse(json, nullptr, false);
        SherpaOnnxDestroyOnlineStreamResultJson(json);
        if (!parsed.is_object()) {
            return out;
        }
        out.text = parsed.value("text", std::string());
        if (const auto tokens = parsed.find("tokens");
            tokens != parsed.end() && tokens->is_array()) {
            for (const auto& token : *tokens) {
                out.tokens.push_back(token.is_string() ? token.get<std::string>() : std::string());
            }
        }
        if (const auto times = parsed.find("timestamps");
            times != parsed.end() && times->is_array()) {
            for (const auto& time : *times) {
                out.timestamps.push_back(time.is_number() ? time.get<float>() : 0.0F);
            }
        }
        return out;
    }

    bool isEndpoint() override
    {
        return SherpaOnnxOnlineStreamIsEndpoint(m_recognizer, m_stream) != 0;
    }

    void resetStream() override { SherpaOnnxOnlineStreamReset(m_recognizer, m_stream); }

private:
    const SherpaOnnxOnlineRecognizer* m_recognizer = nullptr;
    const SherpaOnnxOnlineStream* m_stream = nullptr;
};

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& data)
{
    std::error_code ec;
    fs::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close(); // the last block reaches the disk only here: a full disk must not pass
    if (!out) {
        throw std::runtime_error("Couldn’t write " + path.filename().string() +
                                 " for the speech engine.");
    }
}

} // namespace

RecognizerWorker::DecoderFactory sherpaDecoderFactory()
{
    return [](InitMessage& init) -> std::unique_ptr<ISpeechDecoder> {
        // The model files are read only while the recogniser is made: no run leaves a copy.
        const PrivateFolder folder(init.engineBase, "tellwave-recognizer-");
        for (const PackFile& file : init.files) {
            // Only plain names: a pack's manifest must not write outside the folder.
            if (file.name.empty() || file.name.find('/') != std::string::npos || file.name == "." ||
                file.name == "..") {
                throw std::runtime_error("The voice pack names a file the engine can’t use.");
            }
            writeFile(folder.path() / file.name, file.data);
        }
        for (const char* name : modelFiles) {
            std::error_code ec;
            if (fs::file_size(folder.path() / name, ec) == 0 || ec) {
                throw std::runtime_error(std::string("The speech engine is missing ") + name + ".");
            }
        }
        return std::make_unique<SherpaDecoder>(folder.path());
    };
}

Result<std::vector<PackFile>> readModelFolder(const fs::path& folder)
{
    std::vector<PackFile> files;
    for (const char* name : modelFiles) {
        // A model file can't exceed 2 GiB; a pipe or a device would never end.
        if (const auto problem = inputFileProblem(folder / name, std::uint64_t{1} << 31)) {
            return Result<std::vector<PackFile>>::failure(*problem);
        }
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) {
            return Result<std::vector<PackFile>>::failure("Couldn’t read " +
                                                          (folder / name).string() + ".");
        }
        PackFile file{name, {}};
        file.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        files.push_back(std::move(file));
    }
    return files;
}

std::string sherpaOnnxVersion()
{
    const char* version = SherpaOnnxGetVersionStr();
    return version ? version : "";
}

} // namespace tellwave
