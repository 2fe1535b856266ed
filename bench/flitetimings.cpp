// Speaks a text with one of flite's voices (slt unless named) into a WAV and prints, for every
// whitespace-separated token of the text, the time its last sound ends: the reference the
// speech-following benchmark measures the cursor's lag against. A stretch below 1 reads faster.
//
//   flite_timings [--voice slt|kal|awb|rms] [--stretch X] TEXTFILE OUT.wav
//     →  one line per token: "<end seconds>\t<token>"

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_slt(const char* voxdir);
cst_voice* register_cmu_us_kal16(const char* voxdir);
cst_voice* register_cmu_us_awb(const char* voxdir);
cst_voice* register_cmu_us_rms(const char* voxdir);
}

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

cst_voice* voiceNamed(std::string_view name)
{
    if (name == "slt") {
        return register_cmu_us_slt(nullptr);
    }
    if (name == "kal") {
        return register_cmu_us_kal16(nullptr);
    }
    if (name == "awb") {
        return register_cmu_us_awb(nullptr);
    }
    if (name == "rms") {
        return register_cmu_us_rms(nullptr);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    std::string voiceName = "slt";
    double stretch = 1;
    int next = 1;
    for (; next + 1 < argc && std::string_view(argv[next]).starts_with("--"); next += 2) {
        const std::string_view option = argv[next];
        if (option == "--voice") {
            voiceName = argv[next + 1];
        } else if (option == "--stretch") {
            stretch = std::strtod(argv[next + 1], nullptr);
        } else {
            next = argc;
        }
    }
    if (argc - next != 2 || stretch <= 0) {
        std::fprintf(stderr,
                     "usage: flite_timings [--voice slt|kal|awb|rms] [--stretch X] TEXTFILE "
                     "OUT.wav\n");
        return 2;
    }
    std::ifstream in(argv[next]);
    std::stringstream text;
    text << in.rdbuf();
    flite_init();
    cst_voice* voice = voiceNamed(voiceName);
    if (voice == nullptr) {
        std::fprintf(stderr, "flite_timings: no voice %s\n", voiceName.c_str());
        return 2;
    }
    feat_set_float(voice->features, "duration_stretch", static_cast<float>(stretch));
    const char* out = argv[next + 1];
    cst_utterance* utterance = flite_synth_text(text.str().c_str(), voice);
    if (!utterance || cst_wave_save_riff(utt_wave(utterance), out) != CST_OK_FORMAT) {
        std::fprintf(stderr, "flite could not write %s\n", out);
        return 1;
    }
    // A token's last word → its last syllable → that syllable's last segment.
    const char* lastSound = "daughtern.R:SylStructure.daughtern.daughtern.R:Segment.end";
    for (cst_item* token = relation_head(utt_relation(utterance, "Token")); token;
         token = item_next(token)) {
        std::printf("%.3f\t%s\n", item_daughter(token) ? ffeature_float(token, lastSound) : -1.0,
                    item_feat_string(token, "name"));
    }
    delete_utterance(utterance);
    return 0;
}
