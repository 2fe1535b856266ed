import QtQuick
import Tellwave.Shell
import Tellwave.Account

// The prompter home's status line while signed in: the sync's dot and words, and the account.
Row {
    id: line

    property WindowContext ctx

    visible: status.signedIn
    spacing: 6

    AccountStatusModel {
        id: status

        ctx: line.ctx
    }

    AccountLook {
        id: look

        tablet: true
    }

    StatusDot {
        anchors.verticalCenter: parent.verticalCenter
        look: look
        state: status.prompterDot
        hollowOffline: false
    }

    Text {
        text: status.syncText + " · " + status.email
        color: "#a8a6a0"
        font.family: "JetBrains Mono"
        font.pixelSize: 13
    }
}
