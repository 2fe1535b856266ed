import QtQuick
import Tellwave.Shell

// A figure in the editor's foot.
Text {
    property Theme theme

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    font.family: theme.monoFamily
    font.pixelSize: 12
    color: theme.muted
}
