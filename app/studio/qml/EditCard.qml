import QtQuick
import Tellwave.Shell

// An edit in the Studio home's grid: its take's picture, title and line; opens the edit.
Rectangle {
    id: card

    required property string editId
    required property string title
    required property string line
    required property string thumb
    property WindowContext ctx

    signal deleteRequested()

    width: 220
    height: column.implicitHeight + 20
    radius: 10
    activeFocusOnTab: true
    color: area.containsMouse && ctx ? ctx.theme.surface : "transparent"
    border.color: !ctx ? "transparent" : activeFocus ? ctx.theme.accent : ctx.theme.border
    Keys.onReturnPressed: ctx.navigate("/studio/" + editId)
    Keys.onEnterPressed: ctx.navigate("/studio/" + editId)
    Keys.onDeletePressed: card.deleteRequested()

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.ctx.navigate("/studio/" + card.editId)
    }

    Column {
        id: column

        x: 10
        y: 10
        width: parent.width - 20
        spacing: 6

        TakeThumb {
            width: parent.width
            height: width * 9 / 16
            theme: card.ctx ? card.ctx.theme : null
            source: card.thumb
        }
        Text {
            width: parent.width
            text: card.title
            elide: Text.ElideRight
            font.family: card.ctx ? card.ctx.theme.bodyFamily : ""
            font.pixelSize: 15
            font.weight: Font.Bold
            color: card.ctx ? card.ctx.theme.text : "black"
        }
        Text {
            width: parent.width
            text: card.line
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: card.ctx ? card.ctx.theme.monoFamily : ""
            font.pixelSize: 11
            color: card.ctx ? card.ctx.theme.muted : "grey"
        }
        StudioLink {
            theme: card.ctx ? card.ctx.theme : null
            text: "Delete"
            font.pixelSize: 13
            onActivated: card.deleteRequested()
        }
    }
}
