import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// Asks before a take or an edit is deleted; Escape or Cancel keeps it, Enter deletes.
Dialog {
    id: confirm

    property WindowContext ctx
    property string question: ""

    function ask(text, onYes) {
        question = text
        confirm.yes = onYes
        open()
    }

    property var yes: null

    anchors.centerIn: parent
    modal: true
    width: 460
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    focus: true
    background: Rectangle {
        radius: 12
        color: confirm.ctx ? confirm.ctx.theme.surface : "white"
        border.color: confirm.ctx ? confirm.ctx.theme.border : "grey"
    }

    contentItem: Column {
        spacing: 18

        Text {
            objectName: "confirmQuestion"
            width: 416
            wrapMode: Text.WordWrap
            text: confirm.question
            font.family: confirm.ctx ? confirm.ctx.theme.bodyFamily : ""
            font.pixelSize: 16
            color: confirm.ctx ? confirm.ctx.theme.text : "black"
        }
        Row {
            anchors.right: parent.right
            spacing: 10

            TwButton {
                ctx: confirm.ctx
                text: "Cancel"
                onClicked: confirm.close()
            }
            TwButton {
                objectName: "confirmDelete"
                ctx: confirm.ctx
                primary: true
                text: "Delete"
                focus: true
                border.color: activeFocus && confirm.ctx ? confirm.ctx.theme.text : "transparent"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    const yes = confirm.yes
                    confirm.close()
                    if (yes)
                        yes()
                }
            }
        }
    }
}
