import QtQuick
import Tellwave.Shell

// A screen that a later release draws: what it will be, and the way back.
Item {
    id: screen

    property WindowContext ctx

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 560)
        spacing: 14

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "COMING SOON"
            font.family: screen.ctx ? screen.ctx.theme.monoFamily : ""
            font.pixelSize: 12
            font.letterSpacing: 1.5
            color: screen.ctx ? screen.ctx.theme.muted : "grey"
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: screen.ctx ? (screen.ctx.comingSoonHeading || screen.ctx.screenName) : ""
            font.family: screen.ctx ? screen.ctx.theme.displayFamily : ""
            font.pixelSize: 40
            font.weight: Font.Bold
            color: screen.ctx ? screen.ctx.theme.text : "black"
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: screen.ctx ? screen.ctx.comingSoonText : ""
            font.family: screen.ctx ? screen.ctx.theme.bodyFamily : ""
            font.pixelSize: 17
            lineHeight: 1.3
            color: screen.ctx ? screen.ctx.theme.muted : "grey"
        }

        Item {
            width: 1
            height: 10
        }

        TwButton {
            anchors.horizontalCenter: parent.horizontalCenter
            ctx: screen.ctx
            text: "← Back"
            onClicked: screen.ctx.leaveScreen()
        }
    }
}
