import QtQuick
import Tellwave.Shell
import Tellwave.Account

// The desk's "Early access" box: the way to tell us how it went.
Rectangle {
    id: box

    property WindowContext ctx
    readonly property FeedbackDialog dialog: feedbackDialog

    AccountLook {
        id: look

        ctx: box.ctx
    }

    width: parent ? parent.width : 220
    height: content.implicitHeight + 24
    radius: 10
    color: "transparent"
    border.color: look.border

    Column {
        id: content

        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4

        Row {
            spacing: 8

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: look.amber
            }

            Text {
                text: "Early access"
                font.family: look.bodyFamily
                font.pixelSize: 14
                font.weight: Font.Bold
                color: look.text
            }
        }

        Text {
            width: parent.width
            text: "Tell us what works and what doesn’t."
            wrapMode: Text.WordWrap
            font.family: look.bodyFamily
            font.pixelSize: 13
            color: look.muted
        }

        FormLink {
            look: look
            text: "Send feedback"
            font.pixelSize: 13
            onClicked: feedbackDialog.open()
        }
    }

    FeedbackDialog {
        id: feedbackDialog

        ctx: box.ctx
    }
}
