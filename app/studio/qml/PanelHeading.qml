import QtQuick
import Tellwave.Shell

// The small capitals over a side panel of the editor.
Text {
    property WindowContext ctx

    font.family: ctx ? ctx.theme.monoFamily : ""
    font.pixelSize: 12
    font.weight: Font.Bold
    font.letterSpacing: 1.2
    color: ctx ? ctx.theme.muted : "grey"
}
