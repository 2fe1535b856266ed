#include "updates/updatesmodule.h"

// Generated for the QML module of this folder.
void qml_register_types_Tellwave_Updates();

namespace tellwave {

void UpdatesModule::registerUiTypes()
{
    qml_register_types_Tellwave_Updates();
}

} // namespace tellwave
