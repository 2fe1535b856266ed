#include "prompter/sampleseeding.h"

#include "library/demolibrary.h"
#include "library/script.h"
#include "prompter/prompterkeys.h"
#include "store/localstore.h"

namespace tellwave {

void seedPrompterSample(LocalStore& store, std::int64_t nowMs)
{
    if (store.readStored(prompterkeys::kSeeded) == true) {
        return;
    }
    store.writeStored(prompterkeys::kSeeded, true);
    const nlohmann::json list = store.readStored(prompterkeys::kScripts);
    if (list.is_array() && !list.empty()) {
        return;
    }
    nlohmann::json seeded = nlohmann::json::array();
    seeded.push_back(scriptToJson(sampleScript("tablet-sample", nowMs)));
    store.writeStored(prompterkeys::kScripts, seeded);
}

} // namespace tellwave
