import QtQuick
import QtQuick.Controls
import Tellwave.Shell
import Tellwave.Studio

// The Studio home's page as one list: the header, the edits and the empty state above the
// takes, the note below. Arrow keys choose a take, Enter edits or recovers it, Delete asks.
ListView {
    id: list

    required property StudioHomeModel home
    property WindowContext ctx
    // The chosen row is marked once the keys are in use, not at first sight.
    property bool keyed: false

    signal deleteTakeRequested(string takeId)
    signal deleteEditRequested(string editId)

    function chosenRow() {
        return list.currentItem as TakeRow
    }

    focus: true
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: home.state === StudioHomeModel.Ready ? home.takes : null
    keyNavigationEnabled: true
    highlightMoveDuration: 0
    Keys.onPressed: event => {
        list.keyed = true
        event.accepted = false
    }
    Keys.onDeletePressed: {
        const row = list.chosenRow()
        if (row)
            list.deleteTakeRequested(row.takeId)
    }
    Keys.onReturnPressed: {
        const row = list.chosenRow()
        if (row)
            row.primary()
    }
    Keys.onEnterPressed: {
        const row = list.chosenRow()
        if (row)
            row.primary()
    }

    ScrollBar.vertical: ScrollBar {}

    header: Column {
        id: head

        // Outer ids are out of a header's reach for qmllint: the page comes through its view.
        readonly property TakeList view: ListView.view as TakeList
        readonly property Theme theme: view.ctx ? view.ctx.theme : null
        readonly property bool ready: view.home.state === StudioHomeModel.Ready

        width: view.width
        topPadding: 28
        spacing: 18

        StudioHeader {
            width: parent.width
            ctx: head.view.ctx
            home: head.view.home
        }
        Text {
            objectName: "studioUnreadable"
            visible: text !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: head.ready ? head.view.home.unreadableNotice : ""
            font.family: head.theme ? head.theme.bodyFamily : ""
            font.pixelSize: 14
            color: head.theme ? head.theme.amber : "orange"
        }
        Column {
            visible: head.view.home.state === StudioHomeModel.Failed
            width: parent.width
            spacing: 12

            Text {
                objectName: "studioFailure"
                width: parent.width
                wrapMode: Text.WordWrap
                text: head.view.home.failure
                font.family: head.theme ? head.theme.bodyFamily : ""
                font.pixelSize: 16
                color: head.theme ? head.theme.text : "black"
            }
            TwButton {
                ctx: head.view.ctx
                compact: true
                text: "Try again"
                onClicked: head.view.home.reload()
            }
        }
        Column {
            visible: head.ready && head.view.home.edits.count > 0
            width: parent.width
            spacing: 12

            Text {
                text: "EDITS"
                font.family: head.theme ? head.theme.monoFamily : ""
                font.pixelSize: 12
                font.letterSpacing: 1.5
                color: head.theme ? head.theme.muted : "grey"
            }
            EditGrid {
                width: parent.width
                ctx: head.view.ctx
                home: head.view.home
                onDeleteRequested: editId => head.view.deleteEditRequested(editId)
            }
        }
        Text {
            visible: head.ready && head.view.home.takes.count > 0
            topPadding: 6
            text: "TAKES"
            font.family: head.theme ? head.theme.monoFamily : ""
            font.pixelSize: 12
            font.letterSpacing: 1.5
            color: head.theme ? head.theme.muted : "grey"
        }
        StudioEmpty {
            visible: head.ready && head.view.home.takes.count === 0
            width: parent.width
            ctx: head.view.ctx
        }
    }

    delegate: TakeRow {
        id: row

        readonly property TakeList view: ListView.view as TakeList

        width: view.width
        ctx: view.ctx
        home: view.home
        current: ListView.isCurrentItem && view.keyed
        onDeleteRequested: row.view.deleteTakeRequested(row.takeId)
    }

    footer: Text {
        id: foot

        readonly property TakeList view: ListView.view as TakeList

        visible: view.home.state === StudioHomeModel.Ready && view.home.takes.count > 0
        width: view.width
        topPadding: 18
        bottomPadding: 40
        wrapMode: Text.WordWrap
        text: "Recordings stay on this device and aren’t uploaded. Download or export anything you want to keep somewhere else."
        font.family: view.ctx ? view.ctx.theme.bodyFamily : ""
        font.pixelSize: 13
        color: view.ctx ? view.ctx.theme.muted : "grey"
    }
}
