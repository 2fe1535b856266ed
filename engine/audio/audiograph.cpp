#include "audio/audiograph.h"

#include <cmath>

namespace tellwave {

bool AudioGraph::loadGate()
{
    if (!m_gateLoaded) {
        // The gate's coefficients need a real rate; anything else would fill it with NaN.
        m_gateLoaded = m_hostsProcessors && std::isfinite(m_sampleRate) && m_sampleRate >= 1;
    }
    return *m_gateLoaded;
}

} // namespace tellwave
