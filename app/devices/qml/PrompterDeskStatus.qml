import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// The prompter's top bar, at the right: the paired desk's name with its status dot, or a
// "Not paired" link to the pair screen.
Row {
    id: status

    property WindowContext ctx

    spacing: 8

    DeskStatusModel {
        id: desk

        ctx: status.ctx
    }

    Rectangle {
        visible: desk.paired
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: desk.state === "connected" ? "#2f9e62" : desk.state === "reconnecting" ? "#e0a030"
                                                                                   : "#6e6c66"
    }
    Text {
        objectName: "deskStatus"
        text: desk.paired ? desk.deskName : "Not paired"
        color: "#a8a6a0"
        font.family: "JetBrains Mono"
        font.pixelSize: 13
        font.underline: !desk.paired

        MouseArea {
            anchors.fill: parent
            enabled: !desk.paired
            cursorShape: desk.paired ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: status.ctx.navigate("/prompter/pair")
        }
    }
}
