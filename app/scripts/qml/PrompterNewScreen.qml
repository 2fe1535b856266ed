import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Scripts

// A script typed on the prompter device: title, body, its length, and two ways to save it.
Item {
    id: screen

    property WindowContext ctx
    readonly property Theme theme: ctx ? ctx.theme : null

    PrompterNewModel {
        id: draft

        ctx: screen.ctx
    }

    function save(prompt) {
        const address = draft.save(prompt)
        if (address !== "") {
            screen.ctx.replace(address)
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        width: Math.min(parent.width - 48, 760)
        spacing: 16

        TwButton {
            ctx: screen.ctx
            compact: true
            text: "‹ Scripts"
            onClicked: screen.ctx.navigate("/prompter")
        }
        Text {
            text: "New script"
            font.family: screen.theme.displayFamily
            font.pixelSize: 34
            font.weight: Font.Bold
            color: screen.theme.text
        }
        TextField {
            width: parent.width
            placeholderText: "Title"
            maximumLength: 200
            leftPadding: 12
            color: screen.theme.text
            placeholderTextColor: screen.theme.muted
            font.family: screen.theme.bodyFamily
            font.pixelSize: 18
            selectByMouse: true
            onTextEdited: draft.title = text
            background: Rectangle {
                radius: 8
                color: screen.theme.surface
                border.color: parent.activeFocus ? screen.theme.accent : screen.theme.border
            }
        }
        ScrollView {
            width: parent.width
            height: Math.max(220, screen.height - 360)

            TextArea {
                id: bodyField

                focus: true
                wrapMode: TextEdit.Wrap
                color: screen.theme.text
                font.family: screen.theme.bodyFamily
                font.pixelSize: 18
                selectByMouse: true
                onTextChanged: draft.body = text
                Component.onCompleted: forceActiveFocus()

                // The field's own placeholder does not wrap.
                Text {
                    x: bodyField.leftPadding
                    y: bodyField.topPadding
                    width: bodyField.width - bodyField.leftPadding - bodyField.rightPadding
                    visible: bodyField.length === 0 && bodyField.preeditText === ""
                    wrapMode: Text.WordWrap
                    text: "Paste or type your script.\n\nLeave a blank line between paragraphs. Put directions in [square brackets]: they show in amber and voice tracking skips them."
                    font: bodyField.font
                    color: screen.theme.muted
                }
                background: Rectangle {
                    radius: 8
                    color: screen.theme.surface
                    border.color: bodyField.activeFocus ? screen.theme.accent : screen.theme.border
                }
            }
        }
        Text {
            text: draft.countText
            font.family: screen.theme.monoFamily
            font.pixelSize: 13
            color: screen.theme.muted
        }
        Row {
            spacing: 10

            TwButton {
                ctx: screen.ctx
                primary: true
                enabled: draft.canSave
                text: "Save and prompt"
                onClicked: screen.save(true)
            }
            TwButton {
                ctx: screen.ctx
                enabled: draft.canSave
                text: "Save"
                onClicked: screen.save(false)
            }
        }
    }
}
