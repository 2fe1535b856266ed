import QtQuick
import Tellwave.Shell

// One line of the live view's "your take is safe" card: a tick or a spinner, a text and a detail.
Row {
    id: line

    property WindowContext ctx
    property string mark
    property bool spinning: false
    property string text
    property string detail
    readonly property Theme theme: ctx ? ctx.theme : null

    spacing: 12

    Item {
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter

        Text {
            visible: !line.spinning
            anchors.centerIn: parent
            text: line.mark
            font.pixelSize: 15
            font.weight: Font.Bold
            color: "#2f9e62"
        }
        // A ring with a gap, turning: the link is still looking.
        Rectangle {
            id: ring

            visible: line.spinning
            anchors.fill: parent
            anchors.margins: 2
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: line.theme ? line.theme.border : "#ddd"

            Rectangle {
                x: parent.width / 2 - 3
                y: -2
                width: 6
                height: 6
                radius: 3
                color: line.theme ? line.theme.accent : "black"
            }
            RotationAnimator on rotation {
                running: line.spinning
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: line.text
        font.family: line.theme ? line.theme.bodyFamily : ""
        font.pixelSize: 15
        color: line.theme ? line.theme.text : "black"
    }
    Text {
        visible: line.detail !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: line.detail
        font.family: line.theme ? line.theme.monoFamily : ""
        font.pixelSize: 12
        color: line.theme ? line.theme.muted : "gray"
    }
}
