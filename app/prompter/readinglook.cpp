#include "prompter/readinglook.h"

#include "prompter/promptersettings.h"
#include "prompter/readingcontrols.h"
#include "prompter/sessionstore.h"

namespace tellwave {

ReadingLook::ReadingLook(SessionStore& store, const PrompterSettings& settings, bool phoneLayout)
    : m_store(store)
    , m_textSize(phoneLayout ? settings.phoneSize : settings.defaultSize)
    , m_widthPct(settings.widthPct)
    , m_font(settings.defaultFont)
    , m_mirror(settings.mirror)
    , m_flip(settings.flip)
    , m_phoneLayout(phoneLayout)
{}

bool ReadingLook::setTextSize(int size)
{
    if (size == m_textSize || size <= 0) {
        return false;
    }
    m_textSize = size;
    m_store.changeSettings({{m_phoneLayout ? "phoneSize" : "defaultSize", size}});
    return true;
}

void ReadingLook::cycleWidth()
{
    m_widthPct = nextWidth(m_widthPct);
    m_store.changeSettings({{"widthPct", m_widthPct}});
}

void ReadingLook::toggleFont()
{
    m_font = m_font == "dyslexic" ? "atkinson" : "dyslexic";
}

void ReadingLook::toggleMirror()
{
    m_mirror = !m_mirror;
    m_store.changeSettings({{"mirror", m_mirror}});
}

void ReadingLook::toggleFlip()
{
    m_flip = !m_flip;
    m_store.changeSettings({{"flip", m_flip}});
}

void ReadingLook::setPhoneLayout(bool phoneLayout, const PrompterSettings& settings)
{
    m_phoneLayout = phoneLayout;
    m_textSize = m_phoneLayout ? settings.phoneSize : settings.defaultSize;
}

} // namespace tellwave
