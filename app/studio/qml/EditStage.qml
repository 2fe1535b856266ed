import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// The preview and its controls. Playing comes with the timeline; until then "▶" is shown
// disabled and the stage holds the edit's first frame.
Item {
    id: stage

    property WindowContext ctx
    property EditPageModel page

    readonly property real frameRatio: page && page.stageHeight > 0 ? page.stageWidth / page.stageHeight : 16 / 9
    readonly property real roomHeight: Math.max(60, height - controls.height - 12)

    StageView {
        id: view

        objectName: "stageView"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(stage.width, stage.roomHeight * stage.frameRatio)
        height: width / stage.frameRatio
        page: stage.page
    }

    Row {
        id: controls

        anchors.horizontalCenter: parent.horizontalCenter
        y: view.height + 12
        spacing: 16

        TwButton {
            anchors.verticalCenter: parent.verticalCenter
            ctx: stage.ctx
            compact: true
            enabled: false
            text: "▶"
            Accessible.name: "Play"
        }
        Text {
            objectName: "stageTime"
            anchors.verticalCenter: parent.verticalCenter
            text: stage.page ? stage.page.timeText : ""
            font.family: stage.ctx ? stage.ctx.theme.monoFamily : ""
            font.pixelSize: 13
            color: stage.ctx ? stage.ctx.theme.text : "black"
        }
        StudioCheck {
            anchors.verticalCenter: parent.verticalCenter
            ctx: stage.ctx
            text: "Captions"
            checked: stage.page ? stage.page.captionsOn : false
            onToggled: on => stage.page.setCaptionsOn(on)
        }
        StudioChoice {
            anchors.verticalCenter: parent.verticalCenter
            visible: stage.page ? stage.page.captionsOn : false
            ctx: stage.ctx
            options: [{ value: "bar", label: "Subtitle" }, { value: "bold", label: "Bold" }]
            value: stage.page ? stage.page.captionStyle : ""
            onChosen: value => stage.page.setCaptionStyle(value)
        }
    }
}
