import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// Asks before a script is deleted, in the library's words.
Dialog {
    id: deleteDialog

    required property DeskLibraryModel library
    property WindowContext ctx
    property Theme theme
    property string scriptId: ""

    function ask(id) {
        scriptId = id
        open()
    }

    anchors.centerIn: parent
    modal: true
    width: 440
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 12
        color: deleteDialog.theme.surface
        border.color: deleteDialog.theme.border
    }

    contentItem: Column {
        spacing: 18

        Text {
            width: 396
            wrapMode: Text.WordWrap
            text: deleteDialog.visible ? deleteDialog.library.deleteQuestion(deleteDialog.scriptId) : ""
            font.family: deleteDialog.theme.bodyFamily
            font.pixelSize: 16
            color: deleteDialog.theme.text
        }
        Row {
            anchors.right: parent.right
            spacing: 10

            TwButton {
                ctx: deleteDialog.ctx
                text: "Cancel"
                onClicked: deleteDialog.close()
            }
            TwButton {
                ctx: deleteDialog.ctx
                primary: true
                text: "Delete"
                onClicked: {
                    deleteDialog.library.deleteScript(deleteDialog.scriptId)
                    deleteDialog.close()
                }
            }
        }
    }
}
