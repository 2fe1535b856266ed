import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Devices

// The live view's controls: paragraph steps, play/pause, mode, pace and text size.
Column {
    id: controls

    property WindowContext ctx
    required property LiveViewModel live
    readonly property Theme theme: ctx ? ctx.theme : null

    spacing: 14

    Flow {
        width: parent.width
        spacing: 10

        TwButton {
            objectName: "previousParagraph"
            ctx: controls.ctx
            enabled: controls.live.previousEnabled
            text: controls.live.previousLabel
            onClicked: controls.live.previous()
        }
        TwButton {
            objectName: "playPause"
            ctx: controls.ctx
            primary: true
            text: controls.live.playLabel
            onClicked: controls.live.toggle()
        }
        TwButton {
            objectName: "nextParagraph"
            ctx: controls.ctx
            enabled: controls.live.nextEnabled
            text: controls.live.nextLabel
            onClicked: controls.live.next()
        }
        Item {
            width: 12
            height: 1
        }
        Row {
            TwButton {
                objectName: "voiceMode"
                ctx: controls.ctx
                primary: controls.live.mode === "voice"
                text: "Voice"
                onClicked: controls.live.setMode("voice")
            }
            TwButton {
                objectName: "autoMode"
                ctx: controls.ctx
                primary: controls.live.mode === "auto"
                text: "Auto"
                onClicked: controls.live.setMode("auto")
            }
        }
    }

    Flow {
        width: parent.width
        spacing: 12

        Column {
            spacing: 2

            Row {
                spacing: 10

                Text {
                    text: "AUTO SPEED"
                    font.family: controls.theme ? controls.theme.monoFamily : ""
                    font.pixelSize: 11
                    font.letterSpacing: 0.8
                    color: controls.theme ? controls.theme.muted : "gray"
                }
                Text {
                    objectName: "wpmText"
                    text: controls.live.wpm + " WPM"
                    font.family: controls.theme ? controls.theme.monoFamily : ""
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    color: controls.theme ? controls.theme.text : "black"
                }
            }
            Slider {
                objectName: "wpmSlider"
                width: 240
                from: 100
                to: 220
                stepSize: 5
                snapMode: Slider.SnapAlways
                value: controls.live.wpm
                onMoved: controls.live.setWpm(value)
            }
            Text {
                text: controls.live.wpmHint
                font.family: controls.theme ? controls.theme.bodyFamily : ""
                font.pixelSize: 12
                color: controls.theme ? controls.theme.muted : "gray"
            }
        }
        Item {
            width: 12
            height: 1
        }
        Row {
            spacing: 10

            TwButton {
                objectName: "smallerText"
                anchors.verticalCenter: parent.verticalCenter
                ctx: controls.ctx
                text: "A−"
                onClicked: controls.live.smaller()
                ToolTip.visible: hoverSmaller.hovered
                ToolTip.text: "Smaller text"
                ToolTip.delay: 400

                HoverHandler {
                    id: hoverSmaller
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: controls.live.fontSize + " px"
                font.family: controls.theme ? controls.theme.monoFamily : ""
                font.pixelSize: 13
                color: controls.theme ? controls.theme.text : "black"
            }
            TwButton {
                objectName: "largerText"
                anchors.verticalCenter: parent.verticalCenter
                ctx: controls.ctx
                text: "A+"
                onClicked: controls.live.larger()
                ToolTip.visible: hoverLarger.hovered
                ToolTip.text: "Larger text"
                ToolTip.delay: 400

                HoverHandler {
                    id: hoverLarger
                }
            }
        }
    }
}
