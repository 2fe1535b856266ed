import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Devices

// The current device: its glyph, name (with the last-seen time when offline) and status dot.
Rectangle {
    id: chipBox

    property WindowContext ctx
    property DeviceChipModel chip
    readonly property Theme theme: ctx ? ctx.theme : null

    signal clicked()

    implicitWidth: label.implicitWidth + 44
    width: Math.min(parent ? parent.width : 220, implicitWidth)
    height: 32
    radius: 16
    color: theme ? theme.raised : "#f3f1ec"
    border.color: theme ? theme.border : "#ddd"
    ToolTip.visible: mouse.containsMouse
    ToolTip.text: chip ? chip.tooltip : ""

    Rectangle {
        id: dot

        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: !chipBox.chip ? "#9a9892" : chipBox.chip.state === "connected" ? "#2f9e62"
             : chipBox.chip.state === "reconnecting" ? "#e0a030" : "#9a9892"
    }
    Text {
        id: label

        anchors.left: dot.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: chipBox.chip ? (chipBox.chip.kind === "phone" ? "▯ " : "▭ ") + chipBox.chip.label : ""
        font.family: chipBox.theme ? chipBox.theme.bodyFamily : ""
        font.pixelSize: 14
        color: chipBox.theme ? chipBox.theme.text : "black"
    }
    MouseArea {
        id: mouse

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chipBox.clicked()
    }
}
