import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Studio

// The Studio home's top: the way back, the heading, what the studio uses of the disk, and the
// ways to voices.
Item {
    id: header

    property WindowContext ctx
    property StudioHomeModel home

    implicitHeight: 112

    StudioLink {
        objectName: "studioBack"
        y: 4
        theme: header.ctx ? header.ctx.theme : null
        text: "‹ Back"
        onActivated: header.ctx.navigate(header.home.backAddress)
    }

    Row {
        y: 36
        spacing: 18

        Text {
            id: heading

            text: "Studio"
            font.family: header.ctx ? header.ctx.theme.displayFamily : ""
            font.pixelSize: 40
            font.weight: Font.Bold
            color: header.ctx ? header.ctx.theme.text : "black"
        }
        Text {
            anchors.baseline: heading.baseline
            visible: text !== ""
            text: header.home ? header.home.usage : ""
            font.family: header.ctx ? header.ctx.theme.monoFamily : ""
            font.pixelSize: 13
            color: header.ctx ? header.ctx.theme.muted : "grey"
        }
    }

    Row {
        anchors.right: parent.right
        y: 46
        spacing: 18

        StudioLink {
            anchors.verticalCenter: parent.verticalCenter
            theme: header.ctx ? header.ctx.theme : null
            text: "🎧 Narrate a script or make a podcast"
            tip: "Have a script read by AI voices: a narration, or a podcast with a voice for each speaker"
            onActivated: header.ctx.navigate("/machine/packs")
        }
        TwButton {
            id: myVoice

            anchors.verticalCenter: parent.verticalCenter
            ctx: header.ctx
            compact: true
            text: "🎙 Set up my voice"
            onClicked: voiceLater.open()

            ToolTip.visible: hover.hovered
            ToolTip.text: "A copy of your voice, for voice-overs"
            ToolTip.delay: 400

            HoverHandler {
                id: hover
            }
        }
    }

    Popup {
        id: voiceLater

        x: header.width - width
        y: 90
        width: 320
        padding: 16
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 10
            color: header.ctx ? header.ctx.theme.surface : "white"
            border.color: header.ctx ? header.ctx.theme.border : "grey"
        }
        contentItem: Text {
            wrapMode: Text.WordWrap
            text: "Your own voice for voice-overs comes in a later release."
            font.family: header.ctx ? header.ctx.theme.bodyFamily : ""
            font.pixelSize: 14
            color: header.ctx ? header.ctx.theme.text : "black"
        }
    }
}
