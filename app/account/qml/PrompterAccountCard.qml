import QtQuick
import Tellwave.Shell
import Tellwave.Account

// The prompter settings' ACCOUNT card: who is signed in, or the way to sign in.
Column {
    id: card

    property WindowContext ctx
    readonly property SignInSheet sheet: signInSheet

    width: parent ? parent.width : 600
    spacing: 10

    AccountStatusModel {
        id: status

        ctx: card.ctx
    }

    Text {
        text: status.signedIn ? status.email : "Not signed in"
        color: "#f2f0ea"
        font.family: "Atkinson Hyperlegible"
        font.pixelSize: 16
    }

    Text {
        text: status.signedIn ? status.syncText : "Sign in to get your scripts from any device"
        color: "#8a8880"
        font.family: "Atkinson Hyperlegible"
        font.pixelSize: 13
    }

    TabletButton {
        text: status.signedIn ? "Sign out" : "Sign in"
        onClicked: status.signedIn ? status.signOut() : signInSheet.open()
    }

    SignInSheet {
        id: signInSheet

        ctx: card.ctx
    }
}
