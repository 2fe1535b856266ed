import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Account

// The desk's "Send feedback" dialog.
Popup {
    id: dialog

    property WindowContext ctx
    readonly property FeedbackForm form: (contentItem as FeedbackDialogBody).form

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    modal: true
    padding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle {
        color: "#99000000"
    }
    background: Rectangle {
        radius: 14
        color: dialog.ctx ? dialog.ctx.theme.surface : "white"
        border.color: dialog.ctx ? dialog.ctx.theme.border : "grey"
    }

    contentItem: FeedbackDialogBody {
        Accessible.role: Accessible.Dialog
        Accessible.name: "Send feedback"
        ctx: dialog.ctx
        onClosed: dialog.close()
    }
}
