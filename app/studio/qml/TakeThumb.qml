import QtQuick
import Tellwave.Shell

// A take's still picture, or an empty frame when it has none.
Rectangle {
    id: thumb

    property Theme theme
    property string source: ""

    radius: 6
    clip: true
    color: theme ? theme.raised : "transparent"
    border.color: theme ? theme.border : "transparent"

    Image {
        anchors.fill: parent
        anchors.margins: 1
        source: thumb.source
        visible: thumb.source !== "" && status === Image.Ready
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 320
    }
}
