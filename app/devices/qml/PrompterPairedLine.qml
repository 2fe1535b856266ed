import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// The prompter home's status line while this device is paired: the desk, and how the last sync
// went. Hidden while unpaired, so the account's line shows instead.
Row {
    id: line

    property WindowContext ctx

    spacing: 8
    visible: desk.paired

    DeskStatusModel {
        id: desk

        ctx: line.ctx
    }

    Rectangle {
        id: dot

        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: desk.state === "connected" ? "#2f9e62" : desk.state === "reconnecting" ? "#f5b544"
                                                                                   : "#6b6b70"

        SequentialAnimation on opacity {
            running: desk.state === "reconnecting"
            loops: Animation.Infinite
            alwaysRunToEnd: true

            NumberAnimation { to: 0.3; duration: 600 }
            NumberAnimation { to: 1; duration: 600 }
        }
    }
    Text {
        objectName: "pairedStatusLine"
        text: desk.statusLine
        color: "#a8a6a0"
        font.family: "JetBrains Mono"
        font.pixelSize: 13
    }
}
