import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Devices

// The side bar's DEVICES place: "Pair a tablet" before any device, else the current device's
// chip with "Pair a device". Both open the pairing window, as `?pair=1` does.
Column {
    id: panel

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null

    spacing: 6
    width: parent ? parent.width : 220

    DeviceChipModel {
        id: chip

        ctx: panel.ctx
        // The part gets its window after it is made, so the address is read when it does.
        onPairAskedChanged: if (pairAsked) openLater.start()
    }


    Timer {
        id: openLater

        interval: 0
        onTriggered: pairingWindow.open()
    }

    TwButton {
        visible: !chip.exists
        objectName: "pairTablet"
        ctx: panel.ctx
        compact: true
        text: "Pair a tablet"
        onClicked: pairingWindow.open()
    }

    DeviceChip {
        visible: chip.exists
        ctx: panel.ctx
        chip: chip
        onClicked: pairingWindow.open()
    }

    Text {
        visible: chip.exists
        leftPadding: 12
        text: "Pair a device"
        font.family: panel.theme ? panel.theme.bodyFamily : ""
        font.pixelSize: 13
        font.underline: true
        color: panel.theme ? panel.theme.muted : "gray"

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pairingWindow.open()
        }
    }

    BackInSyncToast {
        parent: Overlay.overlay
        ctx: panel.ctx
        chip: chip
    }

    PairingWindow {
        id: pairingWindow

        parent: Overlay.overlay
        ctx: panel.ctx
    }
}
