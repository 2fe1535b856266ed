import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// One line of the side bar or of a menu: a label, an optional count, a hover tip.
Rectangle {
    id: entry

    property Theme theme
    property string label
    property string count: ""
    property bool selected: false
    property string tip: ""
    property bool dot: false
    signal activated()

    width: parent ? parent.width : 0
    height: 34
    radius: 7
    color: selected ? theme.raised : (entryArea.containsMouse ? theme.surface : "transparent")

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: entry.label + (entry.dot ? "  <font color=\"#E5484D\">●</font>" : "")
        textFormat: Text.StyledText
        font.family: entry.theme.bodyFamily
        font.pixelSize: 14
        font.weight: entry.selected ? Font.Bold : Font.Normal
        color: entry.theme.text
    }

    Text {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: entry.count
        font.family: entry.theme.monoFamily
        font.pixelSize: 12
        color: entry.theme.muted
    }

    MouseArea {
        id: entryArea

        anchors.fill: parent
        hoverEnabled: true
        onClicked: entry.activated()
        ToolTip.visible: entry.tip !== "" && containsMouse
        ToolTip.text: entry.tip
        ToolTip.delay: 500
    }
}
