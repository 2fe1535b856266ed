import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// A one-line text field in the desk's colours.
TextField {
    id: field

    property Theme theme

    color: theme.text
    placeholderTextColor: theme.muted
    font.family: theme.bodyFamily
    font.pixelSize: 14
    selectByMouse: true
    background: Rectangle {
        radius: 8
        color: field.theme.surface
        border.color: field.activeFocus ? field.theme.accent : field.theme.border
    }
}
