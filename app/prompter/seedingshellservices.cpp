#include "prompter/seedingshellservices.h"

#include "prompter/sampleseeding.h"
#include "system/systemclock.h"

#include <utility>

namespace tellwave {

SeedingShellServices::SeedingShellServices(std::shared_ptr<LocalStore> store)
    : m_store(std::move(store))
{}

void SeedingShellServices::seedSampleScript()
{
    seedPrompterSample(*m_store, nowMs());
}

} // namespace tellwave
