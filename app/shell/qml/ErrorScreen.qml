import QtQuick
import Tellwave.Shell

// Shown in place of a top-level screen that failed; always dark.
Rectangle {
    id: screen

    property WindowContext ctx

    color: "#0B0B0C"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 560)
        spacing: 18

        Row {
            spacing: 10

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                radius: 5
                color: screen.ctx ? screen.ctx.theme.amber : "#F5A524"
            }

            Text {
                text: "SOMETHING WENT WRONG"
                font.family: screen.ctx ? screen.ctx.theme.monoFamily : ""
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 1.5
                color: screen.ctx ? screen.ctx.theme.amber : "#F5A524"
            }
        }

        Text {
            width: parent.width
            text: "This screen hit a problem."
            wrapMode: Text.WordWrap
            font.family: screen.ctx ? screen.ctx.theme.displayFamily : ""
            font.pixelSize: 34
            font.weight: Font.Bold
            color: screen.ctx ? screen.ctx.theme.text : "white"
        }

        Text {
            width: parent.width
            text: "Your scripts are safe on this device, and any take in progress was saved. We’ve been told about the problem automatically."
            wrapMode: Text.WordWrap
            lineHeight: 1.35
            font.family: screen.ctx ? screen.ctx.theme.bodyFamily : ""
            font.pixelSize: 17
            color: screen.ctx ? screen.ctx.theme.muted : "grey"
        }

        Row {
            spacing: 12
            topPadding: 8

            TwButton {
                ctx: screen.ctx
                primary: true
                text: "Reload"
                onClicked: screen.ctx.reload()
            }

            TwButton {
                ctx: screen.ctx
                text: "Go to start"
                onClicked: screen.ctx.goToStart()
            }
        }
    }
}
