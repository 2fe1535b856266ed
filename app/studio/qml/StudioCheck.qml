import QtQuick
import Tellwave.Shell

// A check box with its label and, under it, an optional line saying what it does.
Item {
    id: check

    property WindowContext ctx
    property string text
    property string line: ""
    property bool checked: false

    signal toggled(bool on)

    implicitWidth: box.width + 10 + Math.max(label.implicitWidth, note.implicitWidth)
    implicitHeight: Math.max(box.height, label.implicitHeight + (note.visible ? note.implicitHeight + 2 : 0))
    activeFocusOnTab: true
    Keys.onSpacePressed: check.toggled(!check.checked)
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: checked

    Rectangle {
        id: box

        y: 1
        width: 18
        height: 18
        radius: 4
        color: check.checked && check.ctx ? check.ctx.theme.accent : "transparent"
        border.color: check.ctx ? (check.activeFocus ? check.ctx.theme.text : check.ctx.theme.border) : "grey"
        border.width: 1.5

        Text {
            anchors.centerIn: parent
            visible: check.checked
            text: "✓"
            font.pixelSize: 13
            font.weight: Font.Bold
            color: check.ctx ? check.ctx.theme.onAccent : "white"
        }
    }
    Text {
        id: label

        x: box.width + 10
        width: check.width - x
        wrapMode: Text.WordWrap
        text: check.text
        font.family: check.ctx ? check.ctx.theme.bodyFamily : ""
        font.pixelSize: 14
        color: check.ctx ? check.ctx.theme.text : "black"
    }
    Text {
        id: note

        x: label.x
        y: label.height + 2
        width: label.width
        visible: check.line !== ""
        wrapMode: Text.WordWrap
        text: check.line
        font.family: check.ctx ? check.ctx.theme.bodyFamily : ""
        font.pixelSize: 12
        color: check.ctx ? check.ctx.theme.muted : "grey"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: check.toggled(!check.checked)
    }
}
