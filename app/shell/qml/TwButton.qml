import QtQuick
import Tellwave.Shell

// A text button in the theme's colours.
Rectangle {
    id: button

    property WindowContext ctx
    property string text
    property bool primary: false
    property bool enabled: true
    property bool compact: false

    signal clicked()

    implicitWidth: label.implicitWidth + (compact ? 20 : 32)
    implicitHeight: compact ? 28 : 38
    radius: 8
    opacity: enabled ? 1 : 0.45
    color: !ctx ? "transparent" : primary ? ctx.theme.accent : (area.containsMouse ? ctx.theme.raised : ctx.theme.surface)
    border.color: ctx && !primary ? ctx.theme.border : "transparent"

    Text {
        id: label

        anchors.centerIn: parent
        text: button.text
        font.family: button.ctx ? button.ctx.theme.bodyFamily : ""
        font.pixelSize: button.compact ? 13 : 15
        font.weight: Font.Bold
        color: !button.ctx ? "black" : button.primary ? button.ctx.theme.onAccent : button.ctx.theme.text
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
