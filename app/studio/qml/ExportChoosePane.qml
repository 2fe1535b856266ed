import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// The export dialog's first state: video or sound, the quality, and what will be made.
Column {
    id: pane

    property WindowContext ctx
    property ExportDialogModel model

    spacing: 14

    Text {
        text: "What to export"
        font.family: pane.ctx ? pane.ctx.theme.bodyFamily : ""
        font.pixelSize: 13
        color: pane.ctx ? pane.ctx.theme.muted : "grey"
    }
    StudioChoice {
        objectName: "exportKind"
        ctx: pane.ctx
        compact: false
        options: [{ value: "video", label: "Video" }, { value: "sound", label: "Sound only", small: "podcast, narration" }]
        value: pane.model && pane.model.video ? "video" : "sound"
        onChosen: value => pane.model.video = value === "video"
    }
    Text {
        objectName: "exportCantMake"
        visible: text !== ""
        width: pane.width
        wrapMode: Text.WordWrap
        text: pane.model ? pane.model.cantMake : ""
        font.family: pane.ctx ? pane.ctx.theme.bodyFamily : ""
        font.pixelSize: 14
        color: pane.ctx ? pane.ctx.theme.amber : "orange"
    }
    Text {
        objectName: "exportLine"
        width: pane.width
        wrapMode: Text.WordWrap
        text: pane.model ? pane.model.line : ""
        font.family: pane.ctx ? pane.ctx.theme.bodyFamily : ""
        font.pixelSize: 14
        color: pane.ctx ? pane.ctx.theme.text : "black"
    }
    Column {
        visible: pane.model ? pane.model.video : false
        spacing: 8

        Text {
            text: "Quality"
            font.family: pane.ctx ? pane.ctx.theme.bodyFamily : ""
            font.pixelSize: 13
            color: pane.ctx ? pane.ctx.theme.muted : "grey"
        }
        StudioChoice {
            objectName: "exportQuality"
            ctx: pane.ctx
            compact: false
            options: pane.model ? pane.model.qualities : []
            value: pane.model ? String(pane.model.quality) : ""
            onChosen: value => pane.model.quality = Number(value)
        }
    }
    TwButton {
        objectName: "exportStart"
        ctx: pane.ctx
        primary: true
        enabled: pane.model ? pane.model.cantMake === "" : false
        text: pane.model && pane.model.video ? "Export video" : "Export sound"
        onClicked: pane.model.start()
    }
}
