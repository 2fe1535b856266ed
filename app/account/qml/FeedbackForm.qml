import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Account

// The feedback form in the desk's look or the tablet's; FeedbackFormModel holds the rules.
Column {
    id: feedback

    property WindowContext ctx
    property bool tablet: false
    // A "Close" button after sending, where the form sits in a dialog.
    property bool closable: false
    readonly property FeedbackFormModel form: formModel

    signal closed()

    spacing: 12

    FeedbackFormModel {
        id: formModel

        ctx: feedback.ctx
        windowWidth: feedback.Window.width
        windowHeight: feedback.Window.height
    }

    AccountLook {
        id: look

        ctx: feedback.ctx
        tablet: feedback.tablet
    }

    Text {
        visible: !formModel.sent
        text: "Your feedback"
        font.family: look.bodyFamily
        font.pixelSize: 14
        font.weight: Font.Bold
        color: look.text
    }

    TextArea {
        id: message

        visible: !formModel.sent
        width: parent.width
        // At least 110 pixels, taller as it fills, and as tall as its corner is dragged.
        property real dragged: 0
        height: Math.max(110, implicitHeight, dragged)
        placeholderText: "What worked, what didn’t, what you expected to happen…"
        placeholderTextColor: look.muted
        Accessible.name: "Your feedback"
        wrapMode: TextEdit.Wrap
        color: look.text
        font.family: look.bodyFamily
        font.pixelSize: 15
        selectByMouse: true
        padding: 12
        Component.onCompleted: text = formModel.message
        onTextChanged: if (text !== formModel.message) formModel.message = text
        // What the model keeps (5000 characters at most, nothing after "Send another") shows.
        Connections {
            target: formModel
            function onChanged() {
                if (message.text !== formModel.message)
                    message.text = formModel.message
            }
        }
        background: Rectangle {
            radius: 8
            color: look.field
            border.color: message.activeFocus ? look.accent : look.border
        }

        Text {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            text: "◢"
            font.pixelSize: 10
            color: look.muted

            DragHandler {
                id: resize

                property real startHeight: 0

                target: null
                xAxis.enabled: false
                cursorShape: Qt.SizeVerCursor
                onActiveChanged: if (active) startHeight = message.height
                onTranslationChanged: message.dragged = Math.max(110, startHeight + translation.y)
            }
        }
    }

    FormField {
        visible: !formModel.sent && formModel.emailField
        look: look
        placeholderText: "Email for a reply (optional)"
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        value: formModel.email
        onEdited: typed => formModel.email = typed
    }

    Text {
        visible: !formModel.sent && formModel.error !== ""
        width: parent.width
        text: formModel.error
        wrapMode: Text.WordWrap
        font.family: look.bodyFamily
        font.pixelSize: 14
        color: look.amber
    }

    FormButton {
        visible: !formModel.sent
        look: look
        main: true
        text: formModel.sendButton
        enabled: formModel.canSend
        onClicked: formModel.send()
    }

    Text {
        visible: !formModel.sent
        width: parent.width
        text: "We see which screen you were on, never your scripts."
        wrapMode: Text.WordWrap
        font.family: look.bodyFamily
        font.pixelSize: 13
        color: look.muted
    }

    Text {
        visible: formModel.sent
        width: parent.width
        text: "Thank you. That’s with us now, and it really helps."
        wrapMode: Text.WordWrap
        font.family: look.bodyFamily
        font.pixelSize: 16
        color: look.text
    }

    Row {
        visible: formModel.sent
        spacing: 10

        FormButton {
            look: look
            text: "Send another"
            onClicked: formModel.sendAnother()
        }

        FormButton {
            visible: feedback.closable
            look: look
            text: "Close"
            onClicked: feedback.closed()
        }
    }
}
