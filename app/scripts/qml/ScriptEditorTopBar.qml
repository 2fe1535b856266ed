import QtQuick
import Tellwave.Shell
import Tellwave.Scripts

// The editor's top bar: the way back, the title, the save status and the device buttons.
Rectangle {
    id: topBar

    required property ScriptEditorModel editor
    property WindowContext ctx
    property Theme theme
    signal backRequested()
    signal promptRequested()

    height: 54
    color: theme.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: topBar.theme.border
    }

    Row {
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16

        TwButton {
            ctx: topBar.ctx
            compact: true
            text: "‹ Library"
            onClicked: topBar.backRequested()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, topBar.width - 640)
            elide: Text.ElideRight
            text: topBar.editor.displayTitle
            font.family: topBar.theme.bodyFamily
            font.pixelSize: 15
            font.weight: Font.Bold
            color: topBar.theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: topBar.editor.saveStatus
            font.family: topBar.theme.monoFamily
            font.pixelSize: 12
            color: topBar.theme.muted
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        TwButton {
            objectName: "promptHere"
            ctx: topBar.ctx
            compact: true
            text: "Prompt here"
            onClicked: topBar.promptRequested()
        }
        FeaturePanel {
            anchors.verticalCenter: parent.verticalCenter
            ctx: topBar.ctx
            place: WindowContext.EditorDevices
        }
    }
}
