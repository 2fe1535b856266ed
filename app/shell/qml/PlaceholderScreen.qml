import QtQuick
import Tellwave.Shell

// Stands in for a screen that a later release draws: its document title and where it is.
Item {
    id: screen

    property WindowContext ctx

    Column {
        anchors.centerIn: parent
        spacing: 12

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.ctx ? screen.ctx.title : ""
            font.family: screen.ctx ? screen.ctx.theme.displayFamily : ""
            font.pixelSize: 44
            font.weight: Font.Bold
            color: screen.ctx ? screen.ctx.theme.text : "black"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.ctx ? screen.ctx.screenName : ""
            font.family: screen.ctx ? screen.ctx.theme.bodyFamily : ""
            font.pixelSize: 18
            color: screen.ctx ? screen.ctx.theme.muted : "grey"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: screen.ctx ? screen.ctx.address : ""
            font.family: screen.ctx ? screen.ctx.theme.monoFamily : ""
            font.pixelSize: 13
            color: screen.ctx ? screen.ctx.theme.muted : "grey"
        }
    }
}
