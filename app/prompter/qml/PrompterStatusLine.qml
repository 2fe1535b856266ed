import QtQuick
import Tellwave.Shell

// Whether this device is signed in or paired, with the ways to do either.
Row {
    id: line

    property WindowContext ctx
    readonly property bool signedOut: !paired.shown && !signedIn.shown

    signal navigate(string address)

    spacing: 6
    // Paired, the desk's line; signed in, the account says how its sync goes; otherwise the ways
    // in follow.
    FeaturePanel { id: paired; ctx: line.ctx; place: WindowContext.PrompterPairedStatus }
    FeaturePanel { id: signedIn; visible: !paired.shown; ctx: line.ctx; place: WindowContext.PrompterAccountStatus }
    Rectangle { visible: line.signedOut; anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; radius: 4; color: "#6b6b70" }
    Text { visible: line.signedOut; text: "Not signed in ·"; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
    PrompterLink { visible: line.signedOut; text: "Sign in"; to: "/prompter/settings"; onNavigate: address => line.navigate(address) }
    Text { visible: line.signedOut; text: "or"; color: "#a8a6a0"; font.family: "JetBrains Mono"; font.pixelSize: 13 }
    PrompterLink { visible: line.signedOut; text: "pair with desktop"; to: "/prompter/pair"; onNavigate: address => line.navigate(address) }
}
