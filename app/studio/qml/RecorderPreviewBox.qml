import QtQuick
import Tellwave.Studio

// One of the recorder's previews with its badge: the camera (muted) or the shared screen.
Rectangle {
    id: box

    property RecorderController recorder
    property bool screen: false
    property string badge

    width: 208
    height: 117
    radius: 10
    color: "#0b0b0c"
    border.color: "#333336"
    clip: true

    RecorderPreview {
        anchors.fill: parent
        anchors.margins: 1
        recorder: box.recorder
        screen: box.screen
    }

    Rectangle {
        anchors.left: parent.left; anchors.top: parent.top; anchors.margins: 8
        width: badgeText.implicitWidth + 14
        height: badgeText.implicitHeight + 6
        radius: 4
        color: box.badge.startsWith("REC") ? "#d9342b" : "#cc1c1c1e"

        Text {
            id: badgeText

            objectName: box.screen ? "screenBadge" : "cameraBadge"
            anchors.centerIn: parent
            text: box.badge
            color: "#f2f0ea"
            font.family: "JetBrains Mono"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
