import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// The live view's top bar: the take's state, the device and script, the clock and "End take".
Rectangle {
    id: bar

    property WindowContext ctx
    required property LiveViewModel live
    readonly property Theme theme: ctx ? ctx.theme : null

    height: 56
    color: theme ? theme.surface : "white"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: bar.theme ? bar.theme.border : "#ddd"
    }

    Row {
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        LivePill {
            objectName: "livePill"
            anchors.verticalCenter: parent.verticalCenter
            ctx: bar.ctx
            text: bar.live.pill
            tone: bar.live.pill === "LIVE" ? "live" : bar.live.pill === "RECONNECTING" ? "warn" : ""
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, bar.width - 420)
            elide: Text.ElideRight
            textFormat: Text.StyledText
            text: "<b>" + bar.esc(bar.live.deviceName) + "</b> · " + bar.esc(bar.live.scriptTitle)
            font.family: bar.theme ? bar.theme.bodyFamily : ""
            font.pixelSize: 15
            color: bar.theme ? bar.theme.text : "black"
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        Text {
            objectName: "liveTime"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.live.timeText
            font.family: bar.theme ? bar.theme.monoFamily : ""
            font.pixelSize: 14
            color: bar.theme ? bar.theme.muted : "gray"
        }
        TwButton {
            objectName: "endTake"
            visible: bar.live.viewCase === LiveViewModel.Connected
            ctx: bar.ctx
            compact: true
            text: "End take"
            onClicked: bar.live.endTake()
        }
    }

    function esc(text: string): string {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
