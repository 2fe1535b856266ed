import QtQuick
import Tellwave.Prompter

// Choices laid out side by side; its delegates reach the settings through it, as their parent.
Row {
    property PrompterSettingsModel settings
}
