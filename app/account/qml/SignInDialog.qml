import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Account

// The desk's "Sign in" dialog: the form, closed when signed in or turned down.
Popup {
    id: dialog

    property WindowContext ctx
    readonly property SignInForm form: contentItem as SignInForm

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 460
    modal: true
    padding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: form.start()
    Overlay.modal: Rectangle {
        color: "#99000000"
    }
    background: Rectangle {
        radius: 14
        color: dialog.ctx ? dialog.ctx.theme.surface : "white"
        border.color: dialog.ctx ? dialog.ctx.theme.border : "grey"
    }

    contentItem: SignInForm {
        Accessible.role: Accessible.Dialog
        Accessible.name: "Sign in"
        ctx: dialog.ctx
        cancellable: true
        onDone: dialog.close()
        onCancelled: dialog.close()
    }
}
