import QtQuick
import QtQuick.Controls
import Tellwave.Shell

// A row of buttons of which one is chosen; the owner decides, the row only asks.
Row {
    id: choice

    property WindowContext ctx
    /// [{value, label, tip, small}]
    property var options: []
    property string value: ""
    property bool compact: true

    signal chosen(string value)

    spacing: 0

    Repeater {
        model: choice.options

        Rectangle {
            id: option

            required property var modelData
            required property int index
            readonly property bool picked: modelData.value === choice.value

            objectName: "choice:" + modelData.value
            implicitWidth: texts.implicitWidth + (choice.compact ? 20 : 28)
            implicitHeight: choice.compact ? 28 : 34
            width: implicitWidth
            height: implicitHeight
            radius: 6
            color: !choice.ctx ? "transparent" : picked ? choice.ctx.theme.accent : (area.containsMouse ? choice.ctx.theme.raised : choice.ctx.theme.surface)
            border.color: choice.ctx ? (picked ? choice.ctx.theme.accent : choice.ctx.theme.border) : "grey"
            activeFocusOnTab: true
            Keys.onSpacePressed: choice.chosen(modelData.value)
            Keys.onReturnPressed: choice.chosen(modelData.value)
            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData.label
            Accessible.checked: picked

            Row {
                id: texts

                anchors.centerIn: parent
                spacing: 6

                Text {
                    text: option.modelData.label
                    font.family: choice.ctx ? choice.ctx.theme.bodyFamily : ""
                    font.pixelSize: choice.compact ? 13 : 14
                    font.weight: Font.DemiBold
                    color: !choice.ctx ? "black" : option.picked ? choice.ctx.theme.onAccent : choice.ctx.theme.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: option.modelData.small || ""
                    font.family: choice.ctx ? choice.ctx.theme.bodyFamily : ""
                    font.pixelSize: 11
                    color: !choice.ctx ? "grey" : option.picked ? choice.ctx.theme.onAccent : choice.ctx.theme.muted
                }
            }

            MouseArea {
                id: area

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: choice.chosen(option.modelData.value)
            }

            ToolTip.visible: (option.modelData.tip || "") !== "" && area.containsMouse
            ToolTip.text: option.modelData.tip || ""
            ToolTip.delay: 400
        }
    }
}
