import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Devices

// "Pair a tablet or phone": the code and its QR code, or signing in first, and the devices
// already paired. PairingWindowModel holds every rule.
Dialog {
    id: pairing

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null
    readonly property PairingWindowModel model: windowModel

    anchors.centerIn: parent
    modal: true
    width: Math.min(620, parent ? parent.width - 40 : 620)
    padding: 26
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: windowModel.active = true
    onClosed: windowModel.active = false

    PairingWindowModel {
        id: windowModel

        ctx: pairing.ctx
    }

    background: Rectangle {
        radius: 14
        color: pairing.theme ? pairing.theme.surface : "white"
        border.color: pairing.theme ? pairing.theme.border : "#ddd"
    }

    contentItem: PairingWindowBody {
        ctx: pairing.ctx
        model: windowModel
        onCloseRequested: pairing.close()
    }
}
