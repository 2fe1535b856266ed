import QtQuick
import Tellwave.Shell

// One paragraph of the live view's list: its number, first words and how much of it is read.
Rectangle {
    id: button

    property WindowContext ctx
    property string label
    property string excerpt
    property real share
    property bool current
    property bool finished
    readonly property Theme theme: ctx ? ctx.theme : null

    signal clicked()

    height: 58
    radius: 10
    opacity: finished ? 0.55 : 1
    color: current ? (theme ? theme.raised : "#eee") : area.containsMouse && theme ? theme.surface : "transparent"
    border.color: current && theme ? theme.accent : theme ? theme.border : "#ddd"
    border.width: current ? 2 : 1

    Text {
        id: number

        x: 12
        y: 10
        text: button.label
        font.family: button.theme ? button.theme.monoFamily : ""
        font.pixelSize: 12
        font.weight: Font.Bold
        color: button.theme ? button.theme.muted : "gray"
    }
    Text {
        anchors.left: number.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 9
        elide: Text.ElideRight
        text: button.excerpt
        font.family: button.theme ? button.theme.bodyFamily : ""
        font.pixelSize: 14
        font.weight: button.current ? Font.Bold : Font.Normal
        color: button.theme ? button.theme.text : "black"
    }
    Rectangle {
        x: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: parent.width - 24
        height: 4
        radius: 2
        color: button.theme ? button.theme.border : "#ddd"

        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, button.share))
            height: parent.height
            radius: 2
            color: button.theme ? button.theme.accent : "black"
        }
    }
    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
