import QtQuick
import Tellwave.Shell

// One way to import, with a note on what it keeps.
Rectangle {
    id: entry

    property Theme theme
    property string title
    property string note
    signal activated()

    width: 308
    height: 52
    radius: 8
    color: itemArea.containsMouse ? theme.raised : "transparent"

    Column {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            text: entry.title
            font.family: entry.theme.bodyFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            color: entry.theme.text
        }
        Text {
            text: entry.note
            font.family: entry.theme.bodyFamily
            font.pixelSize: 12
            color: entry.theme.muted
        }
    }

    MouseArea {
        id: itemArea

        anchors.fill: parent
        hoverEnabled: true
        onClicked: entry.activated()
    }
}
