import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// The import button's menu: a file, or a paste kept as markup or as plain text.
Popup {
    id: importMenu

    property Theme theme
    signal fileRequested()
    signal pasteRequested(string kind)

    width: 320
    padding: 6
    // With the keyboard, so that Escape closes the menu rather than leaving the screen.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    background: Rectangle {
        radius: 10
        color: importMenu.theme.surface
        border.color: importMenu.theme.border
    }

    contentItem: Column {
        spacing: 2

        ImportMenuEntry {
            theme: importMenu.theme
            title: "Upload a file"
            note: ".txt or .docx · or drop it anywhere"
            onActivated: {
                importMenu.close()
                importMenu.fileRequested()
            }
        }
        ImportMenuEntry {
            theme: importMenu.theme
            title: "Paste from Google Docs"
            note: "Paragraphs and [directions] are kept"
            onActivated: {
                importMenu.close()
                importMenu.pasteRequested("markup")
            }
        }
        ImportMenuEntry {
            theme: importMenu.theme
            title: "Paste plain text"
            note: "Blank lines become paragraph markers"
            onActivated: {
                importMenu.close()
                importMenu.pasteRequested("plain")
            }
        }
    }
}
