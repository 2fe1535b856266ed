import QtQuick
import Tellwave.Shell

// In place of the takes when there are none: how a take is made.
Column {
    id: empty

    property WindowContext ctx

    spacing: 12
    topPadding: 28
    bottomPadding: 28

    Text {
        text: "No takes yet"
        font.family: empty.ctx ? empty.ctx.theme.displayFamily : ""
        font.pixelSize: 24
        font.weight: Font.Bold
        color: empty.ctx ? empty.ctx.theme.text : "black"
    }
    Text {
        width: Math.min(560, empty.width)
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        text: "Open a script on the prompter, tap <b>Record</b>, then <b>Start</b>. When you end the take it’s saved here, ready to clean up and edit."
        font.family: empty.ctx ? empty.ctx.theme.bodyFamily : ""
        font.pixelSize: 16
        lineHeight: 1.3
        color: empty.ctx ? empty.ctx.theme.muted : "grey"
    }
    StudioLink {
        theme: empty.ctx ? empty.ctx.theme : null
        strong: true
        text: "Open the prompter"
        onActivated: empty.ctx.navigate("/prompter")
    }
}
