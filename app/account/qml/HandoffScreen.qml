import QtQuick
import Tellwave.Shell
import Tellwave.Account

// `/handoff`: signing in with the website's code, or the way back when the code did not work.
Item {
    id: screen

    property WindowContext ctx

    HandoffModel {
        id: handoff

        ctx: screen.ctx
    }

    AccountLook {
        id: look

        ctx: screen.ctx
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: handoff.failed
              ? "That link has run out. <a href=\"/\">Open Tellwave</a> and sign in."
              : "Signing you in…"
        linkColor: look.text
        font.family: look.bodyFamily
        font.pixelSize: 18
        color: handoff.failed ? look.text : look.muted
        onLinkActivated: handoff.openStart()

        HoverHandler {
            cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
}
