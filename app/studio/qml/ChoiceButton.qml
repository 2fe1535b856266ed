import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// One button of a StudioChoice: {value, label, tip, small}.
Rectangle {
    id: option

    required property var modelData
    property WindowContext ctx
    property bool compact: true
    property string current: ""
    readonly property bool picked: modelData.value === current

    signal chosen(string value)

    objectName: "choice:" + modelData.value
    implicitWidth: texts.implicitWidth + (compact ? 20 : 28)
    implicitHeight: compact ? 28 : 34
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: !ctx ? "transparent" : picked ? ctx.theme.accent : (area.containsMouse ? ctx.theme.raised : ctx.theme.surface)
    border.color: ctx ? (picked ? ctx.theme.accent : ctx.theme.border) : "grey"
    activeFocusOnTab: true
    Keys.onSpacePressed: option.chosen(option.modelData.value)
    Keys.onReturnPressed: option.chosen(option.modelData.value)
    Accessible.role: Accessible.RadioButton
    Accessible.name: modelData.label
    Accessible.checked: picked

    Row {
        id: texts

        anchors.centerIn: parent
        spacing: 6

        Text {
            text: option.modelData.label
            font.family: option.ctx ? option.ctx.theme.bodyFamily : ""
            font.pixelSize: option.compact ? 13 : 14
            font.weight: Font.DemiBold
            color: !option.ctx ? "black" : option.picked ? option.ctx.theme.onAccent : option.ctx.theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: text !== ""
            text: option.modelData.small || ""
            font.family: option.ctx ? option.ctx.theme.bodyFamily : ""
            font.pixelSize: 11
            color: !option.ctx ? "grey" : option.picked ? option.ctx.theme.onAccent : option.ctx.theme.muted
        }
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: option.chosen(option.modelData.value)
    }

    ToolTip.visible: (modelData.tip || "") !== "" && area.containsMouse
    ToolTip.text: modelData.tip || ""
    ToolTip.delay: 400
}
