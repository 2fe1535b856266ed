import QtQuick
import Tellwave.Shell

// One clean-up switch: what it cuts, how many it found, and what that means.
Row {
    id: row

    property WindowContext ctx
    property string text
    property string line
    property int count: 0
    property bool checked: false

    signal toggled(bool on)

    spacing: 12

    TwSwitch {
        objectName: "switch:" + row.text
        anchors.verticalCenter: parent.verticalCenter
        ctx: row.ctx
        checked: row.checked
        onToggled: on => row.toggled(on)
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.text
        Accessible.checked: row.checked
    }
    Column {
        width: row.width - 50
        spacing: 2

        Row {
            spacing: 8

            Text {
                text: row.text
                font.family: row.ctx ? row.ctx.theme.bodyFamily : ""
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: row.ctx ? row.ctx.theme.text : "black"
            }
            Text {
                text: row.count
                font.family: row.ctx ? row.ctx.theme.monoFamily : ""
                font.pixelSize: 13
                color: row.ctx ? row.ctx.theme.muted : "grey"
            }
        }
        Text {
            text: row.line
            font.family: row.ctx ? row.ctx.theme.bodyFamily : ""
            font.pixelSize: 12
            color: row.ctx ? row.ctx.theme.muted : "grey"
        }
    }
}
