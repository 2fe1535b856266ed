import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// A pasted script, kept as markup or as plain text.
Popup {
    id: pasteDialog

    required property DeskLibraryModel library
    property WindowContext ctx
    property Theme theme
    property string kind: ""   // "", "markup" or "plain"

    function ask(pasteKind) {
        kind = pasteKind
        open()
    }

    anchors.centerIn: parent
    width: Math.min(parent.width - 80, 720)
    height: Math.min(parent.height - 80, 560)
    modal: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The form is a file of its own: ids inside a deferred contentItem would defeat the deferral.
    onOpened: (contentItem as PasteForm).start()
    Overlay.modal: Rectangle {
        color: "#99000000"
    }
    background: Rectangle {
        radius: 12
        color: pasteDialog.theme.surface
        border.color: pasteDialog.theme.border
    }

    contentItem: PasteForm {
        library: pasteDialog.library
        ctx: pasteDialog.ctx
        theme: pasteDialog.theme
        kind: pasteDialog.kind
        onDone: pasteDialog.close()
    }
}
