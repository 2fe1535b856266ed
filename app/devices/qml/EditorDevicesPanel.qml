import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Devices

// The editor's device buttons: the current device's chip (or "Pair a tablet") and "Go live on
// tablet", with Cmd/Ctrl+Enter; the back-in-sync toast shows over the editor too.
Row {
    id: panel

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null

    spacing: 10

    DeviceChipModel {
        id: chip

        ctx: panel.ctx
    }

    // Saves the script first (the editor listens), so the device gets this text before it opens.
    function goLive() {
        if (!panel.ctx || panel.ctx.routeId === "" || chip.goLiveBlocked) {
            return
        }
        panel.ctx.sendWindowEvent("tellwave:save-now", {})
        if (!chip.goLive(panel.ctx.routeId)) {
            pairingWindow.open()
        }
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        context: Qt.WindowShortcut
        onActivated: panel.goLive()
    }

    TwButton {
        visible: !chip.exists
        objectName: "editorPairTablet"
        ctx: panel.ctx
        compact: true
        text: "Pair a tablet"
        onClicked: pairingWindow.open()
    }
    DeviceChip {
        visible: chip.exists
        width: Math.min(implicitWidth, 220)
        height: 28
        ctx: panel.ctx
        chip: chip
        onClicked: pairingWindow.open()
    }
    // A disabled button takes no hover of its own, so the tooltip is the holder's.
    Item {
        implicitWidth: goLiveButton.implicitWidth
        implicitHeight: goLiveButton.implicitHeight

        TwButton {
            id: goLiveButton

            objectName: "goLive"
            ctx: panel.ctx
            compact: true
            primary: true
            enabled: !chip.goLiveBlocked
            text: "Go live on tablet"
            onClicked: panel.goLive()
        }
        HoverHandler {
            id: hover
        }
        ToolTip.visible: hover.hovered
        ToolTip.text: chip.goLiveTitle
        ToolTip.delay: 400
    }

    PairingWindow {
        id: pairingWindow

        parent: Overlay.overlay
        ctx: panel.ctx
    }
    BackInSyncToast {
        parent: Overlay.overlay
        ctx: panel.ctx
        chip: chip
    }
}
