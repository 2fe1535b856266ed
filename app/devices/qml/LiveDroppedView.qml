import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// The live view while the device is away: the take goes on there, and only "Try now" is offered.
Item {
    id: view

    property WindowContext ctx
    required property LiveViewModel live
    readonly property Theme theme: ctx ? ctx.theme : null

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 600)
        spacing: 18

        Text {
            text: "Your take is safe."
            font.family: view.theme ? view.theme.displayFamily : ""
            font.pixelSize: 30
            font.weight: Font.Bold
            color: view.theme ? view.theme.text : "black"
        }
        Text {
            objectName: "droppedText"
            width: parent.width
            wrapMode: Text.WordWrap
            text: view.live.droppedText
            font.family: view.theme ? view.theme.bodyFamily : ""
            font.pixelSize: 16
            lineHeight: 1.3
            color: view.theme ? view.theme.text : "black"
        }
        Rectangle {
            width: parent.width
            height: lines.implicitHeight + 32
            radius: 12
            color: view.theme ? view.theme.surface : "white"
            border.color: view.theme ? view.theme.border : "#ddd"

            Column {
                id: lines

                x: 18
                y: 16
                width: parent.width - 36
                spacing: 12

                LiveCardLine {
                    ctx: view.ctx
                    mark: "✓"
                    text: "Prompter running on tablet"
                    detail: view.live.lastSeenText
                }
                LiveCardLine {
                    ctx: view.ctx
                    mark: "✓"
                    text: "Script saved on both devices"
                }
                LiveCardLine {
                    ctx: view.ctx
                    spinning: true
                    text: "Looking for " + view.live.deviceName + " on Wi-Fi and Bluetooth"
                    detail: view.live.attemptText
                }
            }
        }
        Row {
            spacing: 16

            TwButton {
                objectName: "tryNow"
                ctx: view.ctx
                primary: true
                text: "Try now"
                onClicked: view.live.tryNow()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "No need to touch the tablet. Keep talking."
                font.family: view.theme ? view.theme.bodyFamily : ""
                font.pixelSize: 14
                color: view.theme ? view.theme.muted : "gray"
            }
        }
    }
}
