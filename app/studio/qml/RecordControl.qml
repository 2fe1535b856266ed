import QtQuick
import Tellwave.Shell
import Tellwave.Prompter
import Tellwave.Studio

// "Record" in the prompter's control bar: films the next take.
RecorderTip {
    id: control

    property WindowContext ctx
    readonly property RecorderController recorder: view.recorder
    readonly property bool takeRuns: recorder !== null && (recorder.phase === "countdown" || recorder.phase === "live" || recorder.phase === "paused")

    visible: recorder !== null && recorder.available
    text: recorder !== null && recorder.on ? "Recording is on for the next take" : "Record the camera while you read"

    RecorderView {
        id: view

        ctx: control.ctx
    }

    PrompterButton {
        objectName: "recordButton"
        text: control.recorder !== null && control.recorder.saving ? "Saving…" : "Record"
        active: control.recorder !== null && control.recorder.on
        enabled: control.recorder !== null && !(control.recorder.on && control.takeRuns) && !control.recorder.saving
        onClicked: control.recorder.toggle()
    }
}
