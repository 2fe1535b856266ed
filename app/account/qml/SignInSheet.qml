import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Account

// The prompter's sign-in sheet: the form in the tablet's look.
Popup {
    id: sheet

    property WindowContext ctx
    readonly property SignInForm form: contentItem as SignInForm

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 32 : 480)
    modal: true
    padding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: form.start()
    Overlay.modal: Rectangle {
        color: "#cc000000"
    }
    background: Rectangle {
        radius: 16
        color: "#141416"
        border.color: "#333336"
    }

    contentItem: SignInForm {
        Accessible.role: Accessible.Dialog
        Accessible.name: "Sign in"
        ctx: sheet.ctx
        tablet: true
        cancellable: true
        onDone: sheet.close()
        onCancelled: sheet.close()
    }
}
