#include "shell/shellmodule.h"

// Generated from the QML_ELEMENT declarations of this folder.
void qml_register_types_Tellwave_Shell();

namespace tellwave {

void ShellModule::registerUiTypes()
{
    qml_register_types_Tellwave_Shell();
}

} // namespace tellwave
