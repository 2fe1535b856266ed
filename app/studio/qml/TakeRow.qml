import QtQuick
import Tellwave.Shell
import Tellwave.Studio

// A take on the Studio home: picture, title and tag, its line, and what can be done with it.
Rectangle {
    id: row

    required property int index
    required property string takeId
    required property string title
    required property string tag
    required property string line
    required property string thumb
    required property int action
    property WindowContext ctx
    property StudioHomeModel home
    property bool current: false

    signal deleteRequested()

    // Enter does the row's first action: Edit for a finished take, Recover for a left one.
    function primary() {
        if (action === TakeListModel.Ready)
            home.edit(takeId)
        else if (action === TakeListModel.Recover)
            home.recover(takeId)
    }

    height: 96
    radius: 8
    // The row the keys act on is marked only while the list has the keys.
    readonly property bool chosen: current && row.ListView.view !== null && row.ListView.view.activeFocus

    color: !ctx ? "transparent" : (area.containsMouse || chosen) ? ctx.theme.surface : "transparent"
    border.color: chosen && ctx ? ctx.theme.accent : "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: row.ctx ? row.ctx.theme.border : "grey"
    }

    MouseArea {
        id: area

        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (row.ListView.view) row.ListView.view.currentIndex = row.index
    }

    TakeThumb {
        id: picture

        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 128
        height: 72
        theme: row.ctx ? row.ctx.theme : null
        source: row.thumb
    }

    Column {
        anchors.left: picture.right
        anchors.leftMargin: 16
        anchors.right: actions.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Row {
            width: parent.width
            spacing: 10

            Text {
                width: Math.min(implicitWidth, parent.width - (tagPill.visible ? tagPill.width + 10 : 0))
                text: row.title
                elide: Text.ElideRight
                font.family: row.ctx ? row.ctx.theme.bodyFamily : ""
                font.pixelSize: 16
                font.weight: Font.Bold
                color: row.ctx ? row.ctx.theme.text : "black"
            }
            Rectangle {
                id: tagPill

                visible: row.tag !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: tagText.implicitWidth + 12
                height: 20
                radius: 4
                color: "transparent"
                border.color: row.ctx ? row.ctx.theme.border : "grey"

                Text {
                    id: tagText

                    anchors.centerIn: parent
                    text: row.tag
                    font.family: row.ctx ? row.ctx.theme.monoFamily : ""
                    font.pixelSize: 10
                    font.letterSpacing: 1
                    color: row.ctx ? row.ctx.theme.muted : "grey"
                }
            }
        }
        Text {
            width: parent.width
            text: row.line
            elide: Text.ElideRight
            font.family: row.ctx ? row.ctx.theme.monoFamily : ""
            font.pixelSize: 12
            color: row.ctx ? row.ctx.theme.muted : "grey"
        }
    }

    Row {
        id: actions

        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            visible: row.action === TakeListModel.Recording
            anchors.verticalCenter: parent.verticalCenter
            text: "RECORDING…"
            font.family: row.ctx ? row.ctx.theme.monoFamily : ""
            font.pixelSize: 12
            font.letterSpacing: 1.2
            color: "#E5484D"
        }
        TwButton {
            visible: row.action === TakeListModel.Recover || row.action === TakeListModel.Recovering
            anchors.verticalCenter: parent.verticalCenter
            ctx: row.ctx
            compact: true
            primary: true
            enabled: row.action === TakeListModel.Recover
            text: row.action === TakeListModel.Recovering ? "Recovering…" : "Recover"
            onClicked: row.home.recover(row.takeId)
        }
        TwButton {
            visible: row.action === TakeListModel.Ready
            anchors.verticalCenter: parent.verticalCenter
            ctx: row.ctx
            compact: true
            primary: true
            text: "Edit"
            onClicked: row.home.edit(row.takeId)
        }
        TwButton {
            visible: row.action === TakeListModel.Ready
            anchors.verticalCenter: parent.verticalCenter
            ctx: row.ctx
            compact: true
            text: "Download"
            onClicked: row.home.download(row.takeId)
        }
        TwButton {
            anchors.verticalCenter: parent.verticalCenter
            ctx: row.ctx
            compact: true
            text: "Delete"
            onClicked: row.deleteRequested()
        }
    }
}
