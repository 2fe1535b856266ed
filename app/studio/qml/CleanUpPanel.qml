import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// "CLEAN UP": the automatic cuts by kind, each counted, and what they trim in all.
Column {
    id: panel

    property WindowContext ctx
    property EditPageModel page

    spacing: 12

    PanelHeading {
        ctx: panel.ctx
        text: "CLEAN UP"
    }
    CleanUpSwitch {
        width: panel.width
        ctx: panel.ctx
        text: "Filler words"
        line: "um, uh, er"
        count: panel.page ? panel.page.fillerCount : 0
        checked: panel.page ? panel.page.fillers : false
        onToggled: on => panel.page.setCleanup("fillers", on)
    }
    CleanUpSwitch {
        width: panel.width
        ctx: panel.ctx
        text: "Long pauses"
        line: "shortened, not removed"
        count: panel.page ? panel.page.pauseCount : 0
        checked: panel.page ? panel.page.pauses : false
        onToggled: on => panel.page.setCleanup("pauses", on)
    }
    CleanUpSwitch {
        width: panel.width
        ctx: panel.ctx
        text: "Restarted lines"
        line: "keeps your last attempt"
        count: panel.page ? panel.page.retakeCount : 0
        checked: panel.page ? panel.page.retakes : false
        onToggled: on => panel.page.setCleanup("retakes", on)
    }
    Text {
        objectName: "trimmedLine"
        width: panel.width
        wrapMode: Text.WordWrap
        text: panel.page ? panel.page.trimmedLine : ""
        font.family: panel.ctx ? panel.ctx.theme.monoFamily : ""
        font.pixelSize: 13
        color: panel.ctx ? panel.ctx.theme.text : "black"
    }
}
