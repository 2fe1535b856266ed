import QtQuick
import Tellwave.Shell
import Tellwave.Devices

// The desk's live view of a paired prompter: waiting for it, steering it, or keeping calm while
// it is away. Every value is the device's last report.
Rectangle {
    id: screen

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null

    color: theme ? theme.background : "white"

    LiveViewModel {
        id: live

        ctx: screen.ctx
    }
    DeviceChipModel {
        id: chip

        ctx: screen.ctx
    }

    Component.onCompleted: if (ctx) ctx.setDocumentTitle("Live · Tellwave")
    Component.onDestruction: if (ctx) ctx.setDocumentTitle("Tellwave")

    // No device record for the target.
    Column {
        visible: live.viewCase === LiveViewModel.NoDevice
        anchors.centerIn: parent
        spacing: 18

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No paired device."
            font.family: screen.theme ? screen.theme.displayFamily : ""
            font.pixelSize: 30
            font.weight: Font.Bold
            color: screen.theme ? screen.theme.text : "black"
        }
        TwButton {
            anchors.horizontalCenter: parent.horizontalCenter
            ctx: screen.ctx
            primary: true
            text: "Pair a tablet"
            onClicked: screen.ctx.navigate("/app?pair=1")
        }
    }

    // Waiting for the first report.
    Column {
        visible: live.viewCase === LiveViewModel.Waiting
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 560)
        spacing: 18

        LivePill {
            objectName: "waitingPill"
            anchors.horizontalCenter: parent.horizontalCenter
            ctx: screen.ctx
            text: live.pill
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Opening the prompter on " + live.deviceName + "…"
            font.family: screen.theme ? screen.theme.displayFamily : ""
            font.pixelSize: 28
            font.weight: Font.Bold
            color: screen.theme ? screen.theme.text : "black"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Keep Tellwave open on the tablet. It starts on its own; there's no need to touch it."
            font.family: screen.theme ? screen.theme.bodyFamily : ""
            font.pixelSize: 16
            color: screen.theme ? screen.theme.muted : "gray"
        }
        TwButton {
            anchors.horizontalCenter: parent.horizontalCenter
            ctx: screen.ctx
            text: "Back to library"
            onClicked: screen.ctx.navigate("/app")
        }
    }

    LiveTopBar {
        id: topBar

        visible: live.viewCase === LiveViewModel.Dropped || live.viewCase === LiveViewModel.Connected
        width: parent.width
        ctx: screen.ctx
        live: live
    }

    LiveDroppedView {
        visible: live.viewCase === LiveViewModel.Dropped
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        ctx: screen.ctx
        live: live
    }

    LiveControlView {
        visible: live.viewCase === LiveViewModel.Connected
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        ctx: screen.ctx
        live: live
    }

    BackInSyncToast {
        ctx: screen.ctx
        chip: chip
    }
}
