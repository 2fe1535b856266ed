import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// The paste dialog's title, text and buttons; the clipboard is read through the library.
Item {
    id: form

    required property DeskLibraryModel library
    property WindowContext ctx
    property Theme theme
    property string kind: ""
    signal done()

    function start() {
        pasteTitle.text = ""
        pasteArea.text = ""
        pasteArea.forceActiveFocus()
    }

    Text {
        text: form.kind === "markup" ? "Paste from Google Docs" : "Paste plain text"
        font.family: form.theme.displayFamily
        font.pixelSize: 22
        font.weight: Font.Bold
        color: form.theme.text
    }
    TwButton {
        anchors.right: parent.right
        ctx: form.ctx
        compact: true
        text: "Close"
        onClicked: form.done()
    }
    DeskField {
        id: pasteTitle

        y: 48
        width: parent.width
        theme: form.theme
        placeholderText: "Title (optional)"
    }
    ScrollView {
        y: 100
        width: parent.width
        height: parent.height - 100 - 56

        TextArea {
            id: pasteArea

            placeholderText: "Paste here"
            wrapMode: TextEdit.Wrap
            color: form.theme.text
            placeholderTextColor: form.theme.muted
            font.family: form.theme.bodyFamily
            font.pixelSize: 15
            selectByMouse: true
            background: Rectangle {
                radius: 8
                color: form.theme.background
                border.color: form.theme.border
            }
            Keys.onPressed: event => {
                if (!event.matches(StandardKey.Paste)) {
                    return
                }
                const paste = form.library.clipboardPaste(form.kind === "markup")
                if (paste.markup) {
                    text = paste.text
                    cursorPosition = length
                } else {
                    remove(selectionStart, selectionEnd)
                    insert(cursorPosition, paste.text)
                }
                event.accepted = true
            }
        }
    }
    Row {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 10

        TwButton {
            ctx: form.ctx
            text: "Cancel"
            onClicked: form.done()
        }
        TwButton {
            ctx: form.ctx
            primary: true
            text: "Import script"
            enabled: pasteArea.text.trim() !== ""
            onClicked: if (form.library.importPaste(pasteTitle.text, pasteArea.text)) form.done()
        }
    }
}
