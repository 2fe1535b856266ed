#include "studio/studiorecordings.h"

namespace tellwave {

StudioRecordings& StudioRecordings::instance()
{
    static StudioRecordings recordings;
    return recordings;
}

void StudioRecordings::begin(const QString& takeId)
{
    if (!m_takes.contains(takeId)) {
        m_takes.insert(takeId);
        emit changed();
    }
}

void StudioRecordings::end(const QString& takeId)
{
    if (m_takes.remove(takeId)) {
        emit changed();
    }
}

bool StudioRecordings::isRecording(const QString& takeId) const
{
    return m_takes.contains(takeId);
}

} // namespace tellwave
