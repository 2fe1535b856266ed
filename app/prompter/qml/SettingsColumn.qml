import QtQuick
import Tellwave.Prompter

// Choices laid out one under another; its delegates reach the settings through it, as their parent.
Column {
    property PrompterSettingsModel settings
}
