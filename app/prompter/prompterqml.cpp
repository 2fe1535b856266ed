#include "prompter/prompterqml.h"

#include "prompter/prompterhomemodel.h"
#include "prompter/prompterplaymodel.h"
#include "prompter/promptersettingsmodel.h"
#include "prompter/prompterview.h"

#include <QQmlEngine>

namespace tellwave {

void registerPrompterTypes(const char* uri)
{
    qmlRegisterType<PrompterView>(uri, 1, 0, "PrompterView");
    qmlRegisterType<PrompterPlayModel>(uri, 1, 0, "PrompterPlayModel");
    qmlRegisterType<PrompterHomeModel>(uri, 1, 0, "PrompterHomeModel");
    qmlRegisterType<PrompterSettingsModel>(uri, 1, 0, "PrompterSettingsModel");
}

} // namespace tellwave
