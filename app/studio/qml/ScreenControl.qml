import QtQuick
import Tellwave.Shell
import Tellwave.Prompter
import Tellwave.Studio

// "Screen" in the prompter's control bar: records a shared screen or window with the take.
RecorderTip {
    id: control

    property WindowContext ctx
    readonly property RecorderController recorder: view.recorder
    readonly property bool takeRuns: recorder !== null && (recorder.phase === "countdown" || recorder.phase === "live" || recorder.phase === "paused")

    visible: recorder !== null && recorder.screenAvailable
    text: recorder !== null && recorder.screen ? "Your screen is recorded on the next take" : "Record your screen while you read (for tutorials and demos)"

    RecorderView {
        id: view

        ctx: control.ctx
    }

    PrompterButton {
        objectName: "screenButton"
        text: "Screen"
        active: control.recorder !== null && control.recorder.screen
        enabled: control.recorder !== null && !control.takeRuns && !control.recorder.saving
        onClicked: control.recorder.screen ? control.recorder.toggleScreen() : control.recorder.openScreenSheet()
    }
}
