// Speaks a text with flite's slt voice into a 16 kHz WAV and prints, for every
// whitespace-separated token of the text, the time its last sound ends: the reference the
// speech-following benchmark measures the cursor's lag against.
//
//   flite_timings TEXTFILE OUT.wav  →  one line per token: "<end seconds>\t<token>"

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_slt(const char* voxdir);
}

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: flite_timings TEXTFILE OUT.wav\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    flite_init();
    cst_voice* voice = register_cmu_us_slt(nullptr);
    cst_utterance* utterance = flite_synth_text(text.str().c_str(), voice);
    if (!utterance || cst_wave_save_riff(utt_wave(utterance), argv[2]) != CST_OK_FORMAT) {
        std::fprintf(stderr, "flite could not write %s\n", argv[2]);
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
