import QtQuick
import Tellwave.Prompter

// Choices laid out wrapping; its delegates reach the settings through it, as their parent.
Flow {
    property PrompterSettingsModel settings
}
