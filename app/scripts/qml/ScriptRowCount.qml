import QtQuick
import Tellwave.Shell

// One fixed-width figure of a script row.
Text {
    property Theme theme

    width: 100
    font.family: theme.monoFamily
    font.pixelSize: 12
    color: theme.muted
}
