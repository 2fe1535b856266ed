import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// "VOICE": how the take's voice is cleaned up, in the preview and the export alike.
Column {
    id: panel

    property WindowContext ctx
    property EditPageModel page

    spacing: 12

    PanelHeading {
        ctx: panel.ctx
        text: "VOICE"
    }
    StudioChoice {
        ctx: panel.ctx
        options: panel.page ? panel.page.presets : []
        value: panel.page ? panel.page.preset : ""
        onChosen: value => panel.page.setPreset(value)
    }
    Text {
        width: panel.width
        wrapMode: Text.WordWrap
        text: panel.page ? panel.page.presetHint : ""
        font.family: panel.ctx ? panel.ctx.theme.bodyFamily : ""
        font.pixelSize: 12
        color: panel.ctx ? panel.ctx.theme.muted : "grey"
    }
    StudioCheck {
        width: panel.width
        ctx: panel.ctx
        text: "Reduce background noise"
        line: "turns hum and room noise down between words"
        checked: panel.page ? panel.page.denoise : false
        onToggled: on => panel.page.setDenoise(on)
    }
    StudioCheck {
        width: panel.width
        ctx: panel.ctx
        text: "Even out loudness"
        line: "a steady level, like YouTube and podcasts (on export)"
        checked: panel.page ? panel.page.normalize : false
        onToggled: on => panel.page.setNormalize(on)
    }
}
