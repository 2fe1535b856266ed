import QtQuick
import Tellwave.Shell

// A small spaced caption above a group, in the theme's mono face.
Text {
    property Theme theme

    font.family: theme.monoFamily
    font.pixelSize: 11
    font.weight: Font.DemiBold
    font.letterSpacing: 1.2
    color: theme.muted
}
