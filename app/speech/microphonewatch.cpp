#include "speech/microphonewatch.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <cstdint>
#include <utility>

namespace tellwave {

// Everything below runs on the threaded mainloop's thread, which holds the loop's lock while it
// calls back.
struct MicrophoneWatch::State {
    std::string name;
    std::function<void()> onLost;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    std::uint32_t index = PA_INVALID_INDEX;
    bool reported = false;

    void report()
    {
        if (!reported) {
            reported = true;
            onLost();
        }
    }
};

namespace {

using State = MicrophoneWatch::State;

void onSourceInfo(pa_context* /*context*/, const pa_source_info* info, int /*eol*/, void* data)
{
    auto* state = static_cast<State*>(data);
    if (info == nullptr) {
        return; // the list's end, or a source that is not there: nothing to watch
    }
    state->index = info->index;
    if (info->mute != 0) {
        state->report();
    }
}

void lookUp(pa_context* context, State* state)
{
    if (pa_operation* op =
            pa_context_get_source_info_by_name(context, state->name.c_str(), onSourceInfo, state)) {
        pa_operation_unref(op);
    }
}

void onServerInfo(pa_context* context, const pa_server_info* info, void* data)
{
    auto* state = static_cast<State*>(data);
    if (info != nullptr && info->default_source_name != nullptr) {
        state->name = info->default_source_name;
        lookUp(context, state);
    }
}

void onEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
             void* data)
{
    auto* state = static_cast<State*>(data);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE ||
        index != state->index || index == PA_INVALID_INDEX) {
        return;
    }
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
        state->report();
    } else if (pa_operation* op =
                   pa_context_get_source_info_by_index(context, index, onSourceInfo, state)) {
        pa_operation_unref(op); // a change: was it the mute flag?
    }
}

void onContextState(pa_context* context, void* data)
{
    if (pa_context_get_state(context) != PA_CONTEXT_READY) {
        return; // a failed connection leaves the source unwatched
    }
    auto* state = static_cast<State*>(data);
    // Subscribed before the look-up, so that no change after it goes unseen.
    pa_context_set_subscribe_callback(context, onEvent, state);
    if (pa_operation* op =
            pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
    if (state->name.empty()) {
        if (pa_operation* op = pa_context_get_server_info(context, onServerInfo, state)) {
            pa_operation_unref(op);
        }
    } else {
        lookUp(context, state);
    }
}

} // namespace

MicrophoneWatch::MicrophoneWatch(std::string sourceName, std::function<void()> onLost)
    : m_state(std::make_unique<State>())
{
    m_state->name = std::move(sourceName);
    m_state->onLost = std::move(onLost);
    m_state->loop = pa_threaded_mainloop_new();
    if (m_state->loop == nullptr) {
        return;
    }
    m_state->context = pa_context_new(pa_threaded_mainloop_get_api(m_state->loop), "Tellwave");
    if (m_state->context != nullptr) {
        pa_context_set_state_callback(m_state->context, onContextState, m_state.get());
        // Never start a daemon just to watch it.
        if (pa_context_connect(m_state->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0 &&
            pa_threaded_mainloop_start(m_state->loop) == 0) {
            return;
        }
        pa_context_unref(m_state->context);
        m_state->context = nullptr;
    }
    pa_threaded_mainloop_free(m_state->loop);
    m_state->loop = nullptr;
}

MicrophoneWatch::~MicrophoneWatch()
{
    if (m_state->loop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(m_state->loop);
    pa_context_set_state_callback(m_state->context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_state->context, nullptr, nullptr);
    pa_context_disconnect(m_state->context); // cancels the look-ups still waiting for a reply
    pa_context_unref(m_state->context);
    pa_threaded_mainloop_unlock(m_state->loop);
    pa_threaded_mainloop_stop(m_state->loop); // joins the thread: no callback runs after this
    pa_threaded_mainloop_free(m_state->loop);
}

} // namespace tellwave
