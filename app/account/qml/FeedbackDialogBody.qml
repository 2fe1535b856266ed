import QtQuick
import Tellwave.Shell
import Tellwave.Account

// What the feedback dialog holds: its title and "Close" over the form.
Column {
    id: body

    property WindowContext ctx
    readonly property FeedbackForm form: feedbackForm

    signal closed()

    spacing: 16

    AccountLook {
        id: look

        ctx: body.ctx
    }

    Item {
        width: parent.width
        height: Math.max(title.implicitHeight, close.implicitHeight)

        Text {
            id: title

            anchors.verticalCenter: parent.verticalCenter
            text: "Tell us how it went"
            font.family: look.displayFamily
            font.pixelSize: 24
            font.weight: Font.Bold
            color: look.text
        }

        // After sending, the form's own "Close" stands beside "Send another".
        FormButton {
            id: close

            visible: !feedbackForm.form.sent
            anchors.right: parent.right
            look: look
            text: "Close"
            onClicked: body.closed()
        }
    }

    FeedbackForm {
        id: feedbackForm

        width: parent.width
        ctx: body.ctx
        closable: true
        onClosed: body.closed()
    }
}
