import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Account

// The desk's ACCOUNT box: who is signed in and how the sync goes, or the way to sign in.
Column {
    id: box

    property WindowContext ctx
    readonly property SignInDialog dialog: signInDialog

    spacing: 8
    width: parent ? parent.width : 220

    AccountStatusModel {
        id: status

        ctx: box.ctx
    }

    AccountLook {
        id: look

        ctx: box.ctx
    }

    Text {
        leftPadding: 12
        text: "ACCOUNT"
        font.family: look.monoFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
        color: look.muted
    }

    Column {
        visible: status.signedIn
        width: parent.width
        leftPadding: 12
        spacing: 4

        Text {
            width: parent.width - 12
            text: status.email
            elide: Text.ElideRight
            font.family: look.bodyFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            color: look.text

            MouseArea {
                id: emailArea

                anchors.fill: parent
                hoverEnabled: true
                ToolTip.visible: containsMouse
                ToolTip.text: status.email
                ToolTip.delay: 500
            }
        }

        Row {
            spacing: 6

            StatusDot {
                anchors.verticalCenter: parent.verticalCenter
                look: look
                state: status.deskDot
            }

            Text {
                text: status.syncText
                font.family: look.monoFamily
                font.pixelSize: 12
                color: look.muted
            }
        }

        FormLink {
            look: look
            text: "Sign out"
            font.pixelSize: 13
            onClicked: status.signOut()
        }
    }

    TwButton {
        visible: !status.signedIn
        ctx: box.ctx
        compact: true
        text: "Sign in to sync"
        onClicked: signInDialog.open()
    }

    SignInDialog {
        id: signInDialog

        ctx: box.ctx
    }
}
