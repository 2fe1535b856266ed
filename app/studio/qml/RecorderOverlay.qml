import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// Over the prompter while a take can be filmed: the previews with their badges, the warning
// about sharing the whole screen, the saved take's toast, the recorder's errors and the
// screen's dialogs.
Item {
    id: overlay

    property WindowContext ctx
    readonly property RecorderController recorder: view.recorder
    readonly property bool counting: recorder !== null && recorder.phase === "countdown"
    readonly property bool takeRuns: recorder !== null && (counting || recorder.phase === "live" || recorder.phase === "paused")

    RecorderView {
        id: view

        ctx: overlay.ctx
    }

    // Low on the right, clear of the reading line and the top bar.
    Column {
        anchors.right: parent.right; anchors.rightMargin: 20
        anchors.bottom: parent.bottom; anchors.bottomMargin: 76
        spacing: 10
        visible: overlay.recorder !== null && !overlay.counting

        RecorderPreviewBox {
            visible: overlay.recorder !== null && overlay.recorder.on
            recorder: overlay.recorder
            badge: overlay.recorder !== null && overlay.recorder.recording ? overlay.recorder.recordingBadge : "CAMERA"
        }
        RecorderPreviewBox {
            visible: overlay.recorder !== null && overlay.recorder.screen
            recorder: overlay.recorder
            screen: true
            badge: overlay.recorder === null ? "" : (overlay.recorder.recording && !overlay.recorder.on ? overlay.recorder.recordingBadge : overlay.recorder.surfaceLabel)
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom; anchors.bottomMargin: 140
        spacing: 10

        Rectangle {
            visible: overlay.recorder !== null && overlay.recorder.showWholeScreenWarning
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(overlay.width - 520, 560)
            height: warning.implicitHeight + 24
            radius: 10
            color: "#2b2210"
            border.color: "#f5b544"

            Text {
                id: warning

                objectName: "wholeScreenWarning"
                anchors.fill: parent; anchors.margins: 12
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: "<b>You’re sharing your whole screen.</b> If this window is on that screen, your script will be in the video. Read from your tablet, move Tellwave to another screen, or turn Screen off and share one window instead."
                color: "#f2f0ea"
                font.family: "Atkinson Hyperlegible"
                font.pixelSize: 15
            }
        }
        RecorderToast {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: overlay.recorder !== null && overlay.recorder.showSaved
            name: "savedToast"
            maxTextWidth: overlay.width - 240
            bold: overlay.recorder !== null ? overlay.recorder.savedBold : ""
            rest: overlay.recorder !== null ? " · " + overlay.recorder.savedDuration : ""
            link: "Edit in Studio"
            onLinkActivated: overlay.ctx.navigate(overlay.recorder.savedAddress)
            onDismissed: overlay.recorder.dismissSaved()
        }
        RecorderToast {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: overlay.recorder !== null && overlay.recorder.error !== ""
            name: "recorderError"
            maxTextWidth: overlay.width - 160
            rest: overlay.recorder !== null ? overlay.recorder.error : ""
            onDismissed: overlay.recorder.clearError()
        }
    }

    ScreenSheet {
        anchors.fill: parent
        visible: overlay.recorder !== null && overlay.recorder.screenDialog === "sheet"
        recorder: overlay.recorder
    }
    ScreenChooser {
        anchors.fill: parent
        visible: overlay.recorder !== null && overlay.recorder.screenDialog === "chooser"
        recorder: overlay.recorder
    }
}
