import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// The finished export: played here, downloaded into the Downloads folder, with its size.
Column {
    id: pane

    property WindowContext ctx
    property ExportDialogModel model

    spacing: 14

    ResultPlayer {
        id: player

        objectName: "exportPlayer"
        width: pane.width
        height: pane.model && pane.model.resultIsVideo ? Math.round(width * 9 / 16) : 56
        source: pane.model ? pane.model.resultUrl : ""

        TwButton {
            anchors.centerIn: parent
            ctx: pane.ctx
            compact: true
            text: player.playing ? "❚❚" : "▶"
            Accessible.name: player.playing ? "Pause" : "Play"
            onClicked: player.toggle()
        }
    }
    Row {
        spacing: 14

        TwButton {
            objectName: "exportDownload"
            anchors.verticalCenter: parent.verticalCenter
            ctx: pane.ctx
            primary: true
            text: pane.model ? pane.model.downloadLabel : ""
            onClicked: pane.model.download()
        }
        Text {
            objectName: "exportSize"
            anchors.verticalCenter: parent.verticalCenter
            text: pane.model ? pane.model.sizeText : ""
            font.family: pane.ctx ? pane.ctx.theme.monoFamily : ""
            font.pixelSize: 13
            color: pane.ctx ? pane.ctx.theme.muted : "grey"
        }
    }
}
